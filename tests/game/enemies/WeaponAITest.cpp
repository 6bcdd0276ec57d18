// The enemy weapon: the magazine and its low-ammunition clip, the reload, the rifle's aimed shot,
// the shotgun's pellets, the turret that fires and reloads on its own, and the shots refused.
#include "DamageTestSupport.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/enemies/WeaponAI.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioBackend.h"

namespace bh::test {
namespace {

// Adds an enemy weapon and a bullet template to the damage test world. Most tests make a weapon,
// run one frame so that its start is over, set its ammunition and fire.
class WeaponAITest : public DamageWorld {
 protected:
  WeaponAI* weapon = nullptr;
  AudioSource* source = nullptr;
  GameObject* bullet = nullptr;

  void SetUp() override {
    DamageWorld::SetUp();
    // Registered under the name that MakeWeapon gives the weapon as its low-ammunition clip.
    AudioClips(game).Register(AudioClip::WithLength("low_ammo", 0.3f));
    bullet = Template("Bullet");
    auto* body = bullet->AddComponent<Rigidbody>();
    body->useGravity = false;
    bullet->AddComponent<SphereCollider>()->radius = 0.04f;
  }

  // Assembles the gun before activating it, so it wakes with its bullet, muzzle and audio source
  // in place. 'source' then refers to the gun made last.
  WeaponAI* MakeWeapon(WeaponAI::WeaponType type, bool turret = false) {
    GameObject* go = game.CreateGameObjectForBuild("Gun");
    go->GetTransform()->SetPosition({0, 1, 0});
    auto* w = go->AddComponent<WeaponAI>();
    w->weaponType = type;
    w->isTurret = turret;
    w->bullet = bullet;
    w->firePoint = game.CreateGameObjectForBuild("Muzzle", go->GetTransform())->GetTransform();
    w->firePoint->SetLocalPosition({0, 0, 0.5f});
    source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    w->audioSource = source;
    w->lowAmmo = "low_ammo";
    // Every type gets the five locators, 0.2 to the left up to 0.2 to the right. A rifle must
    // still launch one bullet, which shows that it does not use them.
    for (int k = 0; k < 5; ++k) {
      Transform* locator = game.CreateGameObjectForBuild("Locator", go->GetTransform())->GetTransform();
      locator->SetLocalPosition({0.1f * (k - 2), 0, 0.5f});
      w->shotgunLocator.push_back(locator);
    }
    game.ActivateBuilt(*go);
    return w;
  }

  /// Fires once and steps until the projectiles have had their push (one physics step).
  void FireAt(WeaponAI* w, Vector3 target) {
    // Fire is a routine, so calling it alone is not enough: the weapon has to run it.
    w->StartRoutine(w->Fire(target));
    game.Step(2);
  }
  std::vector<Rigidbody*> Bullets() const {
    std::vector<Rigidbody*> out;
    for (GameObject* b : Spawned("Bullet")) out.push_back(b->GetComponent<Rigidbody>());
    return out;
  }
};

TEST_F(WeaponAITest, ARifleWithOneRoundLeftFiresAimedAndLeavesTheReloadToItsSoldier) {
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Rifle);
  game.Frame();
  w->currentAmmo = 1;
  FireAt(w, {0, 1, 20});
  ASSERT_EQ(Bullets().size(), 1u);
  const Vector3 v = Bullets()[0]->GetVelocity();
  EXPECT_NEAR(v.Normalized().z, 1.0f, 1e-4f) << "no spread: straight at the aim point";
  // The push acts for one physics step, so the speed is the push times the step. With a step of
  // 0.02 s, a push of 2800 to 3100 would give 56 to 62. The 0.5 is slack.
  EXPECT_GE(v.Magnitude(), 2800 * kPhysicsStep - 0.5f);
  EXPECT_LT(v.Magnitude(), 3100 * kPhysicsStep + 0.5f);
  EXPECT_EQ(w->currentAmmo, 0);
  EXPECT_FALSE(w->isReloading) << "a soldier's weapon waits for its soldier";
  EXPECT_TRUE(w->isAmmoLow);
  EXPECT_EQ(source->OneShotCount(), 1) << "the low-ammunition clip";
  EXPECT_EQ(sound->Count("Enemy_Akm_Shot"), 1);
  EXPECT_EQ(EventsNamed("enemy_shot").size(), 1u);
}

// Each case has a single reason to refuse: a reload with five rounds left, or an empty magazine
// with no reload running.
struct RefusedCase {
  const char* name;
  bool reloading;
  int ammo;
};

class RefusedShotTest : public WeaponAITest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedShotTest, NoShotAndNoSound) {
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Rifle);
  game.Frame();
  w->isReloading = GetParam().reloading;
  // Far enough off that the reload cannot end during the steps below and let the shot through.
  w->reloadTimer = 1e9f;
  w->currentAmmo = GetParam().ammo;
  FireAt(w, {0, 1, 20});
  EXPECT_TRUE(Bullets().empty());
  EXPECT_TRUE(sound->played.empty());
  // A refused shot takes no round, so an empty magazine stays at 0 and does not drop below it.
  EXPECT_EQ(w->currentAmmo, GetParam().ammo);
  EXPECT_FALSE(w->CanFire());
}

INSTANTIATE_TEST_SUITE_P(Shots, RefusedShotTest,
                         ::testing::Values(RefusedCase{"WhileReloading", true, 5}, RefusedCase{"Empty", false, 0}),
                         CaseName<RefusedCase>);

TEST_F(WeaponAITest, AReloadOnAFullMagazineDoesNothingAndAnEmptyOneRefillsOnTime) {
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Shotgun);
  game.Frame();
  w->StartReload();
  EXPECT_FALSE(w->isReloading);
  EXPECT_TRUE(sound->played.empty());

  w->currentAmmo = 0;
  w->isAmmoLow = true;
  w->StartReload();
  EXPECT_TRUE(w->isReloading);
  EXPECT_EQ(sound->Count("Enemy_Shotgun_Reload"), 1);
  // 1.9 s and then 0.12 s more fall on either side of a 2 s reload. UpdateReload is called by hand
  // because there is no soldier here to drive it.
  game.StepSeconds(1.9);
  w->UpdateReload();
  EXPECT_TRUE(w->isReloading);
  game.StepSeconds(0.12);
  w->UpdateReload();
  EXPECT_FALSE(w->isReloading);
  EXPECT_EQ(w->currentAmmo, 10);
  EXPECT_FALSE(w->isAmmoLow);
}

TEST_F(WeaponAITest, AShotgunShotLaunchesOnePelletPerLocatorAllTheSameWayEachWithItsOwnPush) {
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Shotgun);
  game.Frame();
  FireAt(w, {0, 1, 20});
  const std::vector<Rigidbody*> pellets = Bullets();
  ASSERT_EQ(pellets.size(), 5u);
  // A set keeps equal speeds once, so more than one entry proves that the pellets did not share a
  // single draw.
  std::set<float> speeds;
  for (Rigidbody* p : pellets) {
    // Compared with the first pellet, not with the target: the pellets start side by side and fly
    // parallel instead of meeting at the aim point.
    EXPECT_LT(Vector3::Angle(p->GetVelocity(), pellets[0]->GetVelocity()), 0.01f);
    EXPECT_GE(p->GetVelocity().Magnitude(), 1200 * kPhysicsStep - 0.5f);
    EXPECT_LT(p->GetVelocity().Magnitude(), 1800 * kPhysicsStep + 0.5f);
    speeds.insert(p->GetVelocity().Magnitude());
  }
  EXPECT_GT(speeds.size(), 1u) << "each pellet draws its own push";
  EXPECT_EQ(sound->Count("Enemy_Shotgun_Shot"), 1);
  EXPECT_EQ(w->currentAmmo, 9) << "one round per shot";
}

TEST_F(WeaponAITest, ATargetAtTheMuzzleLaunchesTheProjectileWithoutAPush) {
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Rifle);
  game.Frame();
  // Aim point and muzzle coincide, so there is no direction to normalise. The bullet must still
  // appear, and its speed must be a real number near zero; a NaN would fail the comparison.
  FireAt(w, w->firePoint->GetPosition());
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_LT(Bullets()[0]->GetVelocity().Magnitude(), 1e-4f);
}

TEST_F(WeaponAITest, ATurretTurnsFiresOnItsOwnAndReloadsWhenEmptied) {
  GameObject* levelObject = game.CreateGameObject("Level");
  auto* level = levelObject->AddComponent<LevelManagerBrasshold>();
  // A turret has no soldier to give it a target, so it takes the level's. The point lies at the
  // gun's own height along x, a turn of 90 degrees from the start.
  level->enemiesTarget = Object("Player Aim", {10, 1, 0})->GetTransform();
  WeaponAI* w = MakeWeapon(WeaponAI::WeaponType::Rifle, true);
  w->maxAmmo = 3;
  w->currentAmmo = 3;
  w->fireRate = 0.1f;
  // The gun is its own pivot here, so the turn can be read from the weapon's transform.
  w->pivot = w->GetTransform();
  game.StepSeconds(0.9);
  EXPECT_TRUE(EventsNamed("enemy_shot").empty()) << "the first shot comes after 1 s";
  EXPECT_GT(w->GetTransform()->GetEulerAngles().y, 60.0f) << "the pivot turns toward the target";
  ASSERT_TRUE([&] {
    // Stops at the first frame that shows a reload, so the shot count below is the magazine's
    // three and nothing later. The limit of 100 frames keeps a turret that never reloads from
    // hanging the test.
    for (int i = 0; i < 100 && !w->isReloading; ++i) game.Frame();
    return w->isReloading;
  }());
  EXPECT_EQ(EventsNamed("enemy_shot").size(), 3u);
  EXPECT_EQ(sound->Count("Jeep_LMG-Shot"), 3);
  EXPECT_EQ(sound->Count("Enemy_Akm_Reload"), 1);
  game.StepSeconds(1.9);
  EXPECT_EQ(EventsNamed("enemy_shot").size(), 3u) << "the shots scheduled while reloading do nothing";
  // 2.2 s after the reload was seen, so it is over and there has been time for at least one more
  // shot at the 0.1 s rate.
  game.StepSeconds(0.3);
  EXPECT_GT(EventsNamed("enemy_shot").size(), 3u) << "firing resumes with the full magazine";
}

}  // namespace
}  // namespace bh::test
