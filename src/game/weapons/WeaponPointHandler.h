#pragma once
// Keeps a displayed weapon model spinning and lets the user turn it by dragging: pressing on the
// viewer's area starts a drag, the pointer's travel turns the model about its vertical axis, and
// letting go stops it. Sits on a UI element (the drag area); turns 'target' (its own transform
// when empty).
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/EventHandlers.h"

namespace bh {

class WeaponPointHandler : public Component, public IPointerDownHandler, public IPointerUpHandler {
  BH_COMPONENT(WeaponPointHandler, Component)

 public:
  /// The transform turned; empty: this object's.
  Handle<Transform> target;
  /// Degrees per second before scaling.
  Vector3 ObjectRotation{0, 40, 0};
  float RotationSpeed = 0.6f;
  float _sensitivity = 1.0f;
  Vector2 _mouseReference;
  Vector2 _mouseOffset;
  Vector3 _rotation;
  bool _isRotating = false;

  void LateUpdate() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<WeaponPointHandler>& f) {
    f("target", &WeaponPointHandler::target)("ObjectRotation", &WeaponPointHandler::ObjectRotation)(
        "RotationSpeed", &WeaponPointHandler::RotationSpeed)("_sensitivity", &WeaponPointHandler::_sensitivity);
  }

 private:
  Transform* Turned() const { return target ? target.Get() : GetTransform(); }
  bool PointerPosition(Vector2& at) const;
};

}  // namespace bh
