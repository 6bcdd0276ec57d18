#pragma once
// A value between minValue and maxValue picked by dragging along the slider. The value is kept
// clamped (and rounded with wholeNumbers); every change through SetValue (or a drag) raises
// onValueChanged with the new value, a "change" to the same value does not. The fill rectangle
// grows with the value (or, for a Filled image, its fill amount does) and the handle follows it.
#include <cstdint>

#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/ValueEvent.h"

namespace bh {

class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
  BH_COMPONENT(Slider, Selectable)

 public:
  enum class Direction : uint8_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  /// Stretched from the start of its parent to the value's point.
  Handle<RectTransform> fillRect;
  /// Placed at the value's point of its parent; pressing the slider elsewhere jumps the value there.
  Handle<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  ValueEvent<float> onValueChanged;

  float GetMinValue() const { return minValue_; }
  void SetMinValue(float v);
  float GetMaxValue() const { return maxValue_; }
  void SetMaxValue(float v);
  bool GetWholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool whole);
  float GetValue() const;
  /// [Limits: clamped to minValue..maxValue, rounded with wholeNumbers.]
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  /// The value as a fraction of the range (0 when the range is empty).
  float GetNormalizedValue() const;
  void SetNormalizedValue(float t);

  void Awake() override;
  void OnEnable() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<Slider>& f) {
    f("fillRect", &Slider::fillRect)("handleRect", &Slider::handleRect)("direction", &Slider::direction)(
        "minValue", &Slider::minValue_)("maxValue", &Slider::maxValue_)("wholeNumbers", &Slider::wholeNumbers_)(
        "value", &Slider::value_)("onValueChanged", &Slider::onValueChanged);
  }

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  bool MayDrag() const { return IsActive() && IsInteractable(); }
  int Axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  bool Reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  float value_ = 0.0f;
  Vector2 offset_;  // where on the handle the press landed
};

}  // namespace bh

BH_ENUM_NAMES(bh::Slider::Direction, {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3});
