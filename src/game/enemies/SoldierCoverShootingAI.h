#pragma once
// An enemy soldier of a wave, or a practice dummy: set-up, the patrol walk, the run to its cover,
// the facing rules and the movement animation; at cover it leans out and fires bursts (each shot
// raised by its shooting animation), reloads, taunts and flinches; it takes body and head damage,
// dies as a ragdoll or by an animation (in slow motion for headshots and explosion kills) and
// reports the kill. The special soldier changes cover at its health steps.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/enemies/DamageReceivers.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/audio/AudioSource.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"

namespace bh {

class WeaponAI;

enum class EnemyType { ShootingTarget = 0, Soldier = 1, PatrollingSoldier = 2 };
enum class StartBehavior { Idle = 0, Aim = 1, Talk = 2, OnCall = 3 };
enum class DeathType { Ragdoll = 0, Animation = 1 };
enum class SpecialEnemyType { None = 0, ScriptedCover = 1 };

/// One cover of the special soldier, in the order they are used.
struct SpecialEnemyCovers {
  ShelterType shelterType = ShelterType::Standing;
  ShelterDirection shelterDirection = ShelterDirection::Right;
  Handle<Transform> EnemyCovers;
  /// The health at which the soldier leaves its current cover for this one.
  float coverChangeHealthSteps = 0.0f;
  static void DescribeFields(FieldBuilder<SpecialEnemyCovers>& f) {
    f("shelterType", &SpecialEnemyCovers::shelterType)("shelterDirection", &SpecialEnemyCovers::shelterDirection)(
        "EnemyCovers", &SpecialEnemyCovers::EnemyCovers)("coverChangeHealthSteps",
                                                         &SpecialEnemyCovers::coverChangeHealthSteps);
  }
};

class SoldierCoverShootingAI : public SoldierDamageable {
  BH_COMPONENT(SoldierCoverShootingAI, SoldierDamageable)

 public:
  EnemyType enemyType = EnemyType::Soldier;
  ShelterType shelterType = ShelterType::Standing;
  ShelterDirection shelterDirection = ShelterDirection::Right;
  StartBehavior startBehavior = StartBehavior::Idle;
  DeathType deathType = DeathType::Ragdoll;
  SpecialEnemyType specialEnemyType = SpecialEnemyType::None;
  std::vector<SpecialEnemyCovers> specialEnemyCover;
  /// Index of the next entry of specialEnemyCover.
  int currentHealthStepIndex = 0;
  /// The special soldier takes no damage (from a health step to the end of its cover change).
  bool isHealthLocked = false;
  Handle<Transform> coverPoint;
  Handle<Animator> animator;
  Handle<NavMeshAgent> agent;
  Handle<AimIK> aimIK;
  /// Holds the off hand on the gun's grip while the soldier aims (weighted with the aim IK).
  Handle<LimbIK> offHandIK;
  Handle<AudioSource> audioSource;
  Handle<WeaponAI> weapon;
  /// What the soldier aims and shoots at.
  Handle<Transform> enemiesTarget;
  /// The health bar's fill; its parent object is the bar shown and hidden.
  Handle<Image> healthFillBar;
  /// A marker of the soldier, hidden at death.
  Handle<GameObject> Arrow;
  float health = 100.0f;
  float maxHealth = 100.0f;
  bool isDead = false;
  float fireDelayAfterLookout = 0.5f;
  std::vector<Handle<Transform>> waypoints;
  float patrolSpeed = 2.0f;
  float runSpeed = 5.0f;
  float waitTimeAtWaypoint = 2.0f;
  float rotationSpeed = 8.0f;
  float walkAnimSpeed = 0.5f;
  float runAnimSpeed = 1.0f;
  float animTransitionTime = 0.3f;
  float slowTimeScale = 0.2f;
  float slowMotionDuration = 1.5f;
  /// Every kill shows the kill badge, not only headshots.
  bool isBadgeEffect = false;
  bool useBurstFire = true;
  float burstFireDuration = 3.0f;
  float burstPauseDuration = 1.25f;
  bool isBurstPaused = false;
  /// Voice lines of the taunts (audio clip names).
  std::vector<std::string> dialogueClips;
  float nextFireTime = 0.0f;
  bool isAtCover = false;
  int currentWaypointIndex = 0;
  /// On the way to coverPoint (the cover point counts as the soldier's start position).
  bool isReturningToStart = false;
  bool isPatrolling = true;
  bool hasReachedCoverPoint = false;
  float fireStartTime = 0.0f;
  bool waitingToFire = false;
  bool instantHide = false;
  bool isRotating = false;
  float currentMoveValue = 0.0f;
  /// Index of the target in the wave's task target list; -1 when it is not a task target.
  int localTaskIndex = -1;
  bool isWaitingAtWaypoint = false;
  bool hasRotatedAtWaypoint = false;
  bool isStunned = false;
  Vector3 lastHitDirection;
  Handle<Rigidbody> lastHitRigidbody;
  /// The special soldier holds fire in its shelter until its cover change.
  bool freezeFire = false;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

  /// The level flow moves the frozen special soldier on to its next cover.
  void StartCoverChange() override;
  void TakeDamage(float damage, Vector3 hitDir, Rigidbody* hitRb) override;
  bool IsShootingTarget() const override { return enemyType == EnemyType::ShootingTarget; }
  float WaveHealth() const override { return health; }
  bool IsScriptedCover() const override { return specialEnemyType == SpecialEnemyType::ScriptedCover; }
  bool IsHealthLocked() const override { return isHealthLocked; }
  bool WaitsAtHealthStep() const override { return isHealthLocked && freezeFire; }

  /// Animation event: one shot at the target, at the end of the frame.
  void ShootBullet();
  /// Blend the aim IK weight to 1 or 0 over 'duration' seconds.
  void ActiveIk(float duration);
  void DeactiveIK(float duration);
  /// A hostage died: keep a live one, else move on to the next live one or the player.
  void ResetTarget();
  /// The hostages ran free: back to the player.
  void ResetPlayerTarget();

  static void DescribeFields(FieldBuilder<SoldierCoverShootingAI>& f);
  static void RegisterMethods(MethodTableBuilder<SoldierCoverShootingAI>& m);

 private:
  // ---- set-up and movement ----
  void ChooseTarget();
  void WriteShelterParameters();
  void PointAimAt(Transform* target);
  void ApplyStartBehavior();
  void UpdateEnemyBehavior();
  void UpdatePatrollingBehavior();
  void UpdatePatrolling();
  void UpdateCoverPointReach();
  void UpdateCoverPointRotation();
  void RotateTowardsCoverThenMove();
  void RotateTowardsWaypointThenMove();
  void RotateThenMove(Transform* goal, void (SoldierCoverShootingAI::*move)());
  void StartMovingToCover();
  void StartMovingToWaypoint();
  void ReachStartPosition();
  void EndStopping();
  void StartPatrolling();
  void MoveToNextWaypointWithRotation();
  void HandleWaypointReached();
  Routine WaitAtWaypoint();
  void ReturnToStartPosition();
  void ReturnToPatrolling();
  void SmoothSetMovementAnimation(bool isMoving, float targetMoveValue);
  Routine MoveValueBlend(bool isMoving, float targetMoveValue);
  void TurnTo(Vector3 goal, float duration, std::function<void()> onComplete = {});
  void StopAgent();
  void EnterShelterFreezeState();
  Routine ChangeCoverRoutine(SpecialEnemyCovers coverData);

  // ---- combat ----
  void UpdateReloadCompletion();
  void HandleCombat();
  void UpdateFiringStart();
  void StartFiringSequence();
  void StartBurstLoop();
  void StopBurstLoop();
  Routine BurstLoop();
  void ResumeBurst();
  void TryPlayTaunt();
  Routine FireAtEndOfFrame();
  void StartReloadSequence();
  void FinishReloadAnim();
  Routine SmoothIKWeight(float targetWeight, float duration);
  void SetIKWeight(float weight);
  void FaceNewTarget(float duration);

  // ---- damage and death ----
  void UpdateHealthUI();
  void HideHealthBar();
  void HandleDamageResponse();
  Routine Stun();
  void HandleDeath();
  void Die(bool slowMotion);
  void FallAsRagdoll();
  void KeepBodyOffThePlayer();
  void FallByAnimation();
  /// The "HitType" of the death clip: headshot, knocked backward by a hit from the front, or forward.
  float DeathFall() const;
  void StartSlowMotion();
  void RestoreTimeScale();
  void DeathEffects();

  bool FightOn() const;
  bool HasLevelFlowStarted() const;
  float Now() const;
  void SetBool(const char* name, bool value);
  void SetTrigger(const char* name);

  RoutineHandle moveBlend_;
  RoutineHandle burstLoop_;
  Tween turnTween_;
  // Subscriptions to the hostages' class-wide events while enabled.
  uint64_t targetDeathSubscription_ = 0;
  uint64_t rescueRunSubscription_ = 0;
};

}  // namespace bh

BH_ENUM_NAMES(bh::EnemyType, {"ShootingTarget", 0}, {"Soldier", 1}, {"PatrollingSoldier", 2});
BH_ENUM_NAMES(bh::StartBehavior, {"Idle", 0}, {"Aim", 1}, {"Talk", 2}, {"OnCall", 3});
BH_ENUM_NAMES(bh::DeathType, {"Ragdoll", 0}, {"Animation", 1});
BH_ENUM_NAMES(bh::SpecialEnemyType, {"None", 0}, {"ScriptedCover", 1});
