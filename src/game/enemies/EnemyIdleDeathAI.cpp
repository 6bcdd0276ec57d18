#include "game/enemies/EnemyIdleDeathAI.h"

#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/player/roles/LevelCrosshair.h"
#include "game/progression/AchievementProgress.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"

namespace bh {

namespace {
// The body stays on the ground this long before it is removed and the wave re-tested.
constexpr float kCorpseSeconds = 5.0f;

// A body's parts are no longer a living enemy's hit boxes: the aim, the impact effects and the hit
// marker treat them as scenery.
void UntagBody(Transform& part) {
  part.GetGameObject()->SetTag("Untagged");
  for (Transform* child : part.Children()) UntagBody(*child);
}
}  // namespace

void EnemyIdleDeathAI::DescribeFields(FieldBuilder<EnemyIdleDeathAI>& f) {
  f("animator", &EnemyIdleDeathAI::animator)("maxHealth", &EnemyIdleDeathAI::maxHealth)(
      "BodyFire", &EnemyIdleDeathAI::BodyFire)("healthFillBar", &EnemyIdleDeathAI::healthFillBar);
}

void EnemyIdleDeathAI::Awake() { health = maxHealth; }

void EnemyIdleDeathAI::TakeDamage(float damage) {
  if (isDead) return;
  health -= damage;
  if (Image* fill = healthFillBar.Get()) {
    if (Transform* bar = fill->GetTransform()->GetParent()) bar->GetGameObject()->SetActive(true);
    fill->SetFillAmount(health / maxHealth);
  }
  if (health <= 0.0f) Die();
}

void EnemyIdleDeathAI::ReceiveDamage(const DamageInfo& info) {
  lastHitPush_ = DeathPush(info);
  lastHitPoint_ = info.point;
  TakeDamage(info.amount);
}

// A body lying on the ground is no longer an enemy to hit.
DamageReceiver* EnemyIdleDeathAI::Find(const DamageInfo&, GameObject& object) {
  auto* idle = object.GetComponentInParent<EnemyIdleDeathAI>();
  return idle && !idle->isDead ? idle : nullptr;
}

void EnemyIdleDeathAI::Die() {
  Game& game = GetGame();
  isDead = true;
  if (Animator* a = animator.Get()) {
    a->SetTrigger("Die");
    if (GameObject* fire = BodyFire.Get()) fire->SetActive(true);
  }
  // With a skeleton it falls as a ragdoll, pushed by the killing hit; else its death pose shows.
  if (Ragdoll* ragdoll = GetComponent<Ragdoll>()) ragdoll->Activate(lastHitPush_, lastHitPoint_);
  if (LevelCrosshair* crosshair = RoleActor<LevelCrosshair>(game))
    crosshair->SwitchTarget(GetTransform()->FindDescendant("ShootTarget"));
  if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->EnemyCount();
  UntagBody(*GetTransform());
  AchievementProgress::CountKill();
  Events(game).Emit(game, "enemy_killed",
                    {{"object", GetName()}, {"kind", "idle_enemy"}, {"enemy", ObjectPath(*GetGameObject())}});
  game.Destroy(GetGameObject(), kCorpseSeconds);
}

void EnemyIdleDeathAI::OnDestroy() {
  // The wave is re-tested when the body goes (or the enemy is removed without dying), unless the
  // level itself is being torn down with it.
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  if (level && !level->GetGameObject()->IsDestroyQueued()) level->OnEnemyDeath();
}

void EnemyHealth::TakeDamage(float damage) {
  health -= damage;
  if (health <= 0.0f) GetGame().Destroy(GetGameObject());
}

}  // namespace bh
