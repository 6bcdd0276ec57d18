#pragma once
// The one projectile of every bullet, pellet and rocket: it flies by the push its spawner gave it,
// sweeps each physics step so it cannot tunnel through thin walls, shows an impact effect on its
// first contact and decides from the object hit who takes the damage.
#include <optional>
#include <string>

#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Component.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

class ECExplodingProjectile : public Component {
  BH_COMPONENT(ECExplodingProjectile, Component)

 public:
  /// The by-name message every component of the object hit receives, with the damage.
  std::string damageMethodName = "Damage";
  /// The player's gun replaces the template's value when it fires.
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
  /// The layers the projectile can hit.
  LayerMask layer;
  /// Age in seconds.
  float timer = 0.0f;
  Handle<CameraImpulseSource> impulseSource;
  /// Where the projectile was at the previous physics step.
  Vector3 previousPosition;
  /// The object hit on contact.
  Handle<GameObject> hit;

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& collision) override;

  /// Deals the damage to whoever the object hit belongs to (see DealDamage), then disables the
  /// projectile's own collider; nothing without a hit.
  void ApplyDamage();

  static void DescribeFields(FieldBuilder<ECExplodingProjectile>& f);

 private:
  void Explode();
  /// Catches a hit the physics step missed because the projectile moved past it in one step.
  void SweepTest();
  void SpawnImpact(GameObject* surface, Vector3 point, Quaternion rotation);
  void ShakeCamera();
  // Set by the first impact (sweep, contact or timer): later contacts of the same step are ignored.
  bool spent_ = false;
  // The velocity as the last physics step began: by the time a contact is reported the solver has
  // already stopped or bounced the body, so this is the direction the projectile struck in.
  Vector3 flightVelocity_;
  // The contact that set 'hit'; none when 'hit' was set from outside.
  std::optional<Vector3> contactPoint_;
  Handle<Collider> contactCollider_;
};

}  // namespace bh
