/*
 * Turns a hit record into each receiver kind's own damage call and decides whether the object hit
 * belongs to that kind. The dealer calls Find first and then ReceiveDamage on the receiver it got;
 * null lets it try the next kind. The lookups differ in reach: some check the object alone, others
 * its ancestors too, and some add a test of layer, health or side.
 */
#include "game/enemies/DamageReceivers.h"

#include "platform/core/GameObject.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

// Explosions hit aircraft three times as hard as anything else.
constexpr float kAircraftExplosionFactor = 3.0f;

// An explosion of 40 arrives as 120, while a bullet of 40 stays 40.
float AircraftDamage(const DamageInfo& info) {
  return info.source == DamageSource::Explosion ? info.amount * kAircraftExplosionFactor : info.amount;
}

}  // namespace

void SoldierDamageable::ReceiveDamage(const DamageInfo& info) {
  // The flags and the hit point are stored before TakeDamage, so they already describe this hit
  // while it runs.
  if (info.source == DamageSource::Explosion)
    isSlowmoDeath = true;
  else
    isHeadshot = info.headHit;  // each pellet of a shot sets it afresh
  lastHitPoint = info.point;
  GameObject* object = info.object.Get();
  // The body part is null when the object hit is gone or has no Rigidbody of its own.
  TakeDamage(info.amount, info.direction, object ? object->GetComponent<Rigidbody>() : nullptr);
}

// A fallen soldier's body is no longer an enemy to hit (nor a hit to count).
DamageReceiver* SoldierDamageable::Find(const DamageInfo&, GameObject& object) {
  auto* soldier = object.GetComponentInParent<SoldierDamageable>();
  return soldier && soldier->WaveHealth() > 0 ? soldier : nullptr;
}

DamageReceiver* CarDamageable::Find(const DamageInfo&, GameObject& object) {
  return object.GetComponentInParent<CarDamageable>();
}

DamageReceiver* HostageHittable::Find(const DamageInfo&, GameObject& object) {
  return object.GetComponent<HostageHittable>();
}

DamageReceiver* BarrelHittable::Find(const DamageInfo& info, GameObject& object) {
  const GameObject* dealer = info.dealer.Get();
  // A hit whose dealer is unset or already gone passes this test and can still reach the barrel.
  if (dealer && dealer->GetLayer() == kEnemyLayer) return nullptr;
  return object.GetComponentInParent<BarrelHittable>();
}

void HelicopterDamageable::ReceiveDamage(const DamageInfo& info) { TakeDamage(AircraftDamage(info)); }

DamageReceiver* HelicopterDamageable::Find(const DamageInfo&, GameObject& object) {
  return object.GetComponent<HelicopterDamageable>();
}

void PathHelicopterDamageable::ReceiveDamage(const DamageInfo& info) { TakeDamage(AircraftDamage(info)); }

DamageReceiver* PathHelicopterDamageable::Find(const DamageInfo&, GameObject& object) {
  return object.GetComponent<PathHelicopterDamageable>();
}

void DroneDamageable::ReceiveDamage(const DamageInfo& info) { TakeDamage(AircraftDamage(info)); }

DamageReceiver* DroneDamageable::Find(const DamageInfo& info, GameObject& object) {
  const bool explosion = info.source == DamageSource::Explosion;
  // Only direct hits need the enemy layer; an explosion may find the drone through a part on
  // another layer.
  if (!explosion && object.GetLayer() != kEnemyLayer) return nullptr;
  DroneDamageable* drone =
      explosion ? object.GetComponentInParent<DroneDamageable>() : object.GetComponent<DroneDamageable>();
  return drone && !drone->isPlayerDrone ? drone : nullptr;
}

DamageReceiver* TargetDamageable::Find(const DamageInfo&, GameObject& object) {
  if (object.GetLayer() != kTargetLayer) return nullptr;
  return object.GetComponentInParent<TargetDamageable>();
}

}  // namespace bh
