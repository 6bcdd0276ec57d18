#pragma once
// The rectangle of a UI element, placed beside the object's Transform. The element's rectangle
// is laid out against its parent's rectangle:
//   - anchorMin/anchorMax: fractions (0..1) of the parent rectangle where the element's corners
//     are attached; equal anchors pin a point, different anchors stretch with the parent;
//   - pivot: the point of the element's own rectangle (0..1) that sits at its local origin, about
//     which it rotates and scales;
//   - anchoredPosition: the pivot's offset from the anchor reference point (the anchors
//     interpolated by the pivot), in the parent's units;
//   - sizeDelta: the element's size minus the anchors' span of the parent (its size when the
//     anchors meet).
// The hierarchy, rotation and scale are the Transform's. The RectTransform keeps the Transform's
// local x and y equal to anchor reference + anchoredPosition: changing the layout moves the
// Transform, a parent's resize moves its anchored children, and a move made through the
// Transform (a position tween, SetPosition, a reparent keeping the world position) is taken
// back into anchoredPosition the next time the layout is read or changed.
//
// Under a screen-space canvas the world units are screen pixels (y up from the bottom).
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"

namespace bh {

class Canvas;
class CanvasScaler;
class CanvasGroup;
class ContentSizeFitter;
class GameObject;
class Graphic;
class GraphicRaycaster;
class Image;
class LayoutElement;
class LayoutGroup;
class Mask;
class RectMask2D;
class Selectable;
class Text;

/// The UI components on one element's object. Found once and kept while the object's component
/// list stays the same, so the UI services do not search the object every frame. Whether each
/// one is enabled is for the caller to check.
struct UiParts {
  struct GraphicPart {
    Graphic* graphic = nullptr;
    const Image* image = nullptr;  // when it is an image
    const Text* text = nullptr;    // when it is a text
  };
  Canvas* canvas = nullptr;
  CanvasScaler* scaler = nullptr;
  GraphicRaycaster* raycaster = nullptr;
  Mask* mask = nullptr;
  RectMask2D* rectMask = nullptr;
  LayoutElement* layoutElement = nullptr;
  LayoutGroup* layoutGroup = nullptr;
  ContentSizeFitter* fitter = nullptr;
  std::vector<CanvasGroup*> groups;
  std::vector<Selectable*> selectables;
  std::vector<GraphicPart> graphics;
};

class RectTransform final : public Component {
  BH_COMPONENT(RectTransform, Component)

 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  RectTransform() = default;
  RectTransform(const RectTransform& other);

  // ---- layout fields ----
  Vector2 GetAnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 GetAnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  /// Both anchors at once (one re-layout).
  void SetAnchors(Vector2 min, Vector2 max);
  Vector2 GetPivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 GetAnchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector2 GetSizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  /// Lower-left corner relative to the lower-left anchor, in the parent's units.
  Vector2 GetOffsetMin() const;
  void SetOffsetMin(Vector2 v);
  /// Upper-right corner relative to the upper-right anchor.
  Vector2 GetOffsetMax() const;
  void SetOffsetMax(Vector2 v);
  /// Makes the element 'size' units wide or high with its current anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  /// Pins the element to one edge of its parent at 'inset' from it, 'size' units across.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // ---- derived geometry ----
  /// The rectangle in local space: its minimum corner relative to the pivot, and its size.
  Rect GetRect() const;
  /// Corners in local space, clockwise from the bottom-left: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  /// The same corners in world space (screen pixels under a screen-space canvas).
  std::array<Vector3, 4> GetWorldCorners() const;
  /// The axis-aligned screen rectangle covered by the element, in pixels.
  Rect GetScreenRect() const;
  /// The parent's RectTransform, or null at the top of a UI tree.
  RectTransform* ParentRectTransform() const;
  /// The nearest enabled canvas at or above this element, or null.
  Canvas* GetCanvas() const;
  /// Brings the Transform in step with the layout now (the queries above do so themselves).
  void SyncLayout() const;
  /// The UI components on this element's object.
  const UiParts& Parts() const;
  /// The RectTransform of an object, or null (a quicker GetComponent<RectTransform>()).
  static RectTransform* Of(const GameObject& object);
  /// True while a root canvas sets this rectangle from the screen.
  bool IsDrivenByCanvas() const { return driven_; }

  void Awake() override;

  static void DescribeFields(FieldBuilder<RectTransform>& f) {
    f("anchorMin", &RectTransform::anchorMin_)("anchorMax", &RectTransform::anchorMax_)(
        "pivot", &RectTransform::pivot_)("anchoredPosition", &RectTransform::anchoredPosition_)(
        "sizeDelta", &RectTransform::sizeDelta_);
  }

  // ---- used by the UI services ----
  /// This element's rectangle when its parent's rectangle is 'parentRect'.
  Rect RectIn(const Rect& parentRect) const;
  /// Brings the Transform and the layout into agreement, given the parent's rectangle.
  void SyncWithParent(const Rect& parentRect) const;
  /// The parent's rectangle in the parent's local space (zero-sized when there is none).
  Rect ParentRect() const;
  /// True when SyncWithParent would change nothing: the layout was written and the Transform
  /// still holds it, under the parent it was written for.
  bool InStep() const;

 private:
  friend class Canvas;
  Vector2 AnchorReference(const Rect& parentRect) const;
  void Adopt(const Rect& parentRect) const;
  void Write(const Rect& parentRect) const;
  void AdoptTree(const Rect& parentRect) const;
  void WriteTree(const Rect& parentRect) const;
  void WriteChildren(const Rect& myRect) const;
  /// Runs 'change' on the layout fields with every descendant's pending Transform moves taken
  /// in first and every descendant laid out again after.
  template <class F>
  void Relayout(F&& change);
  bool RefuseDriven(const char* what) const;
  void Drive(Vector2 size);  // a root canvas sets the rectangle to the screen's

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  mutable Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100.0f, 100.0f};

  // What the layout last wrote into the Transform, to notice moves made through the Transform.
  mutable bool synced_ = false;
  mutable Vector3 written_;
  mutable Handle<Transform> writtenParent_;
  bool driven_ = false;
  Handle<Canvas> driver_;

  // The parts found last, and the revision of the component list they were found in; a copy
  // looks again.
  struct PartsCache {
    bool valid = false;
    uint64_t revision = 0;
    UiParts parts;
    PartsCache() = default;
    PartsCache(const PartsCache&) {}
    PartsCache& operator=(const PartsCache&) { return *this; }
  };
  mutable PartsCache parts_;
};

}  // namespace bh
