/*
 * Sets or flips the on/off state through Set, which updates the check mark before it tells
 * listeners; clicks count only while the control is active and interactable.
 */
#include "platform/ui/Toggle.h"

namespace bh {

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  isOn_ = on;
  ShowGraphic();
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() const {
  if (Graphic* g = graphic.Get()) g->SetRendererAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  // A state loaded straight into the field has not gone through Set.
  ShowGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace bh
