#pragma once
// The base of components that arrange their children's rectangles (rows, columns, grids). Each
// frame, before pointer events and again before drawing, the event system lays out every active
// group: first the sizes each group needs are worked out from the deepest groups up, then the
// rectangles are placed from the top down. Children placed by a group are pinned to its top-left
// corner; moving them by hand lasts only until the next layout. Inactive children and children
// whose LayoutElement ignores layout are left alone.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/ui/Text.h"

namespace bh {

class RectTransform;

/// Space kept free inside a rectangle's edges, in its units.
struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
  static void DescribeFields(FieldBuilder<RectOffset>& f) {
    f("left", &RectOffset::left)("right", &RectOffset::right)("top", &RectOffset::top)("bottom", &RectOffset::bottom);
  }
};

class LayoutGroup : public Component {
 public:
  using Super = Component;

  RectOffset padding;
  /// Where the children sit when they do not fill the group.
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  /// The sizes this group needs for its children on an axis (0 horizontal, 1 vertical), as of
  /// the last layout.
  float TotalMinSize(int axis) const { return totals_[axis][0]; }
  float TotalPreferredSize(int axis) const { return totals_[axis][1]; }
  float TotalFlexibleSize(int axis) const { return totals_[axis][2]; }

  /// Works out the totals above from the children.
  virtual void CalculateLayoutInput() = 0;
  /// Places the children in this group's rectangle.
  virtual void SetLayout() = 0;

  void OnEnable() override;
  void OnDisable() override;

  static void DescribeFields(FieldBuilder<LayoutGroup>& f) {
    f("padding", &LayoutGroup::padding)("childAlignment", &LayoutGroup::childAlignment);
  }

 protected:
  RectTransform* OwnRect() const;
  /// The children this group arranges, in sibling order.
  std::vector<RectTransform*> RectChildren() const;
  void SetTotals(int axis, float min, float preferred, float flexible);
  /// 0 at the left/top, 0.5 in the middle, 1 at the right/bottom.
  float AlignmentOnAxis(int axis) const;
  /// Where content of that size (without padding) starts inside the group, from the left/top.
  float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
  /// Puts a child 'pos' from the group's left (axis 0) or top (axis 1) edge, 'size' across.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size);
  /// The same keeping the child's own size.
  static void SetChildAlongAxis(RectTransform& child, int axis, float pos);

 private:
  float totals_[2][3] = {{0, 0, 0}, {0, 0, 0}};
};

}  // namespace bh
