#pragma once
// An explosion effect that damages and pushes everything within its radius once, when created.
#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class Collider;
class Rigidbody;
class SoldierDamageable;

class explosionForce : public Component {
  BH_COMPONENT(explosionForce, Component)

 public:
  float radius = 5.0f;
  /// Push strength; a practice soldier in range raises it to 2000 for the rest of the explosion.
  float power = 200.0f;
  /// Seconds the explosion object lives.
  float waitTime = 5.0f;
  float damage = 150.0f;
  Handle<CameraImpulseSource> impulseSource;

  void Start() override;

  static void DescribeFields(FieldBuilder<explosionForce>& f);

 private:
  /// Pushes, damages and shakes for one collider in range.
  void Affect(Collider& collider, Vector3 centre);
  void Damage(GameObject& object, const Collider& collider, SoldierDamageable* soldier, Vector3 push, Rigidbody* body);
};

}  // namespace bh
