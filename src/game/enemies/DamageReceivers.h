#pragma once
// What a projectile or an explosion needs of each kind of actor it can damage. The actors derive
// from these roles (the soldier AI from SoldierDamageable, the car from CarDamageable, ...); until
// an actor kind exists, no hit matches it and the damage tests move on to the next kind.
#include "game/enemies/roles/WaveEnemy.h"
#include "platform/math/Math.h"

namespace bh {

class Rigidbody;

/// The layers of enemies and of practice targets, which some damage tests look at.
inline constexpr int kEnemyLayer = 14;
inline constexpr int kTargetLayer = 16;

/// An enemy soldier.
class SoldierDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  /// The next damage is a hit on the head.
  bool isHeadshot = false;
  /// The next damage comes from an explosion.
  bool isSlowmoDeath = false;
  /// 'hitDir' is the projectile's direction of flight; 'hitRb' the body part hit, if it has one.
  virtual void TakeDamage(float damage, Vector3 hitDir, Rigidbody* hitRb) = 0;
  /// A practice soldier that only stands and falls (explosions push it extra hard).
  virtual bool IsShootingTarget() const = 0;
};

/// An enemy vehicle.
class CarDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float amount) = 0;
};

/// A hostage: any hit reaches her.
class HostageHittable : public Component {
 public:
  using Super = Component;
  virtual void TakeHit() = 0;
};

/// An explosive barrel: a hit starts its leak.
class BarrelHittable : public Component {
 public:
  using Super = Component;
  virtual void Leakage() = 0;
};

/// A helicopter that flies in and hovers.
class HelicopterDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
};

/// A helicopter that flies along a path.
class PathHelicopterDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
};

/// A drone; the player's own support drone is never damaged.
class DroneDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  bool isPlayerDrone = false;
  virtual void TakeDamage(float damage) = 0;
};

/// A practice target that breaks.
class TargetDamageable : public WaveEnemy {
 public:
  using Super = WaveEnemy;
  virtual void TakeDamage(float damage) = 0;
};

}  // namespace bh
