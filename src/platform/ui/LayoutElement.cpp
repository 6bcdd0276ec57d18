#include "platform/ui/LayoutElement.h"

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"

namespace bh {

namespace {
const LayoutElement* ElementOf(const RectTransform& rect) {
  const LayoutElement* e = rect.Parts().layoutElement;
  return e && e->IsEnabled() ? e : nullptr;
}
const LayoutGroup* GroupOf(const RectTransform& rect) {
  const LayoutGroup* g = rect.Parts().layoutGroup;
  return g && g->IsEnabled() ? g : nullptr;
}
}  // namespace

bool LayoutElement::IgnoresLayout(const RectTransform& rect) {
  const LayoutElement* e = ElementOf(rect);
  return !rect.GetGameObject()->ActiveInHierarchy() || (e && e->ignoreLayout);
}

float LayoutElement::MinSize(const RectTransform& rect, int axis) {
  if (const LayoutElement* e = ElementOf(rect)) {
    const float v = axis == 0 ? e->minWidth : e->minHeight;
    if (v >= 0.0f) return v;
  }
  if (const LayoutGroup* g = GroupOf(rect)) return g->TotalMinSize(axis);
  return 0.0f;
}

float LayoutElement::PreferredSize(const RectTransform& rect, int axis) {
  float preferred = 0.0f;
  bool set = false;
  if (const LayoutElement* e = ElementOf(rect)) {
    const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
    if (v >= 0.0f) preferred = v, set = true;
  }
  if (!set)
    if (const LayoutGroup* g = GroupOf(rect)) preferred = g->TotalPreferredSize(axis);
  return Mathf::Max(preferred, MinSize(rect, axis));
}

float LayoutElement::FlexibleSize(const RectTransform& rect, int axis) {
  if (const LayoutElement* e = ElementOf(rect)) {
    const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (v >= 0.0f) return v;
  }
  if (const LayoutGroup* g = GroupOf(rect)) return g->TotalFlexibleSize(axis);
  return 0.0f;
}

}  // namespace bh
