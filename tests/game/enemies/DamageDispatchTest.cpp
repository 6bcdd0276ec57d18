// The damage dispatch: which receiver kind each source reaches and what it takes, and that the
// projectile and the explosion both hand their hits to it as one record.
#include <gtest/gtest.h>

#include "game/enemies/DamageDispatch.h"
#include "game/enemies/DamageTestSupport.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/ExplosionForce.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace bh::test {
namespace {

using test::PrintTo;  // cases print by name

// Sends one hit at a time through DealDamage to recording actors, then compares the receiver name
// it returns, the amounts the recorders kept and the events it logged. The kind cases build a
// parent and a hit part, which separates receivers found by climbing the hierarchy from those that
// must sit on the hit object itself. The soldier cases look at the flags that travel with the
// damage. The last test flies a real projectile and then sets off a real explosion against one
// car, to compare the two records they produce. Each test starts with a new world and an empty
// event list from DamageWorld.
constexpr int kEnemy = 14;
// The layer the hit part needs before a target takes damage: the same explosion row on layer 0
// expects "none".
constexpr int kTarget = 16;
// The amount of every hit built by HitOn, so a tripled share shows up in the table as 30 against
// 10.
constexpr float kAmount = 10.0f;

// ---- kind x source ----

struct KindCase {
  // Ends up in the test name through CaseName, so it must be unique within its table and hold only
  // letters, digits and underscores.
  const char* name;
  /// Puts the receiver on the object hit or on its parent.
  void (*build)(GameObject& parent, GameObject& hit);
  DamageSource source;
  /// The receiver kind that takes the hit, and what it takes (a reaction counts 1).
  const char* receiver;
  // Not read when the receiver is "none"; the expected map is then simply empty.
  float taken = 0;
  // Set on the hit part only. The parent stays on layer 0, so a row that needs a layer shows that
  // the layer of the object hit is what counts.
  int hitLayer = 0;
  // The layer of the object dealing the damage. One row uses it: a barrel that leaks from a dealer
  // on layer 0 stays whole when the dealer is on kEnemy.
  int dealerLayer = 0;
};

// Builders ending in Above put the receiver on the parent, so the dispatch has to climb from the
// part to find it; those ending in OnHit put it on the part itself.
void SoldierAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecSoldier>(); }
void PlayerAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecPlayer>(); }
void CarAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecCar>(); }
void HostageOnHit(GameObject&, GameObject& hit) { hit.AddComponent<RecHostage>(); }
void BarrelAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecBarrel>(); }
void IdleEnemyAbove(GameObject& parent, GameObject&) { parent.AddComponent<EnemyIdleDeathAI>(); }
void HelicopterOnHit(GameObject&, GameObject& hit) { hit.AddComponent<RecHelicopter>(); }
void PathHelicopterOnHit(GameObject&, GameObject& hit) { hit.AddComponent<RecPathHelicopter>(); }
void DroneOnHit(GameObject&, GameObject& hit) { hit.AddComponent<RecDrone>(); }
// The same drone one level up, where the two sources part ways: a bullet on the part misses it, an
// explosion deals it 30.
void DroneAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecDrone>(); }
// Placed on the part and used with the enemy layer, where an ordinary drone takes a bullet, so
// that only the flag can explain why it is spared.
void SupportDroneOnHit(GameObject&, GameObject& hit) { hit.AddComponent<RecDrone>()->isPlayerDrone = true; }
void TargetAbove(GameObject& parent, GameObject&) { parent.AddComponent<RecTarget>(); }

using enum DamageSource;

// Most "none" rows sit beside a row that lands and differ from it in one condition, such as the
// source, the layer or the place of the receiver. Keep such pairs together when changing a rule: a
// "none" row alone would also pass if the dispatch never found that kind at all.
const KindCase kKinds[] = {
    {"PlayerByBullet", PlayerAbove, Bullet, "player", kAmount},
    {"PlayerByDirectHit", PlayerAbove, Other, "player", kAmount},
    {"PlayerNeverByExplosion", PlayerAbove, Explosion, "none"},
    {"SoldierByBullet", SoldierAbove, Bullet, "soldier", kAmount},
    {"SoldierByExplosion", SoldierAbove, Explosion, "soldier", kAmount},
    {"CarByBullet", CarAbove, Bullet, "car", kAmount},
    {"CarByExplosion", CarAbove, Explosion, "car", kAmount},
    {"HostageReactsToABullet", HostageOnHit, Bullet, "hostage", 1},
    {"HostageIgnoresAnExplosion", HostageOnHit, Explosion, "none"},
    {"BarrelLeaksFromABullet", BarrelAbove, Bullet, "barrel", 1},
    {"BarrelIgnoresAnEnemyBullet", BarrelAbove, Bullet, "none", 0, 0, kEnemy},
    {"BarrelIgnoresAnExplosion", BarrelAbove, Explosion, "none"},
    {"IdleEnemyByBullet", IdleEnemyAbove, Bullet, "idle_enemy", kAmount},
    {"IdleEnemyByExplosion", IdleEnemyAbove, Explosion, "idle_enemy", kAmount},
    {"HelicopterByBullet", HelicopterOnHit, Bullet, "helicopter", kAmount},
    {"HelicopterTakesAnExplosionTriple", HelicopterOnHit, Explosion, "helicopter", 3 * kAmount},
    {"PathHelicopterByBullet", PathHelicopterOnHit, Bullet, "path_helicopter", kAmount},
    {"PathHelicopterTakesAnExplosionTriple", PathHelicopterOnHit, Explosion, "path_helicopter", 3 * kAmount},
    {"DroneByBulletOnTheEnemyLayer", DroneOnHit, Bullet, "drone", kAmount, kEnemy},
    {"DroneOnlyAboveTheHitIsMissedByABullet", DroneAbove, Bullet, "none", 0, kEnemy},
    {"DroneAboveTakesAnExplosionTriple", DroneAbove, Explosion, "drone", 3 * kAmount},
    {"SupportDroneNeverByBullet", SupportDroneOnHit, Bullet, "none", 0, kEnemy},
    {"SupportDroneNeverByExplosion", SupportDroneOnHit, Explosion, "none", 0, kEnemy},
    {"TargetByBulletOnTheTargetLayer", TargetAbove, Bullet, "target", kAmount, kTarget},
    {"TargetByExplosionOnTheTargetLayer", TargetAbove, Explosion, "target", kAmount, kTarget},
    {"TargetOffItsLayerIsSpared", TargetAbove, Explosion, "none"},
    {"BareHealthCounterIsNotLookedFor", [](GameObject& parent, GameObject&) { parent.AddComponent<EnemyHealth>(); },
     Bullet, "none"},
};

// WithParamInterface adds the parameter without a second testing::Test base, which TestWithParam
// would bring in beside the one DamageWorld already has.
class DamageKindTest : public DamageWorld, public ::testing::WithParamInterface<KindCase> {
 protected:
  // Fills in what the rows vary and leaves direction, point, headHit and message at their
  // defaults.
  DamageInfo HitOn(GameObject& hit, DamageSource source, int dealerLayer) {
    DamageInfo info;
    info.amount = kAmount;
    info.source = source;
    info.object = &hit;
    // A separate object from the one hit, so the dealer's layer and the hit layer can be varied
    // independently.
    info.dealer = Object("Dealer", {0, 0, 0}, nullptr, dealerLayer);
    return info;
  }
};

TEST_P(DamageKindTest, EachSourceReachesItsKindsWithItsShare) {
  const KindCase& c = GetParam();
  GameObject* parent = Object("Actor", {0, 0, 2});
  GameObject* hit = Object("Part", {0, 0, 2}, parent->GetTransform(), c.hitLayer);
  c.build(*parent, *hit);

  // STREQ compares the text; comparing the two pointers would depend on whether equal literals
  // share storage.
  EXPECT_STREQ(DealDamage(game, HitOn(*hit, c.source, c.dealerLayer)), c.receiver);

  // Comparing the whole map also catches a second receiver that took damage beside the expected
  // one. Received leaves out kinds that took nothing, so a "none" row needs an empty map.
  std::map<std::string, float> expected;
  if (std::string(c.receiver) != "none") expected[c.receiver] = c.taken;
  EXPECT_EQ(Received(*parent), expected);
  // Received does not look at EnemyHealth, so the map would stay empty even if the counter had
  // been damaged; its health has to be checked directly.
  if (auto* counter = parent->GetComponent<EnemyHealth>()) {
    EXPECT_FLOAT_EQ(counter->health, 100.0f);
  }
  // A bullet that reaches no receiver is logged as well, so bullet rows expect one event even when
  // the receiver is "none".
  EXPECT_EQ(EventsNamed("projectile_hit").size(), c.source == Bullet ? 1u : 0u) << "only bullet hits are logged";
}

// Runs the test once per row, under names such as
// Kinds/DamageKindTest.EachSourceReachesItsKindsWithItsShare/CarByBullet.
INSTANTIATE_TEST_SUITE_P(Kinds, DamageKindTest, ::testing::ValuesIn(kKinds), CaseName<KindCase>);

// ---- the soldier's flags ----

struct SoldierCase {
  const char* name;
  DamageSource source;
  // Input: what the record says about where the hit landed. The two booleans after it are the
  // flags expected on the soldier.
  bool headHit;
  bool headshot;
  bool slowmo;
  // Compared only against events that exist, so it has an effect in the bullet rows alone.
  bool loggedHeadshot;
};

const SoldierCase kSoldier[] = {
    {"BulletOnTheHead", Bullet, true, true, false, true},
    {"BulletOnTheBody", Bullet, false, false, false, false},
    {"DirectHitOnTheHead", Other, true, true, false, false},
    {"ExplosionMarksAnExplosionKill", Explosion, false, false, true, false},
};

class SoldierDamageTest : public DamageWorld, public ::testing::WithParamInterface<SoldierCase> {};

TEST_P(SoldierDamageTest, FlagsAreSetBeforeTheDamageFromTheRecord) {
  const SoldierCase& c = GetParam();
  auto* soldier = Object("Soldier", {0, 0, 0})->AddComponent<RecSoldier>();
  GameObject* part = Object("Part", {0, 0, 0}, soldier->GetTransform());
  // The body is on the part and not on the soldier, which shows that it is taken from the object
  // hit.
  auto* partBody = part->AddComponent<Rigidbody>();
  DamageInfo info;
  info.amount = kAmount;
  info.source = c.source;
  info.direction = {1, 0, 0};
  info.object = part;
  info.headHit = c.headHit;

  DealDamage(game, info);

  // Stops the test here if nothing was recorded, since hits[0] would then read past the end.
  ASSERT_EQ(soldier->hits.size(), 1u);
  // RecSoldier copies its flags inside TakeDamage, so a flag set after that call would show up
  // here with its old value.
  const SoldierHit& h = soldier->hits[0];
  EXPECT_FLOAT_EQ(h.damage, kAmount) << "a headshot deals the same damage";
  EXPECT_EQ(h.headshot, c.headshot);
  EXPECT_EQ(h.slowmo, c.slowmo);
  // The zero tolerance demands the record's direction unchanged.
  ExpectNear(h.direction, {1, 0, 0}, 0.0f);
  EXPECT_EQ(h.body, partBody) << "the body of the part hit";
  // The list is empty for the direct hit and the explosion, and the loop then checks nothing.
  for (const GameplayEvent& e : EventsNamed("projectile_hit")) EXPECT_EQ(e.fields["headshot"], c.loggedHeadshot);
}

INSTANTIATE_TEST_SUITE_P(Sources, SoldierDamageTest, ::testing::ValuesIn(kSoldier), CaseName<SoldierCase>);

TEST_F(DamageWorld, AHitOnAnObjectAlreadyGoneDealsNothing) {
  GameObject* car = Object("Car", {0, 0, 0});
  car->AddComponent<RecCar>();
  DamageInfo info;
  info.amount = kAmount;
  info.source = Bullet;
  info.object = car;
  info.message = "Damage";
  // Destroys the car at once instead of queueing it, so the record's handle no longer leads to an
  // object when the dispatch runs.
  game.DestroyImmediate(car);

  EXPECT_STREQ(DealDamage(game, info), "none");
  // Differs from a bullet on an object without a receiver, which is still logged once.
  EXPECT_TRUE(EventsNamed("projectile_hit").empty());
}

// ---- one path for projectiles and explosions ----

/// A car that keeps the records it is handed instead of taking damage.
class RecordingCar : public CarDamageable {
  BH_COMPONENT(RecordingCar, CarDamageable)
 public:
  std::vector<DamageInfo> records;
  // Stores a copy, as the record is passed by reference and is read long after the call. Nothing
  // here leads on to TakeDamage, so a call to that means the record was bypassed.
  void ReceiveDamage(const DamageInfo& info) override { records.push_back(info); }
  void TakeDamage(float) override { ADD_FAILURE() << "the record goes to ReceiveDamage only"; }
  WaveEnemyKind Kind() const override { return WaveEnemyKind::Vehicle; }
  float WaveHealth() const override { return 100; }
};

TEST_F(DamageWorld, ProjectileAndExplosionHandTheirHitsToTheSameReceiveOperation) {
  GameObject* car = Object("Car", {0, 0, 2});
  auto* recorder = car->AddComponent<RecordingCar>();
  // A 1 m cube centred at z = 2, so its near face lies at z = 1.5. The car itself has no collider;
  // both hits have to climb from this child to reach the recorder.
  GameObject* head = Box("mixamorig:Head", {0, 0, 2}, {1, 1, 1}, car->GetTransform());
  auto* listener = head->AddComponent<DamageListener>();

  GameObject* bullet = Object("Bullet", {0, 0, 0});
  bullet->AddComponent<SphereCollider>()->radius = 0.05f;
  auto* body = bullet->AddComponent<Rigidbody>();
  body->useGravity = false;
  body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;  // the contact, not the sweep, deals damage
  bullet->AddComponent<ECExplodingProjectile>()->layer = kAllLayers;
  // VelocityChange ignores mass, so the bullet flies at 10 m/s, or 0.2 m per 0.02 s frame. Its
  // surface meets the box after 1.45 m, about 8 frames, well inside the 60 allowed.
  body->AddForce({0, 0, 10}, ForceMode::VelocityChange);
  // The raw pointer must not be used once the bullet is gone; the handle can still be asked.
  const Handle<GameObject> bulletHandle = bullet;
  ASSERT_TRUE(StepUntilGone(bulletHandle, 60));
  ASSERT_EQ(recorder->records.size(), 1u);

  // Created only after the bullet has gone, so records[0] is the shot and records[1] the blast.
  auto* blast = Object("Explosion", {0, 0, 0})->AddComponent<explosionForce>();
  blast->damage = 40.0f;
  game.Frame();
  ASSERT_EQ(recorder->records.size(), 2u) << "the explosion reaches the car through its collider";

  const DamageInfo& shot = recorder->records[0];
  EXPECT_EQ(shot.source, Bullet);
  // The projectile's default damage, as the test sets none.
  EXPECT_FLOAT_EQ(shot.amount, 16.0f);
  ExpectNear(shot.direction, {0, 0, 1}, 1e-4f, "the direction of flight");
  // The tolerance leaves room for the bullet's 0.05 radius.
  EXPECT_NEAR(shot.point.z, 1.5f, 0.06f) << "the contact on the near face";
  EXPECT_EQ(shot.object.Get(), head);
  EXPECT_EQ(shot.collider.Get(), head->GetComponent<BoxCollider>());
  EXPECT_TRUE(shot.headHit) << "the record says where it landed; only soldiers make a headshot of it";
  EXPECT_TRUE(shot.dealer.IsDestroyed()) << "the projectile, gone after its hit";
  EXPECT_EQ(shot.message, "Damage");

  const DamageInfo& blastHit = recorder->records[1];
  EXPECT_EQ(blastHit.source, Explosion);
  EXPECT_FLOAT_EQ(blastHit.amount, 40.0f);
  ExpectNear(blastHit.direction, Vector3::zero(), 0.0f, "only soldiers are pushed");
  EXPECT_EQ(blastHit.object.Get(), head);
  EXPECT_EQ(blastHit.collider.Get(), head->GetComponent<BoxCollider>());
  EXPECT_FALSE(blastHit.headHit);
  // Unlike the bullet, the explosion's object is still there after the frame in which it went off.
  EXPECT_EQ(blastHit.dealer.Get(), blast->GetGameObject());
  EXPECT_TRUE(blastHit.message.empty());

  EXPECT_EQ(listener->damages, std::vector<float>{16.0f}) << "only the projectile sends the generic message";
  const auto logged = EventsNamed("projectile_hit");
  // Two hits but one event: the explosion adds none.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].fields["receiver"], "car");
  EXPECT_EQ(logged[0].fields["headshot"], false);
}

}  // namespace
}  // namespace bh::test
