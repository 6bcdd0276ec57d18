#pragma once
// An enemy that stands still, takes damage and plays its death.
#include "game/core/Damage.h"
#include "game/enemies/roles/WaveEnemy.h"
#include "platform/animation/Animator.h"
#include "platform/ui/Image.h"

namespace bh {

class EnemyIdleDeathAI : public WaveEnemy, public DamageReceiver {
  BH_COMPONENT(EnemyIdleDeathAI, WaveEnemy)

 public:
  Handle<Animator> animator;
  float maxHealth = 100.0f;
  /// Fire effect shown at death.
  Handle<GameObject> BodyFire;
  /// The fill image; its parent object is the bar, hidden until the first hit.
  Handle<Image> healthFillBar;
  float health = 0.0f;
  bool isDead = false;

  void Awake() override;
  void OnDestroy() override;
  /// Ignored once dead; shows the health bar, and dies when the health runs out.
  void TakeDamage(float damage);
  /// Every source deals it the plain amount; the killing hit pushes its ragdoll.
  void ReceiveDamage(const DamageInfo& info) override;
  /// On the object hit or an ancestor.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);

  float WaveHealth() const override { return health; }

  static void DescribeFields(FieldBuilder<EnemyIdleDeathAI>& f);

 private:
  void Die();
  Vector3 lastHitPush_;
  Vector3 lastHitPoint_;
};

/// A bare health counter: its object is removed when the health runs out. No projectile or explosion
/// looks for it; a dealer that holds it hurts it through the receiver role.
class EnemyHealth : public Component, public DamageReceiver {
  BH_COMPONENT(EnemyHealth, Component)

 public:
  float health = 100.0f;
  /// Removes the object at once when the health reaches 0.
  void TakeDamage(float damage);
  void ReceiveDamage(const DamageInfo& info) override { TakeDamage(info.amount); }
  static void DescribeFields(FieldBuilder<EnemyHealth>& f) { f("health", &EnemyHealth::health); }
};

}  // namespace bh
