/*
 * Gives a drawable element its rectangle, canvas and state tint, adding a RectTransform on Awake
 * if the object has none.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace bh {

void Graphic::Awake() {
  if (!GetComponent<RectTransform>()) GetGameObject()->AddComponent<RectTransform>();
}

RectTransform* Graphic::GetRectTransform() const {
  return GetGameObject() ? RectTransform::Of(*GetGameObject()) : nullptr;
}

Canvas* Graphic::GetCanvas() const {
  RectTransform* rt = GetRectTransform();
  return rt ? rt->GetCanvas() : nullptr;
}

void Graphic::SetRendererAlpha(float alpha) { rendererAlpha_ = Mathf::Clamp01(alpha); }

void Graphic::SetTintSource(const Selectable* source) { tintSource_.Reset(source); }

const Selectable* Graphic::GetTintSource() const { return tintSource_.Get(); }

Color Graphic::TintColor() const {
  const Selectable* s = tintSource_.Get();
  // The link must hold both ways: a control whose targetGraphic has since moved to another graphic
  // no longer tints this one, even though tintSource_ still points at it.
  if (!s || s->targetGraphic.Get() != this) return Color::white();
  return s->CurrentTint();
}

Color Graphic::TintColor(bool groupsAllowInteraction) const {
  const Selectable* s = tintSource_.Get();
  if (!s || s->targetGraphic.Get() != this) return Color::white();
  return s->CurrentTint(groupsAllowInteraction);
}

}  // namespace bh
