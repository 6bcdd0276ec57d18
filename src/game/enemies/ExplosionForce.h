#pragma once
// An explosion effect that damages and pushes everything within its radius once, when created: each
// collider in range is one hit, dealt by the common damage dispatch.
#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class Collider;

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
  /// Pushes the object's body away from the centre; the direction of the push.
  Vector3 Push(GameObject& object, Vector3 centre);
};

}  // namespace bh
