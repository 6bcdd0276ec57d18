#pragma once
// The kinds of actor a projectile or an explosion can damage, as roles the actors derive from (the
// soldier AI from SoldierDamageable, the car from CarDamageable, ...). Each role turns the hit
// record into its kind's operation and says where, from the object hit, its kind is looked for;
// an actor kind is matched as soon as a component derives from its role.
#include <optional>

#include "game/core/Damage.h"
#include "game/enemies/roles/WaveEnemy.h"
#include "platform/math/Math.h"

namespace bh {

class Rigidbody;

/// The layers of enemies and of practice targets, which some damage tests look at.
inline constexpr int kEnemyLayer = 14;
inline constexpr int kTargetLayer = 16;

/// An enemy soldier.
class SoldierDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  /// The next damage is a hit on the head.
  bool isHeadshot = false;
  /// The next damage comes from an explosion.
  bool isSlowmoDeath = false;
  /// Where the last hit through ReceiveDamage landed (world); a falling body is pushed there.
  std::optional<Vector3> lastHitPoint;
  /// 'hitDir' is the projectile's direction of flight; 'hitRb' the body part hit, if it has one.
  virtual void TakeDamage(float damage, Vector3 hitDir, Rigidbody* hitRb) = 0;
  /// A practice soldier that only stands and falls (explosions push it extra hard).
  virtual bool IsShootingTarget() const = 0;
  /// An explosion marks the death as an explosion kill; any other hit says whether it was on the head.
  void ReceiveDamage(const DamageInfo& info) override;
  /// On the object hit or an ancestor, while it is alive.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// An enemy vehicle.
class CarDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float amount) = 0;
  void ReceiveDamage(const DamageInfo& info) override { TakeDamage(info.amount); }
  /// On the object hit or an ancestor.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// A hostage: any hit reaches her, whatever its amount.
class HostageHittable : public Component, public DamageReceiver {
 public:
  using Super = Component;
  /// Set by the hostage when she dies, and when she leaves the scene: the soldiers guarding her
  /// then look for another target.
  bool isDead = false;
  bool isDestroyed = false;
  virtual void TakeHit() = 0;
  void ReceiveDamage(const DamageInfo&) override { TakeHit(); }
  /// On the object hit itself.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// An explosive barrel: any hit starts its leak.
class BarrelHittable : public Component, public DamageReceiver {
 public:
  using Super = Component;
  virtual void Leakage() = 0;
  void ReceiveDamage(const DamageInfo&) override { Leakage(); }
  /// On the object hit or an ancestor, unless an enemy's bullet (one on the enemy layer) dealt it.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// A helicopter that flies in and hovers.
class HelicopterDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
  /// Explosions hit it triple.
  void ReceiveDamage(const DamageInfo& info) override;
  /// On the object hit itself.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// A helicopter that flies along a path.
class PathHelicopterDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
  /// Explosions hit it triple.
  void ReceiveDamage(const DamageInfo& info) override;
  /// On the object hit itself.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// A drone; the player's own support drone is never damaged.
class DroneDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  bool isPlayerDrone = false;
  virtual void TakeDamage(float damage) = 0;
  /// Explosions hit it triple.
  void ReceiveDamage(const DamageInfo& info) override;
  /// An enemy drone: a bullet must hit its own object on the enemy layer; an explosion reaches it on
  /// the object in range or an ancestor.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

/// A practice target that breaks.
class TargetDamageable : public WaveEnemy, public DamageReceiver {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
  void ReceiveDamage(const DamageInfo& info) override { TakeDamage(info.amount); }
  /// On the object hit or an ancestor, when the object hit lies on the target layer.
  static DamageReceiver* Find(const DamageInfo& info, GameObject& object);
};

}  // namespace bh
