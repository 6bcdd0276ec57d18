#include "game/enemies/ExplosionForce.h"

#include <algorithm>

#include "game/enemies/DamageReceivers.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/presentation/roles/LevelSound.h"
#include "platform/core/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

// Practice soldiers fly off far harder than real ones, for the show.
constexpr float kShootingTargetPower = 2000.0f;
// Explosions hit aircraft three times as hard as anything else.
constexpr float kAircraftFactor = 3.0f;

}  // namespace

void explosionForce::DescribeFields(FieldBuilder<explosionForce>& f) {
  f("radius", &explosionForce::radius)("power", &explosionForce::power)("waitTime", &explosionForce::waitTime)(
      "damage", &explosionForce::damage)("impulseSource", &explosionForce::impulseSource);
}

void explosionForce::Start() {
  Game& game = GetGame();
  game.Destroy(GetGameObject(), waitTime);
  PlaySfx(game, "Grenade");

  const Vector3 centre = GetTransform()->GetPosition();
  // Held weakly: a receiver's reaction may remove objects while the list is walked.
  std::vector<Handle<Collider>> inRange;
  for (Collider* c : PhysicsWorld::Of(game).OverlapSphere(centre, radius)) inRange.emplace_back(c);
  for (const Handle<Collider>& h : inRange)
    if (Collider* c = h.Get()) Affect(*c, centre);
}

void explosionForce::Affect(Collider& collider, Vector3 centre) {
  GameObject& object = *collider.GetGameObject();
  SoldierDamageable* soldier = object.GetComponentInParent<SoldierDamageable>();
  const Vector3 push = soldier ? (soldier->GetTransform()->GetPosition() - centre).Normalized() : Vector3::zero();

  Rigidbody* body = object.GetComponent<Rigidbody>();
  if (body) {
    if (soldier && soldier->IsShootingTarget()) power = kShootingTargetPower;  // for the rest of this explosion
    const float d = Vector3::Distance(centre, body->GetPosition());
    const float falloff = radius > 0.0f ? 1.0f - std::min(d / radius, 1.0f) : 0.0f;
    body->AddForce(push * (power * falloff * 0.01f), ForceMode::Impulse);
  }

  Damage(object, collider, soldier, push, body);
  if (CameraImpulseSource* source = impulseSource.Get()) source->GenerateImpulse();
}

void explosionForce::Damage(GameObject& object, const Collider& collider, SoldierDamageable* soldier, Vector3 push,
                            Rigidbody* body) {
  if (soldier) {
    soldier->isSlowmoDeath = true;
    soldier->TakeDamage(damage, push, body);
  } else if (auto* idle = object.GetComponentInParent<EnemyIdleDeathAI>()) {
    idle->TakeDamage(damage);
  } else if (auto* car = object.GetComponentInParent<CarDamageable>()) {
    car->TakeDamage(damage);
  } else if (auto* heli = object.GetComponent<HelicopterDamageable>()) {
    heli->TakeDamage(damage * kAircraftFactor);
  } else if (auto* pathHeli = object.GetComponent<PathHelicopterDamageable>()) {
    pathHeli->TakeDamage(damage * kAircraftFactor);
  } else if (auto* drone = object.GetComponentInParent<DroneDamageable>(); drone && !drone->isPlayerDrone) {
    drone->TakeDamage(damage * kAircraftFactor);
  } else if (auto* practice = object.GetComponentInParent<TargetDamageable>();
             practice && collider.GetGameObject()->GetLayer() == kTargetLayer) {
    practice->TakeDamage(damage);
  }
}

}  // namespace bh
