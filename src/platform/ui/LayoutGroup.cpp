/*
 * Keeps a group registered with the event system while it is enabled, and gives subclasses the
 * shared steps of collecting, aligning and placing children. Positions are measured from the left
 * or top edge, so axis 1 grows downwards.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/core/Game.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

namespace bh {

void LayoutGroup::OnEnable() {
  // StartOffset dereferences OwnRect without a check, so the object must have a RectTransform.
  if (!GetComponent<RectTransform>()) GetGameObject()->AddComponent<RectTransform>();
  EventSystem::Of(GetGame()).RegisterLayout(*this);
}

void LayoutGroup::OnDisable() {
  if (EventSystem* es = GetGame().FindSystem<EventSystem>()) es->UnregisterLayout(*this);
}

RectTransform* LayoutGroup::OwnRect() const { return RectTransform::Of(*GetGameObject()); }

std::vector<RectTransform*> LayoutGroup::RectChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* t : GetTransform()->Children())
    if (RectTransform* rt = RectTransform::Of(*t->GetGameObject()); rt && !LayoutElement::IgnoresLayout(*rt))
      out.push_back(rt);
  return out;
}

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
  totals_[axis][0] = min;
  totals_[axis][1] = preferred;
  totals_[axis][2] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(childAlignment);
  // Reads the anchor as row * 3 + column: value 5 gives 1 horizontally and 0.5 vertically.
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.Horizontal() : padding.Vertical());
  const float available = OwnRect()->GetRect().size()[axis];
  // Width 200, side paddings of 10 and centred content of 80 start at 10 + 100 * 0.5 = 60.
  // Oversized content makes the difference negative, so when centred it spills over both sides.
  return (axis == 0 ? padding.left : padding.top) + (available - required) * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) {
  SetChildAlongAxis(child, axis, pos, child.GetSizeDelta()[axis]);
}

}  // namespace bh
