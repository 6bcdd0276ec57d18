#pragma once
// The one projectile of every bullet, pellet and rocket: it flies by the push its spawner gave it,
// sweeps each physics step so it cannot tunnel through thin walls, shows an impact effect on its
// first contact and decides from the object hit who takes the damage.
#include <string>

#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Component.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

class ECExplodingProjectile : public Component {
  BH_COMPONENT(ECExplodingProjectile, Component)

 public:
  std::string damageMethodName = "Damage";
  float damage = 16.0f;
  /// Impact effect templates for hard surfaces and for bodies.
  Handle<GameObject> impactNormal;
  Handle<GameObject> impactBody;
  std::string hitEffectTag = "HitBox";
  /// Spawned when a missile explodes on its timer.
  Handle<GameObject> explosion;
  Handle<Rigidbody> thisRigidbody;
  bool LookRotation = true;
  bool Missile = false;
  bool ignorePrevRotation = false;
  bool explodeOnTimer = false;
  float explosionTimer = 0.0f;
  LayerMask layer;
  float timer = 0.0f;
  Handle<CameraImpulseSource> impulseSource;
  Vector3 previousPosition;
  Handle<GameObject> hit;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

  /// The damage rule: the first kind of receiver found on the object hit takes the damage, then
  /// the object's components get the generic damage message.
  void ApplyDamage();

  static void DescribeFields(FieldBuilder<ECExplodingProjectile>& f);
};

}  // namespace bh
