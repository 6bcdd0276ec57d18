// The explosion: what it pushes and how hard, who it damages and by how much, once per collider.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/enemies/DamageTestSupport.h"
#include "game/enemies/ExplosionForce.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace bh::test {
namespace {

using test::PrintTo;  // cases print by name

// Sets off explosions among recording actors and checks the push, the damage and the side effects.
// An explosion only acts at the next frame, so targets must be in place and its fields set before
// game.Frame() is called. Soldiers carry a box that brings them into the blast and a body whose
// velocity shows the push, while the recorders keep what was dealt. The parameterised cases put
// other receivers around a single part in range, to show which kind is chosen and how much it
// takes.
class ExplosionWorld : public DamageWorld {
 protected:
  /// An explosion at 'at'; it goes off at the next frame.
  explosionForce* Explosion(Vector3 at, float damage = 10.0f) {
    auto* e = Object("Explosion", at)->AddComponent<explosionForce>();
    e->damage = damage;
    return e;
  }
  /// A soldier whose root carries a 0.5 m box and a body of 'mass' kg.
  RecSoldier* Soldier(const std::string& name, Vector3 at, bool shootingTarget = false, float mass = 2.0f) {
    GameObject* root = Box(name, at, {0.5f, 0.5f, 0.5f});
    root->AddComponent<Rigidbody>()->mass = mass;
    auto* s = root->AddComponent<RecSoldier>();
    s->shootingTarget = shootingTarget;
    return s;
  }
};

TEST_F(ExplosionWorld, PracticeSoldierRaisesThePowerForEverySoldierAfterIt) {
  std::vector<std::string> order;
  // At 2 m, about 1.41 m and 4 m from the blast, with the practice soldier at 3 m, all are inside
  // the 5 m over which the push falls off. Different distances and directions keep one soldier's
  // expected push from matching another's.
  std::vector<RecSoldier*> all = {Soldier("A", {2, 0, 0}), Soldier("B", {-1, 0, -1}), Soldier("C", {0, 4, 0})};
  all.push_back(Soldier("Practice", {0, 0, 3}, true));
  std::map<RecSoldier*, Vector3> startedAt;
  for (RecSoldier* s : all) {
    s->order = &order;
    // Saved before the frame because the push moves the soldiers, and the expected values depend
    // on where they stood at the blast.
    startedAt[s] = s->GetTransform()->GetPosition();
  }
  explosionForce* blast = Explosion({0, 0, 0});
  game.Frame();

  // The overlap's order decides who comes after the practice soldier; the fixture needs one that does.
  const auto targetAt = std::find(order.begin(), order.end(), "Practice") - order.begin();
  // Each soldier has one collider and so appears once; a longer list would mean someone was hit
  // twice.
  ASSERT_EQ(order.size(), all.size());
  // If the practice soldier came last, nothing would show that the raised power carries over to
  // the others.
  ASSERT_LT(targetAt, static_cast<long>(order.size()) - 1) << "a real soldier must come after the practice one";
  for (RecSoldier* s : all) {
    const auto at = std::find(order.begin(), order.end(), s->GetName()) - order.begin();
    // The practice soldier gets the raised power itself, hence >= and not >.
    const float power = at >= targetAt ? 2000.0f : 200.0f;
    const Vector3 offset = startedAt[s];
    const float falloff = 1.0f - offset.Magnitude() / 5.0f;
    // Soldier A at 2 m has a falloff of 1 - 2 / 5 = 0.6. At power 200 its speed is 200 * 0.6 *
    // 0.01 / 2 = 0.6 m/s, and at 2000 it is 6 m/s; the final 2 is the body's mass.
    const Vector3 expected = offset.Normalized() * (power * falloff * 0.01f / 2.0f);
    ExpectNear(s->GetComponent<Rigidbody>()->GetVelocity(), expected, 1e-3f, s->GetName());
    ASSERT_EQ(s->hits.size(), 1u);
    EXPECT_TRUE(s->hits[0].slowmo) << "an explosion kill";
    ExpectNear(s->hits[0].direction, offset.Normalized(), 1e-5f);
  }
  EXPECT_FLOAT_EQ(blast->power, 2000.0f) << "kept for the rest of the explosion";
}

// At distance 0 there is no direction to push in, although the falloff would be at its full 1.
// Damage, body and a zero direction must still arrive, with no velocity given.
TEST_F(ExplosionWorld, AtASoldiersRootItDamagesWithoutPushing) {
  RecSoldier* soldier = Soldier("Soldier", {0, 0, 0});
  Explosion({0, 0, 0});
  game.Frame();
  ASSERT_EQ(soldier->hits.size(), 1u);
  EXPECT_FLOAT_EQ(soldier->hits[0].damage, 10.0f);
  ExpectNear(soldier->hits[0].direction, Vector3::zero(), 0.0f);
  EXPECT_EQ(soldier->hits[0].body, soldier->GetComponent<Rigidbody>());
  ExpectNear(soldier->GetComponent<Rigidbody>()->GetVelocity(), Vector3::zero(), 1e-6f);
}

TEST_F(ExplosionWorld, EachColliderInRangeCountsAndTheObjectGoesAfterItsWaitTime) {
  RecSoldier* soldier = Soldier("Soldier", {1, 0, 0});
  // Arm and Leg are children without a body or a receiver of their own, so their hits climb to the
  // soldier and come on top of the one on its root box.
  Box("Arm", {1, 0, 0.5f}, {0.2f, 0.2f, 0.4f}, soldier->GetTransform());
  Box("Leg", {1, -0.5f, 0}, {0.2f, 0.4f, 0.2f}, soldier->GetTransform());
  // Its nearest face is at x = 8.5, beyond the 5 m range.
  Box("Far", {9, 0, 0}, {1, 1, 1})->AddComponent<RecCar>();
  explosionForce* blast = Explosion({0, 0, 0});
  blast->waitTime = 1.0f;
  blast->impulseSource = blast->GetGameObject()->AddComponent<CameraImpulseSource>();
  Handle<GameObject> explosion = blast->GetGameObject();
  game.Frame();

  ASSERT_EQ(soldier->hits.size(), 3u) << "once per collider of the soldier";
  EXPECT_EQ(std::count_if(soldier->hits.begin(), soldier->hits.end(), [](const SoldierHit& h) { return h.body; }), 1)
      << "only the collider on the body's own object passes the body on";
  // One per collider in range, so the soldier's three boxes count and the far car does not; the
  // sound below plays once however many are hit.
  EXPECT_EQ(ImpulseCount(), 3) << "a shake per collider";
  EXPECT_EQ(sound->Count("Grenade"), 1);
  EXPECT_TRUE(Received(*game.Find("Far")).empty()) << "out of range";

  // Together with the first frame this makes 0.87 s, short of the 1 s wait; the next 0.2 s passes
  // it.
  game.StepSeconds(0.85);
  EXPECT_TRUE(explosion);
  game.StepSeconds(0.2);
  EXPECT_FALSE(explosion);
  EXPECT_EQ(soldier->hits.size(), 3u) << "it went off once";
}

// ---- who takes the damage ----

struct BlastCase {
  const char* name;
  /// Puts the actors on the part in range and on its parent.
  void (*build)(GameObject& parent, GameObject& part);
  const char* receiver;
  float amount;
  // Goes to the part that carries the collider; the parent stays on layer 0.
  int partLayer = 0;
};

// Every blast deals 10, so 30 marks the tripled share. Rows with two receivers check which is
// preferred, the others whether a kind is reached at all from its place.
const BlastCase kBlast[] = {
    {"SoldierComesFirst",
     [](GameObject& parent, GameObject& part) {
       // The soldier is further up than the car on the part itself and still wins, so the kind
       // decides before the distance in the hierarchy does.
       parent.AddComponent<RecSoldier>();
       part.AddComponent<RecCar>();
     },
     "soldier", 10},
    {"IdleEnemyBeforeACar",
     [](GameObject& parent, GameObject& part) {
       // The same arrangement one step down the order: the idle enemy on the parent goes before
       // the car on the part.
       parent.AddComponent<EnemyIdleDeathAI>();
       part.AddComponent<RecCar>();
     },
     "idle_enemy", 10},
    {"CarOnAnAncestor", [](GameObject& parent, GameObject&) { parent.AddComponent<RecCar>(); }, "car", 10},
    {"HelicopterOnThePartTakesTriple", [](GameObject&, GameObject& part) { part.AddComponent<RecHelicopter>(); },
     "helicopter", 30},
    {"HelicopterOnlyOnAnAncestorIsSpared",
     [](GameObject& parent, GameObject&) { parent.AddComponent<RecHelicopter>(); }, "none", 0},
    {"PathHelicopterTakesTriple", [](GameObject&, GameObject& part) { part.AddComponent<RecPathHelicopter>(); },
     "path_helicopter", 30},
    {"EnemyDroneOnAnAncestorTakesTriple", [](GameObject& parent, GameObject&) { parent.AddComponent<RecDrone>(); },
     "drone", 30},
    {"SupportDroneIsSpared",
     [](GameObject& parent, GameObject&) { parent.AddComponent<RecDrone>()->isPlayerDrone = true; }, "none", 0},
    {"TargetOnTheTargetLayer", [](GameObject& parent, GameObject&) { parent.AddComponent<RecTarget>(); }, "target", 10,
     16},
    {"TargetOffTheTargetLayerIsSpared", [](GameObject& parent, GameObject&) { parent.AddComponent<RecTarget>(); },
     "none", 0},
    {"PlayerIsNeverHurt", [](GameObject& parent, GameObject&) { parent.AddComponent<RecPlayer>(); }, "none", 0},
    {"HostagesAndBarrelsAreLeftAlone",
     [](GameObject& parent, GameObject& part) {
       // Both sit where a bullet would get a reaction from them, the barrel above the part and the
       // hostage on it.
       parent.AddComponent<RecBarrel>();
       part.AddComponent<RecHostage>();
     },
     "none", 0},
};

class ExplosionDamageTest : public ExplosionWorld, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(ExplosionDamageTest, FirstMatchingReceiverTakesItsShare) {
  const BlastCase& c = GetParam();
  // Has no collider of its own, so the part is the only one in range and the share is dealt once
  // instead of adding up.
  GameObject* parent = Object("Actor", {1, 0, 0});
  GameObject* part = Box("Part", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, parent->GetTransform(), c.partLayer);
  c.build(*parent, *part);
  Explosion({0, 0, 0});
  game.Frame();
  std::map<std::string, float> expected;
  if (std::string(c.receiver) != "none") expected[c.receiver] = c.amount;
  // Equality of the whole map also shows that the receiver passed over took nothing.
  EXPECT_EQ(Received(*parent), expected);
}

INSTANTIATE_TEST_SUITE_P(Receivers, ExplosionDamageTest, ::testing::ValuesIn(kBlast), CaseName<BlastCase>);

}  // namespace
}  // namespace bh::test
