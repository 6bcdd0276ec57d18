/*
 * Sends pointer clicks and direct presses down one guarded path to onClick.
 */
#include "platform/ui/Button.h"

namespace bh {

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

}  // namespace bh
