/*
 * Runs the soldier through a cycle of running to cover, waiting there, leaning out while a press
 * lasts and leaning back. The run is a chain of coroutines that ends by copying the wave's cover
 * kind into shelterType and shelterDirection, and those two values later choose the aiming camera.
 * Update turns the first touch into press state, and touchStartTime ties that press to the delayed
 * shot it starts. The shared isFiring flag then lets LateUpdate steer the aim rig. Damage takes
 * its own path: the hit is stored for the ragdoll, health drops, and at zero the component
 * disables itself and schedules the defeat.
 */
#include "game/player/PlayerControllerBrasshold.h"

#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/LevelHud.h"
#include "game/player/CrosshairDragController.h"
#include "game/player/GunController.h"
#include "game/player/TrackpadChecker.h"
#include "game/player/roles/LevelGun.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/tutorial/roles/LevelGuidedTutorial.h"
#include "game/tutorial/roles/LevelTutorials.h"
#include "game/weapons/roles/LevelGrenadeLauncher.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/animation/Ragdoll.h"
#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/tween/TweenManager.h"

namespace bh {

namespace {

// Switches the camera's whole game object, and skips null so that callers can pass an unset camera
// straight in.
void SetShown(VirtualCamera* camera, bool shown) {
  if (camera) camera->GetGameObject()->SetActive(shown);
}

// Null both without a level manager and when the manager has no current wave. InputReady and
// ArriveAtShelter rely on this to tell that there is no wave to act on.
EnemyPatch* CurrentWave() {
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  return level ? level->CurrentPatch() : nullptr;
}

// Without a level manager the index reads 0, the same as the first wave, so MoveToShelter skips
// its 1.2 s wait.
int CurrentWaveIndex() {
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  return level ? level->currentPatchIndex : 0;
}

}  // namespace

void PlayerControllerBrasshold::DescribeFields(FieldBuilder<PlayerControllerBrasshold>& f) {
  using P = PlayerControllerBrasshold;
  // Fields left out of these lists, such as isGrenade and touchStartTime, are run-time state and
  // start from the defaults in the header.
  f("shelterType", &P::shelterType)("shelterDirection", &P::shelterDirection)("cameraSetting", &P::cameraSetting)(
      "runSound", &P::runSound)("minPitch", &P::minPitch)("maxPitch", &P::maxPitch)(
      "NormalVirtualCamera", &P::NormalVirtualCamera)("ShootSitLeftVirtualCamera", &P::ShootSitLeftVirtualCamera)(
      "ShootStandLeftVirtualCamera", &P::ShootStandLeftVirtualCamera)("ShootStandRightVirtualCamera",
                                                                      &P::ShootStandRightVirtualCamera)(
      "ShootSitRightVirtualCamera", &P::ShootSitRightVirtualCamera)("canvas", &P::canvas);
  f("allWeapons", &P::allWeapons)("isShotDelayAssault", &P::isShotDelayAssault)(
      "isShotDelayShotgun", &P::isShotDelayShotgun)("health", &P::health)("maxHealth", &P::maxHealth)(
      "_cameraDieFov", &P::_cameraDieFov)("followSpeed", &P::followSpeed)("aimLayerMask", &P::aimLayerMask)(
      "HelicopterTarget", &P::HelicopterTarget)("rigTarget", &P::rigTarget)("fadeDuration", &P::fadeDuration)(
      "maxAlpha", &P::maxAlpha)("healthParticle", &P::healthParticle)("weaponPrefab", &P::weaponPrefab)(
      "WeaponMagOnHand", &P::WeaponMagOnHand);
}

// Invoke in this class passes plain strings, so the names it uses ("ActiveGrenade",
// "GrendeActivationComplete", "Kick", "LevelLose") must be spelled here exactly as they are there.
// The compiler checks the member pointers but not the text.
void PlayerControllerBrasshold::RegisterMethods(MethodTableBuilder<PlayerControllerBrasshold>& m) {
  using P = PlayerControllerBrasshold;
  // Animation events of the soldier.
  m.Add("HideWeapon", &P::HideWeapon);
  m.Add("MagazineDrop", &P::MagazineDrop);
  m.Add("OnHandMagActive", &P::OnHandMagActive);
  m.Add("OnGunMagActive", &P::OnGunMagActive);
  m.Add("ActivateRagdoll", &P::ActivateRagdoll);
  // An event carries no point: the weapon drops above the soldier.
  m.Add("DropWeaponOnPlayer", &P::DropWeaponAtSoldier);
  // Scheduled by name.
  m.Add("ActiveGrenade", &P::ActiveGrenade);
  m.Add("GrendeActivationComplete", &P::GrendeActivationComplete);
  m.Add("Kick", &P::Kick);
  m.Add("LevelLose", &P::LevelLose);
  // Ability buttons.
  m.Add("Grenade", &P::Grenade);
  m.Add("RegeneratePlayerHealth", &P::RegeneratePlayerHealth);
}

PlayerControllerBrasshold* PlayerControllerBrasshold::Instance() {
  return Singleton::FindAndKeep<PlayerControllerBrasshold>();
}

// Returns only the gun that has set itself as held, without the fallback HeldGun has, so callers
// must expect null.
LevelGun* PlayerControllerBrasshold::SlotGun() const { return gunController.Get(); }

PlayerControllerValues& PlayerControllerBrasshold::Shared(Game& game) { return game.State<PlayerControllerValues>(); }

void PlayerControllerBrasshold::Awake() {
  // These handles are tested at most uses, so a missing component drops its effect instead of
  // stopping the soldier: without an agent FollowPath ends at once, and without an aim IK the
  // weight tween is not started. Update and its handlers use the animator untested because
  // InputReady has checked it.
  animator = GetComponentInChildren<Animator>(true);
  audioSource = GetComponent<AudioSource>();
  aimIK = GetComponentInChildren<AimIK>(true);
  agent = GetComponent<NavMeshAgent>();
}

void PlayerControllerBrasshold::Start() {
  // A HUD found here replaces the authored canvas; without one the authored value stays.
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) canvas = hud->GameplayUI;
  trackpadChecker = TrackpadChecker::Instance();
}

// ---- small helpers ----

void PlayerControllerBrasshold::SetBool(const char* name, bool value) {
  if (Animator* a = Anim()) a->SetBool(name, value);
}

void PlayerControllerBrasshold::SetTrigger(const char* name) {
  if (Animator* a = Anim()) a->SetTrigger(name);
}

// The fallback covers the time before a gun has registered itself in gunController. It can still
// yield null, which callers outside the checked input path have to test.
GunController* PlayerControllerBrasshold::HeldGun() const {
  if (GunController* gun = gunController.Get()) return gun;
  return GunController::Instance();
}

WeaponType PlayerControllerBrasshold::EquippedWeaponType() const {
  const WeaponType equipped = GetGame().State<WeaponSlotValues>().EquippedWeaponType;
  if (equipped != WeaponType::None) return equipped;
  GunController* gun = HeldGun();
  return gun ? gun->weaponType : WeaponType::None;
}

bool PlayerControllerBrasshold::TrackpadPressed() const {
  // The pad may not have existed when Start ran, so an empty handle leads to a fresh lookup. The
  // result is not stored, since this method is const. No pad counts as not pressed.
  TrackpadChecker* pad = trackpadChecker ? trackpadChecker.Get() : TrackpadChecker::Instance();
  return pad && pad->isPointerDown;
}

// ---- the level flow's role ----

void PlayerControllerBrasshold::MoveToCover(Transform* point) { StartRoutine(MoveToShelter(point)); }

void PlayerControllerBrasshold::EnableNavigation(bool enabled) {
  if (NavMeshAgent* a = agent.Get()) a->SetEnabled(enabled);
}

void PlayerControllerBrasshold::SetAnimatorBool(const std::string& name, bool value) {
  if (Animator* a = Anim()) a->SetBool(name, value);
}

// ---- cover movement ----

Routine PlayerControllerBrasshold::MoveToShelter(Handle<Transform> point) {
  // The point is held as a handle because it is read again after several waits, during which it
  // could be destroyed; the run then ends with the soldier turning to its own present rotation.
  // The steps are strictly ordered: stop all shooting, run, turn, and only then arrive.
  Game& game = GetGame();
  if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(game); tutorials && tutorials->HasActiveTutorial())
    tutorials->HideCurrentTutorial();
  SetShown(canvas, false);
  if (isGrenade) LeaveGrenadeMode();
  // Keeps the crosshair inactive for the whole run; ArriveAtShelter clears the flag again.
  if (CrosshairDragController* crosshair = CrosshairDragController::Instance()) crosshair->isDeactive = true;
  DeactiveIK();
  if (GunController::Shared(game).isFiring) StopFiringBeforeMove();
  // The first wave of a level runs at once; later ones let the last kill sink in.
  if (CurrentWaveIndex() > 0) co_await WaitForSeconds(1.2f);

  // The type none selects the default offsets, so the direction passed here has no effect. It is
  // started rather than awaited, which lets the camera move while the soldier is already running.
  StartRoutine(CameraTransition(shelterDirection, ShelterType::none));
  SetBool("IsShoot", false);
  SetBool("LookOut", false);
  SetTrigger("StartMove");
  SetBool("IsMove", true);
  NavMeshAgent* nav = agent.Get();
  if (Animator* a = Anim()) a->SetFloat("MoveValue", nav ? nav->speed : 0.0f);
  if (nav && point) {
    nav->updateRotation = true;
    nav->SetDestination(point->GetPosition());
  }
  // The volume is read once per run and scaled down: an SFX volume of 0.5 gives 0.035. The clip
  // loops until ArriveAtShelter stops the source, and FollowPath changes its pitch meanwhile.
  if (AudioSource* source = audioSource.Get(); source && !runSound.empty()) {
    source->clip = runSound;
    source->loop = true;
    source->volume = DataController::SfxVolume() * 0.07f;
    source->Play();
  }
  co_await FollowPath();

  // IsMove stays true during the turn, and Update ignores touches while it is set, so no press can
  // start a shot before ArriveAtShelter clears it.
  SetBool("IsStopping", true);
  PlaySfx(GetGame(), "Player Body Physics");
  co_await TurnToShelter(point ? point->GetRotation() : GetTransform()->GetRotation());
  ArriveAtShelter(CurrentWave());
}

// Setting isGrenadeEmpty is what later makes ShowWeapon restore the slot weapon. The flag
// isGrenade has to drop as well, or the next press in cover would be taken as a throw.
void PlayerControllerBrasshold::LeaveGrenadeMode() {
  SetBool("GrenadeAim", false);
  SetTrigger("GrenadeFalse");
  isGrenade = false;
  // The slot weapon comes back once the soldier is in cover again.
  if (LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(GetGame())) launcher->isGrenadeEmpty = true;
}

void PlayerControllerBrasshold::StopFiringBeforeMove() {
  // Zero marks the press as over, so a DelayedShootRoutine still waiting out its delay will not
  // fire during the run.
  touchStartTime = 0.0;
  GunController::Shared(GetGame()).isFiring = false;
  SetBool("IsShoot", false);
  SetBool("LookOut", false);
  // Has to happen while shelterType and shelterDirection still describe the cover being left,
  // because they select which aiming camera to hide. ArriveAtShelter overwrites both.
  BackToNormalCam();
  hasHeldLongEnough = false;
}

Routine PlayerControllerBrasshold::FollowPath() {
  while (NavMeshAgent* nav = agent.Get()) {
    // While the path is still being computed the remaining distance is not consulted, so the run
    // cannot end before a path exists. The agent is fetched anew each frame, and losing it ends
    // the wait.
    if (!nav->PathPending() && nav->RemainingDistance() <= nav->stoppingDistance) break;
    // Pitch follows the share of full speed. With the default range of 0.8 to 1.2, an agent moving
    // at half its speed gives 0.8 + 0.5 * 0.4 = 1.0. The speed test prevents a division by zero.
    if (AudioSource* source = audioSource.Get(); source && nav->speed > 0.0f)
      source->pitch = minPitch + Mathf::Clamp01(nav->GetVelocity().Magnitude() / nav->speed) * (maxPitch - minPitch);
    co_await NextFrame();
  }
}

Routine PlayerControllerBrasshold::TurnToShelter(Quaternion facing) {
  const double arrivedAt = GetGame().Time().time;
  while (GetGame().Time().time - arrivedAt < 0.5) {
    // The factor grows from 0 to 1 over the half second, for example 0.2 after 0.1 s. Because each
    // step starts from the current rotation and not from the initial one, the turn closes in
    // faster than a linear blend would.
    const float factor = 2.0f * static_cast<float>(GetGame().Time().time - arrivedAt);
    GetTransform()->SetRotation(Quaternion::Slerp(GetTransform()->GetRotation(), facing, factor));
    co_await NextFrame();
  }
  // The loop leaves before the factor reaches 1, so the exact facing is set here. A single frame
  // longer than half a second also ends up here and snaps.
  GetTransform()->SetRotation(facing);
}

void PlayerControllerBrasshold::ArriveAtShelter(EnemyPatch* wave) {
  Game& game = GetGame();
  CrosshairDragController* crosshair = CrosshairDragController::Instance();
  if (crosshair) crosshair->lockedOn = false;
  if (AudioSource* source = audioSource.Get(); source && source->IsPlaying()) source->Stop();
  // Copied before the animator and camera steps below, which read these members. Without a wave
  // the previous cover kind stays in force.
  if (wave) {
    shelterType = wave->shelterType;
    shelterDirection = wave->shelterDirection;
  }
  SetBool("IsMove", false);
  SetBool("IsStopping", false);
  SetBool("Shelter", true);
  if (Animator* a = Anim()) {
    // The animator holds the cover kind twice, as an integer and as a float parameter, so both
    // must be set together.
    a->SetInteger("ShelterType", static_cast<int>(shelterType));
    a->SetFloat("ShelterTypeF", static_cast<float>(shelterType));
    a->SetFloat("ShelterDirection", static_cast<float>(shelterDirection));
  }
  if (crosshair) crosshair->isDeactive = false;
  StartRoutine(CameraTransition(shelterDirection, shelterType));
  if (!wave) return;

  if (wave->istask) {
    if (LevelHud* hud = RoleActor<LevelHud>(game)) SetShown(hud->GameplayUI, false);
    if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->TaskActivate();
  }
  // Runs after the pose and camera have been set. The event and OnReached follow last, so their
  // listeners find the soldier already in its cover state.
  ShowTutorialsOnArrival(wave);
  RunWeaponSlotTutorial();
  SetShown(canvas, true);
  const int index = CurrentWaveIndex();
  Events(game).Emit(game, "shelter_reached", {{"wave", index}});
  wave->OnReached.Invoke();
  // On the first wave the enemies hold fire until the player's first shot.
  if (index > 0 && !wave->istask) isAiStartFire = true;
}

void PlayerControllerBrasshold::ShowTutorialsOnArrival(EnemyPatch* wave) {
  LevelTutorials* tutorials = RoleActor<LevelTutorials>(GetGame());
  if (!tutorials) return;
  // A repeatable tutorial that MoveToShelter hid comes back first if it is still active. The
  // wave's own tutorial is requested after it, except on task waves.
  if (tutorials->HasActiveTutorial() && tutorials->isRepeatable) tutorials->ShowLastTutorial();
  if (!wave->TutorialID.empty() && !wave->istask) tutorials->ShowTutorial(wave->TutorialID);
}

void PlayerControllerBrasshold::RunWeaponSlotTutorial() {
  // The flag is cleared on the first arrival that gets here, whether or not a sequence was
  // started: with a tutorial slot of 1 nothing is shown and the flag is still used up.
  if (!DataController::IsGameplayWeaponSlotTutorial()) return;
  if (DataController::WeaponTutorialSlot() > 1)
    if (LevelGuidedTutorial* guided = RoleActor<LevelGuidedTutorial>(GetGame()))
      guided->StartTutorial("Seq_GamePlayShotgun");
  DataController::SetIsGameplayWeaponSlotTutorial(false);
}

// ---- cameras ----

Vector3 PlayerControllerBrasshold::GetSelectedShelterShoulderOffset(ShelterDirection direction,
                                                                    ShelterType type) const {
  const CameraSetting& c = cameraSetting;
  // Any direction other than Right counts as left, and any type other than Standing or Sitting
  // falls through to the default. GetSelectedShelterTrackedObjectOffset must branch the same way,
  // since CameraTransition blends the two offsets as a pair.
  if (type == ShelterType::Standing)
    return direction == ShelterDirection::Right ? c.RightStandingShoulderOffset : c.LeftStandingShoulderOffset;
  if (type == ShelterType::Sitting)
    return direction == ShelterDirection::Right ? c.RightSittingShoulderOffset : c.LeftSittingShoulderOffset;
  return c.DefaultVectorShoulderOffset;
}

Vector3 PlayerControllerBrasshold::GetSelectedShelterTrackedObjectOffset(ShelterDirection direction,
                                                                         ShelterType type) const {
  const CameraSetting& c = cameraSetting;
  if (type == ShelterType::Standing)
    return direction == ShelterDirection::Right ? c.RightStandingTrackedObjectOffset
                                                : c.LeftStandingTrackedObjectOffset;
  if (type == ShelterType::Sitting)
    return direction == ShelterDirection::Right ? c.RightSittingTrackedObjectOffset : c.LeftSittingTrackedObjectOffset;
  return c.DefaultVectorTrackedObjectOffset;
}

VirtualCamera* PlayerControllerBrasshold::AimingCamera(ShelterDirection direction, ShelterType type) const {
  const bool right = direction == ShelterDirection::Right;
  // An unset camera handle also gives null here. LeanOut and BackToNormalCam then leave the
  // cameras as they are, and the soldier shoots from the normal view.
  if (type == ShelterType::Standing) return (right ? ShootStandRightVirtualCamera : ShootStandLeftVirtualCamera).Get();
  if (type == ShelterType::Sitting) return (right ? ShootSitRightVirtualCamera : ShootSitLeftVirtualCamera).Get();
  return nullptr;
}

void PlayerControllerBrasshold::SetCameraOffsets(Vector3 shoulder, Vector3 tracked) {
  if (VirtualCamera* cam = NormalVirtualCamera.Get()) {
    cam->shoulderOffset = shoulder;
    cam->trackedObjectOffset = tracked;
  }
}

// A new transition does not stop a running one: the later one started writes last each frame.
Routine PlayerControllerBrasshold::CameraTransition(ShelterDirection direction, ShelterType type) {
  VirtualCamera* cam = NormalVirtualCamera.Get();
  if (!cam) co_return;
  // The blend starts from the offsets the camera has now, so a transition begun in the middle of
  // another does not jump at its start. These values are captured once, before the first wait.
  const Vector3 startShoulder = cam->shoulderOffset;
  const Vector3 startTracked = cam->trackedObjectOffset;
  const Vector3 shoulder = GetSelectedShelterShoulderOffset(direction, type);
  const Vector3 tracked = GetSelectedShelterTrackedObjectOffset(direction, type);
  float t = 0.0f;
  while (t < 1.0f) {
    // Takes 1.5 s of game time: a frame of 0.03 s adds 0.02, so about 50 such frames complete it.
    // The clamp keeps the last step from overshooting.
    t += GetGame().Time().deltaTime / 1.5f;
    const float k = Mathf::Clamp01(t);
    SetCameraOffsets(Vector3::Lerp(startShoulder, shoulder, k), Vector3::Lerp(startTracked, tracked, k));
    co_await NextFrame();
  }
  SetCameraOffsets(shoulder, tracked);
  // Re-aims once the framing has settled, because the offsets change where enemies appear on
  // screen. With no enemies nearby the crosshair is left where it is.
  if (CrosshairDragController* crosshair = CrosshairDragController::Instance();
      crosshair && !crosshair->nearByEnemies.empty())
    crosshair->MoveCrosshairToTarget(0.15f);
}

void PlayerControllerBrasshold::SmoothFOVChange(VirtualCamera* startCam, VirtualCamera* endCam) {
  // The new camera is shown before the old one is hidden, so there is no moment with neither
  // active. The comparison matters when both are the same camera, which would otherwise be
  // switched off right after being shown.
  SetShown(endCam, true);
  if (startCam != endCam) SetShown(startCam, false);
  StartRoutine(WaitForCameraBlend());
}

Routine PlayerControllerBrasshold::WaitForCameraBlend() {
  co_await NextFrame();  // the brain starts the blend after this frame's LateUpdate
  // Without an active brain there is no blend to wait for, and the routine goes straight on to the
  // crosshair.
  while (CameraBrain* brain = CameraBrain::Active(GetGame())) {
    if (!brain->IsBlending()) break;
    co_await NextFrame();
  }
  // A player who is dragging the crosshair keeps control of it; it is moved to a target only when
  // no drag is going on.
  if (CrosshairDragController* crosshair = CrosshairDragController::Instance();
      crosshair && !crosshair->isDragging && !crosshair->nearByEnemies.empty())
    crosshair->MoveCrosshairToTarget(0.0f);
}

void PlayerControllerBrasshold::BackToNormalCam() {
  if (VirtualCamera* aiming = AimingCamera(shelterDirection, shelterType))
    SmoothFOVChange(aiming, NormalVirtualCamera.Get());
}

void PlayerControllerBrasshold::TakeShelter() {
  SetBool("LookOut", false);
  SetBool("IsShoot", false);
  BackToNormalCam();
}

// ---- per-frame input ----

bool PlayerControllerBrasshold::InputReady() {
  // The in-level manager is not needed: without it nothing is paused.
  return GunController::Instance() && LevelManagerBrasshold::Instance() && Anim() && CurrentWave();
}

void PlayerControllerBrasshold::Update() {
  // This check is what lets the rest of Update and its touch handlers use the gun, the animator
  // and the current wave without null tests. HeldGun cannot return null here because its fallback
  // has just been found.
  if (!InputReady()) return;
  Game& game = GetGame();
  // The gun in the hands, which a weapon change replaces (the first gun found stays the same).
  GunController* gun = HeldGun();
  if (Shared(game).isDroneShow) {
    StopShootingAndTakeShelter();
    return;
  }
  // On a task wave only a press or fire in progress is ended. StopShootingAndTakeShelter clears
  // both flags, so the retreat is not repeated every frame.
  if (CurrentWave()->istask) {
    if (isTrackingShoot || GunController::Shared(game).isFiring) StopShootingAndTakeShelter();
    return;
  }
  if (gun->isReload || isPlayerDie || !Anim()->GetBool("Shelter") || game.State<WeaponSlotValues>().isChangingWeapon ||
      Anim()->GetBool("IsMove"))
    return;
  Input& input = Input::Of(game);
  if (input.TouchCount() == 0) return;
  // The in-level manager is searched for on every access: only while a finger is down.
  if (LevelHud* hud = RoleActor<LevelHud>(game); hud && hud->isGamePause) return;
  // Only the first touch is looked at. On the frame a touch begins it also passes on to the
  // handlers below, but neither of them acts on the Began phase.
  const Touch& touch = input.GetTouch(0);
  if (touch.phase == TouchPhase::Began) HandleTouchBegan(touch);
  // trackingFingerId is set only for a touch that began on the trackpad and is cleared on release,
  // so other fingers stop here.
  if (!trackingFingerId || *trackingFingerId != touch.fingerId) return;
  if (isGrenade && isTrackingGrenade)
    HandleGrenadeGesture(touch);
  else if (isTrackingShoot)
    HandleFirePress(touch);
}

void PlayerControllerBrasshold::HandleTouchBegan(const Touch& touch) {
  // Began is reported once per touch, so the pad must have raised isPointerDown by the time this
  // runs; otherwise the press is not followed.
  if (!TrackpadPressed()) {
    isTrackingShoot = false;
    return;
  }
  trackingFingerId = touch.fingerId;
  // A grenade press returns before touchStartTime and isTrackingShoot are set, so it cannot lead
  // to a gunshot.
  if (isGrenade) {
    isTrackingGrenade = true;
    if (LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(GetGame())) {
      launcher->drawLine = true;
      launcher->OnFireButtonDown();
    }
    return;
  }
  isTrackingShoot = true;
  // Doubles as the "finger is down" mark: DelayedShootRoutine fires only while this is not 0.
  touchStartTime = GetGame().Time().time;
  hasHeldLongEnough = false;
  if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(GetGame()); tutorials && tutorials->HasActiveTutorial())
    tutorials->HideCurrentTutorial();
}

void PlayerControllerBrasshold::HandleGrenadeGesture(const Touch& touch) {
  LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(GetGame());
  // A finger that rests without moving changes nothing. Lifting it throws even if it never moved,
  // and a cancelled touch counts as lifted.
  if (touch.phase == TouchPhase::Moved) {
    SetBool("GrenadeAim", true);
    if (launcher) launcher->OnFireButton();
  } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
    SetTrigger("GrenadeShoot");
    if (launcher) launcher->OnFireButtonUp();
    isTrackingGrenade = false;
    trackingFingerId.reset();
  }
}

void PlayerControllerBrasshold::HandleFirePress(const Touch& touch) {
  if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
    ReleaseFirePress();
    return;
  }
  if (touch.phase != TouchPhase::Moved && touch.phase != TouchPhase::Stationary) return;
  GunController* gun = HeldGun();
  // The threshold of 0.01 s is shorter than a frame at 60 fps (about 0.017 s), so at that rate the
  // hold is met on the frame after the press.
  const bool held = GetGame().Time().time - touchStartTime >= kLeanOutHold;
  // hasHeldLongEnough limits this to one lean-out per press. An empty magazine or a running reload
  // does not use up the press: the test repeats each frame while the finger stays down.
  if (gun->currentAmmo > 0 && !Anim()->GetBool("IsMove") && !GunController::Shared(GetGame()).isReloading &&
      !hasHeldLongEnough && held && TrackpadPressed())
    LeanOut();
}

void PlayerControllerBrasshold::LeanOut() {
  // Set first so that the following frames of the same press do not start a second camera change
  // and a second delayed shot.
  hasHeldLongEnough = true;
  if (VirtualCamera* aiming = AimingCamera(shelterDirection, shelterType))
    SmoothFOVChange(NormalVirtualCamera.Get(), aiming);
  SetBool("LookOut", true);
  DelayedShoot(EquippedWeaponType() == WeaponType::Shotgun ? isShotDelayShotgun : isShotDelayAssault);
  if (AudioSource* source = audioSource.Get(); source && source->IsPlaying()) source->Stop();
}

void PlayerControllerBrasshold::ReleaseFirePress() {
  touchStartTime = 0.0;
  // A reference, so the assignment below changes the shared flag itself. A rocket launcher
  // released before its delayed shot began finds the flag false and takes the ordinary way back
  // into cover.
  bool& isFiring = GunController::Shared(GetGame()).isFiring;
  const WeaponType type = EquippedWeaponType();
  // The rocket launcher and the sniper rifle fire on release and go back into cover by themselves.
  if (!((type == WeaponType::RPG || type == WeaponType::Sniper) && isFiring)) {
    DeactiveIK();
    isFiring = false;
    TakeShelter();
  }
  hasHeldLongEnough = false;
  isTrackingShoot = false;
  trackingFingerId.reset();
  if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(GetGame());
      tutorials && tutorials->HasActiveTutorial() && tutorials->isRepeatable)
    tutorials->ShowLastTutorial();
}

// ---- firing and aim ----

void PlayerControllerBrasshold::DelayedShoot(float delay) { StartRoutine(DelayedShootRoutine(delay)); }

Routine PlayerControllerBrasshold::DelayedShootRoutine(float delay) {
  DeactiveIK();
  // With no shelter there is no lean-out to wait for, so the shot follows at once.
  if (shelterType != ShelterType::none) co_await WaitForSeconds(delay);
  if (touchStartTime != 0.0) Shoot();  // the finger is still down
}

void PlayerControllerBrasshold::Shoot() {
  // Replaces the fade-out that DelayedShootRoutine started, because TweenAimWeight kills the
  // running tween. Setting isFiring also makes LateUpdate begin to move the aim rig.
  TweenAimWeight(1.0f, 0.25f);
  GunController::Shared(GetGame()).isFiring = true;
  isAiStartFire = true;
  isEnemyDroneAiStartFire = true;
}

void PlayerControllerBrasshold::TweenAimWeight(float to, float duration) {
  // Stops the previous tween first so that two never pull the weight in different directions. The
  // callbacks hold a handle and test it, since the tween may still run after the aim IK is gone.
  ikTween.Kill();
  AimIK* ik = aimIK.Get();
  if (!ik) return;
  Handle<AimIK> h(ik);
  ikTween = Tweens(GetGame())
                .To([h] { return h ? h->solver.IKPositionWeight : 0.0f; },
                    [h](float v) {
                      if (h) h->solver.IKPositionWeight = v;
                    },
                    to, duration)
                .SetTarget(ik);
}

void PlayerControllerBrasshold::DeactiveIK() { TweenAimWeight(0.0f, 0.5f); }

void PlayerControllerBrasshold::SmoothIK(float targetSide) { StartRoutine(SmoothIKRoutine(targetSide)); }

Routine PlayerControllerBrasshold::SmoothIKRoutine(float targetSide) {
  AimIK* ik = aimIK.Get();
  if (!ik) co_return;
  const float start = ik->solver.IKPositionWeight;
  float elapsed = 0.0f;
  while (elapsed < 0.3f) {
    elapsed += GetGame().Time().deltaTime;
    if (AimIK* live = aimIK.Get()) live->solver.IKPositionWeight = Mathf::Lerp(start, targetSide, elapsed / 0.3f);
    co_await NextFrame();
  }
  // The last step may go past the end, for example 0.32 / 0.3 = 1.07, so the exact target is
  // written here.
  if (AimIK* live = aimIK.Get()) live->solver.IKPositionWeight = targetSide;
}

void PlayerControllerBrasshold::StopShootingAndTakeShelter() {
  DeactiveIK();
  GunController::Shared(GetGame()).isFiring = false;
  TakeShelter();
  trackingFingerId.reset();
  hasHeldLongEnough = false;
  isTrackingShoot = false;
  // Clears the pad's flag although the finger may still rest on it. TrackpadPressed then stays
  // false until the pad reports a press again, so the old touch cannot lean the soldier out.
  // Unlike ReleaseFirePress, this makes no exception for the rocket launcher or the sniper rifle.
  if (TrackpadChecker* pad = trackpadChecker ? trackpadChecker.Get() : TrackpadChecker::Instance())
    pad->isPointerDown = false;
}

void PlayerControllerBrasshold::LateUpdate() {
  if (isPlayerDie || !GunController::Shared(GetGame()).isFiring) return;
  Transform* rig = rigTarget.Get();
  if (!rig) return;
  const Vector3 target = GetCrosshairTarget();
  // Moves a share of the remaining distance each frame: 0.02 s at the default speed of 5 covers a
  // tenth of it. The clamp makes frames longer than 0.2 s land on the target instead of passing
  // it.
  rig->SetPosition(Vector3::Lerp(rig->GetPosition(), target, Mathf::Clamp01(GetGame().Time().deltaTime * followSpeed)));
}

Vector3 PlayerControllerBrasshold::GetCrosshairTarget() {
  Game& game = GetGame();
  Camera* cam = Camera::Main(game);
  if (!cam) return Vector3::zero();
  Vector2 screen;
  if (CrosshairDragController* crosshair = CrosshairDragController::Instance()) {
    screen = crosshair->ScreenPosition();
  } else {
    // The rectangle is x, y, width and height, so its centre for 0, 0, 1080, 1920 is 540, 960. It
    // stands in for the crosshair when there is none.
    const Vector4 pixels = cam->PixelRect();
    screen = {pixels.x + pixels.z * 0.5f, pixels.y + pixels.w * 0.5f};
  }
  const Ray ray = cam->ScreenPointToRay({screen.x, screen.y, 0.0f});
  RaycastHit hit;
  if (PhysicsWorld::Of(game).Raycast(ray, hit, kAimRayLength, aimLayerMask)) {
    Collider* collider = hit.collider.Get();
    isEnemy = collider && collider->CompareTag("HitBox");
    EnemyObj = isEnemy ? collider->GetTransform() : nullptr;
    return hit.point;
  }
  // Both marks are reset on a miss, so an enemy hit by an earlier ray is not still reported.
  isEnemy = false;
  EnemyObj = nullptr;
  return ray.GetPoint(kAimMissDistance);
}

// ---- health ----

void PlayerControllerBrasshold::TakeDamage(float damage) {
  // Hits after death are ignored, so Die runs once and its events and the defeat are not repeated.
  if (isPlayerDie) return;
  Game& game = GetGame();
  health -= damage;
  LevelHud* hud = RoleActor<LevelHud>(game);
  if (hud)
    if (Image* bar = hud->brassholdPlayerHealthBar.Get()) bar->SetFillAmount(health / maxHealth);
  // Ends a flash still fading from the previous hit; otherwise two routines would write the same
  // image's opacity.
  StopRoutine(damageRoutine_);
  damageRoutine_ = StartRoutine(ShowDamage());
  Events(game).Emit(game, "player_damaged", {{"damage", damage}, {"health", health}});
  // Death is tested first, so the health button is closed and not offered on a fatal hit. With a
  // maximum of 500, a drop to 290 gives 0.58 and brings the button up.
  if (health <= 0.0f) {
    if (hud) hud->StopHealthBtnPopup();
    Die();
  } else if (health / maxHealth <= 0.6f) {
    if (hud) hud->ShowHealthBtnPopup();
  }
  PlaySfx(GetGame(), "Player Damage");
}

Routine PlayerControllerBrasshold::ShowDamage() {
  LevelHud* hud = RoleActor<LevelHud>(GetGame());
  Handle<Image> image = hud ? hud->DamageImage : Handle<Image>();
  if (!image) co_return;
  image->GetGameObject()->SetActive(true);
  image->color = Color(1.0f, 0.0f, 0.0f, maxAlpha);
  // Both the hold and the fade use real time, so the flash runs its course even when game time is
  // slowed or stopped. With the defaults, opacity falls from 0.7 to 0.35 after one second of
  // fading.
  co_await WaitForSecondsRealtime(0.5f);
  float elapsed = 0.0f;
  while (elapsed < fadeDuration) {
    elapsed += GetGame().Time().unscaledDeltaTime;
    if (Image* img = image.Get()) img->color.a = Mathf::Lerp(maxAlpha, 0.0f, elapsed / fadeDuration);
    co_await NextFrame();
  }
  if (Image* img = image.Get()) img->color = Color::clear();
}

void PlayerControllerBrasshold::Die() {
  Game& game = GetGame();
  DeactiveIK();
  isAiStartFire = false;
  // Blocks further damage and LateUpdate's aiming from this point on.
  isPlayerDie = true;
  SetBool("IsShoot", false);
  SetTrigger("IsDead");
  if (VirtualCamera* cam = NormalVirtualCamera.Get()) {
    cam->trackedObjectOffset = Vector3(1.0f, 0.0f, 0.0f);
    cam->fieldOfView = _cameraDieFov;
  }
  BackToNormalCam();
  // Ends Update and with it all touch handling. The defeat is scheduled after this, so it depends
  // on Invoke still firing for a disabled component.
  SetEnabled(false);
  if (GunController* gun = HeldGun()) gun->SetEnabled(false);
  // The level flow learns of the death now, so a last kill after it cannot win the level.
  if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->OnPlayerDeath();
  Invoke("LevelLose", 2.0f);
  Events(game).Emit(game, "player_died");
}

void PlayerControllerBrasshold::LevelLose() {
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) hud->LevelLose();
}

void PlayerControllerBrasshold::RegeneratePlayerHealth() {
  health = maxHealth;
  LevelHud* hud = RoleActor<LevelHud>(GetGame());
  if (hud)
    if (Image* bar = hud->brassholdPlayerHealthBar.Get()) bar->SetFillAmount(1.0f);
  if (ParticleSystem* p = healthParticle.Get()) p->Play();
  PlaySfx(GetGame(), "Health Pickup");
  if (hud) hud->StopHealthBtnPopup();
}

// ---- grenades ----

void PlayerControllerBrasshold::Grenade() {
  // Stock is checked now, but the grenade is drawn a quarter second later. ActiveGrenade therefore
  // checks again that the soldier has not started running in the meantime.
  if (!isGrenade && DataController::PlayerGrenade() > 0) Invoke("ActiveGrenade", 0.25f);
}

void PlayerControllerBrasshold::ActiveGrenade() {
  if (Anim() && Anim()->GetBool("IsMove")) return;
  isGrenade = true;
  isGrenadeActvating = true;
  SetTrigger("IsGrenade");
  if (LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(GetGame())) launcher->ActivateGrenade();
  Invoke("GrendeActivationComplete", 2.0f);
}

void PlayerControllerBrasshold::GrendeActivationComplete() { isGrenadeActvating = false; }

// ---- weapons ----

void PlayerControllerBrasshold::ShowWeapon() {
  Game& game = GetGame();
  LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(game);
  LevelWeaponSlots* slots = RoleActor<LevelWeaponSlots>(game);
  if (launcher) launcher->drawLine = false;
  // A weapon taken by pickup is switched back first; the grenade case is considered only
  // otherwise. isGrenadeEmpty is read here and must not be cleared before this point.
  if (slots && slots->SwitchedFromPickup)
    slots->SwitchToPreviousWeapon();
  else if (slots && launcher && launcher->isGrenadeEmpty)
    slots->RestorePreviousWeapon();
  // Read after the switch above so that the animator gets the weapon now equipped.
  if (Animator* a = Anim()) a->SetInteger("EquipType", static_cast<int>(EquippedWeaponType()));
  // Update ignores touches while isChangingWeapon is set, so shooting is possible again half a
  // second later. The delay counts real time and passes even when game time stands still.
  game.GetScheduler().After(
      0.5f, TimeKind::Real, [&game] { game.State<WeaponSlotValues>().isChangingWeapon = false; }, this);
  if (launcher) launcher->isGrenadeEmpty = false;
}

void PlayerControllerBrasshold::HideWeapon() {
  if (LevelWeaponSlots* slots = RoleActor<LevelWeaponSlots>(GetGame())) slots->HideAllWeaponsToBack();
}

void PlayerControllerBrasshold::MagazineDrop() {
  GunController* gun = HeldGun();
  if (!gun) return;
  // First of three reload steps, followed by OnHandMagActive and OnGunMagActive. The last one
  // turns the limb IK and the magazine's renderer back on.
  gun->DisableLimbIKSafe();
  if (Renderer* mag = gun->WeaponMagRenderer.Get()) mag->SetEnabled(false);
  GameObject* magTemplate = gun->WeaponMag.Get();
  if (!magTemplate) return;
  Transform* at = gun->WeaponMagPos ? gun->WeaponMagPos.Get() : gun->GetTransform();
  GameObject* dropped = GetGame().Instantiate(*magTemplate, at->GetPosition(), at->GetRotation());
  // The dropped copy removes itself after 3 s, so repeated reloads do not pile up magazines.
  GetGame().Destroy(dropped, 3.0f);
}

void PlayerControllerBrasshold::OnHandMagActive() {
  GunController* gun = HeldGun();
  if (!gun || !gun->WeaponMag) return;
  SetShown(WeaponMagOnHand, true);
  Transform* hand = WeaponMagOnHand ? WeaponMagOnHand->GetTransform() : nullptr;
  GameObject* copy = GetGame().Instantiate(*gun->WeaponMag.Get(), hand);
  // The copy has to stay in the hand, so its collider is switched off and its rigid body removed;
  // otherwise it could fall or push against things.
  if (Collider* c = copy->GetComponent<Collider>()) c->SetEnabled(false);
  if (Rigidbody* body = copy->GetComponent<Rigidbody>()) GetGame().Destroy(body);
  MagOnHand = copy;
}

void PlayerControllerBrasshold::OnGunMagActive() {
  GunController* gun = HeldGun();
  if (!gun || !gun->WeaponMag) return;
  SetShown(WeaponMagOnHand, false);
  // Removes the copy made by OnHandMagActive just as the gun's own magazine becomes visible again.
  if (GameObject* copy = MagOnHand.Get()) GetGame().Destroy(copy);
  if (Renderer* mag = gun->WeaponMagRenderer.Get()) mag->SetEnabled(true);
  gun->EnableLimbIKSafe();
}

void PlayerControllerBrasshold::ReceiveDamage(const DamageInfo& info) {
  // Stored before the damage is applied, so a fatal hit has its own push and point in place when
  // ActivateRagdoll reads them. Each later hit overwrites them.
  lastHitPush_ = DeathPush(info);
  lastHitPoint_ = info.point;
  TakeDamage(info.amount);
}

void PlayerControllerBrasshold::ActivateRagdoll() {
  // A skeleton's ragdoll falls from the animated pose, pushed by the hit that killed.
  if (Ragdoll* ragdoll = GetComponent<Ragdoll>()) {
    ragdoll->Activate(lastHitPush_, lastHitPoint_);
    // The normal camera follows the falling body by looking at its hips; without that bone it
    // keeps its previous aim.
    if (VirtualCamera* cam = NormalVirtualCamera.Get())
      if (Rigidbody* hips = ragdoll->BodyOf("mixamorig:Hips")) cam->lookAt = hips->GetTransform();
    return;
  }
  // Without a Ragdoll component every child body is released to gravity and the colliders are
  // switched on. The stored push is not used in this case, and the camera looks at the first body
  // found.
  std::vector<Rigidbody*> bodies = GetComponentsInChildren<Rigidbody>(true);
  for (Rigidbody* body : bodies) {
    body->isKinematic = false;
    body->useGravity = true;
  }
  for (Collider* c : GetComponentsInChildren<Collider>(true)) c->SetEnabled(true);
  if (VirtualCamera* cam = NormalVirtualCamera.Get(); cam && !bodies.empty())
    cam->lookAt = bodies.front()->GetTransform();
}

void PlayerControllerBrasshold::DropWeaponOnPlayer(Vector3 playerPosition) {
  GameObject* prefab = weaponPrefab.Get();
  if (!prefab) {
    LogWarning("Weapon prefab not assigned!");
    return;
  }
  GetGame().Instantiate(*prefab, playerPosition + Vector3::up(), Quaternion::identity());
}

void PlayerControllerBrasshold::DropWeaponAtSoldier() { DropWeaponOnPlayer(GetTransform()->GetPosition()); }

// ---- trigger zones ----

void PlayerControllerBrasshold::OnTriggerEnter(Collider* other) {
  if (!other) return;
  if (other->CompareTag("Rescue")) {
    if (Animator* a = Anim()) a->Play("CaseOpenStart");
  } else if (other->CompareTag("Cabinet")) {
    if (Animator* a = Anim()) a->Play("CabinetOpen");
  } else if (other->CompareTag("Door")) {
    // The kick comes a quarter second after entering the zone, while the other two tags play their
    // animation state at once.
    Invoke("Kick", 0.25f);
  }
}

// Here the text names an animator trigger; the same text in RegisterMethods names this method for
// Invoke.
void PlayerControllerBrasshold::Kick() { SetTrigger("Kick"); }

}  // namespace bh
