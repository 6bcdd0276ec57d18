/*
 * Works out how a control looks from its interactable switch, what the canvas groups allow and two
 * pointer flags. The pointer handlers just set the flags; state, tint and sprite are computed from
 * them at each call, so nothing has to be refreshed when an input changes. The target graphic
 * holds this control as its tint source, set on enable or when the target is replaced.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace bh {

bool Selectable::IsInteractable() const {
  return interactable && GetGameObject() && CanvasGroup::GroupsAllowInteraction(*GetGameObject());
}

bool Selectable::IsPressed() const { return IsActive() && pointer_.inside && pointer_.down; }

Selectable::SelectionState Selectable::CurrentSelectionState() const {
  return CurrentSelectionState(GetGameObject() && CanvasGroup::GroupsAllowInteraction(*GetGameObject()));
}

// The first match wins: Disabled, then Pressed, then Highlighted. A press dragged off the control
// reads as Normal, since down is still set but inside is not, and as Pressed again if the pointer
// returns before release.
Selectable::SelectionState Selectable::CurrentSelectionState(bool groupsAllowInteraction) const {
  if (!interactable || !groupsAllowInteraction) return SelectionState::Disabled;
  if (IsPressed()) return SelectionState::Pressed;
  if (pointer_.inside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

Color Selectable::CurrentTint() const {
  return CurrentTint(GetGameObject() && CanvasGroup::GroupsAllowInteraction(*GetGameObject()));
}

Color Selectable::CurrentTint(bool groupsAllowInteraction) const {
  // White leaves the graphic's own colour as it is when multiplied in.
  if (transition != Transition::ColorTint) return Color::white();
  Color c = colors.normalColor;
  switch (CurrentSelectionState(groupsAllowInteraction)) {
    case SelectionState::Normal:
      c = colors.normalColor;
      break;
    case SelectionState::Highlighted:
      c = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      c = colors.pressedColor;
      break;
    case SelectionState::Selected:
      c = colors.selectedColor;
      break;
    case SelectionState::Disabled:
      c = colors.disabledColor;
      break;
  }
  return c * colors.colorMultiplier;
}

// Returns a reference to own or to a string inside spriteState, so own must outlive the use of the
// result.
const std::string& Selectable::CurrentSprite(const std::string& own) const {
  if (transition != Transition::SpriteSwap) return own;
  const std::string* s = nullptr;
  switch (CurrentSelectionState()) {
    case SelectionState::Highlighted:
      s = &spriteState.highlightedSprite;
      break;
    case SelectionState::Pressed:
      s = &spriteState.pressedSprite;
      break;
    case SelectionState::Selected:
      s = &spriteState.selectedSprite;
      break;
    case SelectionState::Disabled:
      s = &spriteState.disabledSprite;
      break;
    case SelectionState::Normal:
      break;
  }
  return s && !s->empty() ? *s : own;
}

Image* Selectable::GetImage() const { return dynamic_cast<Image*>(targetGraphic.Get()); }

void Selectable::SetImage(Image* image) { SetTargetGraphic(image); }

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic is released only if it still points here; another control may have taken it
  // over since.
  if (Graphic* old = targetGraphic.Get(); old && old->GetTintSource() == this) old->SetTintSource(nullptr);
  targetGraphic.Reset(graphic);
  if (graphic) graphic->SetTintSource(this);
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic.Reset(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
  if (Graphic* g = targetGraphic.Get()) g->SetTintSource(this);
}

// Cleared so that a control disabled under a finger does not come back highlighted or pressed.
void Selectable::OnDisable() { pointer_.down = pointer_.inside = false; }

void Selectable::OnPointerDown(PointerEventData&) { pointer_.down = true; }
void Selectable::OnPointerUp(PointerEventData&) { pointer_.down = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointer_.inside = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointer_.inside = false; }

}  // namespace bh
