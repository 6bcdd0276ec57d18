#include "game/enemies/ExplosionForce.h"

#include <algorithm>

#include "game/core/LevelRoles.h"
#include "game/enemies/DamageDispatch.h"
#include "game/enemies/DamageReceivers.h"
#include "platform/core/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

// Practice soldiers fly off far harder than real ones, for the show.
constexpr float kShootingTargetPower = 2000.0f;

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
  DamageInfo info;
  info.amount = damage;
  info.source = DamageSource::Explosion;
  info.direction = Push(object, centre);
  info.point = object.GetTransform()->GetPosition();
  info.object = &object;
  info.collider = &collider;
  info.dealer = GetGameObject();
  DealDamage(GetGame(), info);
  if (CameraImpulseSource* source = impulseSource.Get()) source->GenerateImpulse();
}

Vector3 explosionForce::Push(GameObject& object, Vector3 centre) {
  // Only soldiers are pushed away from the centre; the rest get a push of no direction.
  SoldierDamageable* soldier = object.GetComponentInParent<SoldierDamageable>();
  const Vector3 push = soldier ? (soldier->GetTransform()->GetPosition() - centre).Normalized() : Vector3::zero();
  if (Rigidbody* body = object.GetComponent<Rigidbody>()) {
    if (soldier && soldier->IsShootingTarget()) power = kShootingTargetPower;  // for the rest of this explosion
    const float d = Vector3::Distance(centre, body->GetPosition());
    const float falloff = radius > 0.0f ? 1.0f - std::min(d / radius, 1.0f) : 0.0f;
    body->AddForce(push * (power * falloff * 0.01f), ForceMode::Impulse);
  }
  return push;
}

}  // namespace bh
