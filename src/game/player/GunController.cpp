/*
 * Each frame LateUpdate turns the first touch into calls to Shoot, and starts ReloadRoutine once
 * isReload has been requested. A shot books its ammo, effects and "shot" event at once in OneShot,
 * while a physics projectile leaves later from ProjectileStep at the end of the frame. isFiring
 * and isReloading live in the game's state and are shared by the guns, whereas isReload,
 * currentAmmo and the touch tracking belong to one gun. Enabling a gun registers it with the
 * player and blends the arms in; disabling it releases the arms and abandons its running reload.
 */
#include "game/player/GunController.h"

#include <string>

#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/LevelHud.h"
#include "game/enemies/roles/Projectile.h"
#include "game/player/CrosshairShakeAnimator.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/TrackpadChecker.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/weapons/roles/LevelRocketCam.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

// Falls back to the number for a value without a name, so the events carry a usable weapon text
// either way.
std::string WeaponTypeName(WeaponType type) {
  const char* name = EnumValueName(type);
  return name ? name : std::to_string(static_cast<int>(type));
}

}  // namespace

void GunController::DescribeFields(FieldBuilder<GunController>& f) {
  f("AmmoText", &GunController::AmmoText)("weaponType", &GunController::weaponType)(
      "fireRate", &GunController::fireRate)("damage", &GunController::damage)("maxAmmo", &GunController::maxAmmo)(
      "isAutomatic", &GunController::isAutomatic)("pelletsPerShot", &GunController::pelletsPerShot)(
      "pelletsSpreadRange", &GunController::pelletsSpreadRange)("RpgDeactive", &GunController::RpgDeactive)(
      "playerControllerBrasshold", &GunController::playerControllerBrasshold)("firePoint", &GunController::firePoint)(
      "muzzleFlash", &GunController::muzzleFlash)("BulletDrop", &GunController::BulletDrop)(
      "bulletPrefab", &GunController::bulletPrefab)("WeaponMagRenderer", &GunController::WeaponMagRenderer)(
      "WeaponMag", &GunController::WeaponMag)("WeaponMagPos", &GunController::WeaponMagPos)(
      "audioSource", &GunController::audioSource)("shootSound", &GunController::shootSound)(
      "reloadSound", &GunController::reloadSound)("dynamicAimBone", &GunController::dynamicAimBone)(
      "aimIK", &GunController::aimIK)("LeftArmIk", &GunController::LeftArmIk)("RightArmIk", &GunController::RightArmIk)(
      "impulseSource", &GunController::impulseSource)("isBulletCam", &GunController::isBulletCam)(
      "shotgunLocator", &GunController::shotgunLocator)("animator", &GunController::animator);
}

// OneShot schedules SitRPG and DeactiveRpgAbility through Invoke by these strings, so a method
// renamed here must be renamed there too.
void GunController::RegisterMethods(MethodTableBuilder<GunController>& m) {
  m.Add("SitRPG", &GunController::SitRPG);
  m.Add("DeactiveRpgAbility", &GunController::DeactiveRpgAbility);
  m.Add("CameraShake", &GunController::CameraShake);
  m.Add("ReloadWeapon", &GunController::ReloadWeapon);
  m.Add("EnableLimbIKSafe", &GunController::EnableLimbIKSafe);
  m.Add("DisableLimbIKSafe", &GunController::DisableLimbIKSafe);
}

GunController* GunController::instance() { return Singleton::FindAndKeep<GunController>(); }

GunControllerValues& GunController::Shared(Game& game) { return game.State<GunControllerValues>(); }

// The assigned player wins over the global one. The result can be null, so callers test it before
// use.
PlayerControllerBrasshold* GunController::Player() const {
  if (PlayerControllerBrasshold* p = playerControllerBrasshold.Get()) return p;
  return PlayerControllerBrasshold::Instance();
}

Animator* GunController::SoldierAnimator() const {
  if (Animator* a = animator.Get()) return a;
  PlayerControllerBrasshold* player = Player();
  return player ? player->GetComponentInChildren<Animator>(true) : nullptr;
}

void GunController::SetAnimatorBool(const char* name, bool value) const {
  if (Animator* a = SoldierAnimator()) a->SetBool(name, value);
}

// A gun not yet drawn (the other slot's weapon) fills its magazine when it first is: its counter
// shows that full magazine, not the empty one it holds until then.
void GunController::ShowAmmo() const {
  if (Text* t = AmmoText.Get()) t->text = std::to_string(loaded_ ? currentAmmo : maxAmmo);
}

// ---- lifecycle ----

void GunController::OnEnable() {
  PlayerControllerBrasshold* player = Player();
  if (player) player->gunController = this;
  if (!animator && player) animator = player->GetComponentInChildren<Animator>(true);
  ShowAmmo();
  // The animator receives the enum's numeric value, so reordering WeaponType would change which
  // equip state it is told to take.
  if (Animator* a = SoldierAnimator()) a->SetInteger("EquipType", static_cast<int>(weaponType));
  if (AimIK* ik = aimIK.Get()) ik->solver.transform = dynamicAimBone;
  // During a weapon change the blend is not started here, so the arms stay released until
  // EnableLimbIKSafe is called.
  if (!GetGame().State<WeaponSlotValues>().isChangingWeapon) EnableLimbIKSafe();
}

// A gun put away during its reload (a weapon change, a pick-up) loses its reload routine with it:
// the running reload is abandoned, so the shared flag does not stay "reloading" for good, and the
// reload stays requested: the gun starts it again, from the beginning, when it is next drawn.
void GunController::OnDisable() {
  DisableLimbIKSafe();
  // A gun without a running reload stops here, so it cannot clear an isReloading flag that another
  // gun's reload has set.
  if (!reloadRunning_) return;
  Shared(GetGame()).isReloading = false;
  reloadRunning_ = false;
  SetAnimatorBool("IsReload", false);
  if (Animator* a = SoldierAnimator()) a->SetFloat("ReloadValue", 0.0f);
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) SetShown(hud->Reloading, false);
}

void GunController::SetAmmoText(Handle<Text> text) {
  AmmoText = text;
  ShowAmmo();
}

// The magazine is filled and loaded_ set before ShowAmmo, which from then on shows currentAmmo
// instead of maxAmmo.
void GunController::Start() {
  Shared(GetGame()).isReloading = false;
  currentAmmo = maxAmmo;
  loaded_ = true;
  if (!impulseSource) impulseSource = GetComponent<CameraImpulseSource>();
  ShowAmmo();
}

// ---- input, after the frame's animation ----

void GunController::LateUpdate() {
  PlayerControllerBrasshold* player = Player();
  // While a reload runs, touches are not read at all, so a finger lifted during it goes unnoticed
  // by HandleTouch.
  if ((player && (player->isPlayerDie || player->isGrenade)) || Shared(GetGame()).isReloading || isPatchTask) return;
  HandleTouch();
  // Checked after the touch, so a shot that empties the magazine can start its reload in the same
  // frame. Once the routine has set isReloading, the guard above keeps later frames from starting
  // a second one.
  if (isReload && !Shared(GetGame()).isReloading) StartRoutine(ReloadRoutine());
}

void GunController::HandleTouch() {
  Input& input = Input::Of(GetGame());
  if (input.TouchCount() == 0) return;
  const Touch& touch = input.GetTouch(0);
  const double now = GetGame().Time().time;
  bool& isFiring = Shared(GetGame()).isFiring;
  switch (touch.phase) {
    case TouchPhase::Began:
      // Only a press that begins while the trackpad is held is followed; a touch that starts
      // elsewhere never sets the tracking, even if it later slides onto the pad.
      if (TrackpadChecker* pad = TrackpadChecker::Instance(); pad && pad->isPointerDown)
        mouseDownTracking = fireButtonHeld = true;
      break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      // Holding is not enough: isFiring must also be set, and this class only ever clears it. A
      // weapon that fires on release is skipped here unless it is automatic. With a fireRate of
      // 0.2, a shot at time 10.0 allows the next on the first frame at or after 10.2.
      if (mouseDownTracking && isFiring && (isAutomatic || !FiresOnRelease(weaponType)) && now >= nextFireTime &&
          !isReload) {
        nextFireTime = now + fireRate;
        Shoot();
      }
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (!mouseDownTracking) break;
      // The release shot needs isFiring too, so letting go before it is set ends the press without
      // a shot. Clearing both flags before Shoot limits one press to one shot.
      if (FiresOnRelease(weaponType) && fireButtonHeld && now >= nextFireTime && !isReload && isFiring) {
        isFiring = false;
        fireButtonHeld = false;
        nextFireTime = now + fireRate;
        Shoot();
      }
      // Reached with or without a shot, so the next press has to begin on the trackpad again.
      mouseDownTracking = fireButtonHeld = false;
      break;
  }
}

// ---- shots ----

void GunController::Shoot() {
  PlayerControllerBrasshold* player = Player();
  if (player && player->isPlayerDie) return;
  // With no rounds left the call only files a reload request, which LateUpdate picks up.
  if (currentAmmo > 0)
    OneShot();
  else
    isReload = true;
}

void GunController::OneShot() {
  Game& game = GetGame();
  SetAnimatorBool("IsShoot", true);
  currentAmmo -= 1;
  nextFireTime = game.Time().time + fireRate;
  ShowAmmo();
  if (ParticleSystem* p = muzzleFlash.Get()) p->Play();
  if (ParticleSystem* p = BulletDrop.Get()) p->Play();
  PlayerControllerBrasshold* player = Player();
  const Vector3 target = player ? player->GetCrosshairTarget() : Vector3::zero();
  // Counted now for the event below, because the projectiles themselves do not exist until the end
  // of the frame.
  const int launched = PlannedProjectiles();
  switch (weaponType) {
    case WeaponType::Rifle:
    case WeaponType::Shotgun:
      FireBulletImmediate();
      break;
    case WeaponType::RPG:
      if (bulletPrefab) {
        SetShown(RpgDeactive, false);
        LevelRocketCam* rocketCam = RoleActor<LevelRocketCam>(game);
        // The rocket camera takes over only if it exists, the player has an enemy in aim and this
        // gun allows it; otherwise the rocket flies as an ordinary physics projectile.
        if (rocketCam && player && player->isEnemy && isBulletCam)
          rocketCam->LaunchRocket(target, firePoint.Get());
        else
          FireBulletImmediate();
        // Both calls run after this method has returned: back to cover after a quarter of a
        // second, and the end of the rocket ability after two seconds.
        Invoke("SitRPG", 0.25f);
        Invoke("DeactiveRpgAbility", 2.0f);
      }
      break;
    case WeaponType::Sniper:
      FireBulletImmediate();
      Invoke("SitRPG", 0.25f);
      break;
    case WeaponType::StrikerShotgun:
    case WeaponType::None:
      break;
  }
  // The last round requests the reload itself: going from 1 to 0 sets isReload without waiting for
  // another press on an empty gun.
  if (currentAmmo <= 0 && !isReload) isReload = true;
  Events(game).Emit(game, "shot",
                    {{"weapon", WeaponTypeName(weaponType)}, {"ammo", currentAmmo}, {"pellets", launched}});
}

// Has to agree with what ProjectileStep spawns, or the event would report a wrong count. For a
// shotgun with pelletsPerShot 6 and eight locators, one of the first six being empty, the result
// is 5.
int GunController::PlannedProjectiles() const {
  if (!bulletPrefab || !firePoint) return 0;
  switch (weaponType) {
    case WeaponType::Rifle:
    case WeaponType::RPG:
    case WeaponType::Sniper:
      return 1;
    case WeaponType::Shotgun:
      return static_cast<int>(PelletLocators().size());
    default:
      return 0;
  }
}

// One locator per pellet; pellets without one (too few or empty entries) are not fired.
std::vector<Transform*> GunController::PelletLocators() const {
  std::vector<Transform*> locators;
  for (int i = 0; i < pelletsPerShot && i < static_cast<int>(shotgunLocator.size()); ++i)
    if (Transform* locator = shotgunLocator[i].Get()) locators.push_back(locator);
  return locators;
}

void GunController::FireBulletImmediate() {
  // The recoil plays even when no projectile can be launched; the hit mark also needs an enemy
  // object under the player's aim.
  if (CrosshairShakeAnimator* shake = CrosshairShakeAnimator::instance()) {
    shake->PlayRecoilShake();
    PlayerControllerBrasshold* player = Player();
    if (player && player->EnemyObj) SetShown(shake->hitmark, true);
  }
  // The projectile leaves at the end of the frame, once the aim IK has posed the arms.
  if (bulletPrefab && firePoint) StartRoutine(ProjectileStep());
}

Routine GunController::ProjectileStep() {
  co_await EndOfFrame();
  Transform* muzzle = firePoint.Get();
  // Checked again because the muzzle or the template may have gone during the wait.
  if (!muzzle || !bulletPrefab) co_return;
  Random& random = GetGame().GetRandom();
  PlayerControllerBrasshold* player = Player();
  // The aim point is read anew after the wait, so the shot follows the crosshair as it stands at
  // the end of the frame. Without a player it goes straight out of the muzzle.
  const Vector3 target = player ? player->GetCrosshairTarget() : muzzle->GetPosition() + muzzle->Forward();
  Vector3 d = (target - muzzle->GetPosition()).Normalized();
  // The deviation is added to a unit vector, so it acts as a slope: 0.1 across a shot along z
  // tilts it by about 5.7 degrees. Normalizing again keeps the deviation from changing the
  // strength of the push.
  d.x += random.Range(-pelletsSpreadRange, pelletsSpreadRange);
  d.y += random.Range(-pelletsSpreadRange, pelletsSpreadRange);
  d = d.Normalized();
  // Push range for the rifle and the sniper rifle; the rocket lowers it, and the shotgun passes
  // its own range for each pellet.
  int low = 2800, high = 3100;
  if (weaponType == WeaponType::RPG) {
    PlaySfx(GetGame(), "Player Rpg Release");
    low = 1500, high = 1800;
  } else if (weaponType == WeaponType::Shotgun) {
    PlayRandomShootSound();
    // Every pellet flies the same deviated direction from its own locator, with its own push.
    for (Transform* locator : PelletLocators())
      SpawnProjectile(locator->GetPosition(), locator->GetRotation(), d, 3700, 4100);
    co_return;
  } else {
    PlayRandomShootSound();
  }
  SpawnProjectile(muzzle->GetPosition(), Quaternion::LookRotation(d, Vector3::up()), d, low, high);
}

void GunController::PlayRandomShootSound() {
  AudioSource* source = audioSource.Get();
  if (!source || shootSound.empty()) return;
  // Using the clip count as the upper bound relies on the integer Range leaving that bound out.
  const int pick = GetGame().GetRandom().Range(0, static_cast<int>(shootSound.size()));
  source->PlayOneShot(shootSound[pick]);
}

void GunController::SpawnProjectile(Vector3 position, Quaternion rotation, Vector3 direction, int forceLow,
                                    int forceHigh) {
  // The caller must have checked bulletPrefab, which is dereferenced here without a test. Damage
  // is handed over before the push, and a template lacking either component is still spawned.
  Game& game = GetGame();
  GameObject* projectile = game.Instantiate(*bulletPrefab.Get(), position, rotation);
  if (auto* p = projectile->GetComponent<Projectile>()) p->SetDamage(damage);
  const int force = game.GetRandom().Range(forceLow, forceHigh);
  if (auto* body = projectile->GetComponent<Rigidbody>()) body->AddForce(direction * static_cast<float>(force));
}

// ---- reload ----

void GunController::ReloadWeapon() {
  // Only files the request; a full magazine ignores it.
  if (currentAmmo < maxAmmo) isReload = true;
}

Routine GunController::ReloadRoutine() {
  Game& game = GetGame();
  GunControllerValues& shared = Shared(game);
  shared.isReloading = true;
  reloadRunning_ = true;
  isReload = true;
  // The press is forgotten because touches go unread during the reload; otherwise a finger lifted
  // meanwhile would still count as held afterwards.
  mouseDownTracking = fireButtonHeld = false;
  shared.isFiring = false;
  if (PlayerControllerBrasshold* player = Player()) {
    player->hasHeldLongEnough = false;
    player->DeactiveIK();
    player->TakeShelter();
  }
  SetAnimatorBool("IsReload", true);
  if (Animator* a = SoldierAnimator()) a->SetFloat("ReloadValue", 1.0f);
  if (weaponType == WeaponType::RPG)
    PlaySfx(game, "Player Rpg Reload");
  else if (AudioSource* source = audioSource.Get(); source && !reloadSound.empty())
    source->PlayOneShot(reloadSound);
  Events(game).Emit(game, "reload", {{"weapon", WeaponTypeName(weaponType)}});

  // In the tutorial the handles stay empty, so the reload runs without its indicator.
  LevelHud* hud = DataController::Tutorial() ? nullptr : RoleActor<LevelHud>(game);
  Handle<GameObject> indicator = hud ? hud->Reloading : Handle<GameObject>();
  Handle<Image> circle = hud ? hud->ReloadingCircle : Handle<Image>();
  SetShown(indicator, true);
  if (Image* c = circle.Get()) c->SetFillAmount(0.0f);
  float elapsed = 0.0f;
  // Progress follows game time, so the circle is half full at 0.8 of the 1.6 seconds. The clamp
  // catches the last step, which may overshoot.
  while (elapsed < kReloadSeconds) {
    elapsed += game.Time().deltaTime;
    if (Image* c = circle.Get()) c->SetFillAmount(Mathf::Clamp01(elapsed / kReloadSeconds));
    co_await NextFrame();
  }
  // Must come before ResumeFiringAfterReload: until isReload and isReloading are cleared, a held
  // touch cannot fire.
  FinishReload();
  SetShown(indicator, false);
  ResumeFiringAfterReload();
}

void GunController::FinishReload() {
  currentAmmo = maxAmmo;
  SetAnimatorBool("IsReload", false);
  if (Animator* a = SoldierAnimator()) a->SetFloat("ReloadValue", 0.0f);
  SetShown(RpgDeactive, true);
  isReload = false;
  reloadRunning_ = false;
  Shared(GetGame()).isReloading = false;
  ShowAmmo();
}

// With the finger still on the trackpad the soldier leans out again; an automatic gun fires on
// after the lean-out delay without a new press.
void GunController::ResumeFiringAfterReload() {
  PlayerControllerBrasshold* player = Player();
  if (!player || player->isPlayerDie || player->isGrenade) return;
  TrackpadChecker* pad = TrackpadChecker::Instance();
  if (Input::Of(GetGame()).TouchCount() == 0 || !pad || !pad->isPointerDown) return;
  player->SetAnimatorBool("LookOut", true);
  if (!isAutomatic) return;
  // The finger went down before the reload, so no new Began phase will arrive to set this.
  // fireButtonHeld stays false, which leaves firing on release to a fresh press.
  mouseDownTracking = true;
  player->DelayedShoot(weaponType == WeaponType::Shotgun ? player->isShotDelayShotgun : player->isShotDelayAssault);
}

// ---- arms ----

void GunController::SetArmWeights(float weight) const {
  for (LimbIK* arm : {LeftArmIk.Get(), RightArmIk.Get()})
    if (arm) {
      arm->solver.IKPositionWeight = weight;
      arm->solver.IKRotationWeight = weight;
    }
}

// Any earlier blend is stopped first so that two never write the weights together. The solvers are
// switched on at weight zero, which leaves the animated pose unchanged until the blend raises
// them.
void GunController::EnableLimbIKSafe() {
  StopRoutine(limbIKRoutine);
  for (LimbIK* arm : {LeftArmIk.Get(), RightArmIk.Get()})
    if (arm) arm->SetEnabled(true);
  SetArmWeights(0.0f);
  limbIKRoutine = StartRoutine(LimbIKBlend());
}

Routine GunController::LimbIKBlend() {
  co_await EndOfFrame();
  co_await EndOfFrame();
  float weight = 0.0f;
  while (weight < 1.0f) {
    // Full weight takes about a sixth of a second: at 60 frames per second each step adds 0.1, so
    // roughly ten frames.
    weight += 6.0f * GetGame().Time().deltaTime;
    SetArmWeights(weight);
    co_await NextFrame();
  }
}

void GunController::DisableLimbIKSafe() {
  // The arm solvers are the soldier's, shared by every gun: a blend left running would raise the
  // weights the next gun (or the magazine events) just set.
  StopRoutine(limbIKRoutine);
  SetArmWeights(0.0f);
  for (LimbIK* arm : {LeftArmIk.Get(), RightArmIk.Get()})
    if (arm) arm->SetEnabled(false);
}

// ---- scheduled ----

void GunController::SitRPG() {
  if (PlayerControllerBrasshold* player = Player()) {
    player->TakeShelter();
    player->SmoothIK(0.0f);
  }
}

void GunController::DeactiveRpgAbility() {
  Game& game = GetGame();
  LevelHud* hud = RoleActor<LevelHud>(game);
  // Outside the rocket ability nothing happens, so a launcher fired as a normal weapon keeps its
  // reload request and stays in the hands.
  if (!hud || !hud->isRpgAbility) return;
  isReload = false;
  hud->isRpgAbility = false;
  if (PlayerControllerBrasshold* player = Player()) player->ShowWeapon();
  if (LevelWeaponSlots* slots = RoleActor<LevelWeaponSlots>(game)) slots->UpdateSlotHighlight();
}

void GunController::CameraShake() {
  if (CameraImpulseSource* source = impulseSource.Get()) source->GenerateImpulse();
}

}  // namespace bh
