/*
 * Lays children out in one line, treating the axis along the line and the axis across it
 * differently. CalculateLayoutInput stores the group's totals and SetLayout reads them back when
 * sharing space along the line, so the totals must be current before placing. Both passes take
 * child sizes from ChildSizes, which keeps measuring and placing consistent.
 */
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

#include "platform/math/Mathf.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

namespace bh {

void HorizontalOrVerticalLayoutGroup::ChildSizes(const RectTransform& child, int axis, float& min, float& preferred,
                                                 float& flexible) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  if (!control) {
    // A child the group does not size counts its present size as both minimum and preferred, so a
    // shortage of space cannot shrink its slot.
    min = preferred = child.GetSizeDelta()[axis];
    flexible = 0.0f;
  } else {
    const LayoutElement::Sizes sizes = LayoutElement::SizesOf(child, axis);
    min = sizes.min;
    preferred = sizes.preferred;
    flexible = sizes.flexible;
  }
  // Raises 0 to 1 but leaves a larger share such as 3 alone. For an uncontrolled child this widens
  // the slot, not the rectangle.
  if (expand) flexible = Mathf::Max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput() {
  CalcAlongAxis(0);
  CalcAlongAxis(1);
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  SetChildrenAlongAxis(0);
  SetChildrenAlongAxis(1);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis) {
  const float pad = axis == 0 ? padding.Horizontal() : padding.Vertical();
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
  const bool across = vertical_ != (axis == 1);  // this axis runs across the row
  const std::vector<RectTransform*> children = RectChildren();
  for (RectTransform* c : children) {
    float min, preferred, flexible;
    ChildSizes(*c, axis, min, preferred, flexible);
    if (across) {
      // The largest child decides: with padding 10 and children of 30 and 50 the total is 60.
      totalMin = Mathf::Max(min + pad, totalMin);
      totalPreferred = Mathf::Max(preferred + pad, totalPreferred);
      totalFlexible = Mathf::Max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  }
  // The loop added a spacing after each child, one too many. An empty group added none and keeps
  // just its padding.
  if (!across && !children.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  SetTotals(axis, totalMin, Mathf::Max(totalMin, totalPreferred), totalFlexible);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) {
  const float size = OwnRect()->GetRect().size()[axis];
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const float alignment = AlignmentOnAxis(axis);
  const bool across = vertical_ != (axis == 1);
  const std::vector<RectTransform*> children = RectChildren();
  if (across) {
    const float inner = size - (axis == 0 ? padding.Horizontal() : padding.Vertical());
    for (RectTransform* c : children) {
      float min, preferred, flexible;
      ChildSizes(*c, axis, min, preferred, flexible);
      // With inner 100, minimum 20 and preferred 60, an inflexible child gets 60 and a flexible
      // one 100.
      const float required = Mathf::Clamp(inner, min, flexible > 0.0f ? size : preferred);
      const float start = StartOffset(axis, required);
      if (control)
        SetChildAlongAxis(*c, axis, start, required);
      else
        SetChildAlongAxis(*c, axis, start + (required - c->GetSizeDelta()[axis]) * alignment);
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float flexibleMultiplier = 0.0f;
  const float surplus = size - TotalPreferredSize(axis);
  if (surplus > 0.0f) {
    // Without flexible children the whole line moves by the alignment. StartOffset adds the
    // padding itself, so it is taken off here.
    if (TotalFlexibleSize(axis) == 0.0f)
      pos = StartOffset(axis, TotalPreferredSize(axis) - (axis == 0 ? padding.Horizontal() : padding.Vertical()));
    else
      flexibleMultiplier = surplus / TotalFlexibleSize(axis);
  }
  float minMaxLerp = 0.0f;
  // Halfway between the totals, each child gets the midpoint of its own range: size 150 between
  // 100 and 200 gives 0.5. Equal totals would divide by zero.
  if (TotalMinSize(axis) != TotalPreferredSize(axis))
    minMaxLerp = Mathf::Clamp01((size - TotalMinSize(axis)) / (TotalPreferredSize(axis) - TotalMinSize(axis)));
  for (RectTransform* c : children) {
    float min, preferred, flexible;
    ChildSizes(*c, axis, min, preferred, flexible);
    const float childSize = Mathf::LerpUnclamped(min, preferred, minMaxLerp) + flexible * flexibleMultiplier;
    if (control)
      SetChildAlongAxis(*c, axis, pos, childSize);
    else
      SetChildAlongAxis(*c, axis, pos + (childSize - c->GetSizeDelta()[axis]) * alignment);
    // Advances by the slot, even when an uncontrolled child fills only part of it.
    pos += childSize + spacing;
  }
}

}  // namespace bh
