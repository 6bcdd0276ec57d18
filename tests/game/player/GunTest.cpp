// The gun in the soldier's hands: shots by weapon type, the projectiles, reloads and the arms.
#include "game/player/PlayerTestWorld.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/ui/Text.h"

namespace bh::test {
namespace {

// Keeps the order in which EventsNamed returns the events, because callers subtract neighbours to
// get fire intervals and take back() as the last shot.
std::vector<double> ShotTimes(const PlayerWorld& w) {
  std::vector<double> out;
  for (const auto& e : w.EventsNamed("shot")) out.push_back(e.time);
  return out;
}

// Steps until every projectile alive has been pushed by a physics step.
bool StepUntilPushed(PlayerWorld& w) {
  // The empty check matters: std::all_of is true for an empty range, so without it the wait would
  // end before a projectile exists. Returns false when nothing qualifies within one second, so
  // callers wrap it in ASSERT_TRUE before reading velocities.
  return w.StepUntil(
      [&] {
        auto all = w.Projectiles();
        return !all.empty() && std::all_of(all.begin(), all.end(), [](ECExplodingProjectile* p) {
          return p->GetComponent<Rigidbody>()->GetVelocity().SqrMagnitude() > 0;
        });
      },
      1.0);
}

// A wall in front of the aiming camera.
GameObject* Wall(PlayerWorld& w, const char* tag) {
  // The box is one unit thick and centred at z 12, so its near face lies at z 11.5. It is 30 units
  // wide and high so that the aim ray meets it without exact aiming. The tag alone makes it an
  // enemy or scenery.
  GameObject* wall = w.game.CreateGameObject("Wall");
  wall->SetTag(tag);
  wall->GetTransform()->SetPosition({0, 0, 12});
  wall->AddComponent<BoxCollider>()->size = {30, 30, 1};
  return wall;
}

// Conditions are looked at once per frame, so something due between two frames shows up to one
// frame late. The timing checks add this much to their upper limit.
constexpr double kFrame = 1.0 / 60;

// Follows one whole magazine: five shots with the finger held, the switch into the reload, its
// halfway point, and its end with everything put back.
TEST(GunTest, AutomaticRifleFiresAtItsRateUntilEmptyThenReloadsForOnePointSixSeconds) {
  PlayerWorld w;
  // Attached before StartInCover, so that the start of the level already writes the full count
  // into it.
  w.gun->AmmoText = w.game.CreateGameObject("Ammo")->AddComponent<Text>();
  w.StartInCover();
  EXPECT_EQ(w.gun->AmmoText->text, "5");
  w.Press();
  ASSERT_TRUE(w.StepUntil([&] { return w.Count("reload") > 0; }, 3.0));

  const std::vector<double> shots = ShotTimes(w);
  ASSERT_EQ(shots.size(), 5u) << "one round each, down to an empty magazine";
  for (size_t i = 1; i < shots.size(); ++i) {
    // The interval may not be shorter than fireRate, and it may run over by at most the one frame
    // in which the gun notices that the time is up. The 1e-6 absorbs rounding in the summed clock.
    EXPECT_GE(shots[i] - shots[i - 1], w.gun->fireRate - 1e-6) << i;
    EXPECT_LE(shots[i] - shots[i - 1], w.gun->fireRate + kFrame + 1e-6) << i;
  }
  const auto shotEvents = w.EventsNamed("shot");
  for (size_t i = 0; i < shotEvents.size(); ++i) {
    // The event carries the count after the round is spent: 4 for the first shot, 0 for the fifth.
    EXPECT_EQ(shotEvents[i].fields["ammo"], 4 - static_cast<int>(i));
    EXPECT_EQ(shotEvents[i].fields["weapon"], "Rifle");
    EXPECT_EQ(shotEvents[i].fields["pellets"], 1);
  }
  EXPECT_EQ(w.gun->AmmoText->text, "0");
  const double reloadAt = w.EventsNamed("reload")[0].time;
  // No extra press is needed: the reload follows the last round within a frame.
  EXPECT_LE(reloadAt - shots.back(), kFrame + 1e-6);

  EXPECT_TRUE(GunController::Shared(w.game).isReloading);
  EXPECT_FALSE(w.IsFiring());
  EXPECT_FALSE(w.Bool("LookOut")) << "back into cover to reload";
  EXPECT_TRUE(w.Bool("IsReload"));
  EXPECT_FLOAT_EQ(w.animator->GetFloat("ReloadValue"), 1.0f);
  EXPECT_TRUE(w.hud->Reloading->ActiveSelf());
  EXPECT_EQ(w.audio->EventsOf(AudioEventKind::Start, "rifle_reload").size(), 1u);
  // Half of the 1.6 s reload, so the circle should be half full. One frame moves it by about 0.01,
  // which makes the 0.02 tolerance roughly two frames.
  w.Step(0.8);
  EXPECT_NEAR(w.hud->ReloadingCircle->GetFillAmount(), 0.5f, 0.02f);
  EXPECT_EQ(w.Count("shot"), 5) << "no shot while reloading, the finger still down";

  ASSERT_TRUE(w.StepUntil([&] { return !GunController::Shared(w.game).isReloading; }, 1.0));
  // Measured from the reload event and not from the last shot, as the two can lie a frame apart.
  EXPECT_NEAR(w.game.Time().time - reloadAt, GunController::kReloadSeconds, kFrame + 1e-6);
  EXPECT_EQ(w.gun->currentAmmo, 5);
  EXPECT_EQ(w.gun->AmmoText->text, "5");
  EXPECT_FALSE(w.gun->isReload);
  EXPECT_FALSE(w.Bool("IsReload"));
  EXPECT_FALSE(w.hud->Reloading->ActiveSelf());
}

// Uses one unbroken press across the reload, so the second burst can't be put down to a new touch.
TEST(GunTest, ReloadWithTheFingerStillDownResumesAutomaticFireAfterTheLeanOutDelay) {
  PlayerWorld w;
  w.StartInCover();
  w.Press();
  ASSERT_TRUE(w.StepUntil([&] { return w.Count("reload") > 0; }, 3.0));
  ASSERT_TRUE(w.StepUntil([&] { return !GunController::Shared(w.game).isReloading; }, 2.0));
  const double reloadedAt = w.game.Time().time;
  EXPECT_TRUE(w.Bool("LookOut")) << "leans out again at once";
  // The first magazine accounts for five shots, so the sixth is the first one after the reload.
  ASSERT_TRUE(w.StepUntil([&] { return w.Count("shot") > 5; }, 1.0));
  // Both the end of the reload and the new shot are noticed at frame steps, hence an allowance of
  // two frames. The lean-out delay is counted again from the start after a reload.
  EXPECT_NEAR(w.game.Time().time - reloadedAt, w.player->isShotDelayAssault, 2 * kFrame + 1e-6);
}

// Looks at the bullet twice: in the frame it appears, for its place and facing, and after the
// first physics step, for its velocity.
TEST(GunTest, RifleBulletLeavesTheMuzzleTowardTheAimPointWithItsDamageAndPush) {
  PlayerWorld w;
  w.StartInCover();
  w.Press();
  ASSERT_TRUE(w.StepUntil([&] { return !w.Projectiles().empty(); }, 1.0));
  ECExplodingProjectile* bullet = w.Projectiles()[0];
  ExpectNear(bullet->GetTransform()->GetPosition(), w.gun->firePoint->GetPosition(), 1e-4f, "at the muzzle");
  EXPECT_FLOAT_EQ(bullet->damage, 25.0f);
  // The direction runs from the muzzle to the aim point. It is not the camera's view direction,
  // since the two start from different places.
  const Vector3 aim = (w.player->GetCrosshairTarget() - w.gun->firePoint->GetPosition()).Normalized();
  ExpectNear(bullet->GetTransform()->Forward(), aim, 1e-3f, "looks along the shot");

  ASSERT_TRUE(StepUntilPushed(w));
  const Vector3 v = bullet->GetComponent<Rigidbody>()->GetVelocity();
  ExpectNear(v.Normalized(), aim, 1e-3f, "flies along the shot");
  // A force of 2800..3099 over one 0.02 s step on a 1 kg body.
  EXPECT_GE(v.Magnitude(), 2800 * 0.02f - 1e-3f);
  // Force times step over mass gives 56 at the low end and 62 at the high end. The upper limit is
  // exclusive, as the largest force stays below 3100.
  EXPECT_LT(v.Magnitude(), 3100 * 0.02f);
}

// Separates what the pellets share, which is the deviated direction, from what each has alone,
// which is its start locator and its speed.
TEST(GunTest, ShotgunPelletsShareOneDeviatedDirectionEachWithItsOwnPush) {
  PlayerWorld w;
  w.gun->weaponType = WeaponType::Shotgun;
  w.gun->isAutomatic = false;
  w.gun->pelletsPerShot = 4;
  w.gun->pelletsSpreadRange = 1.0f;
  for (int i = 0; i < 5; ++i)  // one spare locator: only pelletsPerShot are used
    w.gun->shotgunLocator.emplace_back(w.game.CreateGameObject("Locator", w.gun->firePoint.Get())->GetTransform());
  // Spreads the locators to x -0.6, -0.3, 0, 0.3 and 0.6 under the fire point, so that each
  // pellet's start can be told from its neighbours'.
  for (int i = 0; i < 5; ++i) w.gun->shotgunLocator[i]->SetLocalPosition({0.3f * static_cast<float>(i) - 0.6f, 0, 0});
  w.StartInCover();
  const double pressedAt = w.game.Time().time;
  w.Press();
  ASSERT_TRUE(w.StepUntil([&] { return !w.Projectiles().empty(); }, 1.5));
  EXPECT_GE(w.game.Time().time - pressedAt, w.player->isShotDelayShotgun) << "the shotgun's longer lean-out";
  std::vector<ECExplodingProjectile*> pellets = w.Projectiles();
  ASSERT_EQ(pellets.size(), 4u);
  EXPECT_EQ(w.EventsNamed("shot")[0].fields["pellets"], 4);
  // Compares by index: pellet i must start at locator i, which leaves the fifth locator unused.
  for (int i = 0; i < 4; ++i)
    ExpectNear(pellets[i]->GetTransform()->GetPosition(), w.gun->shotgunLocator[i]->GetPosition(), 1e-4f);
  w.Release();

  ASSERT_TRUE(StepUntilPushed(w));
  const Vector3 aim = (w.player->GetCrosshairTarget() - w.gun->firePoint->GetPosition()).Normalized();
  // Velocities are compared instead of positions, because the pellets start apart and then fly in
  // parallel. The first one serves as the reference for the rest.
  const Vector3 first = pellets[0]->GetComponent<Rigidbody>()->GetVelocity().Normalized();
  EXPECT_GT(Vector3::Angle(first, aim), 1.0f) << "the spread deviates the shot";
  std::vector<float> speeds;
  for (ECExplodingProjectile* p : pellets) {
    const Vector3 v = p->GetComponent<Rigidbody>()->GetVelocity();
    ExpectNear(v.Normalized(), first, 1e-4f, "one direction for all pellets");
    // The shotgun pushes harder than the rifle: 3700 to 4100 over a 0.02 s step on 1 kg gives
    // speeds from 74 up to, but not including, 82.
    EXPECT_GE(v.Magnitude(), 3700 * 0.02f - 1e-3f);
    EXPECT_LT(v.Magnitude(), 4100 * 0.02f);
    speeds.push_back(v.Magnitude());
  }
  // Differing extremes prove that the pellets don't all have the same speed. Two of them may still
  // match, so the check doesn't demand four distinct values.
  EXPECT_NE(*std::min_element(speeds.begin(), speeds.end()), *std::max_element(speeds.begin(), speeds.end()))
      << "each pellet draws its own force";
}

// One press of a weapon that fires when the finger lifts: hold is its length in seconds, and fires
// says whether the lift should produce a shot.
struct ReleaseCase {
  const char* name;
  WeaponType type;
  double hold;
  bool fires;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class GunReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

// The same steps serve both outcomes; the cases that must not fire leave early, since the return
// to cover after a shot doesn't apply to them.
TEST_P(GunReleaseTest, FiresOnceOnReleaseOnlyAfterLeaningOut) {
  const ReleaseCase& c = GetParam();
  PlayerWorld w;
  w.gun->weaponType = c.type;
  w.gun->isAutomatic = false;
  // More than one round, so that a single shot doesn't empty the magazine and bring a reload into
  // the lean-out checks.
  w.gun->maxAmmo = 3;
  w.StartInCover();
  w.Hold(c.hold);
  EXPECT_EQ(w.Count("shot"), 0) << "nothing while held";
  w.Release();
  // The lifted finger takes effect in the next frame, so the shot can't be counted before it.
  w.game.Frame();
  EXPECT_EQ(w.Count("shot"), c.fires ? 1 : 0);
  EXPECT_FALSE(w.IsFiring());
  if (!c.fires) return;
  EXPECT_TRUE(w.Bool("LookOut")) << "stays out for the shot";
  // Just past the 0.25 s that the soldier stays out after firing.
  w.Step(0.3);
  EXPECT_FALSE(w.Bool("LookOut")) << "back into cover 0.25 s after the shot";
  EXPECT_EQ(w.ShownAimingCameras(), "");
  w.Step(0.3);
  EXPECT_FLOAT_EQ(w.aimIK->solver.IKPositionWeight, 0.0f);
}

// The lambda turns the case name into the test name, which GoogleTest requires to be unique and
// free of spaces. A hold of 0.5 s outlasts the lean-out delay, one of 0.1 s does not.
INSTANTIATE_TEST_SUITE_P(GunTest, GunReleaseTest,
                         ::testing::Values(ReleaseCase{"rpgAfterDelay", WeaponType::RPG, 0.5, true},
                                           ReleaseCase{"rpgTooEarly", WeaponType::RPG, 0.1, false},
                                           ReleaseCase{"sniperAfterDelay", WeaponType::Sniper, 0.5, true},
                                           ReleaseCase{"sniperTooEarly", WeaponType::Sniper, 0.1, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Two clocks start with the shot: the reload, which brings the rocket model back, and the two
// seconds after which the ability flag drops.
TEST(GunTest, RocketLeavesTheLauncherAndTheAbilityEndsTwoSecondsLater) {
  PlayerWorld w;
  w.gun->weaponType = WeaponType::RPG;
  w.gun->isAutomatic = false;
  // With one round the shot empties the launcher, so the reload begins in the same frame and its
  // sound can be checked right away.
  w.gun->maxAmmo = 1;
  GameObject* rocket = w.game.CreateGameObject("Rocket", w.gun->GetTransform());
  w.gun->RpgDeactive = rocket;
  // Raised by hand, because here the test needs just its fall.
  w.hud->isRpgAbility = true;
  w.StartInCover();
  w.Hold(0.5);
  w.Release();
  w.game.Frame();
  ASSERT_EQ(w.Count("shot"), 1);
  const double shotAt = w.game.Time().time;
  EXPECT_FALSE(rocket->ActiveSelf());
  EXPECT_EQ(w.sound->Count("Player Rpg Release"), 1);
  // The rocket in flight is an object of its own; the model on the launcher is merely hidden.
  EXPECT_EQ(w.Projectiles().size(), 1u);
  EXPECT_EQ(w.sound->Count("Player Rpg Reload"), 1) << "the only rocket is gone: reload";

  // The 1.6 s reload is over before this two-second wait ends, which is why the model is visible
  // again below.
  ASSERT_TRUE(w.StepUntil([&] { return !w.hud->isRpgAbility; }, 3.0));
  EXPECT_NEAR(w.game.Time().time - shotAt, 2.0, kFrame + 1e-6);
  EXPECT_EQ(CountOf(w.slots->calls, "UpdateSlotHighlight"), 1);
  EXPECT_TRUE(rocket->ActiveSelf()) << "shown again by the reload";
}

// The untagged pass is the control: same launcher, same bullet camera setting, same wall, with the
// tag as the one difference.
TEST(GunTest, RocketAimedAtAnEnemyIsFlownByTheRocketCamera) {
  for (const bool onEnemy : {true, false}) {
    PlayerWorld w;
    auto* cam = w.game.CreateGameObject("ActionCam")->AddComponent<TestRocketCam>();
    Wall(w, onEnemy ? "HitBox" : "Untagged");
    w.gun->weaponType = WeaponType::RPG;
    w.gun->isBulletCam = true;
    w.StartInCover();
    w.Hold(0.5);
    w.Release();
    w.game.Frame();
    ASSERT_EQ(w.Count("shot"), 1);
    EXPECT_EQ(cam->launches, onEnemy ? 1 : 0);
    // When the rocket camera takes the launch, no ordinary projectile is spawned, so the two
    // counts always add up to one.
    EXPECT_EQ(w.Projectiles().size(), onEnemy ? 0u : 1u);
  }
}

// A shot can lack a projectile in two ways: the weapon type launches none, or the gun has no
// template to copy. The flag withTemplate picks the second.
struct NoProjectileCase {
  const char* name;
  WeaponType type;
  bool withTemplate;
};
void PrintTo(const NoProjectileCase& c, std::ostream* os) { *os << c.name; }

class GunNoProjectileTest : public ::testing::TestWithParam<NoProjectileCase> {};

TEST_P(GunNoProjectileTest, ShotSpendsARoundAndPlaysItsEffectsWithoutAProjectile) {
  const NoProjectileCase& c = GetParam();
  PlayerWorld w;
  auto* flash = w.game.CreateGameObject("Flash", w.gun->GetTransform())->AddComponent<ParticleSystem>();
  // Must be off, or the flash would play from its creation and IsPlaying would prove nothing about
  // the shot.
  flash->playOnAwake = false;
  flash->loop = false;
  w.gun->muzzleFlash = flash;
  w.gun->weaponType = c.type;
  if (!c.withTemplate) w.gun->bulletPrefab = nullptr;
  w.StartInCover();
  w.Hold(0.5);
  ASSERT_GE(w.Count("shot"), 1);
  EXPECT_EQ(w.EventsNamed("shot")[0].fields["pellets"], 0);
  // Tied to the number of shots because the hold may fit more than one: two shots, for example,
  // must leave three rounds.
  EXPECT_EQ(w.gun->currentAmmo, 5 - w.Count("shot"));
  EXPECT_TRUE(flash->IsPlaying());
  w.game.Frame();
  EXPECT_TRUE(w.Projectiles().empty());
}

// The rifle without a template reports 0 pellets, where the same weapon with one reports 1.
INSTANTIATE_TEST_SUITE_P(GunTest, GunNoProjectileTest,
                         ::testing::Values(NoProjectileCase{"strikerShotgun", WeaponType::StrikerShotgun, true},
                                           NoProjectileCase{"none", WeaponType::None, true},
                                           NoProjectileCase{"rifleWithoutTemplate", WeaponType::Rifle, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each pass asks for a reload twice: with a full magazine, which must be ignored, and with three
// of five rounds, which must start one. The reload itself runs in the tutorial too; the indicator
// alone stays hidden.
TEST(GunTest, ReloadIndicatorShowsOnlyOutsideTheTutorial) {
  for (const bool tutorial : {false, true}) {
    PlayerWorld w;
    w.StartInCover();
    DataController::SetTutorial(tutorial);
    w.gun->ReloadWeapon();
    w.game.Frame();
    EXPECT_EQ(w.Count("reload"), 0) << "a full magazine is not reloaded";
    w.gun->currentAmmo = 3;
    w.gun->ReloadWeapon();
    w.game.Frame();
    ASSERT_EQ(w.Count("reload"), 1);
    EXPECT_EQ(w.hud->Reloading->ActiveSelf(), !tutorial) << (tutorial ? "tutorial" : "level");
    // Slightly longer than the 1.6 s reload, so both passes end with a full magazine.
    w.Step(1.7);
    EXPECT_EQ(w.gun->currentAmmo, 5);
    EXPECT_FALSE(w.hud->Reloading->ActiveSelf());
  }
}

TEST(GunTest, EmptyMagazineOnlyRequestsTheReload) {
  PlayerWorld w;
  w.StartInCover();
  w.gun->currentAmmo = 0;
  // Called directly, without press or lean-out, to see the gun's own answer to an empty magazine:
  // it raises isReload, and the following frame turns that request into the reload event.
  w.gun->Shoot();
  EXPECT_EQ(w.Count("shot"), 0);
  EXPECT_TRUE(w.gun->isReload);
  w.game.Frame();
  EXPECT_EQ(w.Count("reload"), 1);
}

TEST(GunTest, TaskWaveLeavesTheGunInert) {
  PlayerWorld w;
  w.StartInCover();
  // Set before the press, so the gun is already blocked when the touch arrives.
  w.gun->isPatchTask = true;
  w.Press();
  w.game.Frame();
  w.IsFiring() = true;  // even when raised, the gun does not fire or reload
  w.gun->isReload = true;
  w.Step(0.5);
  EXPECT_EQ(w.Count("shot"), 0);
  EXPECT_EQ(w.Count("reload"), 0);
}

// Covers both sides of the switch: disabling lets go of the arms at once, while enabling claims
// the soldier first and raises the arms gradually.
TEST(GunTest, EnablingTakesTheHandsAndBlendsTheArmsInAfterTwoFrames) {
  PlayerWorld w;
  w.StartInCover();
  w.gun->SetEnabled(false);
  EXPECT_FALSE(w.leftArm->IsEnabled());
  EXPECT_FALSE(w.rightArm->IsEnabled());
  EXPECT_FLOAT_EQ(w.leftArm->solver.IKPositionWeight, 0.0f);
  // These three are cleared, so that the checks after enabling can't pass on leftover values. The
  // -1 is used because the rifle's own EquipType is 0.
  w.player->gunController = nullptr;
  w.aimIK->solver.transform = nullptr;
  w.animator->SetInteger("EquipType", -1);

  w.gun->SetEnabled(true);
  EXPECT_EQ(w.player->gunController.Get(), w.gun);
  EXPECT_EQ(w.aimIK->solver.transform, w.gun->dynamicAimBone);
  EXPECT_EQ(w.animator->GetInteger("EquipType"), 0);
  EXPECT_TRUE(w.leftArm->IsEnabled());
  std::vector<float> weights;
  // Fourteen frames cover one at zero, ten rising and three at full weight.
  for (int i = 0; i < 14; ++i) {
    w.game.Frame();
    weights.push_back(w.rightArm->solver.IKRotationWeight);
  }
  // The first raise comes at the end of the second frame: the arms solve on it from the third.
  EXPECT_EQ(weights[0], 0.0f);
  // At 60 frames a second, 6 per second is 0.1 per frame: 0.1 in weights[1], 0.5 in weights[5] and
  // 1.0 in weights[10].
  for (int i = 1; i <= 10; ++i)
    EXPECT_NEAR(weights[i], 0.1f * static_cast<float>(i), 1e-4f) << "6 per second, frame " << i;
  EXPECT_GE(weights.back(), 1.0f);
  EXPECT_FLOAT_EQ(weights.back(), weights[weights.size() - 2]) << "stops at full weight";
}

TEST(GunTest, ArmsStayOffWhileAWeaponChangeIsInProgress) {
  PlayerWorld w;
  w.StartInCover();
  w.gun->SetEnabled(false);
  // Has to be set before the gun is enabled, as enabling is what would start the blend.
  w.game.State<WeaponSlotValues>().isChangingWeapon = true;
  w.gun->SetEnabled(true);
  // Far longer than the blend of about 0.2 s, so a weight of zero means it never began.
  w.Step(0.5);
  EXPECT_FALSE(w.leftArm->IsEnabled());
  EXPECT_FLOAT_EQ(w.leftArm->solver.IKPositionWeight, 0.0f);
}

TEST(GunTest, ReleasingTheArmsStopsARunningBlend) {
  PlayerWorld w;
  w.StartInCover();
  w.gun->EnableLimbIKSafe();
  w.game.Step(4);
  w.gun->DisableLimbIKSafe();
  // Eighteen frames would be enough for a blend left running to reach full weight. Zero at the end
  // thus shows that it was stopped, and not just reset once.
  w.Step(0.3);
  EXPECT_FLOAT_EQ(w.leftArm->solver.IKPositionWeight, 0.0f);
  EXPECT_FALSE(w.leftArm->IsEnabled());
}

}  // namespace
}  // namespace bh::test
