/*
 * Runs one soldier enemy from spawn to death: a patrol or a run to cover, then bursts of fire,
 * reloads, flinches and cover changes at set health steps. LateUpdate polls the state each frame,
 * while tweens, routines and named delayed calls finish the timed parts; they meet in shared flags
 * such as isAtCover, isRotating, isBurstPaused, isStunned and freezeFire. Combat needs both
 * isAtCover and the player's isAiStartFire. TakeDamage is the way in for hits and leads to a
 * flinch, a frozen cover change or HandleDeath. OnEnable has to fetch the components before Start
 * uses them.
 */
#include "game/enemies/SoldierCoverShootingAI.h"

#include "game/core/DataController.h"
#include "game/core/GameManager.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/LevelKillBadge.h"
#include "game/enemies/WeaponAI.h"
#include "game/enemies/roles/HostageEvents.h"
#include "game/player/roles/LevelCrosshair.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/presentation/roles/LevelKillFeedback.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/progression/AchievementProgress.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TransformTweens.h"

namespace bh {

namespace {

constexpr float kCoverStoppingDistance = 0.35f;
// Slack added to the agent's stopping distance when arrival is judged: with 0.35 set for the run
// to cover, the soldier counts as arrived within 0.45 of the point.
constexpr float kReachTolerance = 0.1f;
constexpr float kTurnSeconds = 0.5f;
constexpr float kFastTurnSeconds = 0.2f;
constexpr float kStoppingSeconds = 0.3f;
constexpr float kIkBlendSeconds = 0.25f;
constexpr float kStunSeconds = 0.4f;
constexpr float kTauntExtraWait = 1.0f;
constexpr float kHealthBarShown = 1.0f;
// RestoreTimeScale writes this value back instead of a saved one, so it has to match the physics
// step the game normally runs with.
constexpr float kNormalFixedStep = 0.02f;
constexpr int kKillReward = 40;
// Added to the manager's HeadShotCount next to the 40 of kKillReward, which goes to
// EnemiesKillReward; the saved headshot number grows by 1 only.
constexpr int kHeadshotReward = 20;
// When the body hit is not known, the share below applies: each body gets 0.3 * 50 = 15 for a
// headshot and 0.3 * 30 = 9 otherwise.
constexpr float kHeadshotImpulse = 50.0f;
constexpr float kBodyImpulse = 30.0f;
// Share of the death impulse each body gets when the body hit is not known.
constexpr float kSpreadImpulse = 0.3f;
// The "HitType" values that pick the death clip.
constexpr float kFallForward = 0.0f;
constexpr float kFallBackward = 2.0f;
constexpr float kFallHeadshot = 3.0f;
// How far a hit must come from the front (cosine) to knock the soldier backward.
constexpr float kFacingHit = 0.2f;
// Indices into dialogueClips, not clips themselves. The highest is 10, so a soldier needs 11 clips
// to have every line; an index past the end of its list just stays silent.
constexpr int kTauntLines[] = {0, 1, 10, 6, 2, 3};
constexpr const char* kKillTexts[] = {"Nice Kill!", "Clean Shot!", "Too Easy!", "Wiped Out!"};

// Which task target the next soldier set up in a task wave takes. It starts over for each wave.
struct TaskTargetCounter {
  // Level and patch index together tell which wave the count belongs to. ChooseTarget starts again
  // from 0 as soon as either differs, and the initial -1 matches no real wave.
  Handle<LevelManagerBrasshold> level;
  int patchIndex = -1;
  int GlobalTaskIndex = 0;
};

// The direction to a goal in the ground plane: normalised in 3D first (too short gives zero), then
// its height dropped; zero when nothing is left of it.
Vector3 FlatDirection(Vector3 from, Vector3 to) {
  // The result can be shorter than 1: a goal at (3, 4, 0) from the origin has length 5, gives
  // (0.6, 0.8, 0) and ends as (0.6, 0, 0). Callers use it as a heading only, so the length does
  // not matter.
  Vector3 d = to - from;
  const float length = d.Magnitude();
  d = length > 1e-5f ? d / length : Vector3::zero();
  d.y = 0.0f;
  return d;
}
// The limit is on the squared length, so it means shorter than 0.00001. A goal straight above or
// below ends up here, since a look rotation cannot be built from a vector with no heading.
bool Skipped(Vector3 flat) { return flat.SqrMagnitude() < 1e-10f; }

// Goes down through all descendants, because a hit or a search may meet a limb's object rather
// than the root.
void UntagBody(Transform& part) {
  part.GetGameObject()->SetTag("Untagged");
  for (Transform* child : part.Children()) UntagBody(*child);
}

}  // namespace

// Lists the values set up for each soldier. The running state, such as isAtCover or nextFireTime,
// is left out because the methods below work it out during play.
void SoldierCoverShootingAI::DescribeFields(FieldBuilder<SoldierCoverShootingAI>& f) {
  f("enemyType", &SoldierCoverShootingAI::enemyType)("shelterType", &SoldierCoverShootingAI::shelterType)(
      "shelterDirection", &SoldierCoverShootingAI::shelterDirection)(
      "startBehavior", &SoldierCoverShootingAI::startBehavior)("deathType", &SoldierCoverShootingAI::deathType)(
      "specialEnemyType", &SoldierCoverShootingAI::specialEnemyType)("specialEnemyCover",
                                                                     &SoldierCoverShootingAI::specialEnemyCover)(
      "coverPoint", &SoldierCoverShootingAI::coverPoint)("weapon", &SoldierCoverShootingAI::weapon)(
      "healthFillBar", &SoldierCoverShootingAI::healthFillBar)("Arrow", &SoldierCoverShootingAI::Arrow)(
      "health", &SoldierCoverShootingAI::health)("maxHealth", &SoldierCoverShootingAI::maxHealth)(
      "fireDelayAfterLookout", &SoldierCoverShootingAI::fireDelayAfterLookout)(
      "waypoints", &SoldierCoverShootingAI::waypoints)("patrolSpeed", &SoldierCoverShootingAI::patrolSpeed)(
      "runSpeed", &SoldierCoverShootingAI::runSpeed)("waitTimeAtWaypoint", &SoldierCoverShootingAI::waitTimeAtWaypoint)(
      "rotationSpeed", &SoldierCoverShootingAI::rotationSpeed)("walkAnimSpeed", &SoldierCoverShootingAI::walkAnimSpeed)(
      "runAnimSpeed", &SoldierCoverShootingAI::runAnimSpeed)("animTransitionTime",
                                                             &SoldierCoverShootingAI::animTransitionTime)(
      "slowTimeScale", &SoldierCoverShootingAI::slowTimeScale)("slowMotionDuration",
                                                               &SoldierCoverShootingAI::slowMotionDuration)(
      "isBadgeEffect", &SoldierCoverShootingAI::isBadgeEffect)("useBurstFire", &SoldierCoverShootingAI::useBurstFire)(
      "burstFireDuration", &SoldierCoverShootingAI::burstFireDuration)("burstPauseDuration",
                                                                       &SoldierCoverShootingAI::burstPauseDuration)(
      "dialogueClips", &SoldierCoverShootingAI::dialogueClips)("instantHide", &SoldierCoverShootingAI::instantHide);
}

// Invoke finds EndStopping, FinishReloadAnim, HideHealthBar and RestoreTimeScale by these strings,
// so an entry and its Invoke call have to be renamed together; a mismatch still compiles.
void SoldierCoverShootingAI::RegisterMethods(MethodTableBuilder<SoldierCoverShootingAI>& m) {
  m.Add("ShootBullet", &SoldierCoverShootingAI::ShootBullet);
  m.Add("ActiveIk", &SoldierCoverShootingAI::ActiveIk);
  m.Add("DeactiveIK", &SoldierCoverShootingAI::DeactiveIK);
  m.Add("StartCoverChange", &SoldierCoverShootingAI::StartCoverChange);
  m.Add("FinishReloadAnim", &SoldierCoverShootingAI::FinishReloadAnim);
  m.Add("HideHealthBar", &SoldierCoverShootingAI::HideHealthBar);
  m.Add("EndStopping", &SoldierCoverShootingAI::EndStopping);
  m.Add("RestoreTimeScale", &SoldierCoverShootingAI::RestoreTimeScale);
}

// ---- helpers ----

float SoldierCoverShootingAI::Now() const { return static_cast<float>(GetGame().Time().time); }

// The flag belongs to the player and is read by all soldiers, so clearing it, as ResetPlayerTarget
// does, holds the fire of the whole group. Without a player in the level there is no fight.
bool SoldierCoverShootingAI::FightOn() const {
  LevelPlayer* player = RoleActor<LevelPlayer>(GetGame());
  return player && player->isAiStartFire;
}

void SoldierCoverShootingAI::SetBool(const char* name, bool value) {
  if (Animator* a = animator.Get()) a->SetBool(name, value);
}

void SoldierCoverShootingAI::SetTrigger(const char* name) {
  if (Animator* a = animator.Get()) a->SetTrigger(name);
}

// Has to be called again whenever shelterType or shelterDirection changes, because the animator
// holds its own copy. The type is passed as the enum's number, so reordering the enum changes
// which pose is picked.
void SoldierCoverShootingAI::WriteShelterParameters() {
  Animator* a = animator.Get();
  if (!a) return;
  a->SetInteger("ShelterType", static_cast<int>(shelterType));
  a->SetFloat("ShelterDirection", shelterDirection == ShelterDirection::Left ? 1.0f : 0.0f);
}

void SoldierCoverShootingAI::PointAimAt(Transform* target) {
  if (AimIK* ik = aimIK.Get()) ik->solver.target = target;
}

void SoldierCoverShootingAI::StopAgent() {
  if (NavMeshAgent* a = agent.Get()) a->SetStopped(true);
}

// The callback may run before this method returns: with no usable direction there is nothing to
// turn, and it is called at once. Tweened turns all share turnTween_, and the old one is killed
// first so that two tweens do not pull the rotation in different directions.
void SoldierCoverShootingAI::TurnTo(Vector3 goal, float duration, std::function<void()> onComplete) {
  const Vector3 flat = FlatDirection(GetTransform()->GetPosition(), goal);
  if (Skipped(flat)) {
    if (onComplete) onComplete();
    return;
  }
  turnTween_.Kill();
  turnTween_ = DORotateQuaternion(GetTransform(), Quaternion::LookRotation(flat), duration).SetEase(Ease::OutSine);
  if (onComplete) turnTween_.OnComplete(std::move(onComplete));
}

// ---- lifecycle ----

void SoldierCoverShootingAI::OnEnable() {
  animator = GetComponent<Animator>();
  agent = GetComponent<NavMeshAgent>();
  aimIK = GetComponent<AimIK>();
  offHandIK = GetComponent<LimbIK>();
  audioSource = GetComponent<AudioSource>();
  HostageEvents& hostages = HostageEvents::Of(GetGame());
  // The callbacks hold a handle instead of a bare pointer, so an event that arrives after the
  // soldier is gone finds nothing and does nothing.
  Handle<SoldierCoverShootingAI> self(this);
  targetDeathSubscription_ = hostages.Subscribe(HostageEvents::Kind::AnyTargetDeath, [self] {
    if (SoldierCoverShootingAI* s = self.Get()) s->ResetTarget();
  });
  rescueRunSubscription_ = hostages.Subscribe(HostageEvents::Kind::AnyRescueRun, [self] {
    if (SoldierCoverShootingAI* s = self.Get()) s->ResetPlayerTarget();
  });
}

// Balances OnEnable, so that switching the component off and on again leaves one subscription of
// each kind and not two.
void SoldierCoverShootingAI::OnDisable() {
  HostageEvents& hostages = HostageEvents::Of(GetGame());
  hostages.Unsubscribe(targetDeathSubscription_);
  hostages.Unsubscribe(rescueRunSubscription_);
  targetDeathSubscription_ = rescueRunSubscription_ = 0;
}

void SoldierCoverShootingAI::Start() {
  // Practice soldiers leave here with their own health, no target and no movement; LateUpdate
  // skips them as well, so they only react through TakeDamage.
  if (IsShootingTarget()) return;
  const float normal = DataController::NormalEnemyHealth();
  const float special = DataController::SpecialEnemyHealth();
  // The configured values replace the soldier's own only when both are above zero; one missing
  // setting leaves health and maxHealth as they were set on the object.
  if (normal > 0.0f && special > 0.0f) health = maxHealth = IsScriptedCover() ? special : normal;
  ChooseTarget();
  WriteShelterParameters();
  if (Animator* a = animator.Get()) a->applyRootMotion = false;
  PointAimAt(enemiesTarget.Get());
  // This class turns the soldier itself, by tween or by a step per frame; an agent that also
  // steered the rotation would work against it.
  if (NavMeshAgent* a = agent.Get()) a->updateRotation = false;
  if (enemyType == EnemyType::Soldier) {
    if (coverPoint) {
      isReturningToStart = true;
      RotateTowardsCoverThenMove();
    } else {
      // With no cover point the soldier counts as in cover where it stands, so it can fire as soon
      // as the fight is on.
      isAtCover = true;
      ApplyStartBehavior();
    }
  } else if (enemyType == EnemyType::PatrollingSoldier) {
    StartPatrolling();
  }
  // The ragdoll stays inert until death.
  for (Rigidbody* body : GetComponentsInChildren<Rigidbody>(true)) body->isKinematic = true;
}

void SoldierCoverShootingAI::ChooseTarget() {
  Game& game = GetGame();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  if (!level) {
    // Without a level manager a target already assigned is kept, and the player's AiTarget only
    // fills an empty one.
    if (LevelPlayer* player = RoleActor<LevelPlayer>(game); player && !enemiesTarget) enemiesTarget = player->AiTarget;
    return;
  }
  TaskTargetCounter& counter = game.State<TaskTargetCounter>();
  if (counter.level.Get() != level || counter.patchIndex != level->currentPatchIndex) {
    counter = {level, level->currentPatchIndex, 0};
  }
  const EnemyPatch* patch = level->CurrentPatch();
  // Targets are handed out in the order the soldiers start. With two task targets and three
  // soldiers, the first gets index 0, the second index 1, and the third falls through to the
  // level's common target. localTaskIndex is kept because ResetTarget searches onward from it.
  if (patch && patch->istask && counter.GlobalTaskIndex < static_cast<int>(patch->taskenemiesTarget.size())) {
    localTaskIndex = counter.GlobalTaskIndex;
    enemiesTarget = patch->taskenemiesTarget[localTaskIndex];
    ++counter.GlobalTaskIndex;
  } else {
    enemiesTarget = level->enemiesTarget;
  }
}

void SoldierCoverShootingAI::ApplyStartBehavior() {
  switch (startBehavior) {
    case StartBehavior::Idle:
      SetTrigger("IdleStart");
      break;
    case StartBehavior::Aim:
      SetBool("LookOut", true);
      SetBool("IsShoot", false);
      break;
    case StartBehavior::Talk:
      SetTrigger("Talk");
      break;
    case StartBehavior::OnCall:
      SetTrigger("Call");
      break;
  }
}

// The order matters. Movement comes before combat, so a soldier that reaches cover can begin its
// firing sequence in the same frame. UpdateFiringStart comes last, so a sequence with a delay of 0
// also opens fire in that frame.
void SoldierCoverShootingAI::LateUpdate() {
  if (IsShootingTarget() || isDead) return;
  UpdateReloadCompletion();
  UpdateEnemyBehavior();
  if (isAtCover && FightOn() && !freezeFire) HandleCombat();
  UpdateFiringStart();
}

// ---- movement ----

void SoldierCoverShootingAI::UpdateEnemyBehavior() {
  if (enemyType == EnemyType::PatrollingSoldier)
    UpdatePatrollingBehavior();
  else if (isReturningToStart && !hasReachedCoverPoint)
    UpdateCoverPointRotation();
  UpdateCoverPointReach();
}

// The steps hand the soldier from one mode to the next. When the fight starts,
// ReturnToStartPosition sets isReturningToStart, which keeps this step from firing again on the
// next frame. When the fight ends with the soldier in cover, the last step sends it back on
// patrol.
void SoldierCoverShootingAI::UpdatePatrollingBehavior() {
  if (isPatrolling && !isReturningToStart) UpdatePatrolling();
  if (FightOn() && !isReturningToStart && !isAtCover) ReturnToStartPosition();
  if (isReturningToStart && !hasReachedCoverPoint) UpdateCoverPointRotation();
  if (isAtCover && !FightOn() && !isPatrolling) ReturnToPatrolling();
}

void SoldierCoverShootingAI::UpdatePatrolling() {
  NavMeshAgent* a = agent.Get();
  if (isRotating || waypoints.empty() || !a) return;
  // While the path is still being computed the remaining distance says nothing about the new goal,
  // so testing it then could report an arrival at once.
  if (!a->PathPending() && a->RemainingDistance() <= a->stoppingDistance) HandleWaypointReached();
  if (isWaitingAtWaypoint || !a->IsOnNavMesh()) return;
  Vector3 velocity = a->GetVelocity();
  // This is a squared speed, so the limit is 0.01 units per second. Slower than that the heading
  // is not dependable, and the soldier keeps facing the way it does.
  if (velocity.SqrMagnitude() <= 1e-4f) return;
  velocity.y = 0.0f;
  if (velocity.SqrMagnitude() < 1e-10f) return;
  Transform* t = GetTransform();
  // A share of the angle still left, not a fixed angle: a rotationSpeed of 5 with a frame of 0.02
  // s closes 10% of it, so the turn slows as it nears the heading.
  const float step = rotationSpeed * GetGame().Time().deltaTime;
  t->SetRotation(Quaternion::Slerp(t->GetRotation(), Quaternion::LookRotation(velocity.Normalized()), step));
}

void SoldierCoverShootingAI::UpdateCoverPointRotation() {
  NavMeshAgent* a = agent.Get();
  // While isRotating is set, the tween of RotateThenMove owns the rotation, and a second writer
  // here would disturb it.
  if (isRotating || !a) return;
  const Vector3 velocity = a->GetVelocity();
  if (velocity.SqrMagnitude() < 1e-10f) return;
  const Vector3 flat = FlatDirection(Vector3::zero(), velocity);
  if (Skipped(flat)) return;
  Transform* t = GetTransform();
  const float step = rotationSpeed * GetGame().Time().deltaTime;
  t->SetRotation(Quaternion::Lerp(t->GetRotation(), Quaternion::LookRotation(flat), step));
}

void SoldierCoverShootingAI::UpdateCoverPointReach() {
  Transform* cover = coverPoint.Get();
  if (isAtCover || !isReturningToStart || !cover) return;
  NavMeshAgent* a = agent.Get();
  // Arrival is judged by straight distance in 3D, so a height difference between the soldier and
  // the cover point counts too. Without an agent only the 0.1 tolerance is left.
  const float stopping = a ? a->stoppingDistance : 0.0f;
  if (Vector3::Distance(GetTransform()->GetPosition(), cover->GetPosition()) <= stopping + kReachTolerance)
    ReachStartPosition();
}

void SoldierCoverShootingAI::ReachStartPosition() {
  if (hasReachedCoverPoint) return;
  isReturningToStart = false;
  // This flag is what ChangeCoverRoutine waits for and what lets LateUpdate call HandleCombat, so
  // it must be set on every arrival that is meant to lead to fire.
  isAtCover = true;
  hasReachedCoverPoint = true;
  if (NavMeshAgent* a = agent.Get()) {
    a->SetStopped(true);
    // A stopped agent may still carry speed; clearing it halts the soldier at the point instead of
    // letting it slide on.
    a->SetVelocity(Vector3::zero());
  }
  SetBool("IsStopping", true);
  SmoothSetMovementAnimation(false, 0.0f);
  if (Transform* target = enemiesTarget.Get()) TurnTo(target->GetPosition(), kFastTurnSeconds);
  PointAimAt(enemiesTarget.Get());
  Invoke("EndStopping", kStoppingSeconds);
  Events(GetGame()).Emit(GetGame(), "enemy_at_cover", {{"enemy", ObjectPath(*GetGameObject())}});
}

void SoldierCoverShootingAI::EndStopping() { SetBool("IsStopping", false); }

void SoldierCoverShootingAI::RotateTowardsCoverThenMove() {
  RotateThenMove(coverPoint.Get(), &SoldierCoverShootingAI::StartMovingToCover);
}

void SoldierCoverShootingAI::RotateTowardsWaypointThenMove() {
  Transform* goal =
      currentWaypointIndex < static_cast<int>(waypoints.size()) ? waypoints[currentWaypointIndex].Get() : nullptr;
  RotateThenMove(goal, &SoldierCoverShootingAI::StartMovingToWaypoint);
}

// Turns on the spot first and calls 'move' when the turn ends, or at once if there is no direction
// to turn to. isRotating holds off the per-frame turning and the waypoint check meanwhile, and is
// cleared before 'move' runs. A null goal changes nothing.
void SoldierCoverShootingAI::RotateThenMove(Transform* goal, void (SoldierCoverShootingAI::*move)()) {
  if (!goal) return;
  isRotating = true;
  StopAgent();
  const Vector3 flat = FlatDirection(GetTransform()->GetPosition(), goal->GetPosition());
  if (Skipped(flat)) {
    isRotating = false;
    (this->*move)();
    return;
  }
  turnTween_.Kill();
  turnTween_ = DORotateQuaternion(GetTransform(), Quaternion::LookRotation(flat), kTurnSeconds)
                   .SetEase(Ease::OutSine)
                   .OnComplete([self = Handle<SoldierCoverShootingAI>(this), move] {
                     if (SoldierCoverShootingAI* s = self.Get()) {
                       s->isRotating = false;
                       (s->*move)();
                     }
                   });
}

void SoldierCoverShootingAI::StartMovingToCover() {
  NavMeshAgent* a = agent.Get();
  if (!a) {
    GetGame().GetLog().Warning("Agent NULL hai!", GetName());
    return;
  }
  if (!a->IsEnabled()) {
    GetGame().GetLog().Warning("Agent disabled hai!", GetName());
    return;
  }
  a->SetStopped(false);
  // The value stays on the agent after the run, so later patrol legs also count a waypoint as
  // reached at this distance.
  a->stoppingDistance = kCoverStoppingDistance;
  if (Transform* cover = coverPoint.Get()) a->SetDestination(cover->GetPosition());
  SmoothSetMovementAnimation(true, runAnimSpeed);
}

void SoldierCoverShootingAI::StartMovingToWaypoint() {
  NavMeshAgent* a = agent.Get();
  Transform* goal =
      currentWaypointIndex < static_cast<int>(waypoints.size()) ? waypoints[currentWaypointIndex].Get() : nullptr;
  if (!a || !goal) return;
  a->SetStopped(false);
  a->SetDestination(goal->GetPosition());
  SmoothSetMovementAnimation(true, walkAnimSpeed);
}

// Serves both the first patrol and the return from a fight. currentWaypointIndex is left alone, so
// a returning soldier goes on with the waypoint it was due to visit.
void SoldierCoverShootingAI::StartPatrolling() {
  if (waypoints.empty()) {
    GetGame().GetLog().Error("Waypoints not assigned for patrolling soldier!", GetName());
    return;
  }
  if (NavMeshAgent* a = agent.Get()) a->speed = patrolSpeed;
  isWaitingAtWaypoint = false;
  hasRotatedAtWaypoint = false;
  isPatrolling = true;
  MoveToNextWaypointWithRotation();
}

void SoldierCoverShootingAI::MoveToNextWaypointWithRotation() {
  if (!isPatrolling || isRotating || isWaitingAtWaypoint) return;
  hasRotatedAtWaypoint = false;
  RotateTowardsWaypointThenMove();
}

void SoldierCoverShootingAI::HandleWaypointReached() {
  if (isWaitingAtWaypoint) return;
  // The remaining distance stays small while the soldier stands here, so without this flag each
  // frame would start another WaitAtWaypoint.
  isWaitingAtWaypoint = true;
  SmoothSetMovementAnimation(false, 0.0f);
  StopAgent();
  Transform* waypoint = waypoints[currentWaypointIndex].Get();
  if (!hasRotatedAtWaypoint && waypoint) {
    hasRotatedAtWaypoint = true;
    turnTween_.Kill();
    // Only the waypoint's yaw is used, so a tilted marker does not tip the soldier over.
    turnTween_ =
        DORotateQuaternion(GetTransform(), Quaternion::Euler(0.0f, waypoint->GetEulerAngles().y, 0.0f), kTurnSeconds)
            .SetEase(Ease::OutSine);
  }
  StartRoutine(WaitAtWaypoint());
}

Routine SoldierCoverShootingAI::WaitAtWaypoint() {
  co_await WaitForSeconds(waitTimeAtWaypoint);
  // Both flags have to be cleared before the move call, which returns at once while the soldier is
  // still marked as waiting.
  isWaitingAtWaypoint = false;
  hasRotatedAtWaypoint = false;
  // Wraps round: three waypoints give 0, 1, 2, 0. The list cannot be empty here, as
  // UpdatePatrolling does nothing without waypoints. If the fight began during the wait, the index
  // still advances, but the cleared isPatrolling stops the move below.
  currentWaypointIndex = (currentWaypointIndex + 1) % static_cast<int>(waypoints.size());
  MoveToNextWaypointWithRotation();
}

void SoldierCoverShootingAI::ReturnToStartPosition() {
  hasReachedCoverPoint = false;
  isReturningToStart = true;
  // Keeps a WaitAtWaypoint that is still counting from sending the soldier to the next waypoint in
  // the middle of its run to cover.
  isPatrolling = false;
  if (NavMeshAgent* a = agent.Get()) a->speed = runSpeed;
  RotateTowardsCoverThenMove();
}

void SoldierCoverShootingAI::ReturnToPatrolling() {
  isAtCover = false;
  // Must be cleared, or ReachStartPosition would return early at the next fight and the soldier
  // would not count as in cover.
  hasReachedCoverPoint = false;
  isReturningToStart = false;
  isPatrolling = true;
  if (NavMeshAgent* a = agent.Get()) {
    a->SetStopped(false);
    a->speed = patrolSpeed;
  }
  SetBool("IsShoot", false);
  SetBool("IsReload", false);
  SetBool("LookOut", false);
  StopBurstLoop();
  StartPatrolling();
}

void SoldierCoverShootingAI::SmoothSetMovementAnimation(bool isMoving, float targetMoveValue) {
  // Only one blend may run, since two would write MoveValue in turn and make the walk flicker
  // between their values.
  if (moveBlend_.IsValid()) StopRoutine(moveBlend_);
  moveBlend_ = StartRoutine(MoveValueBlend(isMoving, targetMoveValue));
}

Routine SoldierCoverShootingAI::MoveValueBlend(bool isMoving, float targetMoveValue) {
  SetBool("IsMove", isMoving);
  // Starts from the value shown now, so a blend cut short carries on without a jump. With a
  // transition time of 0.2 and frames of 0.05, going from 0 to 1 gives 0.25, 0.5, 0.75 and 1; a
  // time of 0 skips the loop and sets the target directly.
  const float start = currentMoveValue;
  float elapsed = 0.0f;
  while (elapsed < animTransitionTime) {
    elapsed += GetGame().Time().deltaTime;
    currentMoveValue = Mathf::Lerp(start, targetMoveValue, elapsed / animTransitionTime);
    if (Animator* a = animator.Get()) a->SetFloat("MoveValue", currentMoveValue);
    co_await NextFrame();
  }
  currentMoveValue = targetMoveValue;
  if (Animator* a = animator.Get()) a->SetFloat("MoveValue", currentMoveValue);
  moveBlend_ = {};
}

// ---- scripted cover changes ----

void SoldierCoverShootingAI::EnterShelterFreezeState() {
  waitingToFire = false;
  // Cleared by hand because StopAllRoutines below can cut off a running Stun before it does so
  // itself, and HandleCombat would then stay blocked.
  isStunned = false;
  freezeFire = true;
  isBurstPaused = true;
  StopBurstLoop();
  SetBool("IsShoot", false);
  SetBool("LookOut", false);
  SetBool("IsReload", false);
  if (AimIK* ik = aimIK.Get()) {
    // A weight blend still running would raise the aim again after the next line has set it to 0,
    // so the routines have to end first.
    StopAllRoutines();
    ik->solver.IKPositionWeight = 0.0f;
  }
  if (NavMeshAgent* a = agent.Get(); a && a->IsEnabled()) {
    a->SetStopped(true);
    a->SetVelocity(Vector3::zero());
  }
  WriteShelterParameters();
}

void SoldierCoverShootingAI::StartCoverChange() {
  // Acts only on a soldier frozen by EnterShelterFreezeState, so an extra call during the run or
  // in normal combat has no effect.
  if (!freezeFire) return;
  freezeFire = false;
  // Hits are ignored for the whole run, since TakeDamage returns while this is set;
  // ChangeCoverRoutine releases it on arrival.
  isHealthLocked = true;
  isReturningToStart = false;
  isPatrolling = false;
  isBurstPaused = false;
  if (currentHealthStepIndex < static_cast<int>(specialEnemyCover.size()))
    StartRoutine(ChangeCoverRoutine(specialEnemyCover[currentHealthStepIndex]));
  else
    isHealthLocked = false;
}

Routine SoldierCoverShootingAI::ChangeCoverRoutine(SpecialEnemyCovers coverData) {
  coverPoint = coverData.EnemyCovers;
  shelterType = coverData.shelterType;
  shelterDirection = coverData.shelterDirection;
  SetBool("Shelter", false);
  WriteShelterParameters();
  // Has to be false before the wait below, which would otherwise end at once on the old cover's
  // flag. ReachStartPosition sets it again, called from LateUpdate.
  isAtCover = false;
  hasReachedCoverPoint = false;
  isReturningToStart = true;
  if (NavMeshAgent* a = agent.Get()) a->speed = runSpeed;
  SmoothSetMovementAnimation(true, runAnimSpeed);
  RotateTowardsCoverThenMove();
  Events(GetGame()).Emit(GetGame(), "enemy_cover_change",
                         {{"enemy", ObjectPath(*GetGameObject())}, {"step", currentHealthStepIndex}});
  co_await WaitUntil([this] { return isAtCover; });
  SmoothSetMovementAnimation(false, 0.0f);
  isHealthLocked = false;
  // The same index picks the cover here and the health threshold in TakeDamage, so it moves on
  // only after the soldier has arrived.
  ++currentHealthStepIndex;
}

// ---- combat ----

void SoldierCoverShootingAI::UpdateReloadCompletion() {
  if (WeaponAI* w = weapon.Get()) w->UpdateReload();
}

void SoldierCoverShootingAI::HandleCombat() {
  WeaponAI* w = weapon.Get();
  // An empty weapon leads to a reload even while a burst is paused; only opening fire depends on
  // isBurstPaused and nextFireTime.
  if (!w || w->isReloading || waitingToFire || isStunned) return;
  if (w->currentAmmo > 0) {
    if (!isBurstPaused && Now() >= nextFireTime) StartFiringSequence();
  } else {
    StartReloadSequence();
  }
}

void SoldierCoverShootingAI::StartFiringSequence() {
  SetBool("LookOut", true);
  SetBool("Shelter", shelterType != ShelterType::none);
  if (Animator* a = animator.Get(); a && weapon) a->SetInteger("EquipType", static_cast<int>(weapon->weaponType));
  waitingToFire = true;
  // At time 10 with a delay of 0.5 and a fireRate of 0.1, fire opens at 10.5 and the next sequence
  // is allowed from 10.1. waitingToFire blocks a restart in between, so the longer of the two
  // decides.
  fireStartTime = Now() + fireDelayAfterLookout;
  nextFireTime = Now() + (weapon ? weapon->fireRate : 0.0f);
  if (Transform* target = enemiesTarget.Get()) TurnTo(target->GetPosition(), kFastTurnSeconds);
}

void SoldierCoverShootingAI::UpdateFiringStart() {
  // A blocked start is put off, not dropped: waitingToFire stays set until the fight is on and
  // neither a pause nor a freeze is in force.
  if (!waitingToFire || Now() < fireStartTime || !FightOn() || isBurstPaused || freezeFire) return;
  waitingToFire = false;
  // This only starts the firing pose. The bullet itself comes from ShootBullet, which is
  // registered to be called by name.
  SetBool("IsShoot", true);
  StartRoutine(SmoothIKWeight(1.0f, kIkBlendSeconds));
  if (useBurstFire) StartBurstLoop();
}

void SoldierCoverShootingAI::StartBurstLoop() {
  StopBurstLoop();
  burstLoop_ = StartRoutine(BurstLoop());
}

// Stops the loop wherever it is waiting, so isBurstPaused keeps the value the loop left, usually
// true. A caller that wants fire to begin again has to get it cleared, as FinishReloadAnim does,
// and Stun through ResumeBurst.
void SoldierCoverShootingAI::StopBurstLoop() {
  if (burstLoop_.IsValid()) StopRoutine(burstLoop_);
  burstLoop_ = {};
}

Routine SoldierCoverShootingAI::BurstLoop() {
  for (;;) {
    const WeaponAI* w = weapon.Get();
    if (isBurstPaused || isDead || isStunned || (w && w->isReloading)) co_return;
    // Set during the burst as well as the pause, in spite of its name: it keeps HandleCombat from
    // starting a new firing sequence while this loop is in charge.
    isBurstPaused = true;
    SetBool("IsShoot", true);
    float elapsed = 0.0f;
    while (elapsed < burstFireDuration) {
      // Fetched again after each wait, because the weapon may have been removed between two
      // frames.
      w = weapon.Get();
      if (isDead || (w && w->isReloading) || !FightOn()) {
        // Hands control back to HandleCombat, which would not open fire again while the flag is
        // set.
        isBurstPaused = false;
        co_return;
      }
      elapsed += GetGame().Time().deltaTime;
      co_await NextFrame();
    }
    // The pause between two bursts.
    SetBool("IsShoot", false);
    isBurstPaused = true;
    TryPlayTaunt();
    co_await WaitForSeconds(burstPauseDuration);
    if (Animator* a = animator.Get()) {
      const int layer = a->GetLayerIndex("TauntLayer");
      // A taunt still playing lengthens the pause by one second, so a pause of 1.5 becomes 2.5. An
      // animator without this layer gives a negative index, and no extra wait follows.
      if (layer >= 0 && a->GetCurrentAnimatorStateInfo(layer).IsTag("Taunt")) co_await WaitForSeconds(kTauntExtraWait);
    }
    ResumeBurst();
  }
}

// Decides what follows a pause or a stun, mainly through isBurstPaused. Cleared, it lets BurstLoop
// go round again, or HandleCombat start afresh if the loop was stopped; left set for a frozen
// soldier, it makes BurstLoop end at its first check.
void SoldierCoverShootingAI::ResumeBurst() {
  const WeaponAI* w = weapon.Get();
  if (isDead || !isAtCover || !FightOn() || (w && w->isReloading)) {
    isBurstPaused = false;
  } else if (freezeFire || isHealthLocked) {
    isBurstPaused = true;
  } else {
    SetBool("IsShoot", true);
    StartRoutine(SmoothIKWeight(1.0f, kIkBlendSeconds));
    isBurstPaused = false;
  }
}

void SoldierCoverShootingAI::TryPlayTaunt() {
  Random& random = GetGame().GetRandom();
  if (random.Value() > 0.5f) return;
  if (Animator* a = animator.Get()) {
    // The upper bound is not included, as the index pick below also relies on, so this gives 1, 2
    // or 3. The gesture plays even when the spoken line is skipped for a missing clip or a busy
    // source.
    a->SetInteger("TauntIndex", random.Range(1, 4));
    a->SetTrigger("DoTaunt");
  }
  const int line = kTauntLines[random.Range(0, static_cast<int>(std::size(kTauntLines)))];
  AudioSource* source = audioSource.Get();
  if (line >= static_cast<int>(dialogueClips.size()) || dialogueClips[line].empty() || !source || source->IsPlaying())
    return;
  source->clip = dialogueClips[line];
  source->Play();
}

void SoldierCoverShootingAI::ShootBullet() { StartRoutine(FireAtEndOfFrame()); }

Routine SoldierCoverShootingAI::FireAtEndOfFrame() {
  // The aim IK has posed the arms by the end of the frame.
  co_await EndOfFrame();
  WeaponAI* w = weapon.Get();
  Transform* target = enemiesTarget.Get();
  // Checked after the wait, since the soldier may have died or lost its weapon or target since
  // ShootBullet was called.
  if (isDead || !w || !target) co_return;
  // Runs on the weapon and not on the soldier, so the StopAllRoutines of a cover change does not
  // cut off a shot already under way.
  w->StartRoutine(w->Fire(target->GetPosition()));
}

void SoldierCoverShootingAI::StartReloadSequence() {
  SetBool("IsShoot", false);
  SetBool("IsReload", true);
  SetBool("LookOut", false);
  StartRoutine(SmoothIKWeight(0.0f, kIkBlendSeconds));
  StopBurstLoop();
  WeaponAI* w = weapon.Get();
  // Needs a weapon: HandleCombat, the one caller, has already checked for it. The weapon's reload
  // and the animation are timed separately, the first through UpdateReload and the second by the
  // Invoke below.
  w->StartReload();
  Invoke("FinishReloadAnim", w->reloadTime);
}

void SoldierCoverShootingAI::FinishReloadAnim() {
  SetBool("IsReload", false);
  isBurstPaused = false;
}

void SoldierCoverShootingAI::ActiveIk(float duration) { StartRoutine(SmoothIKWeight(1.0f, duration)); }
void SoldierCoverShootingAI::DeactiveIK(float duration) { StartRoutine(SmoothIKWeight(0.0f, duration)); }

Routine SoldierCoverShootingAI::SmoothIKWeight(float targetWeight, float duration) {
  const AimIK* ik = aimIK.Get();
  // Read once and blended from there: going from 1 to 0 in 0.25 s with frames of 0.05 gives 0.8,
  // 0.6, 0.4, 0.2 and 0. The clamp catches a last frame that overshoots, and a duration of 0 sets
  // the target weight at once.
  const float start = ik ? ik->solver.IKPositionWeight : 0.0f;
  float elapsed = 0.0f;
  while (elapsed < duration) {
    elapsed += GetGame().Time().deltaTime;
    SetIKWeight(Mathf::Clamp01(start + (targetWeight - start) * elapsed / duration));
    co_await NextFrame();
  }
  SetIKWeight(targetWeight);
}

void SoldierCoverShootingAI::SetIKWeight(float weight) {
  if (AimIK* ik = aimIK.Get()) ik->solver.IKPositionWeight = weight;
  if (LimbIK* hand = offHandIK.Get()) hand->solver.IKPositionWeight = weight;
}

// ---- targets ----

void SoldierCoverShootingAI::FaceNewTarget(float duration) {
  Transform* target = enemiesTarget.Get();
  if (!target) return;
  // Tested here although TurnTo tests it too: TurnTo would run the callback at once, and the level
  // would be told of a completed task without any turn.
  if (Skipped(FlatDirection(GetTransform()->GetPosition(), target->GetPosition()))) return;
  TurnTo(target->GetPosition(), duration, [self = Handle<SoldierCoverShootingAI>(this)] {
    SoldierCoverShootingAI* s = self.Get();
    if (!s) return;
    // The aim moves over only when the turn is done, and to whatever enemiesTarget is by then, so
    // a target changed during the turn is respected.
    s->PointAimAt(s->enemiesTarget.Get());
    if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->TaskCompelte();
  });
}

void SoldierCoverShootingAI::ResetTarget() {
  Transform* target = enemiesTarget.Get();
  Transform* parent = target ? target->GetParent() : nullptr;
  const HostageHittable* girl = parent ? parent->GetGameObject()->GetComponent<HostageHittable>() : nullptr;
  // Runs when any target dies, so the soldier's own may still be alive; then the search is skipped
  // and it only turns to the target again. A target whose parent is no hostage, such as the
  // player's, counts as missing.
  if (!girl || girl->isDead || girl->isDestroyed) {
    Game& game = GetGame();
    game.GetLog().Info(GetName() + ": " + (girl ? girl->GetName() : std::string("No girl")) +
                           " dead/missing! Searching next alive target...",
                       GetName());
    LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
    const EnemyPatch* patch = level ? level->CurrentPatch() : nullptr;
    const int count = patch ? static_cast<int>(patch->taskenemiesTarget.size()) : 0;
    bool found = false;
    // Looks onward only: a soldier on index 1 of 4 tries 2 and 3 but does not go back to 0. With
    // nobody left it falls back to the level's target and then to the player.
    for (int i = localTaskIndex + 1; i < count && !found; ++i) {
      Transform* candidate = patch->taskenemiesTarget[i].Get();
      Transform* holder = candidate ? candidate->GetParent() : nullptr;
      const HostageHittable* other = holder ? holder->GetGameObject()->GetComponent<HostageHittable>() : nullptr;
      if (other && !other->isDead && !other->isDestroyed) {
        enemiesTarget = candidate;
        localTaskIndex = i;
        found = true;
      }
    }
    if (!found) {
      game.GetLog().Info(GetName() + ": No alive RescueGirl targets left → switching to Player target.", GetName());
      enemiesTarget = level ? level->enemiesTarget.Get() : nullptr;
      if (!enemiesTarget)
        if (LevelPlayer* player = RoleActor<LevelPlayer>(game)) enemiesTarget = player->GetTransform();
      if (!enemiesTarget) {
        game.GetLog().Warning(GetName() + ": No player target found! Enemy will idle.", GetName());
        return;
      }
    }
  }
  // Not null at this point: either the old target passed the check through its parent, or the
  // search or its fallbacks supplied a new one.
  Transform* now = enemiesTarget.Get();
  if (Skipped(FlatDirection(GetTransform()->GetPosition(), now->GetPosition()))) return;
  StartRoutine(SmoothIKWeight(0.0f, kIkBlendSeconds));
  FaceNewTarget(0.3f);
}

void SoldierCoverShootingAI::ResetPlayerTarget() {
  if (LevelPlayer* player = RoleActor<LevelPlayer>(GetGame())) player->isAiStartFire = false;
  SetBool("IsShoot", false);
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  // With no level manager the target becomes empty, and FaceNewTarget then returns without a turn.
  enemiesTarget = level ? level->enemiesTarget.Get() : nullptr;
  StartRoutine(SmoothIKWeight(0.0f, kIkBlendSeconds));
  FaceNewTarget(kTurnSeconds);
}

// ---- damage ----

void SoldierCoverShootingAI::TakeDamage(float damage, Vector3 hitDir, Rigidbody* hitRb) {
  // Lets a death be handled once, so further hits on the body add no rewards and no kills.
  if (isDead) return;
  if (IsScriptedCover()) {
    if (isHealthLocked) return;
    if (currentHealthStepIndex < static_cast<int>(specialEnemyCover.size()) &&
        health - damage <= specialEnemyCover[currentHealthStepIndex].coverChangeHealthSteps) {
      // Health stops exactly at the step and the rest of the hit is lost: with 100 health, a step
      // at 60 and a hit of 80, the soldier is left with 60 and not 20. One large hit therefore
      // cannot skip a cover change or kill past it.
      health = specialEnemyCover[currentHealthStepIndex].coverChangeHealthSteps;
      UpdateHealthUI();
      isHealthLocked = true;
      EnterShelterFreezeState();
      Events(GetGame()).Emit(GetGame(), "enemy_health_step",
                             {{"enemy", ObjectPath(*GetGameObject())}, {"health", health}});
      // Called although the soldier lives on; EnemyCount is left to HandleDeath, so a health step
      // does not count as a kill.
      if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->OnEnemyDeath();
      return;
    }
  }
  lastHitDirection = hitDir;
  lastHitRigidbody = hitRb;
  health -= damage;
  UpdateHealthUI();
  // A stunned soldier still loses health but does not flinch again; it shares the last branch, and
  // its sound, with the practice soldiers.
  if (health <= 0.0f)
    HandleDeath();
  else if (!isStunned && !IsShootingTarget())
    HandleDamageResponse();
  else
    PlaySfx(GetGame(), "Shooting Range Hit");
}

void SoldierCoverShootingAI::UpdateHealthUI() {
  Image* fill = healthFillBar.Get();
  if (!fill) return;
  // The fill image is a child of the bar, so its parent is the object to show here and to hide in
  // HideHealthBar.
  if (Transform* bar = fill->GetTransform()->GetParent()) bar->GetGameObject()->SetActive(true);
  fill->SetFillAmount(health / maxHealth);
  Invoke("HideHealthBar", kHealthBarShown);
}

void SoldierCoverShootingAI::HideHealthBar() {
  if (Image* fill = healthFillBar.Get())
    if (Transform* bar = fill->GetTransform()->GetParent()) bar->GetGameObject()->SetActive(false);
}

void SoldierCoverShootingAI::HandleDamageResponse() {
  Animator* a = animator.Get();
  // Without an animator there is no flinch and no stun either, so the soldier goes on firing
  // through the hit.
  if (!a || health <= 0.0f) return;
  PlaySfx(GetGame(), "Enemy Body Hit");
  a->SetFloat("HitType", static_cast<float>(GetGame().GetRandom().Range(0, 3)));
  a->SetTrigger("Hit");
  if (isStunned) return;
  StartRoutine(Stun());
}

Routine SoldierCoverShootingAI::Stun() {
  // The flinch starts at once: a second hit in the same frame finds the soldier stunned.
  waitingToFire = false;
  isStunned = true;
  SetBool("IsShoot", false);
  StopBurstLoop();
  StartRoutine(SmoothIKWeight(0.0f, kIkBlendSeconds));
  co_await WaitForSeconds(kStunSeconds);
  isStunned = false;
  // Needed because the stopped burst may have left isBurstPaused set; ResumeBurst clears it,
  // unless a freeze is in force, so HandleCombat can open fire again.
  ResumeBurst();
}

// ---- death ----

void SoldierCoverShootingAI::HandleDeath() {
  Game& game = GetGame();
  GameManager* manager = GameManager::Instance();
  if (manager) manager->EnemiesKillReward += kKillReward;
  if (isHeadshot) {
    if (manager) manager->HeadShotCount += kHeadshotReward;
    // Counted during the fight: queued, so the frame does not wait for the disk.
    game.Prefs().QueueInt(SaveKeys::HeadShot, Mathf::SaturatingAdd(DataController::HeadShot(), 1));
  }
  if (IsShootingTarget())
    PlaySfx(game, "Shooting Range Hit");
  else
    PlaySfx(game, isHeadshot ? "Enemy_Hit_Headshot" : "Enemy Death Scream");
  // A death marked isSlowmoDeath, which the event below reports as an explosion, shows no badge
  // even when it is also a headshot.
  if (!isSlowmoDeath && (isBadgeEffect || isHeadshot))
    if (LevelKillBadge* badge = RoleActor<LevelKillBadge>(game)) badge->KillBadgeEffect(isHeadshot);
  HideHealthBar();
  if (GameObject* arrow = Arrow.Get()) arrow->SetActive(false);
  Die(isHeadshot || isSlowmoDeath);
  if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) {
    level->EnemyCount();
    level->OnEnemyDeath();
  }
  StopBurstLoop();
  AchievementProgress::CountKill();
  UntagBody(*GetTransform());
  Events(game).Emit(game, "enemy_killed",
                    {{"object", GetName()},
                     {"kind", "soldier"},
                     {"headshot", isHeadshot},
                     {"explosion", isSlowmoDeath},
                     {"enemy", ObjectPath(*GetGameObject())}});
}

void SoldierCoverShootingAI::Die(bool slowMotion) {
  // Set before anything else, since LateUpdate, BurstLoop and FireAtEndOfFrame all read it to stop
  // acting for a dead soldier.
  isDead = true;
  // The agent, the turn and the IK all move the soldier or its limbs, so they are switched off
  // before the fall begins.
  if (NavMeshAgent* a = agent.Get()) a->SetEnabled(false);
  turnTween_.Kill();
  if (AimIK* ik = aimIK.Get()) ik->SetEnabled(false);
  if (LimbIK* hand = offHandIK.Get()) hand->SetEnabled(false);
  StopBurstLoop();
  if (aimIK) StartRoutine(SmoothIKWeight(0.0f, kIkBlendSeconds));
  if (deathType == DeathType::Ragdoll)
    FallAsRagdoll();
  else
    FallByAnimation();
  if (slowMotion) StartSlowMotion();
  DeathEffects();
}

void SoldierCoverShootingAI::FallAsRagdoll() {
  const float force = isHeadshot ? kHeadshotImpulse : kBodyImpulse;
  if (Ragdoll* ragdoll = GetComponent<Ragdoll>()) {
    // The skeleton's bodies fall from the pose shown, pushed where the killing hit landed; the gun
    // drops on its own.
    Vector3 point = GetTransform()->GetPosition() + Vector3::up();
    // Takes the most exact place known: the recorded hit point, then the position of the body hit,
    // then a point one unit above the soldier's origin.
    if (lastHitPoint)
      point = *lastHitPoint;
    else if (Rigidbody* hit = lastHitRigidbody.Get())
      point = hit->GetTransform()->GetPosition();
    ragdoll->Activate(lastHitDirection * force, point);
    KeepBodyOffThePlayer();
    return;
  }
  // Without a skeleton's ragdoll the body parts that carry bodies of their own fall apart.
  const std::vector<Rigidbody*> bodies = GetComponentsInChildren<Rigidbody>(true);
  for (Rigidbody* body : bodies) {
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  // An animator left on would keep posing the limbs over what physics does with them.
  if (Animator* a = animator.Get()) a->SetEnabled(false);
  GameObject* own = GetGameObject();
  // The soldier's own object is passed over here and among the colliders below: only the separate
  // limbs are set free.
  for (Rigidbody* body : bodies)
    if (body->GetGameObject() != own) body->isKinematic = false;
  for (Collider* collider : GetComponentsInChildren<Collider>(true))
    if (collider->GetGameObject() != own) collider->SetEnabled(true);
  if (Rigidbody* hit = lastHitRigidbody.Get()) {
    hit->AddForce(lastHitDirection * force, ForceMode::Impulse);
  } else {
    for (Rigidbody* body : bodies) body->AddForce(lastHitDirection * (kSpreadImpulse * force), ForceMode::Impulse);
  }
  // Has to follow the enabling of the colliders above, because disabled ones are left out of the
  // pairs.
  KeepBodyOffThePlayer();
}

// The falling body must not shove the player about, so its colliders stop meeting the player's.
// Only this body's pairs: the enemies' bullets share the enemies' layer, and a rule for the whole
// layer would let them pass through the player from the first ragdoll on.
void SoldierCoverShootingAI::KeepBodyOffThePlayer() {
  Game& game = GetGame();
  LevelPlayer* player = RoleActor<LevelPlayer>(game);
  if (!player) return;
  PhysicsWorld& world = PhysicsWorld::Of(game);
  // Only colliders taking part in the world: the player's own ragdoll waits outside it.
  auto live = [](std::vector<Collider*> colliders) {
    std::erase_if(colliders, [](Collider* c) { return !c->IsEnabled(); });
    return colliders;
  };
  // The player's list is gathered once and reused for each collider of the body: 11 on the body
  // and 2 on the player make 22 ignored pairs.
  const std::vector<Collider*> theirs = live(player->GetComponentsInChildren<Collider>(false));
  for (Collider* mine : live(GetComponentsInChildren<Collider>(false)))
    for (Collider* other : theirs) world.IgnoreCollision(mine, other);
}

void SoldierCoverShootingAI::FallByAnimation() {
  if (Animator* a = animator.Get()) {
    a->SetEnabled(true);
    // Clears firing, reload and movement values that could hold the animator in another state. It
    // must come before the next two lines, or it would wipe the death clip's choice and trigger.
    a->ResetAllParameters();
    a->SetFloat("HitType", DeathFall());
    a->SetTrigger("IsDead");
  }
  SetEnabled(false);
}

float SoldierCoverShootingAI::DeathFall() const {
  // A headshot has its own clip, whatever side the shot came from.
  if (isHeadshot) return kFallHeadshot;
  // A shot from the front knocks the soldier onto his back; from behind (or unknown) he falls forward.
  const bool fromFront = Vector3::Dot(lastHitDirection, GetTransform()->Forward()) < -kFacingHit;
  // With the soldier facing (0, 0, 1), a shot travelling (0, 0, -1) gives -1, which is below -0.2,
  // so he falls backward. A shot square from the side gives 0 and he falls forward, as he does
  // when the direction is zero.
  return fromFront ? kFallBackward : kFallForward;
}

void SoldierCoverShootingAI::StartSlowMotion() {
  GameTime& time = GetGame().Time();
  time.timeScale = slowTimeScale;
  // The physics step shrinks with the time scale, so the slowed fall stays smooth: a scale of 0.3
  // gives a step of 0.006 instead of 0.02.
  time.fixedDeltaTime = time.timeScale * kNormalFixedStep;
  Invoke("RestoreTimeScale", slowMotionDuration);
}

void SoldierCoverShootingAI::RestoreTimeScale() {
  GameTime& time = GetGame().Time();
  // Fixed values and not saved ones: a second death during slow motion would otherwise save the
  // slowed scale and bring it back as normal.
  time.timeScale = 1.0f;
  time.fixedDeltaTime = kNormalFixedStep;
}

void SoldierCoverShootingAI::DeathEffects() {
  Game& game = GetGame();
  if (LevelKillFeedback* feedback = RoleActor<LevelKillFeedback>(game)) {
    Random& random = game.GetRandom();
    // A random 10 to 99 made for the message alone; it is not tied to the rewards added in
    // HandleDeath.
    const int xp = random.Range(10, 100);
    feedback->ShowKillFeedback(xp, kKillTexts[random.Range(0, static_cast<int>(std::size(kKillTexts)))]);
  }
  if (LevelCrosshair* crosshair = RoleActor<LevelCrosshair>(game))
    crosshair->SwitchTarget(GetTransform()->FindDescendant("ShootTarget"));
  // Hides only a renderer on the soldier's own object; those on its children stay visible.
  if (instantHide)
    if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) renderer->SetEnabled(false);
}

}  // namespace bh
