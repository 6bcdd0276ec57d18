/*
 * Resizes its own RectTransform to the minimum or preferred size of its content, separately per
 * axis. It registers with the event system while enabled, and SetLayout does the work.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/core/Game.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

namespace bh {

void ContentSizeFitter::OnEnable() {
  if (!GetComponent<RectTransform>()) GetGameObject()->AddComponent<RectTransform>();
  EventSystem::Of(GetGame()).RegisterLayout(*this);
}

void ContentSizeFitter::OnDisable() {
  if (EventSystem* es = GetGame().FindSystem<EventSystem>()) es->UnregisterLayout(*this);
}

void ContentSizeFitter::SetLayout() {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const FitMode fits[2] = {horizontalFit, verticalFit};
  // Width (axis 0) is applied before height is measured, so a height that depends on width sees
  // the new one.
  for (int axis = 0; axis < 2; ++axis) {
    if (fits[axis] == FitMode::Unconstrained) continue;
    const float size =
        fits[axis] == FitMode::MinSize ? LayoutElement::MinSize(*rt, axis) : LayoutElement::PreferredSize(*rt, axis);
    // An axis already at its size is not written again.
    if (rt->GetRect().size()[axis] != size)
      rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
  }
}

}  // namespace bh
