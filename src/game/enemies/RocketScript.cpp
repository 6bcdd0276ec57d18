/*
 * Flies a rocket in a straight line to a point fixed at launch, then swaps it for an effect. Init
 * must run first: it sets the point, the direction and the time limit that Update depends on.
 */
#include "game/enemies/RocketScript.h"

#include "platform/core/Game.h"

namespace bh {

namespace {
constexpr float kLifetime = 5.0f;
constexpr float kTurnRate = 5.0f;
// A frame's step must stay under twice this distance, or the rocket can jump across the target. At
// speed 30 and 60 frames per second the step is 0.5.
constexpr float kExplodeDistance = 0.5f;
}  // namespace

void RocketScript::DescribeFields(FieldBuilder<RocketScript>& f) {
  f("speed", &RocketScript::speed)("target", &RocketScript::target)("explosionEffect", &RocketScript::explosionEffect)(
      "moveDirection", &RocketScript::moveDirection)("rocketModel", &RocketScript::rocketModel);
}

void RocketScript::Init(Vector3 targetPoint, GameObject* effect) {
  target = targetPoint;
  explosionEffect = effect;
  Transform* t = GetTransform();
  moveDirection = (target - t->GetPosition()).Normalized();
  // A rocket launched from its own target has no direction to face and keeps its rotation.
  if (moveDirection != Vector3::zero()) t->SetRotation(Quaternion::LookRotation(moveDirection));
  GetGame().Destroy(GetGameObject(), kLifetime);  // a rocket that never arrives goes anyway
}

void RocketScript::Update() {
  Transform* t = GetTransform();
  const float dt = GetGame().Time().deltaTime;
  t->SetPosition(t->GetPosition() + moveDirection * (speed * dt));
  if (moveDirection != Vector3::zero())
    t->SetRotation(Quaternion::Slerp(t->GetRotation(), Quaternion::LookRotation(moveDirection), dt * kTurnRate));
  if (Vector3::Distance(t->GetPosition(), target) < kExplodeDistance) Explode();
}

void RocketScript::Explode() {
  Game& game = GetGame();
  if (GameObject* effect = explosionEffect.Get())
    game.Instantiate(*effect, GetTransform()->GetPosition(), Quaternion::identity());
  game.Destroy(GetGameObject());
}

}  // namespace bh
