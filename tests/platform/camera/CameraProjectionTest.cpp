/*
 * Checks the mapping between world, screen and viewport points, and which camera counts as the
 * main one. Screen points are pixels counted from the bottom left, with z as the depth along the
 * camera's forward axis. The expected values come from three sides: trigonometry on a known lens,
 * the matrices used for drawing, and round trips, so a mistake made alike in both directions still
 * shows. The fixture's camera starts at the origin looking along +Z, with a 60 degree vertical
 * view on a 1280 x 720 screen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera/CameraTestSupport.h"
#include "platform/display/Screen.h"

namespace bh::test {
namespace {

class CameraProjectionTest : public ::testing::Test {
 protected:
  // The screen size lives in the game's state and gives the camera its aspect, here 16/9. A test
  // may change it later, and the camera follows.
  void SetUp() override {
    game.State<Screen>().width = 1280;
    game.State<Screen>().height = 720;
    GameObject* go = game.CreateGameObject("cam");
    camera = go->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
  }
  Game game{GameOptions{.consoleLog = false}};
  Camera* camera = nullptr;
};

// At 10 units ahead, a 60 degree view spans 10 * tan(30) = 5.7735 up and 5.7735 * 16/9 sideways.
constexpr float kHalfHeight10 = 5.7735027f;
constexpr float kHalfWidth10 = kHalfHeight10 * 1280.0f / 720.0f;

// A point's offset, divided by the half size of the view at its depth, gives its share of half the
// screen. Half of 5.7735 up at depth 10 lands at 360 + 0.5 * 360 = 540. At depth 20 the view is
// twice as large, so the full half width of depth 10 reaches only 640 + 320 = 960.
TEST_F(CameraProjectionTest, WorldToScreenPointMatchesTheLens) {
  struct Case {
    const char* name;
    Vector3 world;
    Vector3 screen;
  } cases[] = {
      {"straight ahead is the centre", {0, 0, 10}, {640, 360, 10}},
      {"half way up the view", {0, kHalfHeight10 / 2, 10}, {640, 540, 10}},
      {"top edge", {0, kHalfHeight10, 10}, {640, 720, 10}},
      {"half way left", {-kHalfWidth10 / 2, 0, 10}, {320, 360, 10}},
      {"right edge", {kHalfWidth10, 0, 10}, {1280, 360, 10}},
      {"further away keeps the angle", {kHalfWidth10, -kHalfHeight10, 20}, {960, 180, 20}},
      {"outside the view goes past the edge", {2 * kHalfWidth10, 0, 10}, {1920, 360, 10}},
  };
  for (const Case& c : cases) ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, 0.01f, c.name);
}

// The sign of z is what tells a caller that a point is behind the camera, since x and y still come
// out as ordinary numbers there.
TEST_F(CameraProjectionTest, PointsBehindTheCameraHaveNegativeDepth) {
  EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, -5}).z, -5.0f, 1e-4f);
  EXPECT_NEAR(camera->WorldToScreenPoint({3, 1, -0.5f}).z, -0.5f, 1e-4f);
  EXPECT_GT(camera->WorldToScreenPoint({3, 1, 0.5f}).z, 0.0f);
}

TEST_F(CameraProjectionTest, ProjectionFollowsTheCameraPoseAndDepthIsAlongForward) {
  // Looking along +X from (1, 2, 3): a point 10 ahead is centred, one to the camera's right
  // (world -Z) lands right of centre, and depth ignores the sideways part.
  camera->GetTransform()->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 90, 0));
  ExpectNear(camera->WorldToScreenPoint({11, 2, 3}), {640, 360, 10}, 0.01f, "ahead");
  // Half of the half width to the right gives 640 + 0.5 * 640 = 960, while the depth stays 10.
  Vector3 right = camera->WorldToScreenPoint({11, 2, 3 - kHalfWidth10 / 2});
  ExpectNear(right, {960, 360, 10}, 0.01f, "right");
  // Pitched down 90 degrees: straight below is the centre.
  camera->GetTransform()->SetPositionAndRotation({0, 10, 0}, Quaternion::Euler(90, 0, 0));
  ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {640, 360, 10}, 0.01f, "below");
}

TEST_F(CameraProjectionTest, ScreenPointsAreWhereTheDrawingMatricesPutThem) {
  // Picking must agree with drawing: project through ProjectionMatrix() * ViewMatrix() to clip
  // space, divide, and map to pixels the way a renderer's viewport does.
  camera->GetTransform()->SetPositionAndRotation({2, -1, 3}, Quaternion::Euler(20, -60, 5));
  camera->fieldOfView = 50.0f;
  // Offset and unequal in size on purpose: on 1280 x 720 it starts at (128, 144) and covers 1024 x
  // 360, so a lost offset or swapped axis cannot cancel out.
  camera->rect = {0.1f, 0.2f, 0.8f, 0.5f};
  const Matrix4x4 viewProjection = camera->ProjectionMatrix() * camera->ViewMatrix();
  const Vector4 pixels = camera->PixelRect();
  // Points given in the camera's own axes; the last one is behind it.
  for (Vector3 local :
       {Vector3{0, 0, 5}, Vector3{-2, 1, 8}, Vector3{3, -2, 12}, Vector3{0.5f, 0.5f, 1}, Vector3{1, 2, -4}}) {
    const Vector3 world = camera->GetTransform()->TransformPoint(local);
    const Vector4 clip = viewProjection * Vector4(world, 1.0f);
    // Dividing by w gives -1 to 1 across the view, which is moved to 0 to 1, scaled by the rect's
    // size in z and w, and shifted by its corner in x and y. A centred point lands at 128 + 0.5 *
    // 1024 = 640. For the point behind the camera w is negative, which flips both signs, and
    // WorldToScreenPoint must agree there too.
    const Vector3 expected{pixels.x + (clip.x / clip.w + 1.0f) * 0.5f * pixels.z,
                           pixels.y + (clip.y / clip.w + 1.0f) * 0.5f * pixels.w, clip.w};
    const Vector3 screen = camera->WorldToScreenPoint(world);
    ExpectNear(screen, expected, 0.01f, "matrices");
    EXPECT_NEAR(screen.z, local.z, 1e-4f) << "depth along the forward axis";
  }
}

TEST_F(CameraProjectionTest, ScreenPointsRoundTripThroughTheWorld) {
  camera->GetTransform()->SetPositionAndRotation({4, 1.5f, -7}, Quaternion::Euler(12, -35, 0));
  camera->fieldOfView = 45.0f;
  for (float x : {0.0f, 200.0f, 640.0f, 1279.0f})
    for (float y : {0.0f, 360.0f, 700.0f})
      for (float depth : {0.5f, 10.0f, 250.0f}) {
        const Vector3 screen{x, y, depth};
        const Vector3 world = camera->ScreenToWorldPoint(screen);
        // The tolerance widens with depth, to 0.045 at 250 units, because float errors grow with
        // the size of the coordinates.
        ExpectNear(camera->WorldToScreenPoint(world), screen, 0.02f + depth * 1e-4f, "round trip");
      }
}

TEST_F(CameraProjectionTest, ScreenPointToRayStartsOnTheNearPlaneAndPassesThroughThePoint) {
  camera->GetTransform()->SetPositionAndRotation({-2, 3, 5}, Quaternion::Euler(-10, 160, 0));
  camera->nearClipPlane = 0.5f;
  // The last point has z = 99 but must give a ray from the near plane like the others: z plays no
  // part in picking.
  for (Vector3 screen : {Vector3{640, 360, 0}, Vector3{10, 20, 0}, Vector3{1200, 650, 99}}) {
    const Ray ray = camera->ScreenPointToRay(screen);
    const Vector3 start = camera->WorldToScreenPoint(ray.origin);
    ExpectNear(start, {screen.x, screen.y, 0.5f}, 0.02f, "origin on the near plane");
    EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
    const Vector3 far = camera->WorldToScreenPoint(ray.GetPoint(40.0f));
    EXPECT_NEAR(far.x, screen.x, 0.05f);
    EXPECT_NEAR(far.y, screen.y, 0.05f);
    // A ray off the centre leans away from forward, so 40 units along it add only 40 times this
    // cosine to the depth, on top of the 0.5 at which it starts.
    const float along = Vector3::Dot(ray.direction, camera->GetTransform()->Forward());
    EXPECT_NEAR(far.z, 0.5f + 40.0f * along, 1e-3f) << "depth grows along the forward axis only";
  }
  // The centre ray is the camera's forward.
  ExpectNear(camera->ScreenPointToRay({640, 360, 0}).direction, camera->GetTransform()->Forward(), 1e-4f);
}

TEST_F(CameraProjectionTest, ViewportRectAndScreenSizeShapeThePixels) {
  game.State<Screen>().width = 800;
  game.State<Screen>().height = 800;
  // Right half of a square screen: 400 x 800 pixels, aspect 0.5, starting at x = 400.
  camera->rect = {0.5f, 0.0f, 0.5f, 1.0f};
  EXPECT_EQ(camera->PixelWidth(), 400);
  EXPECT_EQ(camera->PixelHeight(), 800);
  EXPECT_FLOAT_EQ(camera->Aspect(), 0.5f);
  ExpectNear(camera->WorldToScreenPoint({0, 0, 10}), {600, 400, 10}, 0.01f, "centre of the half");
  // Viewport points run from 0 to 1 across the camera's own rect, not the whole screen, so the top
  // edge is y = 1 although the rect starts half way across.
  ExpectNear(camera->WorldToViewportPoint({0, kHalfHeight10, 10}), {0.5f, 1.0f, 10}, 1e-4f, "viewport top");
  // The vertical view is fixed and the width follows the aspect, so at 0.5 the right edge is
  // 5.7735 * 0.5 = 2.887 units out.
  ExpectNear(camera->ViewportToWorldPoint({1.0f, 0.5f, 10}), {kHalfHeight10 * 0.5f, 0, 10}, 1e-4f, "viewport right");
}

// The steps build on each other: Main keeps its last answer while that camera is still enabled,
// active and tagged, and searches again when it is not, so reordering the steps changes the
// answers expected.
TEST(MainCameraTest, IsTheFirstEnabledTaggedCameraAndIsFoundAgainWhenItGoes) {
  Game game{GameOptions{.consoleLog = false}};
  EXPECT_EQ(Camera::Main(game), nullptr);
  auto* untagged = game.CreateGameObject("untagged")->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(game), nullptr) << "a camera without the tag is not the main camera";

  GameObject* firstObject = game.CreateGameObject("first");
  firstObject->SetTag("MainCamera");
  auto* first = firstObject->AddComponent<Camera>();
  GameObject* secondObject = game.CreateGameObject("second");
  secondObject->SetTag("MainCamera");
  auto* second = secondObject->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(game), first);

  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(game), second) << "a disabled camera is skipped";
  first->SetEnabled(true);
  EXPECT_EQ(Camera::Main(game), second) << "the kept camera stays while it is valid";

  // Hiding the object makes the kept camera invalid just as disabling the component does, and the
  // new search finds the first one, enabled again above.
  secondObject->SetActive(false);
  EXPECT_EQ(Camera::Main(game), first);
  game.Destroy(firstObject);
  // Destroy takes effect at the end of a frame, so one has to pass before the camera is gone.
  game.Frame();
  EXPECT_EQ(Camera::Main(game), nullptr) << "the destroyed camera is not kept";
  secondObject->SetActive(true);
  EXPECT_EQ(Camera::Main(game), second);
  secondObject->SetTag("Untagged");
  EXPECT_EQ(Camera::Main(game), nullptr) << "untagging drops it";
  // Two of the three cameras remain, since the first was destroyed; the tag matters to Main but
  // not to this list.
  EXPECT_EQ(Camera::AllCameras(game).size(), 2u);
  (void)untagged;
}

}  // namespace
}  // namespace bh::test
