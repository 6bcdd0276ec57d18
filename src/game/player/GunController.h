#pragma once
// The gun in the soldier's hands: turns the hold on the shooting trackpad into shots (automatic
// weapons at their fire rate while the soldier leans out, the rocket launcher and the sniper
// rifle once on release), launches physics projectiles toward the point under the crosshair,
// reloads an empty magazine in 1.6 s and blends the soldier's arms onto the weapon when drawn.
// Every weapon model the soldier can hold carries one; only the one in the hands is enabled.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/player/roles/LevelGun.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Game.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

namespace bh {

class PlayerControllerBrasshold;

class GunController : public LevelGun {
  BH_COMPONENT(GunController, LevelGun)

 public:
  /// Seconds a reload takes.
  static constexpr float kReloadSeconds = 1.6f;

  // ---- authored ----
  Handle<Text> AmmoText;
  WeaponType weaponType = WeaponType::Rifle;
  /// Minimum seconds between shots.
  float fireRate = 0.2f;
  /// Damage each projectile carries.
  float damage = 20.0f;
  int maxAmmo = 30;
  /// Fires repeatedly while held.
  bool isAutomatic = false;
  int pelletsPerShot = 6;
  /// Random deviation added to the world x and y of the shot direction [Limits: >= 0].
  float pelletsSpreadRange = 1.0f;
  /// The rocket on the launcher, hidden once it leaves and shown again after a reload.
  Handle<GameObject> RpgDeactive;
  Handle<PlayerControllerBrasshold> playerControllerBrasshold;
  Handle<Transform> firePoint;
  Handle<ParticleSystem> muzzleFlash;
  Handle<ParticleSystem> BulletDrop;
  /// Template of the projectile: a physics body with an ECExplodingProjectile.
  Handle<GameObject> bulletPrefab;
  Handle<Renderer> WeaponMagRenderer;
  /// Template of the magazine dropped and held during a reload.
  Handle<GameObject> WeaponMag;
  Handle<Transform> WeaponMagPos;
  Handle<AudioSource> audioSource;
  /// Clip names; one is picked at random per shot.
  std::vector<std::string> shootSound;
  std::string reloadSound;
  /// The bone the soldier's aim IK aims with while this gun is held.
  Handle<Transform> dynamicAimBone;
  Handle<AimIK> aimIK;
  Handle<LimbIK> LeftArmIk;
  Handle<LimbIK> RightArmIk;
  Handle<CameraImpulseSource> impulseSource;
  /// A rocket aimed at an enemy hit box is flown by the rocket camera.
  bool isBulletCam = false;
  /// One spawn point per shotgun pellet.
  std::vector<Handle<Transform>> shotgunLocator;
  /// The soldier's animation state machine (empty: the player's own).
  Handle<Animator> animator;

  // ---- state ----
  int currentAmmo = 0;
  /// A reload is requested or running.
  bool isReload = false;
  /// Earliest game time of the next shot.
  double nextFireTime = 0.0;
  /// A press that began on the trackpad is being followed.
  bool fireButtonHeld = false;
  bool mouseDownTracking = false;
  RoutineHandle limbIKRoutine;

  /// The first gun found in the loaded scenes, kept (not updated on weapon changes).
  static GunController* instance();
  static GunController* Instance() { return instance(); }
  /// The class-wide isFiring and isReloading of a game.
  static GunControllerValues& Shared(Game& game = Game::Current());

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

  /// Fires one shot when rounds are left, else requests a reload. Nothing once the player is dead.
  void Shoot();
  /// Manual reload (HUD button); only with rounds missing.
  void ReloadWeapon() override;
  /// Blends both arms onto the weapon (stopping a running blend).
  void EnableLimbIKSafe() override;
  /// Releases both arms at once.
  void DisableLimbIKSafe() override;
  void SetAmmoText(Handle<Text> text) override;
  int RoundsLeft() const override { return currentAmmo; }
  /// Back into cover after a single shot.
  void SitRPG();
  /// The end of the rocket ability: the slot weapon comes back.
  void DeactiveRpgAbility();
  void CameraShake();

  static void DescribeFields(FieldBuilder<GunController>& f);
  static void RegisterMethods(MethodTableBuilder<GunController>& m);

 private:
  PlayerControllerBrasshold* Player() const;
  Animator* SoldierAnimator() const;
  void SetAnimatorBool(const char* name, bool value) const;
  void ShowAmmo() const;
  void HandleTouch();
  static bool FiresOnRelease(WeaponType type) { return type == WeaponType::RPG || type == WeaponType::Sniper; }
  void OneShot();
  /// Projectiles a shot of this gun launches (0 without a template or muzzle).
  int PlannedProjectiles() const;
  std::vector<Transform*> PelletLocators() const;
  void FireBulletImmediate();
  Routine ProjectileStep();
  void PlayRandomShootSound();
  void SpawnProjectile(Vector3 position, Quaternion rotation, Vector3 direction, int forceLow, int forceHigh);
  Routine ReloadRoutine();
  void FinishReload();
  void ResumeFiringAfterReload();
  Routine LimbIKBlend();
  void SetArmWeights(float weight) const;

  /// This gun's reload routine is running (the shared isReloading belongs to it).
  bool reloadRunning_ = false;
  bool loaded_ = false;  // Start has filled the magazine
};

}  // namespace bh
