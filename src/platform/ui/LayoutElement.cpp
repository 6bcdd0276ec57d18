/*
 * Settles the sizes a parent group uses for an element and whether it skips the element. A nested
 * group's figures are its stored totals, so it must be calculated before the group that contains
 * it.
 */
#include "platform/ui/LayoutElement.h"

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"

namespace bh {

bool LayoutElement::IgnoresLayout(const RectTransform& rect) {
  const LayoutElement* e = rect.Parts().layoutElement;
  // A disabled LayoutElement has no say, even with ignoreLayout set.
  return !rect.GetGameObject()->ActiveInHierarchy() || (e && e->IsEnabled() && e->ignoreLayout);
}

LayoutElement::Sizes LayoutElement::SizesOf(const RectTransform& rect, int axis) {
  const UiParts& parts = rect.Parts();
  const LayoutElement* e = parts.layoutElement && parts.layoutElement->IsEnabled() ? parts.layoutElement : nullptr;
  const LayoutGroup* g = parts.layoutGroup && parts.layoutGroup->IsEnabled() ? parts.layoutGroup : nullptr;
  auto pick = [&](float own, int which) {
    // Zero counts as a set value and overrides the group; only negatives fall through.
    if (e && own >= 0.0f) return own;
    if (g)
      return which == 0 ? g->TotalMinSize(axis)
                        : (which == 1 ? g->TotalPreferredSize(axis) : g->TotalFlexibleSize(axis));
    return 0.0f;
  };
  Sizes s;
  s.min = pick(e ? (axis == 0 ? e->minWidth : e->minHeight) : -1.0f, 0);
  // Needs s.min first: minimum 80 with preferred 50 yields 80.
  s.preferred = Mathf::Max(pick(e ? (axis == 0 ? e->preferredWidth : e->preferredHeight) : -1.0f, 1), s.min);
  s.flexible = pick(e ? (axis == 0 ? e->flexibleWidth : e->flexibleHeight) : -1.0f, 2);
  return s;
}

// Each of these works out all three sizes, so use SizesOf when more than one is needed.
float LayoutElement::MinSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).min; }
float LayoutElement::PreferredSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).preferred; }
float LayoutElement::FlexibleSize(const RectTransform& rect, int axis) { return SizesOf(rect, axis).flexible; }

}  // namespace bh
