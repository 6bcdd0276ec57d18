// The soldier's trackpad actions, aim, health, grenades, weapon events and trigger zones.
#include "game/player/PlayerTestWorld.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/animation/Ragdoll.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/render/MeshRenderer.h"
#include "support/HumanSkeleton.h"

namespace bh::test {
namespace {

// Drives the player soldier through leaning out, firing, aiming, damage, death, grenades,
// reloading and trigger zones. Each test builds its own PlayerWorld, usually brings the soldier
// into cover, then injects touches or calls methods and steps frames before reading the animator,
// cameras, HUD and recorded calls. How many frames pass is part of what is tested, since a press
// acts over several of them. Some timers must run on real time, which the tests show by setting
// the time scale to 0. State checks accept the current or the next animator state, so a blend
// still in progress counts.
bool InState(Animator* animator, const char* state) {
  return animator->GetCurrentAnimatorStateInfo(0).IsName(state) || animator->GetNextAnimatorStateInfo(0).IsName(state);
}

// ---- leaning out and firing ----

TEST(PlayerActionsTest, HoldLeansOutFiresAfterTheDelayAndReleaseReturnsToCover) {
  // Follows one press through its stages: the first frame records the touch, the second leans out,
  // and the shot comes after the weapon's delay, counted from the lean. Release must undo all of
  // it.
  PlayerWorld w;
  w.gun->maxAmmo = 100;  // no reload in the way
  w.StartInCover();
  w.Press();
  w.game.Frame();
  EXPECT_GT(w.player->touchStartTime, 0.0);
  EXPECT_FALSE(w.Bool("LookOut")) << "the press is seen; leaning out needs a held frame";
  w.game.Frame();
  EXPECT_TRUE(w.Bool("LookOut"));
  EXPECT_TRUE(w.player->hasHeldLongEnough);
  // Aiming cameras and the normal one exclude each other: while the right-hand aiming camera
  // shows, the normal camera's object is inactive, and release swaps them back.
  EXPECT_EQ(w.ShownAimingCameras(), "R");
  EXPECT_FALSE(w.normal->GetGameObject()->ActiveSelf());
  const double leanedAt = w.game.Time().time;

  ASSERT_TRUE(w.StepUntil([&] { return w.IsFiring(); }, 1.0));
  // Firing can only be noticed on a frame boundary, so the measured delay may be off by one frame
  // of 1/60 s, plus a little for rounding.
  EXPECT_NEAR(w.game.Time().time - leanedAt, w.player->isShotDelayAssault, 1.0 / 60 + 1e-6);
  EXPECT_TRUE(w.player->isAiStartFire) << "the first shot lets the first wave fire back";
  EXPECT_TRUE(w.player->isEnemyDroneAiStartFire);
  w.Step(0.3);
  EXPECT_FLOAT_EQ(w.aimIK->solver.IKPositionWeight, 1.0f) << "aim IK blended in over 0.25 s";
  EXPECT_GE(w.Count("shot"), 2);
  // The aim rig follows the aim point while firing.
  const float before = Vector3::Distance(w.rig->GetPosition(), w.player->GetCrosshairTarget());
  w.Step(1.0);
  // The limit is the smaller of 0.05 and the earlier distance, so the rig must end up close and
  // also closer than it was. If it began 0.02 away, it must now be under 0.02.
  EXPECT_LT(Vector3::Distance(w.rig->GetPosition(), w.player->GetCrosshairTarget()), std::min(0.05f, before));

  w.Release();
  w.game.Frame();
  EXPECT_FALSE(w.IsFiring());
  EXPECT_FALSE(w.Bool("LookOut"));
  EXPECT_FALSE(w.Bool("IsShoot"));
  // Zero stands for no press being timed, so it is a reset value and can be compared exactly.
  EXPECT_EQ(w.player->touchStartTime, 0.0);
  EXPECT_FALSE(w.player->trackingFingerId.has_value());
  EXPECT_EQ(w.ShownAimingCameras(), "");
  EXPECT_TRUE(w.normal->GetGameObject()->ActiveSelf());
  w.Step(0.6);
  EXPECT_FLOAT_EQ(w.aimIK->solver.IKPositionWeight, 0.0f) << "blended out over 0.5 s";
}

// Leaning out needs just a held frame, while a shot needs the full delay. A hold of 0.1 s falls
// between the two, so the soldier shows himself but the magazine stays full.
TEST(PlayerActionsTest, TapShorterThanTheLeanOutDelayLeansOutAndBackWithoutAShot) {
  PlayerWorld w;
  w.StartInCover();
  w.Hold(0.1);
  EXPECT_TRUE(w.Bool("LookOut"));
  w.Release();
  w.Step(0.6);
  EXPECT_FALSE(w.Bool("LookOut"));
  EXPECT_FALSE(w.IsFiring());
  EXPECT_FALSE(w.player->isAiStartFire);
  EXPECT_EQ(w.Count("shot"), 0);
  EXPECT_EQ(w.gun->currentAmmo, w.gun->maxAmmo);
}

TEST(PlayerActionsTest, PressNeverLeansOutWhenTheSoldierCannotFire) {
  // A new world for each blocker keeps them apart, so each one must stop the press on its own.
  for (const char* blocker : {"empty magazine", "reloading", "paused", "changing weapon", "out of cover"}) {
    PlayerWorld w;
    w.StartInCover();
    const std::string b = blocker;
    if (b == "empty magazine") w.gun->currentAmmo = 0;
    if (b == "reloading") {
      // Two rounds are left in the magazine, so that the reload is what blocks and not an empty
      // gun.
      w.gun->currentAmmo = 2;
      w.gun->isReload = true;
    }
    if (b == "paused") w.hud->isGamePause = true;
    if (b == "changing weapon") w.game.State<WeaponSlotValues>().isChangingWeapon = true;
    if (b == "out of cover") w.animator->SetBool("Shelter", false);
    // The same 0.5 s hold does start firing in the tests below, so only the blocker can be what
    // prevents it here.
    w.Hold(0.5);
    EXPECT_FALSE(w.Bool("LookOut")) << blocker;
    EXPECT_FALSE(w.player->hasHeldLongEnough) << blocker;
    EXPECT_FALSE(w.IsFiring()) << blocker;
  }
}

// The task flag on the first wave must stop the shooting, end the tracking and also drop the pad's
// press, otherwise the held finger would start it again.
TEST(PlayerActionsTest, TaskWaveCutsAnyFiringEveryFrame) {
  PlayerWorld w;
  w.StartInCover();
  w.Hold(0.5);
  ASSERT_TRUE(w.IsFiring());
  w.level->Patches[0].istask = true;
  w.game.Frame();
  EXPECT_FALSE(w.IsFiring());
  EXPECT_FALSE(w.player->isTrackingShoot);
  EXPECT_FALSE(w.pad->isPointerDown);
  w.IsFiring() = true;  // raised again by someone else: cut again on the next frame
  w.game.Frame();
  EXPECT_FALSE(w.IsFiring());
}

TEST(PlayerActionsTest, DroneShowKeepsTheSoldierInCover) {
  PlayerWorld w;
  w.StartInCover();
  w.Hold(0.5);
  ASSERT_TRUE(w.IsFiring());
  // The flag stays set for the rest of the test, so it must both end the current burst and keep a
  // later press from adding shots.
  PlayerControllerBrasshold::Shared(w.game).isDroneShow = true;
  w.game.Frame();
  EXPECT_FALSE(w.IsFiring());
  EXPECT_FALSE(w.Bool("LookOut"));
  const int shots = w.Count("shot");
  w.Press();
  w.Step(0.6);
  EXPECT_EQ(w.Count("shot"), shots);
}

// ---- aim ----

struct AimCase {
  const char* name;
  const char* tag;
  float wallAt;  // distance of the wall's face from the camera along its view
  bool inMask;   // the wall's layer is among the aim layers
  // Whether the returned point should lie on the wall's face. Otherwise the ray is expected to
  // miss and the fallback point is returned.
  bool hits;
  // Whether the wall should be marked as an enemy, which takes both a hit and the "HitBox" tag.
  bool enemy;
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }

class PlayerAimTest : public ::testing::TestWithParam<AimCase> {};

// Reach, layer mask and tag are tested one at a time: 25 units hits, 31 misses, a wall off the
// mask is ignored even at 10, and scenery stops the ray without being marked.
TEST_P(PlayerAimTest, AimRayReachesThirtyUnitsAndMarksOnlyHitBoxes) {
  const AimCase& c = GetParam();
  PlayerWorld w;
  // The virtual cameras are switched off so that none of them moves the main camera away from the
  // pose set below.
  for (VirtualCamera* cam : {w.normal, w.standRight, w.sitRight, w.standLeft, w.sitLeft})
    cam->GetGameObject()->SetActive(false);
  Camera* main = Camera::Main(w.game);
  main->GetTransform()->SetPositionAndRotation({0, 1.5f, 0}, Quaternion::identity());
  // The second mask has every bit set except 14, the layer the wall is on.
  w.player->aimLayerMask = c.inMask ? kAllLayers : ~(1 << 14);
  GameObject* wall = w.game.CreateGameObject("Wall");
  wall->SetTag(c.tag);
  wall->SetLayer(14);
  // The box is 1 unit deep, so its centre sits half a unit behind the wanted face: for 25 the
  // centre is at 25.5 and the near face at 25.
  wall->GetTransform()->SetPosition({0, 1.5f, c.wallAt + 0.5f});
  wall->AddComponent<BoxCollider>()->size = {4, 4, 1};
  w.game.Frame();
  w.player->isEnemy = !c.enemy;  // a stale mark must be replaced

  const Vector3 point = w.player->GetCrosshairTarget();
  const Ray ray = main->ScreenPointToRay({640, 360, 0});
  // A miss does not return the end of the reach but a point 20 units along the ray through the
  // screen's centre.
  if (c.hits)
    ExpectNear(point, {0, 1.5f, c.wallAt}, 1e-3f);
  else
    ExpectNear(point, ray.GetPoint(20.0f), 1e-4f);
  EXPECT_EQ(w.player->isEnemy, c.enemy);
  // The reference follows the mark: it holds the wall for an enemy and is null for scenery or a
  // miss.
  EXPECT_EQ(w.player->EnemyObj.Get(), c.enemy ? wall->GetTransform() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(PlayerActionsTest, PlayerAimTest,
                         ::testing::Values(AimCase{"hitBoxInReach", "HitBox", 25.0f, true, true, true},
                                           AimCase{"sceneryInReach", "Untagged", 25.0f, true, true, false},
                                           AimCase{"hitBoxBeyondReach", "HitBox", 31.0f, true, false, false},
                                           AimCase{"hitBoxOffTheAimLayers", "HitBox", 10.0f, false, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// With its object inactive the camera no longer counts as the main one. The tolerance of 0 asks
// for the exact origin.
TEST(PlayerActionsTest, AimWithoutAMainCameraIsTheOrigin) {
  PlayerWorld w;
  Camera::Main(w.game)->GetGameObject()->SetActive(false);
  ExpectNear(w.player->GetCrosshairTarget(), Vector3::zero(), 0);
}

// ---- health ----

struct DamageCase {
  const char* name;
  float damage;
  // Whether this hit should start the health button's pulse.
  bool pulse;
  bool dies;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PlayerDamageTest : public ::testing::TestWithParam<DamageCase> {};

// The player starts at 500 health, so the pulse threshold of 60 percent is 300. A hit of 199
// leaves 301 and no pulse, while 200 leaves exactly 300 and starts it. A hit of 499.5 leaves half
// a point, which is still alive, and 500 kills.
TEST_P(PlayerDamageTest, DamageFillsTheBarPulsesAtSixtyPercentAndKillsAtZero) {
  const DamageCase& c = GetParam();
  PlayerWorld w;
  w.StartInCover();
  w.player->TakeDamage(c.damage);
  // The bar stops at empty: 800 damage would give -300 / 500, or -0.6, and is shown as 0.
  EXPECT_FLOAT_EQ(w.hud->brassholdPlayerHealthBar->GetFillAmount(), std::max(0.0f, (500.0f - c.damage) / 500.0f));
  // A killing hit must not start the pulse, although health is below the threshold. It stops the
  // pulse instead.
  EXPECT_EQ(CountOf(w.hud->calls, "ShowHealthBtnPopup"), c.pulse ? 1 : 0);
  EXPECT_EQ(CountOf(w.hud->calls, "StopHealthBtnPopup"), c.dies ? 1 : 0);
  EXPECT_EQ(w.player->isPlayerDie, c.dies);
  EXPECT_EQ(w.sound->Count("Player Damage"), 1);
  EXPECT_EQ(w.Count("player_damaged"), 1);
  EXPECT_EQ(w.Count("player_died"), c.dies ? 1 : 0);
  EXPECT_TRUE(w.hud->DamageImage->GetGameObject()->ActiveSelf());
  // No frame has been stepped since the hit, so the red flash must be set inside the damage call
  // itself.
  EXPECT_EQ(w.hud->DamageImage->color, Color(1, 0, 0, w.player->maxAlpha));
}

INSTANTIATE_TEST_SUITE_P(PlayerActionsTest, PlayerDamageTest,
                         ::testing::Values(DamageCase{"aboveSixtyPercent", 199.0f, false, false},
                                           DamageCase{"exactlySixtyPercent", 200.0f, true, false},
                                           DamageCase{"almostDead", 499.5f, true, false},
                                           DamageCase{"exactlyZero", 500.0f, false, true},
                                           DamageCase{"belowZero", 800.0f, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Separates what must happen within the damage call, such as the lost outcome and the disabled
// player and gun, from the defeat screen, which waits 2 s.
TEST(PlayerActionsTest, DeathEndsTheFightAndReportsTheDefeatTwoSecondsLater) {
  PlayerWorld w;
  w.StartInCover();
  // A distinctive value, so the check on the normal camera shows that the death view was really
  // applied.
  w.player->_cameraDieFov = 40.0f;
  w.Hold(0.5);
  ASSERT_TRUE(w.IsFiring());
  const double diedAt = w.game.Time().time;
  w.player->TakeDamage(600.0f);
  EXPECT_EQ(w.level->GetOutcome(), LevelManagerBrasshold::Outcome::Lost) << "the level flow hears of the death at once";
  EXPECT_FALSE(w.player->isAiStartFire);
  EXPECT_FALSE(w.player->IsEnabled());
  EXPECT_FALSE(w.gun->IsEnabled());
  EXPECT_FLOAT_EQ(w.normal->fieldOfView, 40.0f);
  ExpectNear(w.normal->trackedObjectOffset, {1, 0, 0}, 0);
  EXPECT_EQ(w.ShownAimingCameras(), "");
  w.Step(0.3);
  EXPECT_TRUE(InState(w.animator, "Dead"));

  w.player->TakeDamage(50.0f);
  // Health is not clamped: 500 - 600 leaves -100. Had the second hit counted, it would be -150.
  EXPECT_FLOAT_EQ(w.player->health, -100.0f) << "damage after death is ignored";
  EXPECT_EQ(w.Count("player_damaged"), 1);
  const int shots = w.Count("shot");
  w.Step(1.0);
  // The time is negative until the HUD is told of the defeat. Here 1.3 s have passed since the
  // death, and the next step takes it to 2.3 s, past the 2 s mark.
  EXPECT_LT(w.hud->levelLoseAt, 0);
  w.Step(1.0);
  EXPECT_NEAR(w.hud->levelLoseAt - diedAt, 2.0, 1.0 / 60 + 1e-6);
  EXPECT_EQ(w.Count("shot"), shots) << "the held gun stopped with the soldier";
}

// At time scale 0 game time stands still, so any fading seen here has to come from unscaled time.
TEST(PlayerActionsTest, DamageFlashFadesOnRealTimeWhileTheGameIsPaused) {
  PlayerWorld w;
  w.StartInCover();
  w.player->TakeDamage(10.0f);
  w.game.Time().timeScale = 0.0f;
  w.Step(0.4);
  EXPECT_FLOAT_EQ(w.hud->DamageImage->color.a, w.player->maxAlpha) << "held for 0.5 s";
  // Now 1.5 s after the hit: 0.5 s of holding and 1 s of fading, so half the alpha should be left.
  w.Step(1.1);  // half of the 2 s fade
  EXPECT_NEAR(w.hud->DamageImage->color.a, w.player->maxAlpha * 0.5f, 0.02f);
  w.player->TakeDamage(10.0f);  // a new hit restarts the flash
  EXPECT_FLOAT_EQ(w.hud->DamageImage->color.a, w.player->maxAlpha);
  // Longer than the full 0.5 s hold and 2 s fade counted from the second hit, so the flash must be
  // completely gone.
  w.Step(2.6);
  EXPECT_EQ(w.hud->DamageImage->color, Color::clear());
}

// Damage of 300 leaves 200 of 500, which is under the pulse threshold, so there is a pulse for the
// refill to stop.
TEST(PlayerActionsTest, RegenerationRefillsHealthAndStopsThePulse) {
  PlayerWorld w;
  w.StartInCover();
  auto* particle = w.game.CreateGameObject("HealthFx")->AddComponent<ParticleSystem>();
  // Without this the effect could already be playing before the refill, and the check below would
  // prove nothing.
  particle->playOnAwake = false;
  w.player->healthParticle = particle;
  w.player->TakeDamage(300.0f);
  w.player->RegeneratePlayerHealth();
  EXPECT_FLOAT_EQ(w.player->health, w.player->maxHealth);
  EXPECT_FLOAT_EQ(w.hud->brassholdPlayerHealthBar->GetFillAmount(), 1.0f);
  EXPECT_TRUE(particle->IsPlaying());
  EXPECT_EQ(w.sound->Count("Health Pickup"), 1);
  EXPECT_EQ(w.hud->calls.back(), "StopHealthBtnPopup");
}

// ---- grenades ----

TEST(PlayerActionsTest, GrenadeIsDrawnAfterAQuarterSecondOnlyWithStock) {
  // Stock 0 runs through the same steps as stock 2, so the request alone must not draw a grenade
  // or call the launcher.
  for (const int stock : {0, 2}) {
    PlayerWorld w;
    w.StartInCover();
    DataController::SetPlayerGrenade(stock);
    w.player->Grenade();
    w.Step(0.2);
    EXPECT_FALSE(w.player->isGrenade);
    // Together 0.3 s have passed, just over the quarter second of the draw delay.
    w.Step(0.1);
    EXPECT_EQ(w.player->isGrenade, stock > 0) << "stock " << stock;
    EXPECT_EQ(w.player->isGrenadeActvating, stock > 0);
    EXPECT_EQ(CountOf(w.launcher->calls, "Activate"), stock > 0 ? 1 : 0);
    w.Step(2.0);
    EXPECT_FALSE(w.player->isGrenadeActvating) << "the weapon slots may change again";
  }
}

TEST(PlayerActionsTest, GrenadeIsNotDrawnWhileRunning) {
  PlayerWorld w;
  w.StartLevel();
  w.player->Grenade();
  w.Step(0.3);
  // Confirms that the soldier was still running when the draw delay ran out, which is the
  // condition under test.
  ASSERT_TRUE(w.Bool("IsMove"));
  EXPECT_FALSE(w.player->isGrenade);
}

TEST(PlayerActionsTest, TrackpadGestureInGrenadeModeThrowsInsteadOfFiring) {
  PlayerWorld w;
  w.StartInCover();
  // Grenade mode is set directly, which skips the draw delay and leaves only the gesture to be
  // tested.
  w.player->isGrenade = true;
  w.Press();
  w.game.Frame();
  EXPECT_TRUE(w.launcher->drawLine);
  Input::Of(w.game).InjectTouchMove(0, PlayerWorld::kPadPoint + Vector2(0, 40));
  w.game.Frame();
  EXPECT_TRUE(w.Bool("GrenadeAim"));
  w.Step(0.5);  // held still: no firing, no leaning out
  w.Release();
  w.game.Frame();
  // The whole gesture goes to the launcher in this order, and neither leaning out nor a shot may
  // come from the same touch.
  EXPECT_EQ(w.launcher->calls, (std::vector<std::string>{"Down", "Hold", "Up"}));
  EXPECT_FALSE(w.player->isTrackingGrenade);
  EXPECT_FALSE(w.Bool("LookOut"));
  EXPECT_EQ(w.Count("shot"), 0);
}

// ---- weapons ----

struct ShowWeaponCase {
  const char* name;
  bool fromPickup;
  bool grenadesGone;
  // The calls the weapon slots should receive, in order. Empty means the current weapon is kept.
  std::vector<std::string> slotCalls;
};
void PrintTo(const ShowWeaponCase& c, std::ostream* os) { *os << c.name; }

class PlayerShowWeaponTest : public ::testing::TestWithParam<ShowWeaponCase> {};

// Returning from a pickup takes priority over having run out of grenades: the first case sets both
// flags and expects only the pickup's call. Either way the throwing line and the empty flag are
// cleared, and the animator gets the equipped type, 1 for the shotgun.
TEST_P(PlayerShowWeaponTest, BringsBackTheWeaponTheSituationCallsFor) {
  const ShowWeaponCase& c = GetParam();
  PlayerWorld w;
  w.StartInCover();
  w.slots->SwitchedFromPickup = c.fromPickup;
  w.launcher->isGrenadeEmpty = c.grenadesGone;
  w.launcher->drawLine = true;
  WeaponSlotValues& values = w.game.State<WeaponSlotValues>();
  values.EquippedWeaponType = WeaponType::Shotgun;
  values.isChangingWeapon = true;
  w.player->ShowWeapon();
  EXPECT_EQ(w.slots->calls, c.slotCalls);
  EXPECT_FALSE(w.launcher->drawLine);
  EXPECT_FALSE(w.launcher->isGrenadeEmpty);
  EXPECT_EQ(w.animator->GetInteger("EquipType"), 1);
  w.game.Time().timeScale = 0.0f;  // the change lock lifts after 0.5 s of real time
  // At 0.45 s the lock must still hold, and at 0.55 s it must be gone, so the two steps enclose
  // the half second.
  w.Step(0.45);
  EXPECT_TRUE(values.isChangingWeapon);
  w.Step(0.1);
  EXPECT_FALSE(values.isChangingWeapon);
}

INSTANTIATE_TEST_SUITE_P(PlayerActionsTest, PlayerShowWeaponTest,
                         ::testing::Values(ShowWeaponCase{"afterPickup", true, true, {"SwitchToPreviousWeapon"}},
                                           ShowWeaponCase{"afterGrenades", false, true, {"RestorePreviousWeapon"}},
                                           ShowWeaponCase{"neither", false, false, {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// No equipped type is set in the slot values here, so the animator's number has to come from the
// gun in hand, 3 for the sniper.
TEST(PlayerActionsTest, EquipTypeFallsBackToTheHeldGunWithoutSlots) {
  PlayerWorld w;
  w.StartInCover();
  w.gun->weaponType = WeaponType::Sniper;
  w.player->ShowWeapon();
  EXPECT_EQ(w.animator->GetInteger("EquipType"), 3);
}

// An empty component whose only use is to let the tests find spawned copies by type.
class MagMarker : public Component {
  BH_COMPONENT(MagMarker, Component)
};

// Walks through the reload in the order of its animation: the old magazine falls, a new one
// appears in the hand, then it moves onto the gun. The events are called by name, and a false
// result would mean that the method was not found.
TEST(PlayerActionsTest, ReloadEventsDropAMagazineAndMoveOneFromHandToGun) {
  PlayerWorld w;
  w.StartInCover();
  // Built in the template scene, so the original is not among the objects found later and only
  // spawned copies are counted.
  GameObject* mag = w.game.CreateGameObjectForBuild("Mag", nullptr, &w.game.TemplateScene());
  mag->AddComponent<MagMarker>();
  mag->AddComponent<BoxCollider>();
  mag->AddComponent<Rigidbody>();
  w.gun->WeaponMag = mag;
  w.gun->WeaponMagPos = w.game.CreateGameObject("MagPos", w.gun->GetTransform())->GetTransform();
  w.gun->WeaponMagPos->SetLocalPosition({0, -0.2f, 0.1f});
  w.gun->WeaponMagRenderer = w.game.CreateGameObject("MagModel", w.gun->GetTransform())->AddComponent<MeshRenderer>();
  GameObject* holder = w.game.CreateGameObject("MagHolder", w.player->GetTransform());
  // Starts inactive so that the hand event has to be what switches it on.
  holder->SetActive(false);
  w.player->WeaponMagOnHand = holder;
  w.Step(0.5);  // arms fully on the weapon

  ASSERT_TRUE(w.player->CallMethod("MagazineDrop"));
  // The left arm's IK would pin the hand to the gun, so it is switched off while the hand fetches
  // a magazine and comes back once the new one is in place.
  EXPECT_FALSE(w.leftArm->IsEnabled());
  EXPECT_FLOAT_EQ(w.rightArm->solver.IKPositionWeight, 0.0f);
  EXPECT_FALSE(w.gun->WeaponMagRenderer->IsEnabled());
  auto mags = w.game.FindObjectsOfType<MagMarker>();
  ASSERT_EQ(mags.size(), 1u);
  ExpectNear(mags[0]->GetTransform()->GetPosition(), w.gun->WeaponMagPos->GetPosition(), 1e-5f);

  ASSERT_TRUE(w.player->CallMethod("OnHandMagActive"));
  w.game.Frame();
  EXPECT_TRUE(holder->ActiveSelf());
  GameObject* inHand = w.player->MagOnHand.Get();
  ASSERT_NE(inHand, nullptr);
  EXPECT_EQ(inHand->GetTransform()->GetParent(), holder->GetTransform());
  // The magazine in the hand must follow the hand, so its collider is off and its body removed.
  // Otherwise physics could pull it away or push the soldier.
  EXPECT_FALSE(inHand->GetComponent<BoxCollider>()->IsEnabled());
  EXPECT_EQ(inHand->GetComponent<Rigidbody>(), nullptr);

  ASSERT_TRUE(w.player->CallMethod("OnGunMagActive"));
  w.game.Frame();
  EXPECT_FALSE(holder->ActiveSelf());
  // The held copy is gone after this step and the gun's own magazine model is visible again, so
  // just one of the two is shown.
  EXPECT_FALSE(w.player->MagOnHand);
  EXPECT_TRUE(w.gun->WeaponMagRenderer->IsEnabled());
  EXPECT_TRUE(w.leftArm->IsEnabled());
  w.Step(3.0);
  EXPECT_TRUE(w.game.FindObjectsOfType<MagMarker>().empty()) << "the dropped magazine is gone after 3 s";
}

// Without a prefab the call only warns. With one, the drop appears one unit above the point, (1,
// 0, 2) becoming (1, 1, 2), and without rotation.
TEST(PlayerActionsTest, DropWeaponSpawnsAboveThePointOrWarns) {
  PlayerWorld w;
  w.player->DropWeaponOnPlayer({1, 0, 2});
  EXPECT_EQ(CountOf(w.warnings, "Weapon prefab not assigned!"), 1);
  GameObject* prefab = w.game.CreateGameObjectForBuild("Pickup", nullptr, &w.game.TemplateScene());
  prefab->AddComponent<MagMarker>();
  w.player->weaponPrefab = prefab;
  w.player->DropWeaponOnPlayer({1, 0, 2});
  auto drops = w.game.FindObjectsOfType<MagMarker>();
  ASSERT_EQ(drops.size(), 1u);
  ExpectNear(drops[0]->GetTransform()->GetPosition(), {1, 1, 2}, 1e-6f);
  EXPECT_EQ(drops[0]->GetTransform()->GetRotation(), Quaternion::identity());
}

// There is no Ragdoll component here, so the rigid bodies under the player are released directly.
// Each starts kinematic, without gravity and with its collider off, so every one of these settings
// must be flipped.
TEST(PlayerActionsTest, RagdollMakesEveryBodyDynamicAndTheCameraWatchesIt) {
  PlayerWorld w;
  std::vector<Rigidbody*> bodies;
  for (const char* part : {"Hips", "Head"}) {
    GameObject* go = w.game.CreateGameObject(part, w.player->GetTransform());
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    go->AddComponent<SphereCollider>()->SetEnabled(false);
    bodies.push_back(body);
  }
  ASSERT_TRUE(w.player->CallMethod("ActivateRagdoll"));
  for (Rigidbody* b : bodies) {
    EXPECT_FALSE(b->isKinematic);
    EXPECT_TRUE(b->useGravity);
    EXPECT_TRUE(b->GetComponent<SphereCollider>()->IsEnabled());
  }
  // The camera should follow the hips, which are the first body added.
  EXPECT_EQ(w.normal->lookAt.Get(), bodies[0]->GetTransform());
}

// With a skeleton the player falls as a ragdoll from the last hit, and the camera watches his hips.
TEST(PlayerActionsTest, ASkeletonsRagdollFallsPushedByTheLastHit) {
  PlayerWorld w;
  GameObject* floor = w.game.CreateGameObject("Floor");
  floor->GetTransform()->SetPosition({0, -0.5f, 0});
  // One unit thick and centred at -0.5, so the floor's top is at height 0.
  floor->AddComponent<BoxCollider>()->size = {30, 1, 30};
  HumanSkeleton skeleton = MakeHumanSkeleton(w.game, "Model", w.player->GetTransform()->GetPosition());
  skeleton.root->GetTransform()->SetParent(w.player->GetTransform());
  auto* ragdoll = w.player->GetGameObject()->AddComponent<Ragdoll>();
  w.game.Frame();
  DamageInfo hit;
  // Small enough not to kill, so the ragdoll starts from the explicit call below and not from a
  // death.
  hit.amount = 1.0f;
  hit.source = DamageSource::Explosion;
  hit.direction = {1, 0, 0};
  hit.point = skeleton.Bone("Spine2")->GetPosition();
  // The hit must come before the ragdoll starts, since its direction and point decide the push the
  // falling body gets.
  w.player->ReceiveDamage(hit);
  const Vector3 start = skeleton.Bone("Hips")->GetPosition();
  ASSERT_TRUE(w.player->CallMethod("ActivateRagdoll"));
  EXPECT_TRUE(ragdoll->IsActive());
  EXPECT_EQ(w.normal->lookAt.Get(), ragdoll->BodyOf("mixamorig:Hips")->GetTransform());
  w.game.Step(60);
  // The push points along +x, so the hips' shift on that axis shows it was applied. A plain
  // collapse would not be expected to carry them that far.
  EXPECT_GT(skeleton.Bone("Hips")->GetPosition().x - start.x, 0.3f) << "blown along the push";
}

// ---- trigger zones ----

struct ZoneCase {
  const char* tag;
  const char* state;
  double after;  // seconds before the state starts
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.tag; }

class PlayerZoneTest : public ::testing::TestWithParam<ZoneCase> {};

// Compares zones that react at contact with the door, whose kick must wait a quarter second.
TEST_P(PlayerZoneTest, TaggedZonesPlayTheirAnimation) {
  const ZoneCase& c = GetParam();
  PlayerWorld w;
  w.StartInCover();
  // The player needs a body and a collider for the physics to report trigger contacts. Being
  // kinematic, he stays where he is instead of falling.
  auto* body = w.player->GetGameObject()->AddComponent<Rigidbody>();
  body->isKinematic = true;
  w.player->GetGameObject()->AddComponent<CapsuleCollider>();
  GameObject* zone = w.game.CreateGameObject("Zone");
  zone->SetTag(c.tag);
  // The zone is centred on the player, so they overlap from the start and no walking is needed.
  zone->GetTransform()->SetPosition(w.player->GetTransform()->GetPosition());
  auto* box = zone->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {3, 3, 3};
  w.Step(0.05);
  // For zones without a delay the state must be there already, and for the door it must not be
  // yet.
  EXPECT_EQ(InState(w.animator, c.state), c.after == 0) << "at contact";
  // For the door this adds up to 0.35 s, a little more than its 0.25 s delay.
  w.Step(c.after + 0.05);
  EXPECT_TRUE(InState(w.animator, c.state));
}

INSTANTIATE_TEST_SUITE_P(PlayerActionsTest, PlayerZoneTest,
                         ::testing::Values(ZoneCase{"Rescue", "CaseOpenStart", 0},
                                           ZoneCase{"Cabinet", "CabinetOpen", 0}, ZoneCase{"Door", "Kick", 0.25}),
                         [](const auto& p) { return std::string(p.param.tag); });

}  // namespace
}  // namespace bh::test
