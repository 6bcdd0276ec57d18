/*
 * Spins a displayed model every frame and adds the pointer's travel while a drag is on.
 */
#include "game/weapons/WeaponPointHandler.h"

#include "platform/core/Game.h"
#include "platform/input/Input.h"

namespace bh {

bool WeaponPointHandler::PointerPosition(Vector2& at) const {
  const Input& input = Input::Of(GetGame());
  if (input.TouchCount() == 0) return false;
  at = input.GetTouch(0).position;
  return true;
}

void WeaponPointHandler::LateUpdate() {
  Transform* turned = Turned();
  if (!turned) return;
  // Scaled by frame time: the defaults give 40 * 0.6 = 24 degrees per second.
  turned->Rotate(ObjectRotation * (RotationSpeed * GetGame().Time().deltaTime));
  Vector2 pointer;
  if (!_isRotating || !PointerPosition(pointer)) return;
  _mouseOffset = pointer - _mouseReference;
  // Both axes count: travel of (10, 4) at sensitivity 1 turns the model by -14.
  _rotation.y = -(_mouseOffset.x + _mouseOffset.y) * _sensitivity;
  turned->Rotate(_rotation);
  _mouseReference = pointer;
}

void WeaponPointHandler::OnPointerDown(PointerEventData& eventData) {
  _isRotating = true;
  _mouseReference = eventData.position;
}

void WeaponPointHandler::OnPointerUp(PointerEventData& eventData) { _isRotating = false; }

}  // namespace bh
