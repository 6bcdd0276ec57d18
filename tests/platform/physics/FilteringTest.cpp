// Collision filtering: the layer matrix (from the settings file and at run time), collider pairs,
// layer changes, and the layer settings file itself.
#include "PhysicsTestSupport.h"

namespace bh::test {
namespace {

// Fixture for the filtering tests. The project layers are loaded before a test body runs, because
// the tests pick their layers by name through Layer(), and the table that pairs those names with
// numbers has to be in place by then.
class FilteringTest : public PhysicsTest {
 protected:
  void SetUp() override { LoadProjectLayers(); }

  /// Two balls flying at each other along x, without gravity.
  std::pair<SphereCollider*, SphereCollider*> HeadOn(const char* layerA, const char* layerB) {
    // The gap between the surfaces is 3 units (centres 4 apart, radii 0.5 each) and closes at 8
    // units per second, so balls that may collide touch after 0.375 s, with their centres at x =
    // -0.5 and 0.5.
    SphereCollider* a = Sphere("a", {-2, 0, 0}, 0.5f, Layer(layerA));
    SphereCollider* b = Sphere("b", {2, 0, 0}, 0.5f, Layer(layerB));
    Body(a, 1.0f, false)->SetVelocity({4, 0, 0});
    Body(b, 1.0f, false)->SetVelocity({-4, 0, 0});
    return {a, b};
  }
};

struct LayerPairCase {
  const char* name;
  const char* layerA;
  const char* layerB;
  // When false, a pair can still be ignored by the loaded settings; passThrough holds the outcome
  // whichever way the rule was set.
  bool ignoreAtRunTime;
  bool passThrough;
};

class LayerPairTest : public FilteringTest, public ::testing::WithParamInterface<LayerPairCase> {};

TEST_P(LayerPairTest, BodiesOfIgnoredLayerPairsPassThroughEachOther) {
  const LayerPairCase& c = GetParam();
  // Set before the balls exist, so the rule already holds at the first step.
  if (c.ignoreAtRunTime) world.IgnoreLayerCollision(Layer(c.layerA), Layer(c.layerB));
  auto [a, b] = HeadOn(c.layerA, c.layerB);
  ContactRecorder* onA = Record(a);
  // 50 steps of 0.02 s make one second. An undisturbed ball covers 4 units in that time, from x =
  // -2 to x = 2, which is the position checked for pass-through.
  game.Step(50);
  const float ax = a->GetTransform()->GetPosition().x;
  if (c.passThrough) {
    EXPECT_NEAR(ax, 2.0f, 0.01f) << "flew on through";
    EXPECT_EQ(onA->Total(), 0);
  } else {
    // A blocked ball meets the other near x = -0.5 and cannot cross the middle, so a negative x is
    // enough, whatever the bounce.
    EXPECT_LT(ax, 0.0f) << "bounced back or stopped";
    EXPECT_EQ(onA->collisionEnter, 1);
  }
}

// The Projectile pair passes through without a run-time call, so its rule must come from the
// loaded file. Projectile against enemy shows that this rule does not spread to other pairs of the
// same layer.
INSTANTIATE_TEST_SUITE_P(Pairs, LayerPairTest,
                         ::testing::Values(LayerPairCase{"Colliding", "Player", "enemy", false, false},
                                           LayerPairCase{"IgnoredAtRunTime", "Player", "enemy", true, true},
                                           LayerPairCase{"IgnoredBySettingsFile", "Projectile", "Projectile", false,
                                                         true},
                                           LayerPairCase{"OtherPairsUnaffected", "Projectile", "enemy", false, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(FilteringTest, SwitchingALayerPairOffEndsTouchesAndLetsTheBoxFallThrough) {
  BoxCollider* ground = Ground(Layer("Ground"));
  BoxCollider* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, Layer("enemy"));
  Body(crate);
  ContactRecorder* onCrate = Record(crate);
  // Gives the crate time to settle, so that a touch exists for the switch to end.
  game.Step(20);
  ASSERT_EQ(onCrate->collisionEnter, 1);
  EXPECT_NEAR(crate->GetTransform()->GetPosition().y, 0.5f, 0.02f);

  world.IgnoreLayerCollision(Layer("Ground"), Layer("enemy"));
  // Asked with the layers swapped: the rule belongs to the pair, not to an order of its two
  // layers.
  EXPECT_TRUE(world.GetIgnoreLayerCollision(Layer("enemy"), Layer("Ground")));
  game.Step(30);
  EXPECT_EQ(onCrate->collisionExit, 1);
  // At y = -0.5 the top of the 1-unit crate is level with the surface it rested on, so anything
  // lower means the whole crate has sunk past it.
  EXPECT_LT(crate->GetTransform()->GetPosition().y, -0.5f) << "fell through the ground";
  EXPECT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0})) << "queries still see both";

  // Passing false lifts the rule again.
  world.IgnoreLayerCollision(Layer("Ground"), Layer("enemy"), false);
  EXPECT_FALSE(world.GetIgnoreLayerCollision(Layer("Ground"), Layer("enemy")));
  (void)ground;
}

TEST_F(FilteringTest, IgnoreCollisionSeparatesOnePairOnly) {
  auto [a, b] = HeadOn("Default", "Default");
  SphereCollider* c = Sphere("c", {6, 0, 0}, 0.5f);
  Body(c, 1.0f, false);
  // All three balls are on Default, so the layer matrix cannot tell them apart; the rule names two
  // colliders and leaves a against c as it was.
  world.IgnoreCollision(a, b);
  EXPECT_TRUE(world.GetIgnoreCollision(b, a));
  game.Step(50);
  EXPECT_NEAR(a->GetTransform()->GetPosition().x, 2.0f, 0.01f) << "a passes b";
  EXPECT_LT(b->GetTransform()->GetPosition().x, -1.9f);
  // b is now heading away; a still hits c.
  game.Step(60);
  EXPECT_GT(c->GetTransform()->GetPosition().x, 6.1f) << "c was hit by a";
}

TEST_F(FilteringTest, IgnoredPairIsForgottenWhenAColliderIsDeactivated) {
  auto [a, b] = HeadOn("Default", "Default");
  world.IgnoreCollision(a, b);
  // No step runs between switching off and on, so the pair must be forgotten by the deactivation
  // itself and not by a later simulation step.
  b->GetGameObject()->SetActive(false);
  b->GetGameObject()->SetActive(true);
  EXPECT_FALSE(world.GetIgnoreCollision(a, b));
  ContactRecorder* onA = Record(a);
  game.Step(50);  // b came back at rest at x = 2; a runs into it
  EXPECT_EQ(onA->collisionEnter, 1) << "they collide again";
  EXPECT_GT(b->GetTransform()->GetPosition().x, 2.5f) << "b was pushed";
}

struct OverlapCase {
  const char* name;
  bool ignoredFirst;  // ignored from the start and restored while sinking, or the other way round
};

class OverlappingPairTest : public FilteringTest, public ::testing::WithParamInterface<OverlapCase> {};

// The pair's answer changes while the two already overlap: a crate resting on the ground is let
// through it, and a crate sinking through the ground it ignores is caught by it again.
TEST_P(OverlappingPairTest, IgnoringOrRestoringThePairTakesEffectAtTheNextStep) {
  const bool ignoredFirst = GetParam().ignoredFirst;
  BoxCollider* ground = Ground();
  BoxCollider* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1});
  Body(crate);
  if (ignoredFirst) world.IgnoreCollision(crate, ground);
  // Five steps (0.1 s) let the ignored crate sink a little while it still overlaps the ground; the
  // resting case gets 20 steps to settle.
  game.Step(ignoredFirst ? 5 : 20);
  const float y = crate->GetTransform()->GetPosition().y;
  if (ignoredFirst)
    EXPECT_LT(y, 0.49f) << "sinks into the ground";
  else
    EXPECT_NEAR(y, 0.5f, 0.02f) << "rests on the ground";
  // Turns the starting state round: a crate ignored at first passes false and is restored, a
  // resting one passes true and is let go.
  world.IgnoreCollision(crate, ground, !ignoredFirst);
  game.Step(40);
  if (ignoredFirst)
    EXPECT_NEAR(crate->GetTransform()->GetPosition().y, 0.5f, 0.05f) << "pushed back onto the ground";
  else
    EXPECT_LT(crate->GetTransform()->GetPosition().y, -0.5f) << "falls through";
}

INSTANTIATE_TEST_SUITE_P(Changes, OverlappingPairTest,
                         ::testing::Values(OverlapCase{"IgnoredWhileResting", false},
                                           OverlapCase{"RestoredWhileSinking", true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct MixedLayersCase {
  const char* name;
  bool kinematicPlatform;  // the floor is a kinematic body rather than a static collider
  bool ignoredChildFirst;
};

class MixedLayersTest : public FilteringTest, public ::testing::WithParamInterface<MixedLayersCase> {};

// A body with colliders on two layers, only one of which meets the floor: it lands on that one,
// whichever order its colliders come in and whether the floor is scenery or a body.
TEST_P(MixedLayersTest, BodyRestsOnItsOnlyColliderThatMayTouchTheFloor) {
  const MixedLayersCase& c = GetParam();
  // Debris is left out of this rule, so the child on that layer can still land on the floor.
  world.IgnoreLayerCollision(Layer("Ground"), Layer("enemy"));
  BoxCollider* floor = Ground(Layer("Ground"));
  // Made kinematic before the first step, so the floor never falls under gravity.
  if (c.kinematicPlatform) Body(floor)->isKinematic = true;
  GameObject* crate = Object("crate", {0, 2, 0});
  // Adds a unit box on a child object with its own layer. The child carries no Rigidbody; the one
  // added to the crate below moves both boxes together.
  auto child = [&](const char* name, Vector3 local, const char* layer) {
    GameObject* go = Object(name, {0, 0, 0}, Layer(layer));
    go->GetTransform()->SetParent(crate->GetTransform(), false);
    go->GetTransform()->SetLocalPosition(local);
    go->AddComponent<BoxCollider>()->size = {1, 1, 1};
  };
  // The ignored box hangs below the one that collides, so landing on it would show.
  auto ignored = [&] { child("ignored", {0, -1, 0}, "enemy"); };
  auto colliding = [&] { child("colliding", {0, 0, 0}, "Debris"); };
  if (c.ignoredChildFirst) {
    ignored();
    colliding();
  } else {
    colliding();
    ignored();
  }
  Rigidbody* rb = crate->AddComponent<Rigidbody>();
  game.Step(100);
  EXPECT_NEAR(rb->GetTransform()->GetPosition().y, 0.5f, 0.03f) << "rests on the colliding box";
}

INSTANTIATE_TEST_SUITE_P(Floors, MixedLayersTest,
                         ::testing::Values(MixedLayersCase{"StaticIgnoredFirst", false, true},
                                           MixedLayersCase{"StaticIgnoredLast", false, false},
                                           MixedLayersCase{"KinematicIgnoredFirst", true, true},
                                           MixedLayersCase{"KinematicIgnoredLast", true, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(FilteringTest, ChangingAnObjectsLayerTakesEffectAtTheNextStep) {
  BoxCollider* ground = Ground(Layer("Ground"));
  // Has no effect on the crate yet, which starts on enemy and therefore settles on the ground
  // first.
  world.IgnoreLayerCollision(Layer("Ground"), Layer("Debris"));
  BoxCollider* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1}, Layer("enemy"));
  Body(crate);
  game.Step(20);
  EXPECT_NEAR(crate->GetTransform()->GetPosition().y, 0.5f, 0.02f);
  crate->GetGameObject()->SetLayer(Layer("Debris"));
  game.Step(30);
  EXPECT_LT(crate->GetTransform()->GetPosition().y, -0.5f);
  RaycastHit hit;
  const float y = crate->GetTransform()->GetPosition().y;
  // The ray runs level through the crate's present centre, so y is read after the fall. The mask
  // admits Debris alone, so a hit proves that the query uses the new layer and not enemy.
  ASSERT_TRUE(world.Raycast({-5, y, 0}, {1, 0, 0}, hit, 100.0f, LayerMask::GetMask("Debris")));
  EXPECT_EQ(hit.collider.Get(), crate) << "the query masks see the new layer too";
  (void)ground;
}

TEST_F(FilteringTest, ProjectLayersHaveTheNamesTheGameUses) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("Player"), 13);
  EXPECT_EQ(LayerMask::NameToLayer("enemy"), 14);
  EXPECT_EQ(LayerMask::NameToLayer("Target"), 16);
  // An unknown name gives -1, which is no valid layer number.
  EXPECT_EQ(LayerMask::NameToLayer("Enemy"), -1) << "names are case sensitive";
  EXPECT_EQ(LayerMask::LayerToName(13), "Player");
  EXPECT_EQ(LayerMask::LayerToName(31), "");
  EXPECT_EQ(LayerMask::GetMask("Player", "enemy"), (1 << 13) | (1 << 14));
  // An unknown name adds no bit, and the known names beside it still count.
  EXPECT_EQ(LayerMask::GetMask("Player", "no such layer"), 1 << 13);
}

struct BadSettingsCase {
  const char* name;
  const char* json;
  // A part of the message, not all of it, so the wording around it may change.
  const char* expectedError;
};

class LayerSettingsErrorTest : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(LayerSettingsErrorTest, BadFilesAreRefusedWithWhereAndWhyAndChangeNothing) {
  PhysicsLayers layers;
  std::string error;
  // A valid load comes first, so there is a setting that the refused file could damage.
  ASSERT_TRUE(layers.LoadJson(R"({"layers": {"9": "Cover"}})", &error)) << error;
  EXPECT_FALSE(layers.LoadJson(GetParam().json, &error, "layers.json"));
  EXPECT_NE(error.find(GetParam().expectedError), std::string::npos) << error;
  // Matters most for UnknownPairLayer, whose layers are valid and whose fault comes later: a
  // loader that replaced the names before checking the pairs would have lost Cover by then.
  EXPECT_EQ(layers.NameToLayer("Cover"), 9) << "the earlier settings stay";
}

// The expected texts hold the reason, the place in the file, or both, such as layers.32 for a key
// or ignoreCollisions[0] for the first pair. Index 32 is the first one past the range 0..31.
INSTANTIATE_TEST_SUITE_P(
    Files, LayerSettingsErrorTest,
    ::testing::Values(
        BadSettingsCase{"NotJson", "{layers", "not valid JSON"},
        BadSettingsCase{"IndexOutOfRange", R"({"layers": {"32": "Sky"}})", "layers.32: expected a layer number 0..31"},
        BadSettingsCase{"IndexNotANumber", R"({"layers": {"x1": "Sky"}})", "layers.x1"},
        BadSettingsCase{"EmptyName", R"({"layers": {"8": ""}})", "expected a non-empty name"},
        BadSettingsCase{"RenamedBuiltIn", R"({"layers": {"0": "Floor"}})", "cannot be renamed"},
        BadSettingsCase{"DuplicateName", R"({"layers": {"8": "Sky", "9": "Sky"}})", "already layer"},
        BadSettingsCase{"UnknownPairLayer", R"({"layers": {"8": "Sky"}, "ignoreCollisions": [["Sky", "Sea"]]})",
                        "ignoreCollisions[0]: unknown layer \"Sea\""},
        BadSettingsCase{"PairNotTwoNames", R"({"ignoreCollisions": [["Default"]]})", "expected two layer names"}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace bh::test
