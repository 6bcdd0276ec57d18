/*
 * Checks the state that renderer components hold, without drawing anything. The RendererTest cases
 * cover line points, visibility and primitive sizes, reading the game's log to confirm that bad
 * calls are reported. A separate test looks up by name, through the type descriptors, the fields
 * that content may set. The trail tests fly an object frame by frame with Fly, since trails
 * record, age and drop points as frames pass.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Game.h"
#include "platform/render/EffectsSystem.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace bh::test {
namespace {

class RendererTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  // The log counts errors over the whole game, so callers compare the number before and after a
  // call. The cast lets this const method reach GetLog on a non-const Game.
  int errors() const { return const_cast<Game&>(game).GetLog().ErrorCount(); }
};

TEST_F(RendererTest, LinePositionsAreSetReadAndResizedLikeAPointBuffer) {
  auto* line = game.CreateGameObject("arc")->AddComponent<LineRenderer>();
  EXPECT_EQ(line->GetPositionCount(), 0);
  // The count has to be set first: SetPosition refuses an index at or beyond it and does not grow
  // the list.
  line->SetPositionCount(3);
  line->SetPosition(0, {1, 2, 3});
  line->SetPosition(2, {4, 5, 6});
  EXPECT_EQ(line->GetPosition(1), Vector3::zero()) << "new points start at the origin";
  EXPECT_EQ(line->GetPosition(2), Vector3(4, 5, 6));

  // A buffer longer than the count fills only the first 'count' points.
  std::vector<Vector3> buffer(16, Vector3(9, 9, 9));
  buffer[0] = {7, 7, 7};
  // Sixteen points go in but the count stays 3, so the other thirteen are dropped.
  line->SetPositions(buffer);
  EXPECT_EQ(line->GetPositionCount(), 3);
  EXPECT_EQ(line->GetPosition(0), Vector3(7, 7, 7));
  EXPECT_EQ(line->GetPosition(2), Vector3(9, 9, 9));
  line->SetPositions({Vector3(1, 1, 1)});
  EXPECT_EQ(line->GetPosition(0), Vector3(1, 1, 1));
  EXPECT_EQ(line->GetPosition(1), Vector3(9, 9, 9)) << "a shorter list leaves the rest";

  // Shrinking cuts from the end and keeps the leading points.
  line->SetPositionCount(1);
  EXPECT_EQ(line->GetPositionCount(), 1);
  EXPECT_EQ(line->GetPosition(0), Vector3(1, 1, 1));
}

TEST_F(RendererTest, LineIndicesOutsideTheListAreRefusedWithAnError) {
  auto* line = game.CreateGameObject("arc")->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  // A refused call, with a label that is printed when its row fails.
  struct Bad {
    const char* what;
    std::function<void()> call;
  };
  const std::vector<Bad> bad = {{"set past the end",
                                 [&] {
                                   // Two points make 0 and 1 the valid indices, so 2 is the first
                                   // one outside.
                                   line->SetPosition(2, {1, 1, 1});
                                 }},
                                {"set negative",
                                 [&] {
                                   line->SetPosition(-1, {1, 1, 1});
                                 }},
                                {"get past the end", [&] { EXPECT_EQ(line->GetPosition(5), Vector3::zero()); }},
                                {"negative count", [&] { line->SetPositionCount(-3); }}};
  for (const Bad& b : bad) {
    // Read again for each row, so that each call must log exactly one error, neither none nor two.
    const int before = errors();
    b.call();
    EXPECT_EQ(errors(), before + 1) << b.what;
  }
  // The refused writes and the refused count must leave both points as they were.
  EXPECT_EQ(line->GetPositionCount(), 2);
  EXPECT_EQ(line->GetPosition(0), Vector3::zero());
  EXPECT_EQ(line->GetPosition(1), Vector3::zero());
}

TEST_F(RendererTest, LocalSpaceLinePointsFollowTheirObject) {
  GameObject* go = game.CreateGameObject("laser");
  auto* line = go->AddComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->positions = {{0, 0, 1}};
  go->GetTransform()->SetPosition({5, 0, 0});
  go->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  // Turning 90 degrees about Y takes the local point (0, 0, 1) to (1, 0, 0), and the object's
  // position adds 5 on X, giving (6, 0, 0).
  EXPECT_EQ(line->WorldPosition(0), Vector3(6, 0, 0));
  // The stored point does not change; the flag only decides whether the object's transform is
  // applied when it is read.
  line->useWorldSpace = true;
  EXPECT_EQ(line->WorldPosition(0), Vector3(0, 0, 1));
}

TEST_F(RendererTest, RenderersAreHiddenByTheirEnabledFlagAndTheirObject) {
  GameObject* go = game.CreateGameObject("body");
  auto* mesh = go->AddComponent<MeshRenderer>();
  auto* skin = go->AddComponent<SkinnedMeshRenderer>();
  EXPECT_TRUE(mesh->IsShown());
  // Disabling one component hides just that one, while deactivating the object below hides the
  // renderer that is still enabled.
  mesh->SetEnabled(false);
  EXPECT_FALSE(mesh->IsShown());
  EXPECT_TRUE(skin->IsShown());
  go->SetActive(false);
  EXPECT_FALSE(skin->IsShown());
  EXPECT_EQ(go->GetComponent<MeshRenderer>(), mesh) << "a skinned renderer is not a mesh renderer";
  // Looking up the base type finds both, although one is disabled and the object is inactive.
  EXPECT_EQ(go->GetComponents<Renderer>().size(), 2u) << "both are renderers";
}

// The scale is the final world scale, parent included, and halfExtents is the world size expected
// from it, halved.
struct ShapeCase {
  PrimitiveShape shape;
  Vector3 scale;
  Vector3 halfExtents;
};

TEST_F(RendererTest, PrimitiveShapesHaveTheirUnitSizesTimesTheObjectScale) {
  // Unscaled sizes differ by shape: a capsule is 2 high, so its half extent is 1, and a plane is
  // 10 wide, so a scale of 0.1 gives 5 * 0.1 = 0.5. Plane is flat in Y and Quad in Z, hence their
  // zeros.
  const std::vector<ShapeCase> cases = {{PrimitiveShape::Cube, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
                                        {PrimitiveShape::Cube, {2, 4, 6}, {1, 2, 3}},
                                        {PrimitiveShape::Sphere, {3, 3, 3}, {1.5f, 1.5f, 1.5f}},
                                        {PrimitiveShape::Capsule, {1, 1, 1}, {0.5f, 1, 0.5f}},
                                        {PrimitiveShape::Cylinder, {2, 0.5f, 2}, {1, 0.5f, 1}},
                                        {PrimitiveShape::Plane, {0.1f, 1, 0.2f}, {0.5f, 0, 1}},
                                        {PrimitiveShape::Quad, {4, 2, 1}, {2, 1, 0}}};
  GameObject* parent = game.CreateGameObject("parent");
  parent->GetTransform()->SetLocalScale({2, 2, 2});
  GameObject* go = game.CreateGameObject("shape", parent->GetTransform());
  auto* mesh = go->AddComponent<MeshRenderer>();
  for (const ShapeCase& c : cases) {
    mesh->shape = c.shape;
    // For the cube scaled {2, 4, 6}, the local scale is {1, 2, 3}; the parent's 2 restores it, and
    // half of that is {1, 2, 3}.
    go->GetTransform()->SetLocalScale(c.scale * 0.5f);  // the parent doubles it
    EXPECT_EQ(mesh->WorldHalfExtents(), c.halfExtents) << static_cast<int>(c.shape);
  }
}

TEST(AuthoredFieldsTest, ContentCanSetTheFieldsScenesAuthorIncludingInheritedOnes) {
  struct Case {
    const TypeInfo& type;
    std::vector<const char*> fields;
  };
  const std::vector<Case> cases = {
      {TypeOf<MeshRenderer>(), {"color", "material", "textureOffset", "castShadows", "shape"}},
      {TypeOf<SkinnedMeshRenderer>(), {"color", "shape"}},
      {TypeOf<LineRenderer>(), {"positions", "useWorldSpace", "loop", "width", "textureOffset"}},
      {TypeOf<TrailRenderer>(), {"time", "width", "minVertexDistance", "emitting", "autodestruct", "color"}},
      {TypeOf<ParticleSystem>(),
       {"duration", "loop", "playOnAwake", "startColor", "startSize", "startSpeed", "emissionRate", "burstCount",
        "simulationSpace", "stopAction"}},
      {TypeOf<Light>(), {"type", "color", "intensity", "range"}},
      {TypeOf<AudioSource>(),
       {"clip", "loop", "volume", "pitch", "mute", "playOnAwake", "spatialBlend", "minDistance", "maxDistance",
        "rolloffMode", "ignoreListenerPause"}}};
  // EXPECT rather than ASSERT, so one run lists each missing field with its type.
  for (const Case& c : cases)
    for (const char* f : c.fields) EXPECT_NE(c.type.FindField(f), nullptr) << c.type.name << "." << f;
  const FieldInfo* kind = TypeOf<Light>().FindField("type");
  // The next check dereferences the field, so the test must end here if it is missing.
  ASSERT_NE(kind, nullptr);
  EXPECT_NE(kind->type->FindEnum("Directional"), nullptr);
  EXPECT_NE(TypeOf<MeshRenderer>().FindField("shape")->type->FindEnum("Capsule"), nullptr);
}

class TrailRendererTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  GameObject* go = nullptr;
  TrailRenderer* trail = nullptr;

  void SetUp() override {
    go = game.CreateGameObject("missile");
    trail = go->AddComponent<TrailRenderer>();
    // Short limits keep the tests small: a point lives 0.5 s, which is 30 frames at 60 a second.
    trail->time = 0.5f;
    trail->minVertexDistance = 0.5f;
  }
  /// Moves the object 'step' metres along X each frame for 'frames' frames.
  void Fly(int frames, float step) {
    // Autodestruct can remove the object partway through, leaving go dangling. The handle is
    // tested before each move, and frames keep running after the object is gone.
    Handle<GameObject> alive(go);
    for (int i = 0; i < frames; ++i) {
      // The move comes before the frame so that the trail sees the new position in that same
      // frame.
      if (alive) go->GetTransform()->Translate({step, 0, 0}, Space::World);
      game.Frame();
    }
  }
};

TEST_F(TrailRendererTest, RecordsPointsSpacedByTheMinimumDistanceAndDropsOldOnes) {
  Fly(10, 0.2f);  // 2 m in 10 frames: a point at least every 0.5 m
  const auto& pts = trail->Points();
  ASSERT_GE(pts.size(), 4u);
  // At 0.2 m a frame the 0.5 m minimum is first passed on the third frame, so points lie about 0.6
  // m apart.
  for (size_t i = 1; i < pts.size(); ++i)
    EXPECT_GE(Vector3::Distance(pts[i - 1].position, pts[i].position), 0.5f - 1e-5f);
  // The newest point may lag behind the object by up to the minimum distance.
  EXPECT_NEAR(pts.back().position.x, 2.0f, 0.5f);

  Fly(60, 0.2f);  // a second more: only the last half second is left
  const double now = game.Time().time;
  for (const auto& p : trail->Points()) EXPECT_LT(now - p.time, 0.5);
  // After 70 frames the object is at 14 m. Moving at 12 m/s, it covers 6 m in the half second
  // kept, so the oldest point lies beyond 8 m, less 0.5 m for spacing.
  EXPECT_GT(trail->Points().front().position.x, 14.0f - 0.5f * 12.0f - 0.5f);
}

TEST_F(TrailRendererTest, WithoutEmittingTheTrailFadesAndAutodestructRemovesTheObject) {
  Fly(10, 0.2f);
  ASSERT_GT(trail->GetPositionCount(), 0);
  trail->emitting = false;
  trail->autodestruct = true;
  // The object is about to be destroyed, so its fate is read through a handle and not through go.
  Handle<GameObject> h(go);
  Fly(10, 0.2f);
  EXPECT_TRUE(h) << "its last points are younger than 0.5 s";
  // That makes 35 frames without emitting, about 0.58 s, so the last point has expired and the
  // empty trail takes its object along.
  Fly(25, 0.2f);
  EXPECT_FALSE(h);
}

TEST_F(TrailRendererTest, AHiddenTrailIsNotRecordedAndACopyStartsEmpty) {
  Fly(5, 0.2f);
  const int count = trail->GetPositionCount();
  trail->SetEnabled(false);
  // The object keeps moving 0.2 m a frame, which would add points if the hidden trail were still
  // recording.
  Fly(5, 0.2f);
  EXPECT_EQ(trail->GetPositionCount(), count);
  EXPECT_EQ(EffectsSystem::Of(game).TrackedTrails(), 0);
  // Copied while the trail is disabled, so the copy is disabled too. Copying after re-enabling
  // would make the final tracked count 2.
  GameObject* copy = game.Instantiate(*go);
  EXPECT_EQ(copy->GetComponent<TrailRenderer>()->GetPositionCount(), 0);
  trail->SetEnabled(true);
  Fly(1, 0.2f);
  EXPECT_EQ(EffectsSystem::Of(game).TrackedTrails(), 1) << "the disabled copy is not tracked";
}

}  // namespace
}  // namespace bh::test
