#pragma once
// The sizes an element asks of the layout group it sits in: minimum, preferred and flexible
// (share of the space left over), per axis, in its parent's units. A negative value leaves that
// size to the element's own layout group, if it has one (0 otherwise). ignoreLayout takes the
// element out of its parent group's arrangement altogether.
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace bh {

class RectTransform;

class LayoutElement final : public Component {
  BH_COMPONENT(LayoutElement, Component)

 public:
  bool ignoreLayout = false;
  float minWidth = -1.0f;
  float minHeight = -1.0f;
  float preferredWidth = -1.0f;
  float preferredHeight = -1.0f;
  float flexibleWidth = -1.0f;
  float flexibleHeight = -1.0f;

  /// What a layout group uses for 'rect' on an axis (0 horizontal, 1 vertical): its
  /// LayoutElement's value when set, else its own layout group's, else 0. The preferred size is
  /// never below the minimum.
  struct Sizes {
    float min = 0, preferred = 0, flexible = 0;
  };
  /// All three at once.
  static Sizes SizesOf(const RectTransform& rect, int axis);
  static float MinSize(const RectTransform& rect, int axis);
  static float PreferredSize(const RectTransform& rect, int axis);
  static float FlexibleSize(const RectTransform& rect, int axis);
  /// Left out of its parent's layout (inactive, or ignoring layout).
  static bool IgnoresLayout(const RectTransform& rect);

  static void DescribeFields(FieldBuilder<LayoutElement>& f) {
    f("ignoreLayout", &LayoutElement::ignoreLayout)("minWidth", &LayoutElement::minWidth)(
        "minHeight", &LayoutElement::minHeight)("preferredWidth", &LayoutElement::preferredWidth)(
        "preferredHeight", &LayoutElement::preferredHeight)("flexibleWidth", &LayoutElement::flexibleWidth)(
        "flexibleHeight", &LayoutElement::flexibleHeight);
  }
};

}  // namespace bh
