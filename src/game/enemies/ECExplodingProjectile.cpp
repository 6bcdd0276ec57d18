#include "game/enemies/ECExplodingProjectile.h"

#include "game/core/GameplayEvents.h"
#include "game/enemies/DamageReceivers.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/presentation/roles/LevelSound.h"
#include "platform/core/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

namespace {

constexpr const char* kHeadBone = "mixamorig:Head";
// Facing the velocity waits until the spawner's push has given the body a direction.
constexpr float kFaceVelocityAfter = 0.05f;

}  // namespace

void ECExplodingProjectile::DescribeFields(FieldBuilder<ECExplodingProjectile>& f) {
  f("damageMethodName", &ECExplodingProjectile::damageMethodName)("damage", &ECExplodingProjectile::damage)(
      "impactNormal", &ECExplodingProjectile::impactNormal)("impactBody", &ECExplodingProjectile::impactBody)(
      "hitEffectTag", &ECExplodingProjectile::hitEffectTag)("explosion", &ECExplodingProjectile::explosion)(
      "LookRotation", &ECExplodingProjectile::LookRotation)("Missile", &ECExplodingProjectile::Missile)(
      "ignorePrevRotation", &ECExplodingProjectile::ignorePrevRotation)(
      "explodeOnTimer", &ECExplodingProjectile::explodeOnTimer)("explosionTimer", &ECExplodingProjectile::explosionTimer)(
      "layer", &ECExplodingProjectile::layer)("impulseSource", &ECExplodingProjectile::impulseSource);
}

void ECExplodingProjectile::Awake() {
  thisRigidbody = GetComponent<Rigidbody>();
  previousPosition = GetTransform()->GetPosition();
}

void ECExplodingProjectile::Update() {
  timer += GetGame().Time().deltaTime;
  if (explodeOnTimer && timer >= explosionTimer && !spent_) Explode();
}

void ECExplodingProjectile::Explode() {
  spent_ = true;
  if (Missile)
    if (GameObject* effect = explosion.Get()) GetGame().Instantiate(*effect, GetTransform()->GetPosition(), Quaternion::identity());
  GetGame().Destroy(GetGameObject());
}

void ECExplodingProjectile::FixedUpdate() {
  Rigidbody* body = thisRigidbody.Get();
  flightVelocity_ = body ? body->GetVelocity() : Vector3::zero();
  if (LookRotation && timer >= kFaceVelocityAfter && flightVelocity_.SqrMagnitude() > 1e-10f)
    GetTransform()->SetRotation(Quaternion::LookRotation(flightVelocity_, Vector3::up()));
  if (!spent_) SweepTest();
  previousPosition = GetTransform()->GetPosition();
}

void ECExplodingProjectile::SweepTest() {
  const Vector3 current = GetTransform()->GetPosition();
  const Vector3 path = current - previousPosition;
  const float distance = path.Magnitude();
  if (distance <= 1e-5f) return;
  // The nearest hit that is not the projectile itself (its own collider sits at the ray's end).
  const RaycastHit* nearest = nullptr;
  const std::vector<RaycastHit> hits = PhysicsWorld::Of(GetGame()).RaycastAll(previousPosition, path, distance, layer);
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
  SpawnImpact(nearest->GetGameObject(), nearest->point, Quaternion::FromToRotation(Vector3::forward(), nearest->normal));
  ShakeCamera();
  GetGame().Destroy(GetGameObject());
}

void ECExplodingProjectile::OnCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject.Get();
  if (spent_ || !other || !layer.Contains(other->GetLayer()) || collision.contacts.empty()) return;
  spent_ = true;
  hit = other;
  const ContactPoint& contact = collision.contacts.front();
  const Quaternion rotation =
      ignorePrevRotation ? Quaternion::identity() : Quaternion::FromToRotation(Vector3::forward(), contact.normal);
  SpawnImpact(other, contact.point, rotation);
  ShakeCamera();
  GetGame().Destroy(GetGameObject());
  ApplyDamage();
}

void ECExplodingProjectile::SpawnImpact(GameObject* surface, Vector3 point, Quaternion rotation) {
  Game& game = GetGame();
  GameObject* bodyEffect = impactBody.Get();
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

void ECExplodingProjectile::DamageReceiver(GameObject& target, bool& headshot) {
  if (auto* player = target.GetComponentInParent<LevelPlayer>()) {
    ReportHit(target, "player", player, headshot);
    player->TakeDamage(damage);
    return;
  }
  if (auto* soldier = target.GetComponentInParent<SoldierDamageable>()) {
    // A pellet on the head and the next one on the chest: each sets the flag before its damage.
    headshot = target.GetName() == kHeadBone;
    soldier->isHeadshot = headshot;
    ReportHit(target, "soldier", soldier, headshot);
    soldier->TakeDamage(damage, flightVelocity_.Normalized(), target.GetComponent<Rigidbody>());
    return;
  }
  if (auto* car = target.GetComponentInParent<CarDamageable>()) {
    ReportHit(target, "car", car, headshot);
    car->TakeDamage(damage);
    return;
  }
  if (auto* hostage = target.GetComponent<HostageHittable>()) {
    ReportHit(target, "hostage", hostage, headshot);
    hostage->TakeHit();
    return;
  }
  // Enemy bullets do not set barrels leaking.
  if (auto* barrel = target.GetComponentInParent<BarrelHittable>(); barrel && GetGameObject()->GetLayer() != kEnemyLayer) {
    ReportHit(target, "barrel", barrel, headshot);
    barrel->Leakage();
    return;
  }
  if (auto* idle = target.GetComponentInParent<EnemyIdleDeathAI>()) {
    ReportHit(target, "idle_enemy", idle, headshot);
    idle->TakeDamage(damage);
    return;
  }
  if (auto* heli = target.GetComponent<HelicopterDamageable>()) {
    ReportHit(target, "helicopter", heli, headshot);
    heli->TakeDamage(damage);
    return;
  }
  if (auto* pathHeli = target.GetComponent<PathHelicopterDamageable>()) {
    ReportHit(target, "path_helicopter", pathHeli, headshot);
    pathHeli->TakeDamage(damage);
    return;
  }
  if (auto* drone = target.GetComponent<DroneDamageable>();
      drone && target.GetLayer() == kEnemyLayer && !drone->isPlayerDrone) {
    ReportHit(target, "drone", drone, headshot);
    drone->TakeDamage(damage);
    return;
  }
  if (auto* practice = target.GetComponentInParent<TargetDamageable>(); practice && target.GetLayer() == kTargetLayer) {
    ReportHit(target, "target", practice, headshot);
    practice->TakeDamage(damage);
    return;
  ReportHit(target, "none", nullptr, headshot);
  }
  ReportHit(target, "none", nullptr, headshot);
}

// Logged as the damage is dealt, so a hit reads before the death it causes.
void ECExplodingProjectile::ReportHit(GameObject& target, const char* kind, Component* receiver, bool headshot) {
  Game& game = GetGame();
  Events(game).Emit(game, "projectile_hit",
                    {{"object", target.GetName()}, {"receiver", kind}, {"damage", damage}, {"headshot", headshot},
                     {"enemy", receiver ? ObjectPath(*receiver->GetGameObject()) : std::string()}});
}

void ECExplodingProjectile::ApplyDamage() {
  GameObject* target = hit.Get();
  if (!target) return;
  bool headshot = false;
  DamageReceiver(*target, headshot);
  // Whatever else listens on the object hit (a breakable prop, a counter) hears the damage too.
  if (GameObject* still = hit.Get()) still->SendMessage(damageMethodName, MethodArg{damage});
  if (Collider* own = GetComponent<Collider>()) own->SetEnabled(false);
}

}  // namespace bh
