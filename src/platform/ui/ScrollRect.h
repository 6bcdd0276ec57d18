#pragma once
// A scroll view: the content rectangle moves inside the viewport when dragged, keeps gliding
// with inertia after release, and is held inside (Clamped) or pulled back into (Elastic) the
// viewport. The normalized position is where the view sits over the content on each axis:
// 0 shows the content's left/bottom edge, 1 its right/top edge.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ValueEvent.h"

namespace bh {

class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
  BH_COMPONENT(ScrollRect, Component)

 public:
  enum class MovementType : uint8_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  Handle<RectTransform> content;
  /// The visible window; the scroll view's own rectangle when not set.
  Handle<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  /// Elastic: seconds to pull the content back into view.
  float elasticity = 0.1f;
  bool inertia = true;
  /// Inertia: the fraction of speed kept after one second [Limits: 0..1].
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1.0f;
  /// Raised with the normalized position whenever the content or the view moved.
  ValueEvent<Vector2> onValueChanged;

  Vector2 GetNormalizedPosition() const { return {GetHorizontalNormalizedPosition(), GetVerticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 p);
  float GetHorizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);
  float GetVerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value);
  /// Content speed in its parent's units per second.
  Vector2 GetVelocity() const { return motion_.velocity; }
  void SetVelocity(Vector2 v) { motion_.velocity = v; }
  void StopMovement() { motion_.velocity = Vector2::zero(); }
  bool IsDragging() const { return motion_.dragging; }

  void LateUpdate() override;
  void OnDisable() override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<ScrollRect>& f) {
    f("content", &ScrollRect::content)("viewport", &ScrollRect::viewport)("horizontal", &ScrollRect::horizontal)(
        "vertical", &ScrollRect::vertical)("movementType", &ScrollRect::movementType)(
        "elasticity", &ScrollRect::elasticity)("inertia", &ScrollRect::inertia)(
        "decelerationRate", &ScrollRect::decelerationRate)("scrollSensitivity", &ScrollRect::scrollSensitivity)(
        "onValueChanged", &ScrollRect::onValueChanged);
  }

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 Size() const { return max - min; }
    bool operator==(const Bounds& o) const { return min == o.min && max == o.max; }
  };
  RectTransform* ViewRect() const;
  /// The view's and the content's extents in the view's local space; the content's grown to the
  /// view's size where it is smaller (about its pivot), since only larger content scrolls.
  bool UpdateBounds(Bounds& view, Bounds& contentBounds) const;
  Vector2 CalculateOffset(const Bounds& view, const Bounds& contentBounds, Vector2 delta) const;
  float NormalizedOnAxis(int axis) const;
  void SetNormalizedOnAxis(float value, int axis);
  void SetContentAnchoredPosition(Vector2 position);

  // Run-time state; a copy starts still.
  struct Motion {
    bool dragging = false;
    Vector2 velocity;
    Vector2 pointerStartLocal;
    Vector2 contentStartPosition;
    Vector2 prevPosition;
    bool hasPrev = false;
    Motion() = default;
    Motion(const Motion&) {}
    Motion& operator=(const Motion&) { return *this; }
  };
  Motion motion_;
};

}  // namespace bh

BH_ENUM_NAMES(bh::ScrollRect::MovementType, {"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2});
