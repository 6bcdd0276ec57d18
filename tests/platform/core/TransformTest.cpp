/*
 * Checks the object tree: poses through parents, sibling order, lookups, copying of whole trees
 * and messages sent by name. The tests build small trees in a Game and read them back at once; no
 * frame is stepped, so changes must show immediately. Gun, Checker and Target are components made
 * for single tests: Gun holds references to be redirected in a copy, Checker looks at its children
 * when it wakes, and Target receives messages. Positions are compared with a tolerance, except
 * where a pose must not change by a single bit.
 */
#include <gtest/gtest.h>

#include "platform/core/Game.h"
#include "support/Recorder.h"

namespace bh::test {
namespace {

// Compares each axis on its own, so a failure names the one that is off. The default tolerance
// allows for float rounding through rotation and scale.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
};

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
  GameObject* parent = game.CreateGameObject("parent");
  GameObject* child = game.CreateGameObject("child", parent->GetTransform());
  parent->GetTransform()->SetPosition({10, 0, 0});
  parent->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  parent->GetTransform()->SetLocalScale({2, 2, 2});
  // Scale comes first, then rotation, then position: (0,0,1) becomes (0,0,2), then (2,0,0), then
  // (12,0,0).
  child->GetTransform()->SetLocalPosition({0, 0, 1});
  // Forward of a parent turned 90 degrees about Y points along +X; scale 2 doubles the offset.
  ExpectNear(child->GetTransform()->GetPosition(), {12, 0, 0});
  // A direction takes only the rotation, so neither the scale of 2 nor the position shows in it.
  ExpectNear(child->GetTransform()->Forward(), {1, 0, 0});

  // The reads above have already worked out the child's world pose, so moving the parent has to
  // make it stale. The same offset (2,0,0) now starts from (0,5,0).
  parent->GetTransform()->SetPosition({0, 5, 0});  // the cached child pose must follow
  ExpectNear(child->GetTransform()->GetPosition(), {2, 5, 0});
  ExpectNear(child->GetTransform()->InverseTransformPoint(child->GetTransform()->GetPosition()), {0, 0, 0});
}

TEST_F(TransformTest, WritingBackTheWorldPoseEveryFrameDoesNotDriftTheLocalPose) {
  GameObject* parent = game.CreateGameObject("parent");
  // Uneven angles and a different scale on each axis make a trip from local to world and back
  // inexact in floats, which is what could cause drift.
  parent->GetTransform()->SetPositionAndRotation({3.3f, -1.7f, 12.1f}, Quaternion::Euler(17, 233, -41));
  parent->GetTransform()->SetLocalScale({0.37f, 2.9f, 1.3f});
  GameObject* child = game.CreateGameObject("child");
  child->GetTransform()->SetParent(parent->GetTransform(), false);
  child->GetTransform()->SetLocalPosition({0.123f, 4.56f, -7.89f});
  child->GetTransform()->SetLocalRotation(Quaternion::Euler(3, 71, 9));
  Transform* t = child->GetTransform();
  // Taken before the loop as the exact values to return to.
  const Vector3 local = t->GetLocalPosition();
  const Quaternion localRotation = t->GetLocalRotation();
  for (int frame = 0; frame < 1000; ++frame) {
    // Writing back an unchanged world pose must leave the local one alone. Working it out again
    // through the parent could add a rounding error on each of the 1000 passes.
    t->SetPosition(t->GetPosition());
    t->SetRotation(t->GetRotation());
    t->SetLocalPosition(t->GetLocalPosition());
  }
  // Exact comparison on purpose: a tolerance would hide slow drift.
  EXPECT_EQ(t->GetLocalPosition().x, local.x);
  EXPECT_EQ(t->GetLocalPosition().y, local.y);
  EXPECT_EQ(t->GetLocalPosition().z, local.z);
  EXPECT_EQ(t->GetLocalRotation().w, localRotation.w);
  EXPECT_EQ(t->GetLocalRotation().y, localRotation.y);
  // A real move still lands, however small.
  const Vector3 nudged = t->GetPosition() + Vector3(0, 1e-3f, 0);
  t->SetPosition(nudged);
  // The move is 1e-3 and the tolerance 1e-5, so a nudge swallowed as "unchanged" would fail here.
  ExpectNear(t->GetPosition(), nudged, 1e-5f);
  parent->GetTransform()->SetPosition({0, 0, 0});
  // After the parent moves, the child's world position must follow from the local one again, not
  // from the last value written.
  ExpectNear(t->GetPosition(), parent->GetTransform()->TransformPoint(t->GetLocalPosition()), 1e-5f);
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  GameObject* a = game.CreateGameObject("a");
  GameObject* b = game.CreateGameObject("b");
  a->GetTransform()->SetPosition({1, 2, 3});
  b->GetTransform()->SetPosition({5, 0, 0});
  // Keeps the world position, so the local one becomes (1,2,3) - (5,0,0) = (-4,2,3).
  a->GetTransform()->SetParent(b->GetTransform(), true);
  ExpectNear(a->GetTransform()->GetPosition(), {1, 2, 3});
  ExpectNear(a->GetTransform()->GetLocalPosition(), {-4, 2, 3});
  // Keeps the local values instead: without a parent, (-4,2,3) is read as the world position and
  // the object jumps.
  a->GetTransform()->SetParent(nullptr, false);
  ExpectNear(a->GetTransform()->GetPosition(), {-4, 2, 3});
}

TEST_F(TransformTest, RefusesToParentUnderOwnDescendant) {
  GameObject* a = game.CreateGameObject("a");
  GameObject* b = game.CreateGameObject("b", a->GetTransform());
  // Accepting this would close a loop in which a and b are each other's parent, and a walk up the
  // tree would not end. The call must leave both links as they were.
  a->GetTransform()->SetParent(b->GetTransform());
  EXPECT_EQ(a->GetTransform()->GetParent(), nullptr);
  EXPECT_EQ(b->GetTransform()->GetParent(), a->GetTransform());
}

TEST_F(TransformTest, SiblingOrderAndLookupsByName) {
  GameObject* root = game.CreateGameObject("root");
  Transform* r = root->GetTransform();
  GameObject* a = game.CreateGameObject("a", r);
  GameObject* b = game.CreateGameObject("b", r);
  GameObject* c = game.CreateGameObject("c", r);
  GameObject* deep =
      game.CreateGameObject("ShootTarget", game.CreateGameObject("inner", b->GetTransform())->GetTransform());
  // The order goes from a, b, c to c, a, b, which puts a at index 1.
  c->GetTransform()->SetSiblingIndex(0);
  EXPECT_EQ(r->GetChild(0), c->GetTransform());
  EXPECT_EQ(a->GetTransform()->GetSiblingIndex(), 1);
  // Now b, c, a.
  b->GetTransform()->SetAsFirstSibling();
  EXPECT_EQ(r->GetChild(0), b->GetTransform());

  // Hides everything below b too, so the lookups that follow separate those that see inactive
  // objects from the one that does not.
  b->SetActive(false);
  EXPECT_EQ(r->Find("b"), b->GetTransform()) << "inactive children are found";
  EXPECT_EQ(r->Find("b/inner/ShootTarget"), deep->GetTransform());
  EXPECT_EQ(r->Find("ShootTarget"), nullptr) << "Find looks at direct children only";
  EXPECT_EQ(r->FindDescendant("ShootTarget"), deep->GetTransform());
  EXPECT_EQ(r->FindDescendant("missing"), nullptr);
  EXPECT_EQ(game.Find("ShootTarget"), nullptr) << "the scene search skips inactive objects";
}

TEST_F(TransformTest, ComponentLookupsOnChildrenAndAncestors) {
  GameObject* root = game.CreateGameObject("root");
  GameObject* mid = game.CreateGameObject("mid", root->GetTransform());
  GameObject* leaf = game.CreateGameObject("leaf", mid->GetTransform());
  auto* q = leaf->AddComponent<Quiet>();
  auto* top = root->AddComponent<Quiet>();
  // The search upwards starts at the object itself, so leaf finds its own component before the one
  // on root.
  EXPECT_EQ(leaf->GetComponentInParent<Quiet>(), q);
  EXPECT_EQ(mid->GetComponentInParent<Quiet>(), top);
  EXPECT_EQ(mid->GetComponentInChildren<Quiet>(), q);
  // leaf is switched on itself but inactive through mid, so only root's component is left in the
  // plain search.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Quiet>(true).size(), 2u);
}

// Covers the kinds of reference a copy has to deal with: to a child, to the root itself, to an
// object outside the tree, and a list of them.
struct Gun : Component {
  BH_COMPONENT(Gun, Component)
 public:
  Handle<Transform> muzzle;
  Handle<GameObject> owner;
  Handle<GameObject> outside;
  std::vector<Handle<Transform>> extras;
  // The test uses 7, so a copy that only got this default would be noticed.
  int ammo = 30;
  // Gives each field a name and a member pointer, so general code can reach the handles without
  // knowing Gun.
  static void DescribeFields(FieldBuilder<Gun>& f) {
    f("muzzle", &Gun::muzzle)("owner", &Gun::owner)("outside", &Gun::outside)("extras", &Gun::extras)("ammo",
                                                                                                      &Gun::ammo);
  }
};

TEST_F(TransformTest, InstantiateCopiesTreeAndRemapsInnerReferences) {
  GameObject* other = game.CreateGameObject("other");
  GameObject* tpl = game.CreateGameObject("Rifle");
  tpl->SetTag("Weapon");
  tpl->SetLayer(14);
  GameObject* muzzle = game.CreateGameObject("Muzzle", tpl->GetTransform());
  muzzle->GetTransform()->SetLocalPosition({0, 0, 1});
  GameObject* hiddenPart = game.CreateGameObject("Scope", tpl->GetTransform());
  // The copy must take over this switched-off state, not just the object.
  hiddenPart->SetActive(false);
  auto* gun = tpl->AddComponent<Gun>();
  gun->muzzle = muzzle->GetTransform();
  gun->owner = tpl;
  gun->outside = other;
  gun->extras = {muzzle->GetTransform(), hiddenPart->GetTransform()};
  gun->ammo = 7;

  // The given position applies to the root and the children keep their local poses, so the muzzle
  // at (0,0,1) ends up at (3,0,1).
  GameObject* copy = game.Instantiate(*tpl, Vector3{3, 0, 0}, Quaternion::identity());
  EXPECT_EQ(copy->GetName(), "Rifle(Clone)");
  EXPECT_EQ(copy->GetTag(), "Weapon");
  EXPECT_EQ(copy->GetLayer(), 14);
  auto* g = copy->GetComponent<Gun>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ammo, 7);
  Transform* copiedMuzzle = copy->GetTransform()->Find("Muzzle");
  ASSERT_NE(copiedMuzzle, nullptr);
  // A plain copy of the handle would still point at the template's muzzle; it has to lead to the
  // child of the same place in the copy.
  EXPECT_EQ(g->muzzle.Get(), copiedMuzzle);
  EXPECT_EQ(g->owner.Get(), copy);
  EXPECT_EQ(g->outside.Get(), other) << "references outside the copied tree stay";
  ASSERT_EQ(g->extras.size(), 2u);
  // Handles inside a vector are redirected one by one, also when they point at an inactive object.
  EXPECT_EQ(g->extras[1].Get(), copy->GetTransform()->Find("Scope"));
  EXPECT_FALSE(copy->GetTransform()->Find("Scope")->GetGameObject()->ActiveSelf());
  ExpectNear(copiedMuzzle->GetPosition(), {3, 0, 1});
  EXPECT_EQ(gun->muzzle.Get(), muzzle->GetTransform()) << "the template is untouched";
}

TEST_F(TransformTest, InstantiatedComponentsWakeAfterTheWholeTreeIsBuilt) {
  struct Checker : Component {
    BH_COMPONENT(Checker, Component)
   public:
    // Stays false both when Awake ran before the child existed and when it did not run at all, so
    // one check covers both.
    bool sawChild = false;
    void Awake() override { sawChild = GetTransform()->Find("Child") != nullptr; }
  };
  GameObject* tpl = game.CreateGameObjectForBuild("tpl");
  // Added before the child is made, so waking the component as soon as it is added would be too
  // early.
  tpl->AddComponent<Checker>();
  game.CreateGameObjectForBuild("Child", tpl->GetTransform());
  // The copy takes over this inactive state, which is why it is switched on before the check.
  tpl->SetActive(false);
  game.ActivateBuilt(*tpl);
  GameObject* copy = game.Instantiate(*tpl);
  copy->SetActive(true);
  EXPECT_TRUE(copy->GetComponent<Checker>()->sawChild);
}

struct Target : Component {
  BH_COMPONENT(Target, Component)
 public:
  float lastDamage = 0;
  // Counts calls of both methods.
  int hits = 0;
  void Damage(float amount) {
    lastDamage = amount;
    ++hits;
  }
  void Ping() { ++hits; }
  static void RegisterMethods(MethodTableBuilder<Target>& m) {
    m.Add("Damage", &Target::Damage);
    m.Add("Ping", &Target::Ping);
  }
};

TEST_F(TransformTest, MessagesByNameReachReceiversAndUnknownOnesAreIgnored) {
  GameObject* go = game.CreateGameObject("go");
  auto* t = go->AddComponent<Target>();
  go->AddComponent<Quiet>();
  EXPECT_TRUE(go->SendMessage("Damage", 25.0f));
  EXPECT_FLOAT_EQ(t->lastDamage, 25.0f);
  // Damage takes a float, so the 10 has to be converted before the call.
  EXPECT_TRUE(go->SendMessage("Damage", 10)) << "an integer argument converts";
  EXPECT_FLOAT_EQ(t->lastDamage, 10.0f);
  // An unknown name only gives false; it is not treated as an error by the sender.
  EXPECT_FALSE(go->SendMessage("NoSuchMethod"));
  GameObject* child = game.CreateGameObject("child", go->GetTransform());
  auto* t2 = child->AddComponent<Target>();
  EXPECT_TRUE(go->BroadcastMessage("Ping"));
  // Only the broadcast can have raised this: the child did not exist when the earlier messages
  // were sent.
  EXPECT_EQ(t2->hits, 1);
}

}  // namespace
}  // namespace bh::test
