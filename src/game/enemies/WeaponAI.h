#pragma once
// The gun of an enemy: a soldier's rifle or shotgun, fired when its soldier's shooting animation
// asks, or a machine-gun turret that aims and fires on its own. Owns the magazine, the reload
// timing, the shot (projectiles spawned with a push) and the weapon sounds.
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/render/ParticleSystem.h"

namespace bh {

class WeaponAI : public Component {
  BH_COMPONENT(WeaponAI, Component)

 public:
  enum class WeaponType { Rifle = 0, Shotgun = 1 };

  WeaponType weaponType = WeaponType::Rifle;
  /// The projectile template (a body with ECExplodingProjectile).
  Handle<GameObject> bullet;
  /// The muzzle; turned toward the aim point before each shot.
  Handle<Transform> firePoint;
  /// Magazine size [Limits: >= 1].
  int maxAmmo = 10;
  /// Soldier: shortest time between two firing sequences; turret: time between shots (seconds).
  float fireRate = 0.2f;
  float reloadTime = 2.0f;
  /// Clip played once per magazine when it runs low.
  std::string lowAmmo;
  Handle<AudioSource> audioSource;
  Handle<ParticleSystem> muzzleFlash;
  /// Fires on its own at the level's target.
  bool isTurret = false;
  /// The turret's turning part.
  Handle<Transform> pivot;
  float rotationSpeed = 5.0f;
  int pelletsPerShot = 5;
  /// Bound of the random offset added to the muzzle's forward axis for a shotgun shot.
  float shotgunSpreadAngle = 10.0f;
  int currentAmmo = 0;
  bool isReloading = false;
  /// Game time at which the reload completes.
  float reloadTimer = 0.0f;
  /// The low-ammunition clip has played for this magazine.
  bool isAmmoLow = false;
  /// One muzzle per shotgun pellet.
  std::vector<Handle<Transform>> shotgunLocator;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// One shot at a world position (a routine its caller starts on this weapon); nothing while
  /// reloading or empty.
  Routine Fire(Vector3 targetPosition);
  /// Begins a reload; nothing while reloading or with a full magazine.
  void StartReload();
  /// Not reloading and at least one round left.
  bool CanFire() const { return !isReloading && currentAmmo >= 1; }
  /// Completes the reload once its time has come.
  void UpdateReload();
  /// Removes the weapon's object 3 s later.
  void DestroyObject();
  /// The turret's scheduled shot at the level's target.
  void FireWrapper();

  static void DescribeFields(FieldBuilder<WeaponAI>& f);
  static void RegisterMethods(MethodTableBuilder<WeaponAI>& m);

 private:
  void ShootShotgun();
  void ShootRifle(Vector3 aim);
  void Spawn(Vector3 position, Quaternion rotation, Vector3 push);
  void TurnTurret();
};

}  // namespace bh

BH_ENUM_NAMES(bh::WeaponAI::WeaponType, {"Rifle", 0}, {"Shotgun", 1});
