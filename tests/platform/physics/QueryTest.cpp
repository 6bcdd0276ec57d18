// Ray casts, sphere casts and overlaps: layer masks, distances, order, triggers, starting inside.
#include <algorithm>

#include "PhysicsTestSupport.h"

namespace bh::test {
namespace {

// Places colliders along simple axes and asks the world what a ray, a moving sphere or a resting
// sphere meets. Most tests query without stepping, so they also rely on new colliders being seen
// at once, while later moves need SyncTransforms or a step. Expected distances follow from the
// geometry: the centre's distance minus the half size. Layers come from the project's settings
// file, loaded before each test.
class QueryTest : public PhysicsTest {
 protected:
  void SetUp() override { LoadProjectLayers(); }
};

struct MaskCase {
  const char* name;
  // A function and not a number: the parameters are built before any test runs, while GetMask
  // needs the layer names that SetUp loads. It is called in the test body.
  int (*mask)();
  QueryTriggerInteraction triggers;
  const char* expectedHit;  // null: nothing
  float expectedDistance;
};

class RaycastMaskTest : public QueryTest, public ::testing::WithParamInterface<MaskCase> {};

// Along +z from the origin: a trigger at 2, an "Ignore Raycast" box at 4, a "Cover" box at 6 and
// an "enemy" box at 8 (unit boxes, so their near faces are half a unit closer).
TEST_P(RaycastMaskTest, TheNearestColliderOnTheMaskIsHit) {
  const MaskCase& c = GetParam();
  Box("zone", {0, 0, 2}, {1, 1, 1})->isTrigger = true;
  Box("hidden", {0, 0, 4}, {1, 1, 1}, Layer("Ignore Raycast"));
  Box("cover", {0, 0, 6}, {1, 1, 1}, Layer("Cover"));
  Box("enemy", {0, 0, 8}, {1, 1, 1}, Layer("enemy"));
  RaycastHit hit;
  // The hit is an output and is only read once the call has returned true.
  const bool any = world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask(), c.triggers);
  if (!c.expectedHit) {
    EXPECT_FALSE(any);
    return;
  }
  ASSERT_TRUE(any);
  EXPECT_EQ(hit.collider->GetName(), c.expectedHit);
  EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-3f);
  // The ray starts at the origin with a direction of length 1, so the distance is also the z of
  // the point hit.
  ExpectNear(hit.point, {0, 0, c.expectedDistance}, 1e-3f);
  ExpectNear(hit.normal, {0, 0, -1}, 1e-3f);
}

// With triggers ignored, the default mask passes the zone at 2 and the "Ignore Raycast" box at 4,
// and hits the cover at 6 - 0.5 = 5.5. The last case asks for triggers explicitly, to show that
// the mask excludes the zone as well; its distance is not used.
INSTANTIATE_TEST_SUITE_P(Masks, RaycastMaskTest,
                         ::testing::Values(MaskCase{"DefaultSeesTriggers", [] { return kDefaultRaycastLayers; },
                                                    QueryTriggerInteraction::UseGlobal, "zone", 1.5f},
                                           MaskCase{"IgnoringTriggersSkipsIgnoreRaycast",
                                                    [] { return kDefaultRaycastLayers; },
                                                    QueryTriggerInteraction::Ignore, "cover", 5.5f},
                                           MaskCase{"AllLayersSeeIgnoreRaycast", [] { return kAllLayers; },
                                                    QueryTriggerInteraction::Ignore, "hidden", 3.5f},
                                           MaskCase{"OneLayer", [] { return LayerMask::GetMask("enemy"); },
                                                    QueryTriggerInteraction::UseGlobal, "enemy", 7.5f},
                                           MaskCase{"TwoLayers", [] { return LayerMask::GetMask("enemy", "Cover"); },
                                                    QueryTriggerInteraction::UseGlobal, "cover", 5.5f},
                                           MaskCase{"NoneOnTheMask", [] { return LayerMask::GetMask("Player"); },
                                                    QueryTriggerInteraction::Collide, nullptr, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(QueryTest, GlobalTriggerSettingDecidesForUseGlobal) {
  Box("zone", {0, 0, 2}, {1, 1, 1})->isTrigger = true;
  Box("wall", {0, 0, 6}, {1, 1, 1});
  RaycastHit hit;
  // Applies to queries left at UseGlobal, which is what the short Raycast call below uses.
  world.queriesHitTriggers = false;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->GetName(), "wall");
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, kAllLayers, QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->GetName(), "zone") << "the query's own setting wins";
}

TEST_F(QueryTest, RaycastAllIsNearestFirstAndRaycastPicksTheNearest) {
  // Made far to near so that creation order is not the answer.
  for (float z : {9.0f, 3.0f, 6.0f}) Box("box" + std::to_string(static_cast<int>(z)), {0, 0, z}, {1, 1, 1});
  std::vector<RaycastHit> all = world.RaycastAll(Ray({0, 0, 0}, {0, 0, 1}));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->GetName(), "box3");
  EXPECT_EQ(all[1].collider->GetName(), "box6");
  EXPECT_EQ(all[2].collider->GetName(), "box9");
  // Checks the distances themselves, not only the names, so the order and the reported values must
  // agree.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.distance < b.distance; }));
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider->GetName(), "box3");
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  // The near faces are at 2.5, 5.5 and 8.5, so a length of 6 keeps two of them.
  EXPECT_EQ(world.RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 6.0f).size(), 2u) << "maxDistance cuts the far one";
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit, 2.4f)) << "just short of the first face";
}

TEST_F(QueryTest, RayStartingInsideAColliderDoesNotSeeIt) {
  Box("around", {0, 0, 0}, {2, 2, 2});
  Box("ahead", {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->GetName(), "ahead");
  // RaycastAll leaves out the surrounding box too, and does not report it at distance 0 or at its
  // far side.
  EXPECT_EQ(world.RaycastAll(Ray({0, 0, 0}, {0, 0, 1})).size(), 1u);
  // From outside the same box is hit on its face.
  ASSERT_TRUE(world.Raycast({0, 0, -5}, {0, 0, 1}, hit));
  // The face towards the ray is at z = -1, 4 m from the start at -5.
  EXPECT_EQ(hit.collider->GetName(), "around");
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

// The car has a body but no collider, and the door has a collider but no body. The hit must name
// the door as the collider and find the body on its parent.
TEST_F(QueryTest, HitOnABodysChildColliderNamesTheColliderAndTheBody) {
  GameObject* car = Object("car", {0, 0, 10});
  auto* rb = car->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* door = game.CreateGameObject("door", car->GetTransform());
  // Local -2 under a car at z = 10 puts the door at 8, and its near face at 7.5.
  door->GetTransform()->SetLocalPosition({0, 0, -2});
  door->AddComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->GetGameObject(), door);
  EXPECT_EQ(hit.rigidbody.Get(), rb);
  EXPECT_EQ(hit.GetTransform(), car->GetTransform()) << "the body's transform, as for any collider of a body";
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

struct ShapeCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything; each gets the object
  // and sets up its own shape.
  void (*make)(GameObject*);
  float expectedDistance;  // ray from (0, 0, 0) along +z to a shape centred at z = 5
};

class RaycastShapeTest : public QueryTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RaycastShapeTest, DistanceToEachShapeKind) {
  GameObject* go = Object("shape", {0, 0, 5});
  GetParam().make(go);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, GetParam().expectedDistance, 2e-3f);
  // Every shape here faces the ray squarely on the axis, so the normal points straight back at the
  // start.
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RaycastShapeTest,
    ::testing::Values(ShapeCase{"Sphere", [](GameObject* g) { g->AddComponent<SphereCollider>()->radius = 1.5f; },
                                3.5f},
                      ShapeCase{"ScaledSphere",
                                [](GameObject* g) {
                                  // The scales differ so that the wrong one shows: the largest, 3,
                                  // gives a hit at 3.5, while the z scale of 2 would give 4.
                                  g->GetTransform()->SetLocalScale({1, 3, 2});
                                  g->AddComponent<SphereCollider>()->radius =
                                      0.5f;  // radius 1.5 after the largest scale
                                },
                                3.5f},
                      ShapeCase{"CapsuleAlongZ",
                                [](GameObject* g) {
                                  auto* c = g->AddComponent<CapsuleCollider>();
                                  c->radius = 0.5f;
                                  c->height = 4.0f;
                                  // 2 stands for the z axis. The height includes the round ends,
                                  // so the capsule reaches 4 / 2 = 2 towards the ray and is hit at
                                  // 3; with the ends added on top it would be 2.5.
                                  c->direction = 2;
                                },
                                3.0f},
                      ShapeCase{"BoxWithCentre",
                                [](GameObject* g) {
                                  auto* b = g->AddComponent<BoxCollider>();
                                  // The offset moves the box's middle to z = 4, and half its depth
                                  // of 2 brings the face to 3.
                                  b->center = {0, 0, -1};
                                  b->size = {1, 1, 2};
                                },
                                3.0f},
                      ShapeCase{"ConvexMesh",
                                [](GameObject* g) {
                                  auto* m = g->AddComponent<MeshCollider>();
                                  m->convex = true;
                                  // The eight corners lie unevenly about the object, from 4.5 to 7
                                  // in world z. A mesh wrongly centred on its object would be hit
                                  // at 3.75.
                                  for (float x : {-1.0f, 1.0f})
                                    for (float y : {-1.0f, 1.0f})
                                      for (float z : {-0.5f, 2.0f}) m->vertices.push_back({x, y, z});
                                },
                                4.5f},
                      ShapeCase{"TriangleMeshWall",
                                [](GameObject* g) {
                                  auto* m = g->AddComponent<MeshCollider>();
                                  // The ray at x = y = 0 meets the diagonal from (-2, -2) to (2,
                                  // 2), which both triangles share, so a gap along the seam would
                                  // show as a miss.
                                  m->vertices = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
                                  m->triangles = {0, 1, 2, 0, 2, 3};  // facing -z
                                },
                                5.0f}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The order of a triangle's corners decides which side can be hit. The same wall is seen from z =
// 0 and missed from z = 10, so a wall that must stop rays from both sides needs triangles facing
// both ways.
TEST_F(QueryTest, TriangleMeshesAreOneSided) {
  auto* m = Object("wall", {0, 0, 5})->AddComponent<MeshCollider>();
  m->vertices = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
  m->triangles = {0, 1, 2, 0, 2, 3};
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  EXPECT_FALSE(world.Raycast({0, 0, 10}, {0, 0, -1})) << "from behind";
}

// No step or sync runs between the changes and the queries: switching a collider or its object off
// has to take effect straight away, unlike a move.
TEST_F(QueryTest, DisabledOrDeactivatedCollidersLeaveQueriesAtOnce) {
  BoxCollider* box = Box("box", {0, 0, 5}, {1, 1, 1});
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  box->SetEnabled(false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  box->SetEnabled(true);
  EXPECT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}));
  box->GetGameObject()->SetActive(false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(QueryTest, QueriesSeeMovesOfStaticCollidersFromTheNextStep) {
  BoxCollider* box = Box("box", {0, 0, 5}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "a new collider is seen at once";
  // Queries work on the poses the world last took over, so moving the transform alone changes
  // nothing for them.
  box->GetTransform()->SetPosition({0, 0, 8});
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "not synced yet";
  // Code that moves a static collider and queries within the same frame needs this call. Otherwise
  // the next step brings the pose over, as the move to z = 3 shows.
  world.SyncTransforms();
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  box->GetTransform()->SetPosition({0, 0, 3});
  game.Step(1);
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
}

// A box at z = 5 under an "arm" under a "rig" (both at the origin), with a "mount" at z = 1 beside
// them; after the world has seen the box once, something else changes and the world syncs again.
struct LaterChangeCase {
  const char* name;
  // Gets every object of the scene, so a case can change something other than the box itself.
  void (*change)(Transform& rig, Transform& arm, Transform& mount, BoxCollider& box);
  float expectedDistance;  // along +z from the origin; negative: the default ray mask misses
};

class StaticColliderLaterChangeTest : public QueryTest, public ::testing::WithParamInterface<LaterChangeCase> {};

TEST_P(StaticColliderLaterChangeTest, TheNextSyncSeesChangesMadeAboveOrBesideTheCollider) {
  GameObject* rig = Object("rig", {0, 0, 0});
  GameObject* arm = Object("arm", {0, 0, 0});
  GameObject* mount = Object("mount", {0, 0, 1});
  arm->GetTransform()->SetParent(rig->GetTransform());
  BoxCollider* box = Box("box", {0, 0, 5}, {1, 1, 1});
  box->GetTransform()->SetParent(arm->GetTransform());
  // The world takes the box in with its parents already in place, so what follows is a later
  // change and not part of its creation.
  world.SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  // Fatal on failure, because the distances after the change only mean something if the box was
  // first seen at 5 - 0.5 = 4.5.
  ASSERT_NEAR(hit.distance, 4.5f, 1e-3f);
  // By now the world has had the chance to treat the box as unchanged; the next change must still
  // be noticed.
  world.SyncTransforms();  // nothing changed in between

  GetParam().change(*rig->GetTransform(), *arm->GetTransform(), *mount->GetTransform(), *box);
  world.SyncTransforms();
  const bool any = world.Raycast({0, 0, 0}, {0, 0, 1}, hit);
  if (GetParam().expectedDistance < 0) {
    EXPECT_FALSE(any);
    return;
  }
  ASSERT_TRUE(any);
  EXPECT_NEAR(hit.distance, GetParam().expectedDistance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, StaticColliderLaterChangeTest,
    ::testing::Values(LaterChangeCase{"GrandparentMoved",
                                      [](Transform& rig, Transform&, Transform&, BoxCollider&) {
                                        // Two levels above the collider: the box ends up at 5 - 2
                                        // = 3, so its face is at 2.5, though neither the box nor
                                        // its direct parent was touched.
                                        rig.SetPosition({0, 0, -2});
                                      },
                                      2.5f},
                      // Someone reading the pose in between leaves the world nothing stale to notice by itself.
                      LaterChangeCase{"ParentMovedAndReadBeforeTheSync",
                                      [](Transform&, Transform& arm, Transform&, BoxCollider& box) {
                                        arm.SetPosition({0, 0, 3});
                                        // Reading the position brings the box's transform up to
                                        // date before the world looks at it. The sync must still
                                        // find that the box moved, so it cannot rely on the
                                        // transform being out of date.
                                        EXPECT_NEAR(box.GetTransform()->GetPosition().z, 8.0f, 1e-4f);
                                      },
                                      7.5f},
                      LaterChangeCase{"ParentMovedUnderAnotherObject",
                                      [](Transform&, Transform& arm, Transform& mount, BoxCollider&) {
                                        // False keeps the arm's local pose, so the arm jumps to
                                        // the mount at z = 1 and the box to 6. Keeping the world
                                        // pose would leave the hit at 4.5 and hide the change of
                                        // parent.
                                        arm.SetParent(&mount, false);
                                      },
                                      5.5f},
                      LaterChangeCase{"LayerChangedToIgnoreRaycast",
                                      [](Transform&, Transform&, Transform&, BoxCollider& box) {
                                        // The default ray mask leaves this layer out, so the box
                                        // should vanish from the query though it has not moved.
                                        box.GetGameObject()->SetLayer(
                                            box.GetGame().State<PhysicsLayers>().NameToLayer("Ignore Raycast"));
                                      },
                                      -1.0f},
                      LaterChangeCase{"ResizedInPlace",
                                      [](Transform&, Transform&, Transform&, BoxCollider& box) {
                                        // The size is a plain field with no setter to announce the
                                        // change, so the sync has to compare it. Depth 3 about z =
                                        // 5 puts the face at 3.5.
                                        box.size = {1, 1, 3};
                                      },
                                      3.5f}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(QueryTest, SphereCastStopsWhereTheSphereTouchesAndSkipsWhatItStartsIn) {
  Box("wall", {0, 0, 6}, {4, 4, 1});
  // The sphere overlaps this box at the start, and as with rays such a collider is passed over.
  Box("start", {0, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20.0f));
  EXPECT_EQ(hit.collider->GetName(), "wall");
  EXPECT_NEAR(hit.distance, 5.0f, 1e-2f) << "face at 5.5 minus the radius";
  // The distance is how far the sphere's centre travels, while the point lies on the wall: 5.0 of
  // travel plus the radius 0.5 is 5.5.
  EXPECT_NEAR(hit.point.z, 5.5f, 1e-2f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-2f);
  // Off to the side the sphere grazes past the wall's edge at x = 2.
  EXPECT_FALSE(world.SphereCast({2.6f, 0, -3}, 0.5f, {0, 0, 1}, hit, 20.0f));
  // The wall ends at x = 2. From 2.4 the sphere reaches in to 1.9 and hits; from 2.6 it only
  // reaches 2.1 and misses.
  EXPECT_TRUE(world.SphereCast({2.4f, 0, -3}, 0.5f, {0, 0, 1}, hit, 20.0f));
  EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 4.0f)) << "short of the wall";
}

TEST_F(QueryTest, OverlapSphereTestsTheShapesNotTheirBoxes) {
  Box("near", {1, 0, 0}, {1, 1, 1});
  // A box turned 45 degrees: its bounds reach the sphere, its corner does not.
  BoxCollider* turned = Box("turned", {2.2f, 2.2f, 0}, {1, 1, 1});
  // The nearest point of the turned box is about 3.11 - 0.5 = 2.61 from the origin, just outside
  // 2.5, while the corner of its bounds is only about 2.11 away. Unturned, the box itself would be
  // at 2.40 and would be found, so the turn, made before the first query, must count.
  turned->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 45));
  // Reaches from z = 2 to 4, so it lies within 2.5; being a trigger, it drops out when triggers
  // are ignored.
  Sphere("ball", {0, 0, 3}, 1.0f)->isTrigger = true;
  Box("far", {10, 0, 0}, {1, 1, 1}, Layer("Cover"));
  auto names = [](const std::vector<Collider*>& list) {
    std::vector<std::string> out;
    for (Collider* c : list) out.push_back(c->GetName());
    // Sorted because the order in which overlaps are returned is not part of what is tested.
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(world.OverlapSphere({0, 0, 0}, 2.5f)), (std::vector<std::string>{"ball", "near"}));
  EXPECT_EQ(names(world.OverlapSphere({0, 0, 0}, 2.5f, kAllLayers, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"near"}));
  EXPECT_EQ(names(world.OverlapSphere({0, 0, 0}, 20.0f, LayerMask::GetMask("Cover"))),
            (std::vector<std::string>{"far"}));
  // The far box begins at x = 9.5. A sphere at 9 with radius 0.6 reaches 9.6 and touches it, while
  // one at 8 with radius 1.4 ends at 9.4.
  EXPECT_TRUE(world.CheckSphere({9, 0, 0}, 0.6f, kAllLayers));
  EXPECT_FALSE(world.CheckSphere({8, 0, 0}, 1.4f, kAllLayers));
}

TEST_F(QueryTest, OverlapSphereFindsEachColliderOfACompoundBody) {
  GameObject* root = Object("root", {0, 0, 0});
  root->AddComponent<Rigidbody>()->useGravity = false;
  for (int i = 0; i < 3; ++i) {
    GameObject* part = game.CreateGameObject("part" + std::to_string(i), root->GetTransform());
    // The parts sit at x = 0, 3 and 6 and have a radius of 0.5. A query radius of 4 covers the
    // second, which begins at 2.5, but not the third, which begins at 5.5; 7 covers all three.
    part->GetTransform()->SetLocalPosition({static_cast<float>(i) * 3.0f, 0, 0});
    part->AddComponent<SphereCollider>();
  }
  // The result has one entry per collider, not per body, so code that deals damage per body has to
  // merge the entries itself.
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 4.0f).size(), 2u);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 7.0f).size(), 3u);
}

TEST_F(QueryTest, ClosestPointAndBoundsFollowTheShape) {
  BoxCollider* box = Box("box", {0, 0, 0}, {2, 2, 2});
  box->GetTransform()->SetRotation(Quaternion::Euler(0, 45, 0));
  ExpectNear(box->ClosestPoint({0, 0, 0.5f}), {0, 0, 0.5f}, 1e-5f, "inside: the point itself");
  // Turned by 45 degrees about y, the 2 m box points an edge along z, half its diagonal from the
  // middle: 1.41 instead of 1. The bounds grow to the same reach in x and z and keep their height.
  const float corner = std::sqrt(2.0f);
  ExpectNear(box->ClosestPoint({0, 0, 5}), {0, 0, corner}, 1e-4f, "the turned box's corner");
  ExpectNear(box->GetBounds().extents, {corner, 1, corner}, 1e-4f);
  CapsuleCollider* capsule = Object("capsule", {5, 0, 0})->AddComponent<CapsuleCollider>();
  // The default capsule stands along y with height 2 and radius 0.5, so its tip is at y = 1.
  ExpectNear(capsule->ClosestPoint({5, 10, 0}), {5, 1, 0}, 1e-5f);
  // At y = 0.25 the point is beside the straight part, so the nearest point is straight across,
  // one radius from the axis.
  ExpectNear(capsule->ClosestPoint({7, 0.25f, 0}), {5.5f, 0.25f, 0}, 1e-5f);
  // Asks this one collider only, not the world. The hit is a temporary that lasts until the end of
  // the statement; only the result is checked.
  EXPECT_TRUE(box->Raycast(Ray({0, 0, -5}, {0, 0, 1}), *std::make_unique<RaycastHit>(), 10.0f));
}

}  // namespace
}  // namespace bh::test

namespace bh::test {
namespace {

// Covers meshes filled by code after the component is already enabled. The collider has to cope
// with an empty vertex list, take shape once there are vertices, and rebuild when told to. Each
// change shows after a step.
TEST_F(PhysicsTest, MeshColliderFilledAfterItWasEnabledTakesShapeAtTheNextStep) {
  auto* mesh = Object("part", {0, 0, 5})->AddComponent<MeshCollider>();
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1})) << "no vertices yet";
  mesh->convex = true;
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f}) mesh->vertices.push_back({x, y, z});
  // The first fill needs no MarkMeshChanged. The cube reaches 1 m towards the ray, so it is hit at
  // 5 - 1 = 4.
  game.Step(1);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
  for (Vector3& v : mesh->vertices) v = v * 2.0f;  // edited in place: the owner says so
  // The list still holds eight vertices and only their values differ, so the edit has to be
  // announced. Doubled, the cube reaches 2 m and is hit at 3.
  mesh->MarkMeshChanged();
  game.Step(1);
  ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 2e-3f);
}

}  // namespace
}  // namespace bh::test
