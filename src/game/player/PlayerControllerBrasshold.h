#pragma once
// The player's soldier. It never walks freely: for each wave it runs along the navigation mesh to
// the wave's shelter, turns to its facing and takes the crouching or standing cover pose while
// the over-the-shoulder camera re-frames. In cover the player holds the shooting trackpad: after
// a short hold the soldier leans out through an aiming camera, blends its aim IK in and the gun
// fires at the point under the crosshair; lifting the finger brings it back. It also keeps the
// soldier's health and damage flash, dies and reports the defeat, throws grenades by a
// hold-and-release gesture, steers the aim rig, reacts to tagged trigger zones and serves the
// reload and weapon animation events.
#include <optional>
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/core/Damage.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"
#include "platform/input/Touch.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/LayerMask.h"
#include "platform/render/ParticleSystem.h"
#include "platform/tween/Tween.h"

namespace bh {

class GunController;
class TrackpadChecker;
struct EnemyPatch;

/// The player's class-wide values, kept per game.
struct PlayerControllerValues {
  /// The drone cinematic plays: the soldier stays in cover.
  bool isDroneShow = false;
};

class PlayerControllerBrasshold : public LevelPlayer, public DamageReceiver {
  BH_COMPONENT(PlayerControllerBrasshold, LevelPlayer)

 public:
  /// Seconds a shot press must be held before the soldier leans out.
  static constexpr float kLeanOutHold = 0.01f;
  /// Reach of the aim ray, and the distance of the aim point when it hits nothing.
  static constexpr float kAimRayLength = 30.0f;
  static constexpr float kAimMissDistance = 20.0f;

  // ---- cover movement (authored unless noted) ----
  /// Cover height and side of the shelter the soldier is at; copied from the wave on arrival.
  ShelterType shelterType = ShelterType::Standing;
  ShelterDirection shelterDirection = ShelterDirection::Right;
  CameraSetting cameraSetting;
  /// Clip name of the looping footsteps.
  std::string runSound;
  float minPitch = 0.8f;
  float maxPitch = 1.2f;
  Handle<VirtualCamera> NormalVirtualCamera;
  Handle<VirtualCamera> ShootSitLeftVirtualCamera;
  Handle<VirtualCamera> ShootStandLeftVirtualCamera;
  Handle<VirtualCamera> ShootStandRightVirtualCamera;
  Handle<VirtualCamera> ShootSitRightVirtualCamera;
  /// The HUD, hidden while running (taken from the in-level manager at start).
  Handle<GameObject> canvas;

  // ---- actions and health ----
  std::vector<WeaponData> allWeapons;
  /// Lean-out delay before firing, seconds: every weapon but the shotgun / the shotgun.
  float isShotDelayAssault = 0.3f;
  float isShotDelayShotgun = 0.5f;
  float health = 100.0f;
  float maxHealth = 500.0f;
  /// Field of view of the normal camera after death.
  float _cameraDieFov = 60.0f;
  /// Rate at which the aim rig target follows the aim point.
  float followSpeed = 5.0f;
  LayerMask aimLayerMask = kDefaultRaycastLayers;
  bool isEnemyDroneAiStartFire = false;
  Handle<Transform> HelicopterTarget;
  /// Grenade mode: the trackpad gesture throws a grenade instead of firing.
  bool isGrenade = false;
  /// The 2 s after a grenade is drawn.
  bool isGrenadeActvating = false;
  /// Game time of the followed trackpad press; 0 when none.
  double touchStartTime = 0.0;
  /// The current press has already leaned the soldier out.
  bool hasHeldLongEnough = false;
  Handle<Transform> rigTarget;
  std::optional<int> trackingFingerId;
  bool isTrackingGrenade = false;
  bool isTrackingShoot = false;
  Tween ikTween;
  /// The last aim ray hit an enemy hit box (EnemyObj).
  bool isEnemy = false;
  Handle<Transform> EnemyObj;
  /// Fade time and starting opacity of the damage flash.
  float fadeDuration = 2.0f;
  float maxAlpha = 0.7f;
  bool isPlayerDie = false;
  Handle<ParticleSystem> healthParticle;
  /// The gun in the hands (set by the gun when it is enabled).
  Handle<GunController> gunController;
  Handle<TrackpadChecker> trackpadChecker;
  /// Weapon dropped by DropWeaponOnPlayer.
  Handle<GameObject> weaponPrefab;
  /// Holder of the magazine in the hand during a reload, and the copy in it.
  Handle<GameObject> WeaponMagOnHand;
  Handle<GameObject> MagOnHand;

  /// The one player of the loaded scenes, found on first access and kept.
  static PlayerControllerBrasshold* Instance();
  static PlayerControllerBrasshold* instance() { return Instance(); }
  /// The class-wide isDroneShow of a game.
  static PlayerControllerValues& Shared(Game& game = Game::Current());

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnTriggerEnter(Collider* other) override;

  // ---- the level flow's role ----
  void MoveToCover(Transform* point) override;
  void StopShootingAndTakeShelter() override;
  void ShowWeapon() override;
  void EnableNavigation(bool enabled) override;
  void SetAnimatorBool(const std::string& name, bool value) override;
  void TakeDamage(float damage) override;
  /// Whatever reaches the soldier costs it the plain amount; the last hit pushes the ragdoll.
  void ReceiveDamage(const DamageInfo& info) override;

  // ---- cover and cameras ----
  /// Leans back into cover and returns to the normal camera.
  void TakeShelter();
  /// From the shelter's aiming camera back to the normal camera (nothing when it has none).
  void BackToNormalCam();
  /// Shows 'endCam', hides 'startCam' and waits for the camera blend.
  void SmoothFOVChange(VirtualCamera* startCam, VirtualCamera* endCam);
  Vector3 GetSelectedShelterShoulderOffset(ShelterDirection direction, ShelterType type) const;
  Vector3 GetSelectedShelterTrackedObjectOffset(ShelterDirection direction, ShelterType type) const;
  /// The aiming camera of a shelter kind, or null for a pair without one.
  VirtualCamera* AimingCamera(ShelterDirection direction, ShelterType type) const;

  // ---- firing ----
  /// Blends the aim IK out, waits 'delay' game seconds and fires when the finger is still down.
  void DelayedShoot(float delay);
  /// Blends the aim IK in and starts the gun firing; the enemies may fire from now on.
  void Shoot();
  /// Tweens the aim IK weight to 0 over 0.5 s.
  void DeactiveIK();
  /// Moves the aim IK weight linearly to 'targetSide' over 0.3 s.
  void SmoothIK(float targetSide);
  /// The world point under the crosshair (marks whether it is an enemy hit box).
  Vector3 GetCrosshairTarget();
  LevelGun* SlotGun() const override;
  const std::vector<WeaponData>* AllWeapons() const override { return &allWeapons; }
  bool InGrenadeMode() const override { return isGrenade; }
  bool GrenadeActivating() const override { return isGrenadeActvating; }
  void CancelGrenadeMode() override { isGrenade = false; }

  // ---- health ----
  void RegeneratePlayerHealth();
  void LevelLose();

  // ---- grenades ----
  /// Draws a grenade after 0.25 s when grenades are in stock.
  void Grenade();
  void ActiveGrenade();
  void GrendeActivationComplete();

  // ---- animation events and trigger zones ----
  void HideWeapon();
  void MagazineDrop();
  void OnHandMagActive();
  void OnGunMagActive();
  void ActivateRagdoll();
  /// Spawns weaponPrefab one unit above 'playerPosition'.
  void DropWeaponOnPlayer(Vector3 playerPosition);
  void Kick();

  static void DescribeFields(FieldBuilder<PlayerControllerBrasshold>& f);
  static void RegisterMethods(MethodTableBuilder<PlayerControllerBrasshold>& m);

 private:
  /// The last hit's push and where it landed, for the ragdoll.
  Vector3 lastHitPush_;
  Vector3 lastHitPoint_;
  Routine MoveToShelter(Handle<Transform> point);
  void LeaveGrenadeMode();
  void StopFiringBeforeMove();
  Routine FollowPath();
  Routine TurnToShelter(Quaternion facing);
  void ArriveAtShelter(EnemyPatch* wave);
  void ShowTutorialsOnArrival(EnemyPatch* wave);
  void RunWeaponSlotTutorial();
  Routine CameraTransition(ShelterDirection direction, ShelterType type);
  Routine WaitForCameraBlend();
  void SetCameraOffsets(Vector3 shoulder, Vector3 tracked);

  bool InputReady();
  void HandleTouchBegan(const Touch& touch);
  void HandleGrenadeGesture(const Touch& touch);
  void HandleFirePress(const Touch& touch);
  void LeanOut();
  void ReleaseFirePress();
  bool TrackpadPressed() const;
  /// The weapon type in the hands: the slots' equipped type, else the held gun's.
  WeaponType EquippedWeaponType() const;
  GunController* HeldGun() const;

  Routine DelayedShootRoutine(float delay);
  void TweenAimWeight(float to, float duration);
  Routine SmoothIKRoutine(float targetSide);
  Routine ShowDamage();
  void Die();
  void DropWeaponAtSoldier();

  Animator* Anim() const { return animator.Get(); }
  void SetBool(const char* name, bool value);
  void SetTrigger(const char* name);

  Handle<Animator> animator;
  Handle<AudioSource> audioSource;
  Handle<AimIK> aimIK;
  Handle<NavMeshAgent> agent;
  RoutineHandle damageRoutine_;
};

}  // namespace bh
