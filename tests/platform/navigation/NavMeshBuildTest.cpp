/*
 * Builds navigation meshes from small scenes or bare geometry and checks the result: clearances,
 * slopes, steps and headroom, which colliders count, tiling, caching, size limits, queries and
 * links. The scene tests place objects and settings in a NavWorld, call Build, and then probe the
 * mesh, often through Nearest and WalkableAt or a planned path. Expected numbers come from the
 * shapes plus the agent radius, with slack in voxels because the surface is built on a voxel grid.
 * Tests that count warnings take the count before the build and compare it afterwards. The cache,
 * tile grid and hull tests call those parts directly, partly without a world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/navigation/NavMeshBuildCache.h"
#include "platform/navigation/NavMeshGeometry.h"
#include "platform/navigation/NavWorld.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace bh::test {
namespace {

// Height is left out because the surface may lie a little off the true ground; tests that care
// about height check y on its own.
float Flat(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

// The mesh's nearest point to 'p' at ground level, or a far-off marker when there is none near.
Vector3 Nearest(NavMeshSystem& nav, Vector3 p, float within = 3.0f) {
  // A miss fails any upper bound on the distance by itself, so callers need no separate test for
  // it. A lower bound alone would pass with the marker, so pair it with an upper one.
  NavMeshHit hit;
  return nav.SamplePosition(p, hit, within) ? hit.position : Vector3(1e6f, 1e6f, 1e6f);
}

// The search reaches 0.5 m, yet only a point within 5 cm sideways counts. Beside a hole whose rim
// is 0.3 m away, a point is found but the answer is still false. Since the reach includes height,
// 'p' has to lie near the surface.
bool WalkableAt(NavMeshSystem& nav, Vector3 p) { return Flat(Nearest(nav, p, 0.5f), p) < 0.05f; }

// ---- collider shapes ----------------------------------------------------------------------

struct ShapeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*add)(GameObject&);
  float halfWidth;  // the shape's footprint half-width along z, seen from its centre
};

class ColliderShapes : public ::testing::TestWithParam<ShapeCase> {};

// The mesh point nearest to the shape's centre lies on the rim of the hole, so its distance is the
// half-width plus the agent radius. The rim follows whole voxels, hence bounds of 1.5 voxels
// inward and 2 outward instead of one exact figure.
TEST_P(ColliderShapes, CutAHoleOfTheirFootprintPlusTheAgentRadius) {
  const ShapeCase& c = GetParam();
  NavWorld w;
  w.Ground(20.0f);
  GameObject* pillar = w.game.CreateGameObject(c.name);
  pillar->GetTransform()->SetPosition({0, 0, 0});
  c.add(*pillar);
  ASSERT_TRUE(w.Build());
  const float radius = w.nav->Settings().agentRadius, voxel = w.nav->Settings().cellSize;
  const Vector3 n = Nearest(*w.nav, {0, 0, 0});
  EXPECT_GE(Flat(n, {0, 0, 0}), c.halfWidth + radius - 1.5f * voxel);
  EXPECT_LE(Flat(n, {0, 0, 0}), c.halfWidth + radius + 2.0f * voxel);
  EXPECT_NEAR(n.y, 0.0f, 0.06f) << "the ground around it, not its top";
  // Open ground well away from the shape must still be there, so a hole that swallows the whole
  // floor fails.
  EXPECT_TRUE(WalkableAt(*w.nav, {0, 0, 5}));
}

INSTANTIATE_TEST_SUITE_P(NavMeshBuildTest, ColliderShapes,
                         ::testing::Values(ShapeCase{"box",
                                                     [](GameObject& g) {
                                                       g.AddComponent<BoxCollider>()->size = {2, 3, 2};
                                                     },
                                                     1.0f},
                                           ShapeCase{"scaledBox",
                                                     [](GameObject& g) {
                                                       g.GetTransform()->SetLocalScale({2, 3, 0.5f});
                                                       // Scale and size multiply: 0.5 times 4 gives 2 m
                                                       // along z, and 2 times 1 gives 2 m along x, so the
                                                       // half-width is 1 both ways.
                                                       g.AddComponent<BoxCollider>()->size = {1, 1, 4};
                                                     },
                                                     1.0f},
                                           ShapeCase{"sphere",
                                                     [](GameObject& g) {
                                                       auto* s = g.AddComponent<SphereCollider>();
                                                       s->radius = 1.0f;
                                                       // Raised by its radius, the sphere rests on the
                                                       // ground and has its full width at 1 m up.
                                                       s->center = {0, 1, 0};
                                                     },
                                                     1.0f},
                                           ShapeCase{"standingCapsule",
                                                     [](GameObject& g) {
                                                       auto* s = g.AddComponent<CapsuleCollider>();
                                                       s->radius = 0.6f;
                                                       s->height = 3.0f;
                                                       s->center = {0, 1.5f, 0};
                                                     },
                                                     0.6f},
                                           ShapeCase{"lyingCapsule",
                                                     [](GameObject& g) {
                                                       auto* s = g.AddComponent<CapsuleCollider>();
                                                       s->radius = 0.8f;
                                                       s->height = 5.0f;
                                                       // Direction 0 lays the long axis along x, so the 5 m
                                                       // length does not count along z and only the radius
                                                       // is left as the half-width.
                                                       s->direction = 0;
                                                       s->center = {0, 0.8f, 0};
                                                     },
                                                     0.8f},
                                           ShapeCase{"convexMesh",
                                                     [](GameObject& g) {
                                                       auto* m = g.AddComponent<MeshCollider>();
                                                       m->convex = true;
                                                       // Only the eight corners are given, no triangles, so
                                                       // the solid must come from their convex hull. It
                                                       // reaches 1.0 along x but 1.2 along z, so the
                                                       // nearest rim can lie 0.2 m closer than the stated
                                                       // half-width; the lower slack of 1.5 voxels has to
                                                       // cover that.
                                                       for (float y : {0.0f, 2.5f})
                                                         for (float x : {-1.0f, 1.0f})
                                                           for (float z : {-1.2f, 1.2f})
                                                             m->vertices.push_back({x, y, z});
                                                     },
                                                     1.2f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NavMeshBuildTest, TriangleMeshColliderIsAWalkableSurface) {
  NavWorld w;
  GameObject* floor = w.game.CreateGameObject("deck");
  floor->GetTransform()->SetPosition({0, 3, 0});
  floor->GetTransform()->SetLocalScale({-1, 1, 1});  // mirrored: faces must still point up
  auto* m = floor->AddComponent<MeshCollider>();
  m->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
  // Both triangles are wound so that the cross product of their edges points up. The scale of -1
  // along x turns that order over, and unless the build makes up for it the deck would face down
  // and not be walkable.
  m->triangles = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(w.Build());
  const Vector3 n = Nearest(*w.nav, {1, 3.5f, 1});
  EXPECT_LT(Flat(n, {1, 0, 1}), 1e-3f);
  EXPECT_NEAR(n.y, 3.0f, 0.06f);
}

TEST(NavMeshBuildTest, AgentsFollowTheHeightOfUnevenGround) {
  NavWorld w;
  // The steepest slope is 0.6 * 0.4 = 0.24, about 13 degrees, so slope limits play no part and
  // only the height following is tested.
  auto height = [](float x, float z) { return 0.6f * std::sin(x * 0.4f) * std::cos(z * 0.3f); };
  auto* m = w.game.CreateGameObject("terrain")->AddComponent<MeshCollider>();
  const int n = 40;
  const float step = 0.5f;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      // With n = 40 and a step of 0.5 the grid runs from -10 to 10 on both axes.
      const float x = (i - n / 2) * step, z = (j - n / 2) * step;
      m->vertices.push_back({x, height(x, z), z});
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Vertices are stored row by row with n + 1 to a row: for i = 1, j = 0 the corners are a =
      // 41, b = 42, c = 82 and d = 83. The orders a, b, d and a, d, c make both faces point up.
      const int a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      m->triangles.insert(m->triangles.end(), {a, b, d, a, d, c});
    }
  ASSERT_TRUE(w.Build());
  const float voxel = w.nav->Settings().cellHeight;
  NavMeshAgent* agent = w.Agent({-8, height(-8, -6), -6});
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination({8, height(8, 6), 6}));
  double sum = 0, worst = 0;
  int frames = 0;
  // The predicate doubles as a recorder: it measures the height error on each step and ends the
  // run once the agent has no path left. The sum keeps the sign, so errors above and below cancel
  // in the mean, while the worst value uses the magnitude.
  w.StepUntil([&] {
    const Vector3 p = agent->GetTransform()->GetPosition();
    const float e = p.y - height(p.x, p.z);
    sum += e;
    worst = std::max<double>(worst, std::fabs(e));
    ++frames;
    return !agent->HasPath();
  });
  // Guards against a walk that ends at once, which would leave too few samples for the mean to say
  // anything.
  ASSERT_GT(frames, 100);
  // The surface rounds up to whole voxels, so on average the agent stands a little high.
  EXPECT_LT(std::fabs(sum / frames), voxel);
  // A single spot may be further off than the mean, since polygons span the curved ground with
  // flat pieces.
  EXPECT_LT(worst, 3 * voxel);
}

// ---- what counts as static geometry -------------------------------------------------------

struct StaticCase {
  const char* name;
  void (*setup)(GameObject& box, NavWorld& w);
  bool blocks;
};

class StaticGeometry : public ::testing::TestWithParam<StaticCase> {};

// The box stands on the origin and is 3 m wide, so when it blocks, the nearest ground is more than
// 1.5 m away and the probe under it fails. When it is left out, the ground there is walkable as if
// the box were absent.
TEST_P(StaticGeometry, OnlySolidCollidersThatNothingMovesBlockTheMesh) {
  const StaticCase& c = GetParam();
  NavWorld w;
  w.Ground(20.0f);
  GameObject* box = w.Box("box", {0, 1, 0}, {3, 2, 3});
  c.setup(*box, w);
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(!WalkableAt(*w.nav, {0, 0, 0}), c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    NavMeshBuildTest, StaticGeometry,
    ::testing::Values(
        StaticCase{"plain", [](GameObject&, NavWorld&) {}, true},
        StaticCase{"trigger", [](GameObject& b, NavWorld&) { b.GetComponent<BoxCollider>()->isTrigger = true; }, false},
        StaticCase{"dynamicBody", [](GameObject& b, NavWorld&) { b.AddComponent<Rigidbody>(); }, false},
        StaticCase{"kinematicBody", [](GameObject& b, NavWorld&) { b.AddComponent<Rigidbody>()->isKinematic = true; },
                   true},
        StaticCase{"childOfDynamicBody",
                   [](GameObject& b, NavWorld& w) {
                     GameObject* parent = w.game.CreateGameObject("crate");
                     // The body is on the parent and the box itself has none, so the build has to
                     // look up the hierarchy to see that physics moves it.
                     parent->AddComponent<Rigidbody>();
                     b.GetTransform()->SetParent(parent->GetTransform());
                   },
                   false},
        StaticCase{"onAnAgent", [](GameObject& b, NavWorld&) { b.AddComponent<NavMeshAgent>(); }, false},
        StaticCase{"kinematicBoneOfAnAgent",
                   [](GameObject& b, NavWorld& w) {
                     GameObject* soldier = w.game.CreateGameObject("soldier");
                     soldier->AddComponent<NavMeshAgent>();
                     b.GetTransform()->SetParent(soldier->GetTransform());
                     // A kinematic body alone would still block, as the case "kinematicBody"
                     // shows; it is the agent further up that rules this box out.
                     b.AddComponent<Rigidbody>()->isKinematic = true;
                   },
                   false},
        StaticCase{"excludedLayer",
                   [](GameObject& b, NavWorld& w) {
                     b.SetLayer(14);
                     // The mask has a one for each layer except 14, so the ground stays in. If the
                     // ground were lost as well, there would be no mesh and the probe would fail.
                     w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>()->includeLayers = ~(1 << 14);
                   },
                   false},
        StaticCase{"disabledCollider",
                   [](GameObject& b, NavWorld&) { b.GetComponent<BoxCollider>()->SetEnabled(false); }, false},
        StaticCase{"inactiveParent",
                   [](GameObject& b, NavWorld& w) {
                     GameObject* parent = w.game.CreateGameObject("group");
                     b.GetTransform()->SetParent(parent->GetTransform());
                     // The box stays active in its own right; only the parent is switched off, so
                     // the state of the whole chain has to count.
                     parent->SetActive(false);
                   },
                   false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(NavMeshBuildTest, ObjectsBuiltButNotYetActivatedAreIncluded) {
  NavWorld w;
  Scene& level = w.game.CreateScene("level");
  GameObject* root = w.game.CreateGameObjectForBuild("root", nullptr, &level);
  GameObject* ground = w.game.CreateGameObjectForBuild("ground", root->GetTransform());
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  // The box is 1 m thick and its object sits at y = -0.5, which puts the top at y = 0, where the
  // probes look.
  ground->AddComponent<NavMeshSource>()->SetBox(Vector3::zero(), {20, 1, 20});
  GameObject* hidden = w.game.CreateGameObjectForBuild("hiddenBlock", root->GetTransform());
  hidden->GetTransform()->SetPosition({5, 1, 0});
  hidden->AddComponent<NavMeshSource>()->SetBox(Vector3::zero(), {3, 2, 3});
  // Its 3 m footprint covers the second probe at x = 5, so that probe fails if the build takes in
  // the inactive object.
  hidden->SetActive(false);
  ASSERT_TRUE(w.nav->Build(level));  // before the tree wakes, as a scene loader does
  w.game.ActivateBuilt(*root);
  EXPECT_TRUE(WalkableAt(*w.nav, {0, 0, 0}));
  EXPECT_TRUE(WalkableAt(*w.nav, {5, 0, 0})) << "an inactive object is not geometry";
}

// ---- slopes, steps, headroom ----------------------------------------------------------------

struct TerrainCase {
  const char* name;
  float rampDegrees;  // 0: no ramp, a platform of 'height' to step onto
  float height;
  float overhang;  // > 0: a slab over the way with its underside at this height
  NavMeshPathStatus expected;
};

class Terrain : public ::testing::TestWithParam<TerrainCase> {};

// Start and goal lie on opposite sides of one obstacle, and the path status tells whether the
// agent can pass it. The obstacle is a slab to walk under, a bare step, or a platform with a ramp
// leading up to it.
TEST_P(Terrain, SlopesStepsAndHeadroomFollowTheAgentSettings) {
  const TerrainCase& c = GetParam();
  NavWorld w;
  w.Ground(30.0f);
  Vector3 goal(8, 0, 0);
  // The slab is 0.3 m thick, so its centre lies 0.15 m above the wanted underside. It spans the
  // full 30 m of ground along z, which leaves no way round when the room beneath is too low.
  if (c.overhang > 0) {
    // A slab across the whole ground between the start and the goal.
    w.Box("slab", {0, c.overhang + 0.15f, 0}, {4, 0.3f, 30});
  } else {
    // The platform reaches from x = 4 to x = 12, and the goal is on top, so the only ways up are
    // its edge or the ramp.
    w.Box("platform", {8, c.height / 2, 0}, {8, c.height, 8});
    goal = {8, c.height, 0};
    if (c.rampDegrees > 0) {
      const float a = c.rampDegrees * Mathf::Deg2Rad;
      // A 1.5 m rise at 20 degrees gives a ramp 4.39 m long over a run of 4.12 m, so its foot is
      // at x = -0.12.
      const float len = c.height / std::sin(a), run = c.height / std::tan(a);
      Quaternion tilt = Quaternion::Euler(0, 0, c.rampDegrees);
      // The ramp must climb towards +x. The sign is taken from where the rotation really sends the
      // right vector, so the test does not depend on the turning direction of Euler angles.
      if ((tilt * Vector3::right()).y < 0) tilt = Quaternion::Euler(0, 0, -c.rampDegrees);
      // These are the ends of the ramp's upper face. The box centre goes half the thickness, 0.05
      // m, below their midpoint along the tilted down direction, so that the face itself meets the
      // ground and the platform edge.
      Vector3 top(4, c.height, 0), bottom(4 - run, 0, 0);
      w.Box("ramp", (top + bottom) * 0.5f - tilt * Vector3(0, 0.05f, 0), {len, 0.1f, 3}, tilt);
    }
  }
  ASSERT_TRUE(w.Build());
  NavMeshPath path;
  // A partial path also returns true, so this holds for the blocked cases too and only the status
  // tells them apart.
  ASSERT_TRUE(w.nav->CalculatePath({-8, 0, 0}, goal, path));
  EXPECT_EQ(path.status, c.expected);
}

// The values come from both sides of a limit: 40 and 55 degrees for slope, 0.3 and 0.6 m for step
// height, 2.3 and 1.2 m for headroom. Changing the default agent settings past one of them changes
// the expected status.
INSTANTIATE_TEST_SUITE_P(
    NavMeshBuildTest, Terrain,
    ::testing::Values(TerrainCase{"gentleRamp", 20, 1.5f, 0, NavMeshPathStatus::PathComplete},
                      TerrainCase{"steepButWalkableRamp", 40, 1.5f, 0, NavMeshPathStatus::PathComplete},
                      TerrainCase{"tooSteepRamp", 55, 1.5f, 0, NavMeshPathStatus::PathPartial},
                      TerrainCase{"lowStep", 0, 0.3f, 0, NavMeshPathStatus::PathComplete},
                      TerrainCase{"tooHighStep", 0, 0.6f, 0, NavMeshPathStatus::PathPartial},
                      TerrainCase{"roomUnderneath", 0, 0, 2.3f, NavMeshPathStatus::PathComplete},
                      TerrainCase{"tooLowToPassUnder", 0, 0, 1.2f, NavMeshPathStatus::PathPartial}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- settings -----------------------------------------------------------------------------

TEST(NavMeshBuildTest, AgentRadiusOfTheSceneSettingsSetsTheClearance) {
  for (float radius : {0.3f, 0.5f, 1.0f}) {
    SCOPED_TRACE(radius);
    NavWorld w;
    w.Ground(20.0f);
    w.Box("pillar", {0, 1, 0}, {2, 2, 2});
    w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>()->agentRadius = radius;
    ASSERT_TRUE(w.Build());
    EXPECT_FLOAT_EQ(w.nav->Settings().agentRadius, radius);
    // The pillar is 1 m from centre to face, so a radius of 0.5 expects the rim at 1.5 m. The
    // slack of 0.3 m is wider than the step between the two smaller radii, which is why the
    // setting itself is compared as well.
    EXPECT_NEAR(Flat(Nearest(*w.nav, {0, 0, 0}), {0, 0, 0}), 1.0f + radius, 0.3f);
  }
}

TEST(NavMeshBuildTest, OutOfRangeSettingsAreReportedAndClamped) {
  NavWorld w;
  w.Ground(10.0f);
  NavMeshBuildSettings s;
  s.cellSize = -1.0f;
  s.agentMaxSlope = 120.0f;
  int warnings = w.game.GetLog().WarningCount();
  ASSERT_TRUE(w.nav->Build(w.game.LoadedScenes(), &s));
  // One warning for each of the two bad values and none for the defaults. The build still
  // succeeds, because the values are clamped and not refused.
  EXPECT_EQ(w.game.GetLog().WarningCount(), warnings + 2);
  EXPECT_TRUE(WalkableAt(*w.nav, {0, 0, 0}));
}

TEST(NavMeshBuildTest, NothingToBuildFromIsAWarningAndNoMesh) {
  NavWorld w;
  w.game.CreateGameObject("empty");
  const int warnings = w.game.GetLog().WarningCount();
  EXPECT_FALSE(w.Build());
  EXPECT_FALSE(w.nav->HasMesh());
  EXPECT_GT(w.game.GetLog().WarningCount(), warnings);
  NavMeshHit hit;
  // A query without a mesh has to report a miss, even with a wide search distance.
  EXPECT_FALSE(w.nav->SamplePosition({0, 0, 0}, hit, 10.0f));
}

TEST(NavMeshBuildTest, UnloadingTheSceneOfTheMeshDropsItOtherScenesDoNot) {
  NavWorld w;
  Scene& level = w.game.CreateScene("level");
  // Made active before the ground is created, so that the ground belongs to the level, the only
  // scene the build is given.
  w.game.SetActiveScene(level);
  w.Ground(10.0f);
  NavMeshAgent* agent = w.Agent({0, 0, 0});
  Scene& ui = w.game.CreateScene("ui");
  ASSERT_TRUE(w.nav->Build(level));
  ASSERT_TRUE(agent->IsOnNavMesh());
  // The order matters: the unrelated scene goes first, while the mesh is still there to be lost.
  // The agent pointer is not used after the level is unloaded.
  w.game.UnloadScene(ui);
  EXPECT_TRUE(w.nav->HasMesh());
  w.game.UnloadScene(level);
  EXPECT_FALSE(w.nav->HasMesh());
}

// ---- tiles and threads ----------------------------------------------------------------------

TEST(NavMeshBuildTest, SmallTilesJoinIntoOneMesh) {
  NavWorld w;
  w.Ground(40.0f);
  w.Box("pillar", {3.1f, 1, 3.1f}, {2, 2, 2});  // across a tile corner
  auto* settings = w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>();
  settings->tileSize = 32;  // 6.4 m tiles
  ASSERT_TRUE(w.Build());
  // 40 m over 6.4 m is 6.25, so at least 6 tiles are needed along each side, or 36 together.
  EXPECT_GE(w.nav->LastBuild().tiles, 36);
  NavMeshPath path;
  ASSERT_TRUE(w.nav->CalculatePath({-18, 0, -17}, {18, 0, 17}, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // The straight line of about 49.5 m runs through the pillar. Rounding a corner of its hole adds
  // only some 0.2 m, so the slack allows that detour but not a path that wanders at the tile
  // borders.
  EXPECT_NEAR(path.Length(), Vector3::Distance({-18, 0, -17}, {18, 0, 17}), 0.3f);
  EXPECT_FALSE(WalkableAt(*w.nav, {3.1f, 0, 3.1f}));
}

TEST(NavMeshBuildTest, TheNumberOfBuildThreadsDoesNotChangeTheMesh) {
  auto build = [](int threads) {
    NavWorld w;
    w.Ground(50.0f);
    // The boxes step 3.7 m along x while z cycles through -7, 0 and 7, which spreads the work over
    // many tiles.
    for (int i = 0; i < 12; ++i) w.Box("cover", {-20.0f + i * 3.7f, 0.5f, (i % 3 - 1) * 7.0f}, {1.5f, 1, 0.6f});
    w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>()->tileSize = 64;
    w.nav->SetBuildThreads(threads);
    w.nav->SetBuildCache(nullptr);  // both really built
    EXPECT_TRUE(w.Build());
    return w.nav->CalculateTriangulation();
  };
  const NavMeshTriangulation one = build(1), four = build(4);
  ASSERT_EQ(one.indices.size(), four.indices.size());
  ASSERT_EQ(one.vertices.size(), four.vertices.size());
  // Vertices are compared exactly and in order, so tiles finished in another order by four threads
  // must not show in the result.
  for (size_t i = 0; i < one.vertices.size(); ++i) ASSERT_EQ(one.vertices[i], four.vertices[i]) << i;
}

// ---- the build cache -----------------------------------------------------------------------

std::vector<float> Flatten(const NavMeshTriangulation& t) {
  // Writes out the corners of the triangles, nine floats for each, so two meshes can be compared
  // with a plain vector comparison. A shared vertex appears once for each corner that uses it.
  std::vector<float> out;
  for (int i : t.indices) out.insert(out.end(), {t.vertices[i].x, t.vertices[i].y, t.vertices[i].z});
  return out;
}

TEST(NavMeshBuildTest, TheSameInputsReuseTheMeshAndAnyChangeBuildsAgain) {
  // Declared before the worlds that are given its address, so it is destroyed after them.
  NavMeshBuildCache cache;
  NavWorld w;
  w.nav->SetBuildCache(&cache);
  w.Ground(20.0f);
  GameObject* box = w.Box("box", {0, 1, 0}, {2, 2, 2});
  auto* settings = w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>();
  settings->offMeshLinks.push_back({{-4, 0, 0}, {4, 0, 0}, false, 1.0f});
  ASSERT_TRUE(w.Build());
  EXPECT_FALSE(w.nav->LastBuild().cached);
  const std::vector<float> first = Flatten(w.nav->CalculateTriangulation());

  // Another game loading the same level gets the same mesh, links included, without a build.
  NavWorld again;
  again.nav->SetBuildCache(&cache);
  again.Ground(20.0f);
  again.Box("box", {0, 1, 0}, {2, 2, 2});
  // The links are part of what is compared, so they are copied from the first world; a different
  // link would miss the cache.
  again.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>()->offMeshLinks = settings->offMeshLinks;
  ASSERT_TRUE(again.Build());
  EXPECT_TRUE(again.nav->LastBuild().cached);
  EXPECT_EQ(again.nav->LastBuild().offMeshLinks, 1);
  EXPECT_EQ(Flatten(again.nav->CalculateTriangulation()), first);
  NavMeshAgent* agent = again.Agent({-6, 0, 0});
  again.game.Frame();
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  EXPECT_GT(again.StepUntil([&] { return agent->IsOnOffMeshLink(); }), 0) << "the cached link is usable";

  struct Change {
    const char* what;
    std::function<void()> apply;
    // Tells a change of the surface from a change that only has to miss the cache.
    bool changesSurface;
  };
  const Change changes[] = {
      {"a moved box",
       [&] {
         box->GetTransform()->SetPosition({3, 1, 0});
       },
       true},
      {"another agent radius", [&] { settings->agentRadius = 0.8f; }, true},
      {"a moved link",
       [&] {
         settings->offMeshLinks[0].end = {4, 0, 3};
       },
       false},
  };
  // The changes pile up and are not undone, so each rebuilt mesh is compared with the one just
  // before it, not with the first. Otherwise the moved link would seem to change the surface
  // because of the earlier box and radius.
  std::vector<float> before = first;
  for (const Change& c : changes) {
    c.apply();
    ASSERT_TRUE(w.Build()) << c.what;
    EXPECT_FALSE(w.nav->LastBuild().cached) << c.what;
    const std::vector<float> rebuilt = Flatten(w.nav->CalculateTriangulation());
    EXPECT_EQ(rebuilt != before, c.changesSurface) << c.what;
    before = rebuilt;
  }
  EXPECT_FALSE(WalkableAt(*w.nav, {3, 0, 0})) << "the mesh follows the box to its new place";
  // A spot clear of the box, so the check above cannot pass merely because there is no mesh.
  EXPECT_TRUE(WalkableAt(*w.nav, {-0.5f, 0, -3.5f}));
}

TEST(NavMeshBuildTest, TheCacheKeepsOnlyItsCapacityDroppingTheLeastRecentlyUsed) {
  NavMeshBuildCache cache(2);
  NavMeshGeometry ground[3];
  // Sides of 8, 9 and 10 m make three different inputs, so none can be served from another's
  // entry.
  for (int i = 0; i < 3; ++i) ground[i].AddBox(Matrix4x4::identity(), {0, -0.5f, 0}, {8.0f + i, 1, 8.0f + i});
  const NavMeshBuildSettings s;
  bool hit = false;
  auto get = [&](int i) { return cache.Get(ground[i], s, {}, 1, hit); };
  const auto zero = get(0);
  EXPECT_FALSE(hit);
  get(1);
  // Serves the very entry made before and also marks it as freshly used, which leaves 1 as the
  // oldest.
  EXPECT_EQ(get(0), zero);
  EXPECT_TRUE(hit);
  get(2);  // drops 1, the least recently used
  // The checks that follow must ask for 0 before 1. Fetching 1 builds it again, and with room for
  // two that would drop 0, by then the least recently used.
  EXPECT_EQ(cache.Size(), 2u);
  get(0);
  EXPECT_TRUE(hit);
  get(1);
  EXPECT_FALSE(hit);
}

TEST(NavMeshBuildTest, SavedMeshesPreloadIntoAnotherCacheAndServeOnlyTheirOwnInputs) {
  NavMeshBuildCache built;
  NavMeshGeometry level, other;
  level.AddBox(Matrix4x4::identity(), {0, -0.5f, 0}, {12, 1, 12});
  level.AddBox(Matrix4x4::identity(), {0, 1, 0}, {2, 2, 2});
  other.AddBox(Matrix4x4::identity(), {0, -0.5f, 0}, {12, 1, 12});
  const NavMeshBuildSettings s;
  const std::vector<NavMeshLinkInput> links = {{{-4, 0, 0}, {4, 0, 0}, true, 1.0f, 7}};
  bool hit = false;
  const auto original = built.Get(level, s, links, 1, hit);
  ASSERT_EQ(original->status, NavMeshBuildStatus::Built);
  // Saved after the build, so the bytes hold the one finished mesh together with what is needed to
  // recognise its inputs.
  const std::vector<uint8_t> bytes = built.Serialize();

  NavMeshBuildCache loaded;
  ASSERT_TRUE(loaded.Preload(bytes.data(), bytes.size()));
  const auto again = loaded.Get(level, s, links, 1, hit);
  EXPECT_TRUE(hit) << "the same inputs take the saved mesh";
  EXPECT_EQ(again->tileData, original->tileData);
  EXPECT_EQ(again->linksAttached, original->linksAttached);
  EXPECT_EQ(again->polygons, original->polygons);
  // The origin is compared byte for byte, since a rounded value would shift the tiles against
  // their positions.
  EXPECT_EQ(std::memcmp(again->origin, original->origin, sizeof original->origin), 0);

  loaded.Get(other, s, links, 1, hit);
  EXPECT_FALSE(hit) << "other geometry builds";
  NavMeshBuildSettings finer = s;
  finer.cellSize *= 0.5f;
  loaded.Get(level, finer, links, 1, hit);
  EXPECT_FALSE(hit) << "other settings build";

  // Any cut or a foreign record is refused whole, keeping nothing.
  for (size_t size : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    NavMeshBuildCache cut;
    EXPECT_FALSE(cut.Preload(bytes.data(), size)) << size;
    // Refusal also means that nothing is left half loaded: the cache is as empty as before the
    // call. The largest cut lacks just one byte.
    EXPECT_EQ(cut.Size(), 0u) << size;
  }
  std::vector<uint8_t> longer = bytes;
  // A surplus byte is refused as well, so the length has to match the content exactly.
  longer.push_back(0);
  std::vector<uint8_t> foreign = bytes;
  // Flipping all bits of the first byte makes sure that it differs, whatever value it had.
  foreign[0] ^= 0xff;
  for (const std::vector<uint8_t>* b : {&longer, &foreign}) {
    NavMeshBuildCache refused;
    EXPECT_FALSE(refused.Preload(b->data(), b->size()));
    EXPECT_EQ(refused.Size(), 0u);
  }
}

// ---- sizes a mesh cannot address --------------------------------------------------------------

TEST(NavMeshBuildTest, GeometryTooLargeForAMeshIsRefusedWithAWarningNotBuiltForEver) {
  struct SizeCase {
    const char* name;
    Vector3 scale;
  };
  const SizeCase cases[] = {
      {"negative huge scale", {-1e9f, -1e9f, -1e9f}},
      {"huge along x only", {1e9f, 1, 1}},
      {"beyond what the tiles address", {1e5f, 1, 1e5f}},
  };
  for (const SizeCase& c : cases) {
    NavWorld w;
    w.nav->SetBuildCache(nullptr);
    w.Ground(20.0f);
    // Made as a 1 m cube and then rescaled, so the scale becomes its size in metres: 1e5 stands
    // for 100 km.
    w.Box("cover", {2, 0.5f, 2}, {1, 1, 1})->GetTransform()->SetLocalScale(c.scale);
    const int warnings = w.game.GetLog().WarningCount();
    EXPECT_FALSE(w.Build()) << c.name;
    // The status proves that the size was the reason, as a build without any geometry would also
    // return false.
    EXPECT_EQ(w.nav->LastBuild().status, NavMeshBuildStatus::TooLarge) << c.name;
    EXPECT_FALSE(w.nav->HasMesh()) << c.name;
    EXPECT_GT(w.game.GetLog().WarningCount(), warnings) << c.name;
  }
}

TEST(NavMeshBuildTest, TileGridIsBoundedForAnyBox) {
  struct GridCase {
    float lo, hi;
    NavMeshBuildStatus status;
    int tiles;
  };
  // Comparisons with nan are false, so a plain "greater than the limit" test would let it through;
  // the grid has to catch it separately.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const GridCase cases[] = {
      {0, 0, NavMeshBuildStatus::Built, 0},
      {0, 60, NavMeshBuildStatus::Built, 3},  // 360 voxels of 1/6 m in tiles of 128
      {-1e9f, 1e9f, NavMeshBuildStatus::TooLarge, 0},
      {0, inf, NavMeshBuildStatus::TooLarge, 0},
      {nan, 1, NavMeshBuildStatus::TooLarge, 0},
  };
  for (const GridCase& c : cases) {
    const float lo[3] = {c.lo, 0, c.lo}, hi[3] = {c.hi, 1, c.hi};
    // Set to -1 so that the expected zeros show that the function writes the counts even when it
    // refuses the box.
    int tx = -1, ty = -1;
    EXPECT_EQ(NavMeshTileGrid(lo, hi, 1.0f / 6.0f, 128, tx, ty), c.status) << c.lo << ".." << c.hi;
    EXPECT_EQ(tx, c.tiles) << c.lo << ".." << c.hi;
    EXPECT_EQ(ty, c.tiles) << c.lo << ".." << c.hi;
  }
}

// ---- queries ------------------------------------------------------------------------------

TEST(NavMeshBuildTest, TriangulationCoversTheGroundLessTheErodedEdgesAndTheHole) {
  NavWorld w;
  w.Ground(20.0f);
  w.Box("pillar", {0, 1, 0}, {2, 2, 2});
  ASSERT_TRUE(w.Build());
  const NavMeshTriangulation t = w.nav->CalculateTriangulation();
  ASSERT_EQ(t.indices.size() % 3, 0u);
  float area = 0;
  for (size_t i = 0; i < t.indices.size(); i += 3) {
    Vector3 a = t.vertices[t.indices[i]], b = t.vertices[t.indices[i + 1]], c = t.vertices[t.indices[i + 2]];
    area += Vector3::Cross(b - a, c - a).Magnitude() / 2;
    Vector3 mid = (a + b + c) / 3.0f;
    // The pillar reaches 1 m from the centre and the clearance widens the hole further. The bound
    // of 1.3 m leaves room for voxel rounding at the rim.
    EXPECT_FALSE(std::fabs(mid.x) < 1.3f && std::fabs(mid.z) < 1.3f) << "a triangle inside the pillar's hole";
  }
  // The ground less the clearance band at its edges, less the pillar grown by it. The clearance
  // is the agent radius in whole voxels, plus up to one voxel where an edge falls between voxels
  // or drops off a ledge.
  const float cs = w.nav->Settings().cellSize;
  // Rounds the radius up to whole voxels: 0.5 over 0.2 is 2.5, which becomes 3 voxels or 0.6 m.
  // The small subtraction keeps a quotient that is whole except for float error from gaining an
  // extra voxel.
  const float e = std::ceil(w.nav->Settings().agentRadius / cs - 1e-3f) * cs;
  auto walkable = [](float clearance) {
    // The ground shrinks on both sides and the pillar grows on both sides: a clearance of 0.5
    // gives 19 * 19 - 3 * 3 = 352 square metres. More clearance means less area, so the smaller
    // value gives the upper bound.
    return (20 - 2 * clearance) * (20 - 2 * clearance) - (2 + 2 * clearance) * (2 + 2 * clearance);
  };
  EXPECT_LE(area, walkable(e) + 0.5f);
  EXPECT_GE(area, walkable(e + cs) - 0.5f);
}

TEST(NavMeshBuildTest, SamplePositionFindsTheNearestSurfacePointWithinTheDistance) {
  NavWorld w;
  w.Ground(20.0f);
  w.Box("platform", {5, 1, 5}, {6, 2, 6});
  ASSERT_TRUE(w.Build());
  struct Case {
    Vector3 from;
    float within;
    bool found;
    Vector3 expected;
  };
  // The distance counts height too: from 5 m up, a reach of 1 m finds nothing and 6 m finds the
  // ground. The last point is 30 m beyond the edge of the ground.
  for (Case c : {Case{{-3, 0.4f, -3}, 1.0f, true, {-3, 0, -3}}, Case{{5, 2.5f, 5}, 1.0f, true, {5, 2, 5}},
                 Case{{-3, 5, -3}, 1.0f, false, {}}, Case{{-3, 5, -3}, 6.0f, true, {-3, 0, -3}},
                 Case{{40, 0, 0}, 5.0f, false, {}}}) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << "," << c.from.z << " within " << c.within);
    NavMeshHit hit;
    ASSERT_EQ(w.nav->SamplePosition(c.from, hit, c.within), c.found);
    if (!c.found) continue;
    EXPECT_LT(Vector3::Distance(hit.position, c.expected), 0.06f);
    EXPECT_NEAR(hit.distance, Vector3::Distance(c.from, hit.position), 1e-4f);
    NavMeshHit viaFacade;
    // The static call must give the same point as the system it stands in front of.
    EXPECT_TRUE(NavMesh::SamplePosition(c.from, viaFacade, c.within));
    EXPECT_EQ(viaFacade.position, hit.position);
  }
}

TEST(NavMeshBuildTest, RaycastStopsAtTheEdgeOfTheHoleAroundAWall) {
  NavWorld w;
  w.Ground(20.0f);
  w.Box("wall", {0, 1, 0}, {1, 2, 8});
  ASSERT_TRUE(w.Build());
  NavMeshHit hit;
  EXPECT_TRUE(w.nav->Raycast({-5, 0, 0}, {5, 0, 0}, hit));
  // The wall's face is at x = -0.5 and the agent radius moves the edge out to about -1, which is 4
  // m from the start of the ray.
  EXPECT_NEAR(hit.position.x, -1.0f, 0.25f) << "half the wall and the agent radius short of its middle";
  EXPECT_NEAR(hit.distance, 4.0f, 0.25f);
  // Only the axis of the normal is checked, so either sign passes.
  EXPECT_NEAR(std::fabs(hit.normal.x), 1.0f, 0.05f);
  // The same hit object is used again, so a clear ray has to reset the flag left by the blocked
  // one.
  EXPECT_FALSE(w.nav->Raycast({-5, 0, 6}, {5, 0, 6}, hit)) << "past the wall's end the way is clear";
  EXPECT_FALSE(hit.hit);
}

// ---- links --------------------------------------------------------------------------------

TEST(NavMeshBuildTest, LinkWithAnEndFarFromTheMeshIsSkippedWithAWarning) {
  NavWorld w;
  w.Ground(10.0f);
  auto* settings = w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>();
  // The ground ends at z = 5, so this end is 25 m from the nearest mesh.
  settings->offMeshLinks.push_back({{0, 0, 0}, {0, 0, 30}, true, 1.0f});  // off the ground
  settings->offMeshLinks.push_back({{-2, 0, 0}, {2, 0, 0}, true, 1.0f});
  GameObject* noEnd = w.game.CreateGameObject("noEnd");
  noEnd->AddComponent<OffMeshLink>();
  const int warnings = w.game.GetLog().WarningCount();
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(w.nav->LastBuild().offMeshLinks, 1);
  // One warning for the link that ends off the ground and one for the component without an end;
  // the good link adds none.
  EXPECT_EQ(w.game.GetLog().WarningCount(), warnings + 2);
}

// ---- explicit triangles -------------------------------------------------------------------

TEST(NavMeshBuildTest, SourceTrianglesFollowTheirTransformAndBadIndicesAreLeftOut) {
  NavWorld w;
  GameObject* deck = w.SourceBox("deck", {0, 1.5f, 0}, {10, 1, 10});
  deck->GetTransform()->SetLocalScale({-1, 1, 2});  // mirrored and stretched along z
  GameObject* loose = w.game.CreateGameObject("loose");
  auto* src = loose->AddComponent<NavMeshSource>();
  src->SetQuad({20, 0, 0}, {6, 6});
  // Index 7 points past the quad's vertices. Only this triangle is dropped, with one warning, and
  // the quad before it stays usable.
  src->triangles.insert(src->triangles.end(), {0, 1, 7});
  const int warnings = w.game.GetLog().WarningCount();
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(w.game.GetLog().WarningCount(), warnings + 1);
  // Unstretched, the deck would end at z = 5, so a surface at z = 8 proves that the scale was
  // applied.
  EXPECT_NEAR(Nearest(*w.nav, {0, 2.5f, 8}).y, 2.0f, 0.06f) << "the top, out to z = 10 after the stretch";
  EXPECT_TRUE(WalkableAt(*w.nav, {20, 0, 0}));
  // Twelve triangles of the box and two of the quad; the bad one is not counted.
  EXPECT_EQ(w.nav->LastBuild().sourceTriangles, 12 + 2);
}

// ---- convex hulls -------------------------------------------------------------------------

TEST(NavMeshGeometryTest, ConvexHullEnclosesItsPointsWithOutwardFaces) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
    bool ok;
  };
  std::vector<Vector3> cloud;
  // The fixed seed gives the same cloud on each run, so a failure can be repeated.
  Random random(7);
  for (int i = 0; i < 200; ++i)
    cloud.push_back(Vector3(random.Range(-1.0f, 1.0f), random.Range(-2.0f, 2.0f), random.Range(-0.5f, 0.5f)));
  std::vector<Vector3> cube;
  // The three lowest bits of i choose the signs of x, y and z: i = 5 gives the corner (1, -1, 1).
  for (int i = 0; i < 8; ++i) cube.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
  cube.push_back({0, 0, 0});
  cube.push_back({0.5f, 0.2f, -0.3f});
  const std::vector<Case> cases = {
      {"cubeWithInnerPoints", cube, true},
      {"cloud", cloud, true},
      {"flat", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}}, false},
      {"tooFew", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshGeometry g;
    ASSERT_EQ(g.AddConvexHull(Matrix4x4::identity(), c.points), c.ok);
    // Points in one plane or fewer than four enclose no volume. The call returns false and must
    // leave the geometry untouched.
    if (!c.ok) {
      EXPECT_TRUE(g.Empty());
      continue;
    }
    ASSERT_EQ(g.solids.size(), 1u);
    Vector3 inside;
    for (const Vector3& p : c.points) inside += p;
    // The mean of the points lies inside their hull, so a face is outward when its normal points
    // away from it.
    inside = inside / static_cast<float>(c.points.size());
    for (int t = 0; t < g.TriangleCount(); ++t) {
      Vector3 a = g.Vertex(g.triangles[t * 3]), b = g.Vertex(g.triangles[t * 3 + 1]),
              d = g.Vertex(g.triangles[t * 3 + 2]);
      Vector3 n = Vector3::Cross(b - a, d - a).Normalized();
      ASSERT_GT(Vector3::Dot(n, a - inside), 0.0f) << "face " << t << " points inward";
      // With outward faces, no input point in front of any of them means that the hull is convex
      // and encloses the whole set; the slack absorbs float error.
      for (const Vector3& p : c.points) ASSERT_LE(Vector3::Dot(n, p - a), 1e-4f) << "a point outside face " << t;
    }
    // Euler's formula for a closed triangulated surface: F = 2V - 4.
    std::vector<Vector3> corners;
    // Corners may be stored more than once, so distinct positions are counted. The cube has V = 8
    // and thus 12 triangles, and its inner points must not add any.
    for (int i = 0; i < g.VertexCount(); ++i)
      if (std::find(corners.begin(), corners.end(), g.Vertex(i)) == corners.end()) corners.push_back(g.Vertex(i));
    EXPECT_EQ(g.TriangleCount(), 2 * static_cast<int>(corners.size()) - 4);
  }
}

TEST(NavMeshGeometryTest, BoxFacesPointOutwardUnderAnyTransform) {
  struct Case {
    const char* name;
    Matrix4x4 m;
  };
  for (Case c : {Case{"identity", Matrix4x4::identity()},
                 Case{"turnedAndMoved", Matrix4x4::TRS({3, 1, -2}, Quaternion::Euler(30, 45, 10), Vector3::one())},
                 Case{"mirrored", Matrix4x4::TRS({0, 0, 0}, Quaternion::identity(), {-1, 2, 1})}}) {
    SCOPED_TRACE(c.name);
    NavMeshGeometry g;
    // The box centre is off the origin, so the transform has to move the centre as well as turn
    // the faces.
    g.AddBox(c.m, {0.5f, 0, 0}, {2, 1, 3});
    ASSERT_EQ(g.TriangleCount(), 12);
    const Vector3 center = c.m.MultiplyPoint3x4({0.5f, 0, 0});
    int up = 0;
    for (int t = 0; t < 12; ++t) {
      Vector3 a = g.Vertex(g.triangles[t * 3]), b = g.Vertex(g.triangles[t * 3 + 1]),
              d = g.Vertex(g.triangles[t * 3 + 2]);
      Vector3 n = Vector3::Cross(b - a, d - a);
      // The direction from the transformed centre to the face decides, which also holds for the
      // mirrored case, where the winding would flip if nothing corrected it.
      EXPECT_GT(Vector3::Dot(n, (a + b + d) / 3.0f - center), 0.0f);
      up += n.Normalized().y > 0.99f;
    }
    // The turned box has no face pointing straight up, so the count of upward triangles means
    // something only for the other two.
    if (std::string(c.name) != "turnedAndMoved") {
      EXPECT_EQ(up, 2) << "the top is two upward triangles";
    }
  }
}

}  // namespace
}  // namespace bh::test
