/*
 * Flies a projectile until its first impact, which comes from a physics contact, from a sweep
 * between two steps or from a timer. Each of the three sets spent_, which keeps the others from
 * acting afterwards, and queues the projectile's removal. Only the contact path goes on to
 * ApplyDamage, which fills a hit record and hands it to DealDamage. FixedUpdate prepares for that
 * by saving the flight velocity, and it moves previousPosition forward only after the sweep has
 * used it.
 */
#include "game/enemies/ECExplodingProjectile.h"

#include "game/enemies/DamageDispatch.h"
#include "game/presentation/roles/LevelSound.h"
#include "platform/core/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

namespace {

// Compared with the whole name of the object hit, so a collider on a child of this bone does not
// count as a head hit.
constexpr const char* kHeadBone = "mixamorig:Head";
// Facing the velocity waits until the spawner's push has given the body a direction.
constexpr float kFaceVelocityAfter = 0.05f;

}  // namespace

void ECExplodingProjectile::DescribeFields(FieldBuilder<ECExplodingProjectile>& f) {
  f("damageMethodName", &ECExplodingProjectile::damageMethodName)("damage", &ECExplodingProjectile::damage)(
      "impactNormal", &ECExplodingProjectile::impactNormal)("impactBody", &ECExplodingProjectile::impactBody)(
      "hitEffectTag", &ECExplodingProjectile::hitEffectTag)("explosion", &ECExplodingProjectile::explosion)(
      "LookRotation", &ECExplodingProjectile::LookRotation)("Missile", &ECExplodingProjectile::Missile)(
      "ignorePrevRotation", &ECExplodingProjectile::ignorePrevRotation)("explodeOnTimer",
                                                                        &ECExplodingProjectile::explodeOnTimer)(
      "explosionTimer", &ECExplodingProjectile::explosionTimer)("layer", &ECExplodingProjectile::layer)(
      "impulseSource", &ECExplodingProjectile::impulseSource);
}

void ECExplodingProjectile::Awake() {
  thisRigidbody = GetComponent<Rigidbody>();
  // The first sweep starts from here; without it the ray would begin at the field's default
  // position.
  previousPosition = GetTransform()->GetPosition();
}

void ECExplodingProjectile::Update() {
  timer += GetGame().Time().deltaTime;
  if (explodeOnTimer && timer >= explosionTimer && !spent_) Explode();
}

// Shows the effect only for a missile, but removes the projectile either way; no damage is dealt
// from here.
void ECExplodingProjectile::Explode() {
  spent_ = true;
  if (Missile)
    if (GameObject* effect = explosion.Get())
      GetGame().Instantiate(*effect, GetTransform()->GetPosition(), Quaternion::identity());
  GetGame().Destroy(GetGameObject());
}

void ECExplodingProjectile::FixedUpdate() {
  Rigidbody* body = thisRigidbody.Get();
  flightVelocity_ = body ? body->GetVelocity() : Vector3::zero();
  // The squared limit equals a speed of 0.00001; below that there is no usable direction to face.
  if (LookRotation && timer >= kFaceVelocityAfter && flightVelocity_.SqrMagnitude() > 1e-10f)
    GetTransform()->SetRotation(Quaternion::LookRotation(flightVelocity_, Vector3::up()));
  if (!spent_) SweepTest();
  previousPosition = GetTransform()->GetPosition();
}

// Casts along the segment covered since the last step: at 200 units per second and a 0.02 second
// step, that is 4 units.
void ECExplodingProjectile::SweepTest() {
  const Vector3 current = GetTransform()->GetPosition();
  const Vector3 path = current - previousPosition;
  const float distance = path.Magnitude();
  if (distance <= 1e-5f) return;
  // The nearest hit that is not the projectile itself (its own collider sits at the ray's end).
  const RaycastHit* nearest = nullptr;
  const std::vector<RaycastHit> hits = PhysicsWorld::Of(GetGame()).RaycastAll(previousPosition, path, distance, layer);
  // Stops at the first foreign hit, so it relies on RaycastAll returning hits in order of
  // distance.
  for (const RaycastHit& h : hits)
    if (h.collider && !(h.rigidbody && h.rigidbody == thisRigidbody)) {
      nearest = &h;
      break;
    }
  if (!nearest) return;
  // The projectile passed through something between two steps: it stops there, shows its
  // impact and vanishes without dealing damage.
  spent_ = true;
  GetTransform()->SetPosition(nearest->point);
  SpawnImpact(nearest->GetGameObject(), nearest->point,
              Quaternion::FromToRotation(Vector3::forward(), nearest->normal));
  ShakeCamera();
  GetGame().Destroy(GetGameObject());
}

void ECExplodingProjectile::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject.Get();
  // A rejected collision leaves spent_ unset, so the projectile can still hit something later. The
  // empty check also protects the call to front() below.
  if (spent_ || !other || !layer.Contains(other->GetLayer()) || collision.contacts.empty()) return;
  spent_ = true;
  hit = other;
  const ContactPoint& contact = collision.contacts.front();
  contactPoint_ = contact.point;
  contactCollider_ = collision.collider;
  const Quaternion rotation =
      ignorePrevRotation ? Quaternion::identity() : Quaternion::FromToRotation(Vector3::forward(), contact.normal);
  SpawnImpact(other, contact.point, rotation);
  ShakeCamera();
  // ApplyDamage still reads this object as the dealer and looks up its collider, so the object has
  // to outlive this call.
  GetGame().Destroy(GetGameObject());
  ApplyDamage();
}

void ECExplodingProjectile::SpawnImpact(GameObject* surface, Vector3 point, Quaternion rotation) {
  Game& game = GetGame();
  GameObject* bodyEffect = impactBody.Get();
  // A tagged body without an impactBody template falls through to the hard-surface effect and its
  // sound.
  if (surface && surface->CompareTag(hitEffectTag) && bodyEffect) {
    game.Instantiate(*bodyEffect, point, rotation);
    return;
  }
  if (GameObject* hardEffect = impactNormal.Get()) game.Instantiate(*hardEffect, point, rotation);
  PlaySfx(game, "Bullet Hit Concrete");
}

void ECExplodingProjectile::ShakeCamera() {
  if (!Missile) return;
  if (CameraImpulseSource* source = impulseSource.Get()) source->GenerateImpulse();
}

void ECExplodingProjectile::ApplyDamage() {
  GameObject* target = hit.Get();
  if (!target) return;
  DamageInfo info;
  info.amount = damage;
  info.source = DamageSource::Bullet;
  info.direction = flightVelocity_.Normalized();
  // When hit was set without a contact, the target's own position stands in for the point.
  info.point = contactPoint_.value_or(target->GetTransform()->GetPosition());
  info.object = target;
  info.collider = contactCollider_;
  info.headHit = target->GetName() == kHeadBone;
  info.dealer = GetGameObject();
  info.message = damageMethodName;
  DealDamage(GetGame(), info);
  if (Collider* own = GetComponent<Collider>()) own->SetEnabled(false);
}

}  // namespace bh
