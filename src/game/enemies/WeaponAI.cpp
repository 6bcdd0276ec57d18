/*
 * Fires an enemy gun and keeps its magazine. A turret drives itself: Start schedules FireWrapper,
 * which reads the level's target, while Update turns the pivot and completes reloads. Other guns
 * do nothing per frame, so their owner has to start Fire and call StartReload and UpdateReload.
 * Both ways meet in Fire, which takes a round, waits for the end of the frame and then spawns the
 * projectiles with a push. A completed reload resets currentAmmo, isReloading and isAmmoLow
 * together.
 */
#include "game/enemies/WeaponAI.h"

#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/presentation/roles/LevelSound.h"
#include "platform/core/Game.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

// The turret's first shot comes this long after it appears.
constexpr float kTurretFirstShot = 1.0f;
// The magazine counts as low from this many rounds down.
constexpr int kLowAmmoRounds = 10;
// Pushes given to a projectile, in the engine's default force mode (half-open ranges).
constexpr int kRifleForceLow = 2800;
constexpr int kRifleForceHigh = 3100;
constexpr int kPelletForceLow = 1200;
constexpr int kPelletForceHigh = 1800;
constexpr float kRemoveAfter = 3.0f;

// Normalised, or zero when too short to have a direction.
Vector3 DirectionOrZero(Vector3 v) {
  const float length = v.Magnitude();
  return length > 1e-5f ? v / length : Vector3::zero();
}

}  // namespace

void WeaponAI::DescribeFields(FieldBuilder<WeaponAI>& f) {
  f("weaponType", &WeaponAI::weaponType)("bullet", &WeaponAI::bullet)("firePoint", &WeaponAI::firePoint)(
      "maxAmmo", &WeaponAI::maxAmmo)("fireRate", &WeaponAI::fireRate)("reloadTime", &WeaponAI::reloadTime)(
      "lowAmmo", &WeaponAI::lowAmmo)("audioSource", &WeaponAI::audioSource)("muzzleFlash", &WeaponAI::muzzleFlash)(
      "isTurret", &WeaponAI::isTurret)("pivot", &WeaponAI::pivot)("rotationSpeed", &WeaponAI::rotationSpeed)(
      "pelletsPerShot", &WeaponAI::pelletsPerShot)("shotgunSpreadAngle", &WeaponAI::shotgunSpreadAngle)(
      "shotgunLocator", &WeaponAI::shotgunLocator);
}

void WeaponAI::RegisterMethods(MethodTableBuilder<WeaponAI>& m) {
  m.Add("FireWrapper", &WeaponAI::FireWrapper);
  m.Add("StartReload", &WeaponAI::StartReload);
  m.Add("DestroyObject", &WeaponAI::DestroyObject);
}

// currentAmmo is not a described field, so the magazine size is the only ammunition value that
// content sets.
void WeaponAI::Awake() { currentAmmo = maxAmmo; }

void WeaponAI::Start() {
  // The schedule keeps ticking through a reload. Fire turns those ticks away, and shooting resumes
  // on the first tick after the refill.
  if (isTurret) InvokeRepeating("FireWrapper", kTurretFirstShot, fireRate);
}

void WeaponAI::Update() {
  if (!isTurret) return;
  TurnTurret();
  UpdateReload();
}

void WeaponAI::TurnTurret() {
  Transform* turning = pivot.Get();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  Transform* target = level ? level->enemiesTarget.Get() : nullptr;
  if (!turning || !target) return;
  Vector3 toTarget = target->GetPosition() - turning->GetPosition();
  // Dropping the height difference makes the turret turn about the vertical axis only.
  toTarget.y = 0.0f;
  if (toTarget.SqrMagnitude() < 0.001f) return;
  // This is the share of the remaining turn made in one frame: speed 5 and a 0.02 s frame give
  // 0.1, so the turn slows as it nears the target.
  const float t = GetGame().Time().deltaTime * rotationSpeed;
  turning->SetRotation(Quaternion::Lerp(turning->GetRotation(), Quaternion::LookRotation(toTarget), t));
}

void WeaponAI::FireWrapper() {
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  Transform* target = level ? level->enemiesTarget.Get() : nullptr;
  if (target) StartRoutine(Fire(target->GetPosition()));
}

Routine WeaponAI::Fire(Vector3 targetPosition) {
  if (isReloading || currentAmmo < 1) co_return;
  Transform* muzzle = firePoint.Get();
  if (!muzzle) co_return;
  // The round is paid before the wait, so a second Fire in the same frame already sees the lower
  // count.
  currentAmmo -= 1;
  const Vector3 aim = DirectionOrZero(targetPosition - muzzle->GetPosition());
  // A target at the muzzle itself gives no direction, and the muzzle then keeps its old rotation.
  if (aim != Vector3::zero()) muzzle->SetRotation(Quaternion::LookRotation(aim));
  // The shot leaves once the frame's poses (the soldier's aim) are final.
  co_await EndOfFrame();
  // The muzzle may have been destroyed during the wait, so the handle is tested again; both
  // shooting methods use it unchecked.
  if (!firePoint) co_return;
  if (ParticleSystem* flash = muzzleFlash.Get()) flash->Play();
  if (weaponType == WeaponType::Shotgun)
    ShootShotgun();
  else
    ShootRifle(aim);
  // Only a turret reloads by itself here; a soldier's reload is started from outside.
  if (currentAmmo <= 0 && isTurret) StartReload();
  // With 30 rounds the clip plays when the count drops from 11 to 10; with a magazine of 10 it
  // plays on the first shot.
  if (currentAmmo <= kLowAmmoRounds && !isAmmoLow) {
    isAmmoLow = true;
    if (AudioSource* source = audioSource.Get(); source && !lowAmmo.empty()) source->PlayOneShot(lowAmmo);
  }
}

void WeaponAI::ShootShotgun() {
  Game& game = GetGame();
  PlaySfx(game, "Enemy_Shotgun_Shot");
  const Vector3 forward = firePoint->Forward();
  Random& random = game.GetRandom();
  // The offsets are drawn once per shot, so its pellets share one direction and differ in starting
  // point and push.
  const float rx = random.Range(-shotgunSpreadAngle, shotgunSpreadAngle);
  const float ry = random.Range(-shotgunSpreadAngle, shotgunSpreadAngle);
  const Vector3 direction = DirectionOrZero({forward.x + rx, forward.y + ry, forward.z});
  int fired = 0;
  // The locators limit the count: 5 pellets with 3 locators spawn at most 3.
  for (int k = 0; k < pelletsPerShot && k < static_cast<int>(shotgunLocator.size()); ++k) {
    Transform* locator = shotgunLocator[k].Get();
    if (!locator) continue;
    const int force = random.Range(kPelletForceLow, kPelletForceHigh);
    Spawn(locator->GetPosition(), locator->GetRotation(), direction * static_cast<float>(force));
    ++fired;
  }
  Events(game).Emit(game, "enemy_shot",
                    {{"weapon", ObjectPath(*GetGameObject())}, {"kind", "shotgun"}, {"projectiles", fired}});
}

void WeaponAI::ShootRifle(Vector3 aim) {
  Game& game = GetGame();
  PlaySfx(game, isTurret ? "Jeep_LMG-Shot" : "Enemy_Akm_Shot");
  const int force = game.GetRandom().Range(kRifleForceLow, kRifleForceHigh);
  // The push follows the aim worked out before the wait, while position and rotation are read from
  // the muzzle now.
  Spawn(firePoint->GetPosition(), firePoint->GetRotation(), aim * static_cast<float>(force));
  Events(game).Emit(game, "enemy_shot",
                    {{"weapon", ObjectPath(*GetGameObject())},
                     {"kind", isTurret ? "turret" : "rifle"},
                     {"projectiles", bullet ? 1 : 0}});
}

void WeaponAI::Spawn(Vector3 position, Quaternion rotation, Vector3 push) {
  GameObject* original = bullet.Get();
  if (!original) return;
  GameObject* projectile = GetGame().Instantiate(*original, position, rotation);
  if (auto* body = projectile->GetComponent<Rigidbody>()) body->AddForce(push);
}

void WeaponAI::StartReload() {
  if (isReloading || currentAmmo >= maxAmmo) return;
  isReloading = true;
  // An absolute game time: a 2 s reload begun at 12 is due at 14, and it completes at the first
  // UpdateReload call from then on.
  reloadTimer = static_cast<float>(GetGame().Time().time) + reloadTime;
  PlaySfx(GetGame(), weaponType == WeaponType::Shotgun ? "Enemy_Shotgun_Reload" : "Enemy_Akm_Reload");
}

void WeaponAI::UpdateReload() {
  if (!isReloading || GetGame().Time().time < reloadTimer) return;
  currentAmmo = maxAmmo;
  isReloading = false;
  isAmmoLow = false;
}

void WeaponAI::DestroyObject() { GetGame().Destroy(GetGameObject(), kRemoveAfter); }

}  // namespace bh
