// The projectile in real flight: who takes the damage on contact, the impact effects, the sweep
// that catches what a physics step skipped, the timer explosion and the camera shake.
#include <gtest/gtest.h>

#include "game/enemies/DamageTestSupport.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace bh::test {
namespace {

using test::PrintTo;  // cases print by name

constexpr int kEnemy = 14;
constexpr int kTarget = 16;

// Adds a real flying bullet to the damage world. Tests launch one with Fire, adjust its fields
// before the first step, then run FlyOut and read the logged events, the spawned effects and what
// the receivers got.
class ProjectileWorld : public DamageWorld {
 protected:
  /// A bullet of radius 0.05 pushed once to 'velocity', able to hit every layer.
  ECExplodingProjectile* Fire(Vector3 from, Vector3 velocity, int ownLayer = 0,
                              CollisionDetectionMode mode = CollisionDetectionMode::ContinuousDynamic) {
    GameObject* go = Object("Bullet", from, nullptr, ownLayer);
    go->AddComponent<SphereCollider>()->radius = 0.05f;
    auto* body = go->AddComponent<Rigidbody>();
    // With gravity off the path stays a straight line, so contact points can be worked out from
    // the start position and the velocity alone.
    body->useGravity = false;
    body->collisionDetectionMode = mode;
    auto* projectile = go->AddComponent<ECExplodingProjectile>();
    projectile->layer = kAllLayers;
    // VelocityChange ignores the body's mass, so the push gives exactly 'velocity' in metres per
    // second.
    body->AddForce(velocity, ForceMode::VelocityChange);
    return projectile;
  }
  // True once the projectile's object is gone within 'frames' steps. False means it is still
  // flying or lying about, which the layer mask test expects.
  bool FlyOut(ECExplodingProjectile* p, int frames = 60) { return StepUntilGone(p->GetGameObject(), frames); }
};

// ---- who takes the damage ----

struct DispatchCase {
  const char* name;
  /// Puts the actors on the hit object and on its parent.
  void (*build)(GameObject& parent, GameObject& hit);
  // The name logged in the event's receiver field. "none" means that no actor matched, though the
  // hit itself is still logged.
  const char* receiver;
  const char* hitName = "Part";
  int hitLayer = 0;
  int projectileLayer = 0;
};

// The cases pin both the order in which receivers are asked and where each may sit: some count on
// any ancestor, some only on the hit object itself, and some only when the object is on a certain
// layer.
const DispatchCase kDispatch[] = {
    {"PlayerOnAnAncestorComesBeforeASoldier",
     [](GameObject& parent, GameObject& hit) {
       // The soldier sits on the hit object and the player one level up, so the nearer one would
       // win if distance in the hierarchy decided. The player is asked first.
       parent.AddComponent<RecPlayer>();
       hit.AddComponent<RecSoldier>();
     },
     "player"},
    {"SoldierBodyPart", [](GameObject& parent, GameObject&) { parent.AddComponent<RecSoldier>(); }, "soldier"},
    {"CarOnAnAncestorComesBeforeAnIdleEnemy",
     [](GameObject& parent, GameObject& hit) {
       // The idle enemy is the closer of the two here, yet the car above it takes the hit.
       parent.AddComponent<RecCar>();
       hit.AddComponent<EnemyIdleDeathAI>();
     },
     "car"},
    {"HostageOnTheHitObject", [](GameObject&, GameObject& hit) { hit.AddComponent<RecHostage>(); }, "hostage"},
    {"HostageOnlyOnAnAncestorIsNotHit", [](GameObject& parent, GameObject&) { parent.AddComponent<RecHostage>(); },
     "none"},
    {"BarrelOnAnAncestorLeaks", [](GameObject& parent, GameObject&) { parent.AddComponent<RecBarrel>(); }, "barrel"},
    {"EnemyProjectileFallsThroughABarrelToTheIdleEnemy",
     [](GameObject& parent, GameObject&) {
       // Both receivers sit on the same parent, so only the projectile's own layer makes the
       // difference. Fired from the enemy layer it passes the barrel over and reaches the idle
       // enemy.
       parent.AddComponent<RecBarrel>();
       parent.AddComponent<EnemyIdleDeathAI>();
     },
     "idle_enemy", "Part", 0, kEnemy},
    {"IdleEnemyOnAnAncestor", [](GameObject& parent, GameObject&) { parent.AddComponent<EnemyIdleDeathAI>(); },
     "idle_enemy"},
    {"HelicopterOnTheHitObject", [](GameObject&, GameObject& hit) { hit.AddComponent<RecHelicopter>(); }, "helicopter"},
    {"HelicopterOnlyOnAnAncestorIsNotHit",
     [](GameObject& parent, GameObject&) { parent.AddComponent<RecHelicopter>(); }, "none"},
    {"PathHelicopterOnTheHitObject", [](GameObject&, GameObject& hit) { hit.AddComponent<RecPathHelicopter>(); },
     "path_helicopter"},
    {"EnemyDroneOnTheEnemyLayer", [](GameObject&, GameObject& hit) { hit.AddComponent<RecDrone>(); }, "drone", "Part",
     kEnemy},
    {"DroneOffTheEnemyLayerIsNotHit", [](GameObject&, GameObject& hit) { hit.AddComponent<RecDrone>(); }, "none"},
    {"SupportDroneIsNeverHit", [](GameObject&, GameObject& hit) { hit.AddComponent<RecDrone>()->isPlayerDrone = true; },
     "none", "Part", kEnemy},
    {"TargetColliderOnTheTargetLayer", [](GameObject& parent, GameObject&) { parent.AddComponent<RecTarget>(); },
     "target", "Part", kTarget},
    {"TargetColliderOffTheTargetLayerIsNotHit",
     [](GameObject& parent, GameObject&) { parent.AddComponent<RecTarget>(); }, "none"},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the world already has.
class ProjectileDispatchTest : public ProjectileWorld, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(ProjectileDispatchTest, FirstMatchingReceiverTakesTheDamageAndTheObjectHearsTheMessage) {
  const DispatchCase& c = GetParam();
  GameObject* parent = Object("Actor", {0, 0, 2});
  GameObject* hit = Box(c.hitName, {0, 0, 2}, {1, 1, 1}, parent->GetTransform(), c.hitLayer);
  // The listener sits on the hit object, not on the parent, because the generic message is sent to
  // the object that was touched.
  auto* listener = hit->AddComponent<DamageListener>();
  c.build(*parent, *hit);

  ASSERT_TRUE(FlyOut(Fire({0, 0, 0}, {0, 0, 10}, c.projectileLayer))) << "spent on its first contact";

  const auto hits = EventsNamed("projectile_hit");
  // An assertion that stops the test here, since the lines below index the first event.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].fields["receiver"], c.receiver);
  EXPECT_EQ(hits[0].fields["object"], c.hitName);
  EXPECT_EQ(hits[0].fields["damage"], 16.0);
  EXPECT_EQ(hits[0].fields["headshot"], false);
  const std::string receiver = c.receiver;
  std::map<std::string, float> expected;
  // The hostage and the barrel are recorded as 1 instead of the 16 points of damage. For "none"
  // the map stays empty, so a receiver that was hit against the rules fails the comparison.
  if (receiver != "none") expected[receiver] = receiver == "hostage" || receiver == "barrel" ? 1.0f : 16.0f;
  EXPECT_EQ(Received(*parent), expected) << "exactly one receiver, once";
  EXPECT_EQ(listener->damages, std::vector<float>{16.0f}) << "the generic message goes out whoever matched";
}

INSTANTIATE_TEST_SUITE_P(Receivers, ProjectileDispatchTest, ::testing::ValuesIn(kDispatch), CaseName<DispatchCase>);

// Two separate projectiles hit two parts of one soldier. The first must be spent before the second
// is fired, so that the recorded hits come in the order head, then spine.
TEST_F(ProjectileWorld, PelletOnTheHeadIsAHeadshotAndTheNextOnTheChestResetsIt) {
  auto* soldier = Object("Soldier", {0, 0, 3})->AddComponent<RecSoldier>();
  GameObject* head = Box("mixamorig:Head", {0, 0, 3}, {1, 1, 1}, soldier->GetTransform());
  auto* headBody = head->AddComponent<Rigidbody>();
  headBody->isKinematic = true;  // a living soldier's bones follow the animation
  // Three metres to the side of the head, in line with the second shot, and without a Rigidbody,
  // so the soldier has to be given a null body for it.
  Box("Spine", {3, 0, 3}, {1, 1, 1}, soldier->GetTransform());

  ASSERT_TRUE(FlyOut(Fire({0, 0, 0}, {0, 0, 10})));
  ASSERT_TRUE(FlyOut(Fire({3, 0, 0}, {0, 0, 10})));

  ASSERT_EQ(soldier->hits.size(), 2u);
  EXPECT_TRUE(soldier->hits[0].headshot);
  EXPECT_EQ(soldier->hits[0].body, headBody) << "the body of the part hit";
  EXPECT_FALSE(soldier->hits[1].headshot);
  EXPECT_EQ(soldier->hits[1].body, nullptr) << "a part without a body of its own";
  for (const SoldierHit& h : soldier->hits) {
    EXPECT_FLOAT_EQ(h.damage, 16.0f);
    // The contact could already have turned the body's velocity back towards -z, so the direction
    // has to be the one from before the collision.
    ExpectNear(h.direction, {0, 0, 1}, 1e-4f, "the direction of flight, not the bounce");
  }
  const auto hits = EventsNamed("projectile_hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].fields["headshot"], true);
  EXPECT_EQ(hits[1].fields["headshot"], false);
}

// The boxes are 1 wide and centred at x = -0.5 and 0.5, so they meet at x = 0. A bullet of radius
// 0.05 flying along that line overlaps both by 0.05 and can get two contacts in one step.
TEST_F(ProjectileWorld, TouchingTwoActorsInOneStepDamagesOnlyOne) {
  GameObject* left = Box("Left", {-0.5f, 0, 2}, {1, 1, 1});
  GameObject* right = Box("Right", {0.5f, 0, 2}, {1, 1, 1});
  left->AddComponent<RecCar>();
  right->AddComponent<RecCar>();

  ASSERT_TRUE(FlyOut(Fire({0, 0, 0}, {0, 0, 10})));  // straight at the seam between them

  EXPECT_EQ(EventsNamed("projectile_hit").size(), 1u);
  float total = 0;
  // Which of the two cars is hit is left open. Only the sum is checked: 16 for one hit, where two
  // would give 32.
  for (GameObject* g : {left, right})
    for (auto& [kind, amount] : Received(*g)) total += amount;
  EXPECT_FLOAT_EQ(total, 16.0f);
}

TEST_F(ProjectileWorld, ContactWithALayerOutsideTheMaskIsIgnored) {
  GameObject* wall = Box("Wall", {0, 0, 2}, {4, 4, 1}, nullptr, 9);
  wall->AddComponent<RecCar>();
  auto* listener = wall->AddComponent<DamageListener>();
  ECExplodingProjectile* p = Fire({0, 0, 0}, {0, 0, 10});
  // Only layer 0 is left in the mask, while the wall is on layer 9. This must come after Fire,
  // which sets the mask to all layers.
  p->layer = 1 << 0;
  p->impactNormal = Template("HardImpact");

  // At 10 m/s the bullet needs about 0.15 s to the wall's face at z = 1.5, so 40 frames leave
  // ample time for the contact that has to be ignored.
  EXPECT_FALSE(FlyOut(p, 40)) << "it meets the wall but is not spent";
  EXPECT_TRUE(EventsNamed("projectile_hit").empty());
  EXPECT_TRUE(Received(*wall).empty());
  EXPECT_TRUE(listener->damages.empty());
  EXPECT_TRUE(Spawned("HardImpact").empty());
}

// ---- the sweep between physics steps ----

struct SweepCase {
  const char* name;
  // The only thing that differs between the cases. It decides whether the physics reports a
  // contact or the projectile finds the wall by its own sweep.
  CollisionDetectionMode mode;
  // A wall found by the sweep gets the effect and the sound but no damage. Only a physical contact
  // deals it.
  bool damaged;
};

class ProjectileSweepTest : public ProjectileWorld, public ::testing::WithParamInterface<SweepCase> {};

// 100 m/s is 2 m a step: without continuous detection the bullet jumps from z = 4 to z = 6, past
// a wall 0.1 thick at z = 5 that no step sees it touch.
TEST_P(ProjectileSweepTest, ThinWallBetweenTwoStepsShowsTheImpactWithoutDamage) {
  GameObject* wall = Box("Wall", {0, 0, 5}, {4, 4, 0.1f});
  wall->AddComponent<RecCar>();
  ECExplodingProjectile* p = Fire({0, 0, 0}, {0, 0, 100}, 0, GetParam().mode);
  p->impactNormal = Template("HardImpact");

  ASSERT_TRUE(FlyOut(p, 10));

  const auto impacts = Spawned("HardImpact");
  ASSERT_EQ(impacts.size(), 1u);
  // The wall reaches from z = 4.95 to 5.05. The tolerance of 0.06 leaves room for the bullet's
  // radius of 0.05 but still rules out the far face.
  EXPECT_NEAR(impacts[0]->GetTransform()->GetPosition().z, 4.95f, 0.06f) << "on the wall's near face";
  ExpectNear(impacts[0]->GetTransform()->Forward(), {0, 0, -1}, 1e-3f, "turned to the surface normal");
  EXPECT_EQ(sound->Count("Bullet Hit Concrete"), 1);
  const bool damaged = GetParam().damaged;
  // A swept hit logs no event at all, so the log cannot be used to count impacts.
  EXPECT_EQ(EventsNamed("projectile_hit").size(), damaged ? 1u : 0u);
  const std::map<std::string, float> expected =
      damaged ? std::map<std::string, float>{{"car", 16.0f}} : std::map<std::string, float>{};
  EXPECT_EQ(Received(*wall), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProjectileSweepTest,
                         ::testing::Values(SweepCase{"SweptByTheProjectile", CollisionDetectionMode::Discrete, false},
                                           SweepCase{"StoppedByThePhysics", CollisionDetectionMode::ContinuousDynamic,
                                                     true}),
                         CaseName<SweepCase>);

TEST_F(ProjectileWorld, FreeFlightNeverHitsItselfAndTurnsToItsVelocityAfterAMoment) {
  // The flight goes along +x because an unrotated object faces +z. Flying along z, a bullet that
  // never turned would look the same as one that did.
  ECExplodingProjectile* p = Fire({0, 0, 0}, {50, 0, 0});
  Transform* t = p->GetTransform();
  game.Step(3);  // 0.04 s of age at the third step
  EXPECT_TRUE(t->GetRotation() == Quaternion::identity());
  // One more frame takes the age past the short delay, and the bullet then faces along its
  // velocity.
  game.Frame();
  ExpectNear(t->Forward(), {1, 0, 0}, 1e-4f);
  ExpectNear(t->Up(), {0, 1, 0}, 1e-4f, "world up kept up");
  // Each of these steps sweeps 1 m of empty space at 50 m/s, so a sweep that counted the bullet's
  // own collider would end the flight here.
  game.Step(20);
  EXPECT_TRUE(p->GetGameObject()) << "its own collider at the end of each sweep is not an obstacle";
  EXPECT_TRUE(EventsNamed("projectile_hit").empty());
}

// ---- impact effects ----

struct ImpactCase {
  const char* name;
  const char* tag;
  // Whether impactBody is set. Without it a body hit falls back to the normal effect and also
  // makes the concrete sound.
  bool bodyTemplate;
  // When set, the effect keeps facing +z instead of being turned to the surface normal, which is
  // -z on the wall's near face.
  bool ignorePrevRotation;
  const char* effect;
  bool concreteSound;
};

class ProjectileImpactTest : public ProjectileWorld, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(ProjectileImpactTest, EffectFollowsTheTagOfTheObjectHit) {
  const ImpactCase& c = GetParam();
  Box("Wall", {0, 0, 2}, {4, 4, 1})->SetTag(c.tag);
  ECExplodingProjectile* p = Fire({0, 0, 0}, {0, 0, 10});
  p->impactNormal = Template("HardImpact");
  if (c.bodyTemplate) p->impactBody = Template("BodyImpact");
  p->ignorePrevRotation = c.ignorePrevRotation;

  ASSERT_TRUE(FlyOut(p));

  const auto spawned = Spawned(c.effect);
  ASSERT_EQ(spawned.size(), 1u);
  // Counts both templates together, so that an extra effect of the other kind is noticed as well.
  EXPECT_EQ(Spawned("HardImpact").size() + Spawned("BodyImpact").size(), 1u) << "one effect only";
  // The wall is 1 thick around z = 2, which puts its near face at z = 1.5.
  EXPECT_NEAR(spawned[0]->GetTransform()->GetPosition().z, 1.5f, 0.06f) << "at the contact point";
  ExpectNear(spawned[0]->GetTransform()->Forward(), c.ignorePrevRotation ? Vector3(0, 0, 1) : Vector3(0, 0, -1), 1e-3f);
  EXPECT_EQ(sound->Count("Bullet Hit Concrete"), c.concreteSound ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, ProjectileImpactTest,
    ::testing::Values(ImpactCase{"BodyHitBox", "HitBox", true, false, "BodyImpact", false},
                      ImpactCase{"UntaggedSurface", "Untagged", true, false, "HardImpact", true},
                      ImpactCase{"HitBoxWithoutBodyEffect", "HitBox", false, false, "HardImpact", true},
                      ImpactCase{"UnrotatedWhenAsked", "Untagged", false, true, "HardImpact", true}),
    CaseName<ImpactCase>);

TEST_F(ProjectileWorld, OnlyAMissileShakesTheCameraOnImpact) {
  auto* shake = Object("Shake", {0, 0, 0})->AddComponent<CameraImpulseSource>();
  // 20 wide, so that it stands in the way of both shots, at x = -5 and at x = 5.
  Box("Wall", {0, 0, 2}, {20, 4, 1});
  // The bullet goes first because ImpulseCount adds up over the whole test: 0 after the bullet,
  // then 1 after the missile.
  for (bool missile : {false, true}) {
    ECExplodingProjectile* p = Fire({missile ? 5.0f : -5.0f, 0, 0}, {0, 0, 10});
    p->Missile = missile;
    p->impulseSource = shake;
    ASSERT_TRUE(FlyOut(p));
    EXPECT_EQ(ImpulseCount(), missile ? 1 : 0) << (missile ? "missile" : "bullet");
  }
}

struct TimerCase {
  const char* name;
  bool missile;
  // Zero for a plain bullet, even though it has the same timer and the same explosion template as
  // the missile.
  size_t explosions;
};

class ProjectileTimerTest : public ProjectileWorld, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(ProjectileTimerTest, ExplodesWhenItsTimerRunsOut) {
  ECExplodingProjectile* p = Fire({0, 0, 0}, {10, 0, 0});
  p->Missile = GetParam().missile;
  p->explodeOnTimer = true;
  // Lies between two frames of 0.02 s: after four the age is 0.08 and nothing happens, and the
  // fifth takes it to 0.10.
  p->explosionTimer = 0.09f;
  p->explosion = Template("Explosion");
  // A handle turns false once its object is destroyed, so it can still be tested after the bullet
  // is gone, unlike the raw pointer p.
  Handle<GameObject> bullet = p->GetGameObject();

  game.Step(4);  // 0.08 s old
  ASSERT_TRUE(bullet);
  EXPECT_TRUE(Spawned("Explosion").empty());
  // Read before the last frame, since afterwards there is no bullet to ask. At 10 m/s it moves at
  // most 0.2 m more, which fits the 0.25 tolerance.
  const Vector3 at = bullet->GetTransform()->GetPosition();
  game.Frame();
  EXPECT_FALSE(bullet);
  const auto explosions = Spawned("Explosion");
  ASSERT_EQ(explosions.size(), GetParam().explosions);
  if (!explosions.empty()) {
    ExpectNear(explosions[0]->GetTransform()->GetPosition(), at, 0.25f, "where it was (one step further at most)");
    EXPECT_TRUE(explosions[0]->GetTransform()->GetRotation() == Quaternion::identity());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjectileTimerTest,
                         ::testing::Values(TimerCase{"MissileSpawnsItsExplosion", true, 1},
                                           TimerCase{"BulletJustVanishes", false, 0}),
                         CaseName<TimerCase>);

TEST_F(ProjectileWorld, ApplyDamageWithoutAHitDoesNothingAndWithOneDisablesItsOwnCollider) {
  // A bullet at rest touches nothing, so ApplyDamage can be called directly without a collision
  // interfering.
  ECExplodingProjectile* p = Fire({0, 0, 0}, {0, 0, 0});
  p->ApplyDamage();
  EXPECT_TRUE(EventsNamed("projectile_hit").empty());
  EXPECT_TRUE(p->GetComponent<SphereCollider>()->IsEnabled());

  GameObject* car = Object("Car", {0, 0, 10});
  car->AddComponent<RecCar>();
  // Setting the field by hand stands in for a contact. The car has no collider and is 10 m away,
  // so the damage depends on this field alone.
  p->hit = car;
  p->ApplyDamage();
  EXPECT_EQ(Received(*car), (std::map<std::string, float>{{"car", 16.0f}}));
  // With its collider off, the spent projectile can make no further contact.
  EXPECT_FALSE(p->GetComponent<SphereCollider>()->IsEnabled());
}

}  // namespace
}  // namespace bh::test
