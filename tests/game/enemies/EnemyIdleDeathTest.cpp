// The stationary enemy: damage and its health bar, the one death (animation, fire, kill counts,
// removal 5 s later) and the report to the level flow when its object goes.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/LevelManagerBrasshold.h"
#include "game/enemies/DamageTestSupport.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/player/CrosshairDragController.h"
#include "game/presentation/roles/LevelKillFeed.h"
#include "game/progression/AchievementProgress.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/animation/Ragdoll.h"
#include "platform/ui/RectTransform.h"
#include "support/HumanSkeleton.h"

namespace bh::test {
namespace {

// The Die trigger leads from Idle to Dead with a transition of zero length, so a single frame
// after the death is enough to find the animator in Dead.
const char* kGunnerController = R"({"name": "Gunner",
  "parameters": [{"name": "Die", "type": "Trigger"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "loop": true, "transitions": [{"to": "Dead", "duration": 0, "conditions": [{"parameter": "Die", "mode": "If"}]}]},
    {"name": "Dead", "length": 2}]}]})";

class RecKillFeed : public LevelKillFeed {
  BH_COMPONENT(RecKillFeed, LevelKillFeed)
 public:
  int kills = 0;
  void OnEnemyKilled() override { ++kills; }
};

class IdleEnemyWorld : public DamageWorld {
 protected:
  RecKillFeed* feed = nullptr;
  GameObject* levelObject = nullptr;

  // The base set-up runs first because it installs the engine services and starts the event log.
  // An error in the controller text is reported as a test failure here, rather than showing up
  // later as a gunner that never changes state.
  void SetUp() override {
    DamageWorld::SetUp();
    for (const auto& e : AnimatorControllers(game).LoadText(kGunnerController, "gunner.json"))
      ADD_FAILURE() << e.ToString();
    game.CreateGameObject("Crosshair")->AddComponent<CrosshairDragController>();
  }
  // Kept apart from SetUp so that a test can also run a death with no level and no kill feed.
  // Until this is called, feed and levelObject are null.
  void AddLevel() {
    levelObject = game.CreateGameObject("Level");
    levelObject->AddComponent<LevelManagerBrasshold>();
    feed = game.CreateGameObject("KillFeed")->AddComponent<RecKillFeed>();
  }
  /// A gunner with an aim point, a hidden fire effect and a hidden health bar; with a state machine when asked.
  EnemyIdleDeathAI* Gunner(bool withAnimator, Transform* parent = nullptr) {
    // Object sets world positions even for children, so each part repeats the root's z of 5
    // instead of giving an offset from it.
    GameObject* root = Object("Gunner", {0, 0, 5}, parent);
    GameObject* fire = Object("Fire", {0, 0, 5}, root->GetTransform());
    fire->SetActive(false);
    Object("ShootTarget", {0, 1.4f, 5}, Object("Chest", {0, 1.4f, 5}, root->GetTransform())->GetTransform());
    GameObject* bar = Object("HealthBar", {0, 2, 5}, root->GetTransform());
    bar->AddComponent<RectTransform>();
    bar->SetActive(false);
    GameObject* fill = Object("Fill", {0, 2, 5}, bar->GetTransform());
    fill->AddComponent<RectTransform>();
    auto* image = fill->AddComponent<Image>();
    auto* enemy = root->AddComponent<EnemyIdleDeathAI>();
    if (withAnimator) {
      auto* animator = root->AddComponent<Animator>();
      animator->controller = "Gunner";
      enemy->animator = animator;
    }
    // The references are assigned once the component is on a live object, so they must all be in
    // place before the test steps a frame or deals damage.
    enemy->BodyFire = fire;
    enemy->healthFillBar = image;
    return enemy;
  }
  // The gunner refers to the fill image alone; the object that is hidden and shown is the fill's
  // parent.
  GameObject* Bar(EnemyIdleDeathAI* e) { return e->healthFillBar->GetTransform()->GetParent()->GetGameObject(); }
  /// A bullet of 60 damage on every layer, flying from 'from' along +z at 'speed' m/s without gravity.
  ECExplodingProjectile* FireBullet(Vector3 from, float speed) {
    GameObject* bullet = Object("Bullet", from);
    bullet->AddComponent<SphereCollider>()->radius = 0.05f;
    auto* body = bullet->AddComponent<Rigidbody>();
    body->useGravity = false;
    // At 30 m/s a bullet covers 0.6 m in one step of 0.02 s, many times its own radius. Continuous
    // detection sweeps that path, so the bullet cannot pass through a thin collider between two
    // steps.
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    auto* projectile = bullet->AddComponent<ECExplodingProjectile>();
    projectile->layer = kAllLayers;
    // Against 100 health, one hit leaves 40 and the second one kills. The shooting tests count on
    // needing exactly two.
    projectile->damage = 60.0f;
    // A velocity change ignores the body's mass, so 'speed' is the actual speed in metres per
    // second.
    body->AddForce({0, 0, speed}, ForceMode::VelocityChange);
    return projectile;
  }
};

TEST_F(IdleEnemyWorld, DamageFillsTheBarAndTheDeathHappensOnce) {
  AddLevel();
  EnemyIdleDeathAI* enemy = Gunner(true);
  game.Frame();
  EXPECT_FLOAT_EQ(enemy->health, 100.0f);
  EXPECT_FALSE(Bar(enemy)->ActiveSelf());

  // 30 off 100 leaves 70, so the fill must read 70 / 100 = 0.7.
  enemy->TakeDamage(30);
  EXPECT_FLOAT_EQ(enemy->health, 70.0f);
  EXPECT_TRUE(Bar(enemy)->ActiveSelf());
  EXPECT_FLOAT_EQ(enemy->healthFillBar->GetFillAmount(), 0.7f);
  EXPECT_FALSE(enemy->isDead);

  enemy->TakeDamage(70);  // exactly 0 is dead
  EXPECT_TRUE(enemy->isDead);
  // A second pass through the death would show up below as two kills, two calls to the feed or two
  // "enemy_killed" events.
  enemy->TakeDamage(50);
  EXPECT_FLOAT_EQ(enemy->health, 0.0f) << "damage after death is ignored";
  // The death sets the trigger at once, but the animator takes the transition only when a frame
  // updates it.
  game.Frame();
  EXPECT_TRUE(enemy->animator->GetCurrentAnimatorStateInfo(0).IsName("Dead"));
  EXPECT_TRUE(enemy->BodyFire->ActiveSelf());
  EXPECT_TRUE(Bar(enemy)->ActiveSelf()) << "the bar is never hidden again";
  EXPECT_EQ(AchievementProgress::TotalKills(), 1);
  EXPECT_EQ(feed->kills, 1);
  const auto killed = EventsNamed("enemy_killed");
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].fields["object"], "Gunner");
  EXPECT_EQ(killed[0].fields["kind"], "idle_enemy");

  // The body stays 5 s; its removal is what the level flow hears.
  Handle<GameObject> object = enemy->GetGameObject();
  // With the one frame of 0.02 s already run since the death, this reaches about 4.92 s, just
  // short of the removal. The 0.2 s step after it crosses the 5 s mark.
  game.StepSeconds(4.9);
  EXPECT_TRUE(object);
  EXPECT_TRUE(EventsNamed("enemy_died").empty());
  game.StepSeconds(0.2);
  EXPECT_FALSE(object);
  // There are two separate reports: "enemy_killed" comes with the death itself, "enemy_died" when
  // the object goes 5 s later.
  EXPECT_EQ(EventsNamed("enemy_died").size(), 1u);
}

TEST_F(IdleEnemyWorld, WithoutAStateMachineOrALevelTheRestOfTheDeathStillRuns) {
  EnemyIdleDeathAI* enemy = Gunner(false);
  Handle<GameObject> object = enemy->GetGameObject();
  // A single blow larger than the whole health must kill in the same way as several small ones.
  enemy->TakeDamage(250);
  game.Frame();
  EXPECT_TRUE(enemy->isDead);
  EXPECT_FALSE(enemy->BodyFire->ActiveSelf()) << "the fire belongs to the death animation";
  EXPECT_EQ(AchievementProgress::TotalKills(), 1);
  EXPECT_EQ(EventsNamed("enemy_killed").size(), 1u);
  game.StepSeconds(5.1);
  EXPECT_FALSE(object);
}

TEST_F(IdleEnemyWorld, RemovedWithoutDyingTheLevelIsStillTold) {
  AddLevel();
  EnemyIdleDeathAI* enemy = Gunner(true);
  game.Frame();
  // Destruction is queued and carried out by the next frame. The report to the level comes from
  // the object's removal and not from the damage path, which is why it arrives here without a
  // kill.
  game.Destroy(enemy->GetGameObject());
  game.Frame();
  EXPECT_EQ(EventsNamed("enemy_died").size(), 1u);
  EXPECT_EQ(AchievementProgress::TotalKills(), 0) << "no kill";
  EXPECT_EQ(feed->kills, 0);
}

TEST_F(IdleEnemyWorld, LevelTornDownWithItsEnemiesHearsNoDeaths) {
  AddLevel();
  // The gunner is a child of the level object, so destroying that one object takes both away
  // together. The removal of an enemy must then stay silent, unlike in the test above.
  Gunner(true, levelObject->GetTransform());
  game.Frame();
  ASSERT_TRUE(LevelManagerBrasshold::Instance()) << "found and kept, as after any earlier report";
  game.Destroy(levelObject);
  game.Frame();
  EXPECT_TRUE(EventsNamed("enemy_died").empty());
}

// Shots land on a gunner's hit box: a living gunner's show the body effect and count as enemy
// hits; once it is dead its parts (inactive ones too) are untagged, and a shot on the body is a
// shot on scenery.
TEST_F(IdleEnemyWorld, DeadBodyIsNoLongerAnEnemyHitBox) {
  AddLevel();
  EnemyIdleDeathAI* enemy = Gunner(true);
  // The box spans z from 4.5 to 5.5 and y from 0 to 2, so a bullet starting at z 0 and height 1
  // meets its front face. At 0.4 m a step that takes about 12 frames, well within the 60 allowed.
  Box("Hit Box", {0, 1, 5}, {1, 2, 1}, enemy->GetTransform())->SetTag("HitBox");
  // This part is inactive, so a walk over active children alone would miss it and leave its tag in
  // place.
  GameObject* spare = Object("Spare Hit Box", {0, 1, 5}, enemy->GetTransform());
  spare->SetTag("HitBox");
  spare->SetActive(false);
  GameObject* bodyEffect = Template("BodyImpact");
  GameObject* hardEffect = Template("HardImpact");
  game.Frame();
  auto shoot = [&] {
    ECExplodingProjectile* projectile = FireBullet({0, 1, 0}, 20);
    // The effects are set before the next frame moves the bullet, so they are in place when it
    // hits. Their different names let the copies be counted by kind afterwards.
    projectile->impactBody = bodyEffect;
    projectile->impactNormal = hardEffect;
    ASSERT_TRUE(StepUntilGone(projectile->GetGameObject(), 60));
  };

  shoot();
  shoot();
  ASSERT_TRUE(enemy->isDead);
  // The lambda calls itself for each child, which needs a named std::function captured by
  // reference; a plain auto variable could not be used inside its own initializer.
  std::function<void(Transform&)> expectUntagged = [&](Transform& part) {
    EXPECT_EQ(part.GetGameObject()->GetTag(), "Untagged") << part.GetName();
    for (Transform* child : part.Children()) expectUntagged(*child);
  };
  expectUntagged(*enemy->GetTransform());
  shoot();

  EXPECT_EQ(Spawned("BodyImpact").size(), 2u);
  EXPECT_EQ(Spawned("HardImpact").size(), 1u) << "the body looks like a wall";
  std::vector<std::string> receivers;
  for (const auto& e : EventsNamed("projectile_hit")) receivers.push_back(e.fields["receiver"]);
  // The third shot still strikes the same collider, but without the tag it finds no enemy to
  // damage and is reported with the receiver "none".
  EXPECT_EQ(receivers, (std::vector<std::string>{"idle_enemy", "idle_enemy", "none"}));
  EXPECT_EQ(EventsNamed("enemy_killed").size(), 1u);
}

// A gunner with a skeleton falls as a ragdoll, pushed the way the killing bullet flew.
TEST_F(IdleEnemyWorld, AGunnerWithASkeletonFallsAsARagdollPushedByTheKillingShot) {
  AddLevel();
  PhysicsWorld::Of(game).SetGravity({0, -9.81f, 0});  // the bullets fly straight without it
  // The box is 1 m thick and centred at -0.5, which puts the floor's surface at height 0.
  Box("Floor", {0, -0.5f, 5}, {20, 1, 20});
  EnemyIdleDeathAI* enemy = Gunner(true);
  HumanSkeleton skeleton = MakeHumanSkeleton(game, "Model", {0, 0, 5});
  // The bones are put under the gunner before the ragdoll is added and the first frame runs, after
  // which the ragdoll must have parts.
  skeleton.root->GetTransform()->SetParent(enemy->GetTransform());
  Box("Hit Box", {0, 1, 5}, {0.6f, 2, 0.6f}, enemy->GetTransform())->SetTag("HitBox");
  auto* ragdoll = enemy->GetGameObject()->AddComponent<Ragdoll>();
  ragdoll->weapon = skeleton.rifle;
  game.Frame();
  ASSERT_FALSE(ragdoll->Parts().empty());
  // Each bullet must be gone before the next is fired, so the second one is surely the killing
  // shot whose direction pushes the ragdoll.
  for (int shot = 0; shot < 2; ++shot) ASSERT_TRUE(StepUntilGone(FireBullet({0, 1.3f, 0}, 30)->GetGameObject(), 60));
  ASSERT_TRUE(enemy->isDead);
  EXPECT_TRUE(ragdoll->IsActive());
  // An animator left running would write its pose over the bones in every frame and fight the
  // physics.
  EXPECT_FALSE(enemy->animator->IsEnabled());
  // A hundred steps of 0.02 s make 2 s, time enough to fall, yet well before the 5 s removal that
  // would take the bones away.
  game.Step(100);
  const Vector3 hips = skeleton.Bone("Hips")->GetPosition();
  EXPECT_LT(hips.y, 0.4f) << "on the floor";
  // The model starts at z 5 and the bullets fly towards +z, so hips beyond 5.2 show a push along
  // the shot and not just a collapse on the spot.
  EXPECT_GT(hips.z, 5.2f) << "fell away from the shooter";
}

TEST_F(DamageWorld, EnemyHealthRemovesItsObjectWhenItRunsOut) {
  auto* counter = Object("Crate", {0, 0, 0})->AddComponent<EnemyHealth>();
  Handle<GameObject> object = counter->GetGameObject();
  counter->TakeDamage(60);
  game.Frame();
  EXPECT_TRUE(object);
  EXPECT_FLOAT_EQ(counter->health, 40.0f);
  // 100 - 60 - 40 is exactly 0, and that already counts as run out. The object is looked at after
  // a frame because its removal takes effect there.
  counter->TakeDamage(40);
  game.Frame();
  EXPECT_FALSE(object);
}

}  // namespace
}  // namespace bh::test
