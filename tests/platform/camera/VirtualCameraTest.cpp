/*
 * Runs whole game frames and checks where a VirtualCamera ends up and which way it looks. Each
 * test builds its own Game, ties a camera to a target, moves that target and steps the clock, then
 * compares the camera's State() with values worked out by hand. A camera's first frame snaps into
 * place, so the damping tests run one frame before moving the target; without it there would be no
 * lag to measure.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/camera/CameraTestSupport.h"
#include "platform/time/Clock.h"

namespace bh::test {
namespace {

// Both pointers are borrowed from the Game that created the objects, so a Rig must not be used
// after its Game is gone.
struct Rig {
  Transform* target = nullptr;
  VirtualCamera* vcam = nullptr;
};

// Zero damping and no aim let a single frame put the camera at its exact place. Tests that need
// lag or a look-at direction turn them on afterwards, before their first frame.
Rig MakeFollowRig(Game& game, CameraBody body) {
  Rig rig;
  rig.target = game.CreateGameObject("player")->GetTransform();
  rig.vcam = game.CreateGameObject("vcam")->AddComponent<VirtualCamera>();
  rig.vcam->body = body;
  rig.vcam->aim = CameraAim::None;
  rig.vcam->damping = Vector3::zero();
  rig.vcam->follow.Reset(rig.target);
  return rig;
}

// The shoulder offset turns with the target's heading only, while the arm (up) and the distance
// (back) turn with its full rotation. At pitch 30 the arm gives (0, 0.346, 0.2) and the distance
// (0, 1, -1.732); added to the shoulder (0.5, -0.4, 0) that makes (0.5, 0.946, -1.532).
TEST(ThirdPersonFollowTest, PlacesTheCameraBehindTheShoulder) {
  struct Case {
    const char* name;
    Vector3 targetPosition;
    Vector3 targetEuler;
    Vector3 shoulderOffset;
    float armLength;
    // Scales the sideways shoulder offset by 2 * side - 1: with an offset of 0.5, side 0 gives
    // -0.5, 0.5 gives 0 and 1 gives 0.5.
    float side;
    float distance;
    Vector3 expected;
  } cases[] = {
      {"defaults", {0, 0, 0}, {0, 0, 0}, {0.5f, -0.4f, 0}, 0.4f, 1.0f, 2.0f, {0.5f, 0, -2}},
      {"other side mirrors the shoulder", {0, 0, 0}, {0, 0, 0}, {0.5f, -0.4f, 0}, 0.4f, 0.0f, 2.0f, {-0.5f, 0, -2}},
      {"half side centres it", {0, 0, 0}, {0, 0, 0}, {0.5f, -0.4f, 0}, 0.4f, 0.5f, 2.0f, {0, 0, -2}},
      {"moves with the target", {10, 0, 5}, {0, 0, 0}, {0.5f, -0.4f, 0}, 0.4f, 1.0f, 2.0f, {10.5f, 0, 3}},
      {"turns with the target's heading", {0, 0, 0}, {0, 90, 0}, {0.5f, -0.4f, 0}, 0.4f, 1.0f, 2.0f, {-2, 0, -0.5f}},
      {"pitch swings arm and distance, not the shoulder",
       {0, 0, 0},
       {30, 0, 0},
       {0.5f, -0.4f, 0},
       0.4f,
       1.0f,
       2.0f,
       {0.5f, 0.946410f, -1.532051f}},
      {"looking straight down keeps a heading",
       {0, 0, 0},
       {90, 0, 0},
       {0.5f, -0.4f, 0},
       0.4f,
       1.0f,
       2.0f,
       {0.5f, 1.6f, 0.4f}},
      {"longer arm and distance", {0, 0, 0}, {0, 0, 0}, {1, 0.2f, -0.5f}, 1.0f, 1.0f, 4.0f, {1, 1.2f, -4.5f}},
  };
  for (const Case& c : cases) {
    // A new game for each row keeps the previous row's camera state out of the next result.
    Game game{GameOptions{.consoleLog = false}};
    Rig rig = MakeFollowRig(game, CameraBody::ThirdPersonFollow);
    rig.target->SetPositionAndRotation(c.targetPosition, Quaternion::Euler(c.targetEuler));
    rig.vcam->shoulderOffset = c.shoulderOffset;
    rig.vcam->verticalArmLength = c.armLength;
    rig.vcam->cameraSide = c.side;
    rig.vcam->cameraDistance = c.distance;
    game.Frame();
    ExpectNear(rig.vcam->State().position, c.expected, 1e-4f, c.name);
    EXPECT_TRUE(rig.vcam->State().rotation == Quaternion::Euler(c.targetEuler))
        << c.name << ": looks where the target looks";
    // The transform is checked apart from State(), because a camera could work out the right pose
    // and still not move its object.
    ExpectNear(rig.vcam->GetTransform()->GetPosition(), c.expected, 1e-4f,
               std::string(c.name) + " (written to the transform)");
  }
}

TEST(CameraComposerTest, AimsAtTheLookAtTargetPlusItsTrackedOffset) {
  struct Case {
    const char* name;
    Vector3 targetPosition;
    Vector3 targetEuler;
    // Turned by the target's rotation before it is added. With yaw 90 the local (0, 0, 1) becomes
    // world (1, 0, 0), so a target at (0, 0, 10) is aimed at as (1, 0, 10).
    Vector3 trackedObjectOffset;
    Vector3 expectedForward;
  } cases[] = {
      {"no offset", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
      {"offset in the target's own axes", {0, 0, 10}, {0, 90, 0}, {0, 0, 1}, Vector3(1, 0, 10).Normalized()},
      {"offset upward", {0, 0, 10}, {0, 0, 0}, {0, 10, 0}, Vector3(0, 1, 1).Normalized()},
      {"behind the camera", {-3, 0, -3}, {0, 0, 0}, {0, 0, 0}, Vector3(-1, 0, -1).Normalized()},
  };
  for (const Case& c : cases) {
    Game game{GameOptions{.consoleLog = false}};
    Transform* target = game.CreateGameObject("enemy")->GetTransform();
    target->SetPositionAndRotation(c.targetPosition, Quaternion::Euler(c.targetEuler));
    VirtualCamera* vcam = MakeFixedCamera(game, "vcam", Vector3::zero(), 10);
    vcam->lookAt.Reset(target);
    vcam->trackedObjectOffset = c.trackedObjectOffset;
    game.Frame();
    ExpectNear(vcam->State().rotation * Vector3::forward(), c.expectedForward, 1e-4f, c.name);
    ExpectNear(vcam->State().position, Vector3::zero(), 1e-6f,
               std::string(c.name) + ": a camera without follow stays put");
  }
}

TEST(CameraComposerTest, DampedAimLagsThenSettlesOnTheTarget) {
  Game game{GameOptions{.consoleLog = false}};
  Transform* target = game.CreateGameObject("enemy")->GetTransform();
  target->SetPosition({0, 0, 10});
  VirtualCamera* vcam = MakeFixedCamera(game, "vcam", Vector3::zero(), 10);
  vcam->lookAt.Reset(target);
  vcam->horizontalDamping = 0.5f;
  vcam->verticalDamping = 0.5f;
  game.Frame();  // first frame snaps
  target->SetPosition({5, -2, 10});
  // The camera stays at the origin, so the target's position is also the direction to it. Both are
  // read again at each call, which lets the same lambda measure the error after every step.
  auto error = [&] { return Vector3::Angle(vcam->State().rotation * Vector3::forward(), target->GetPosition()); };
  const float start = Vector3::Angle(Vector3::forward(), target->GetPosition());
  game.Frame();
  // If 1% of the turn is left after the 0.5 s damping time, a frame of 1/60 s leaves 0.01^(1/30),
  // about 86%, which is above the 80% bound.
  EXPECT_GT(error(), 0.8f * start) << "one frame makes up only a little of the turn";
  game.Step(29);  // 0.5 s in all: the damping time
  EXPECT_LT(error(), 0.02f * start);
  game.Step(60);
  EXPECT_LT(error(), 0.01f);
}

TEST(VirtualCameraTest, WithoutFollowItKeepsItsPlaceAndTurnsToTheLookAt) {
  // As the rocket camera does near its target: stop following and look at the enemy.
  Game game{GameOptions{.consoleLog = false}};
  Rig rig = MakeFollowRig(game, CameraBody::Transposer);
  rig.vcam->followOffset = {0, 1, -5};
  // Has no look-at target during the first loop, so that part checks following alone.
  rig.vcam->aim = CameraAim::HardLookAt;
  Transform* enemy = game.CreateGameObject("enemy")->GetTransform();
  enemy->SetPosition({20, 0, 30});
  for (int i = 0; i < 60; ++i) {
    rig.target->SetPosition({0, 0, static_cast<float>(i) * 0.5f});
    game.Frame();
  }
  // The last pass has i = 59, which puts the target at z = 29.5 and the camera 5 behind it.
  ExpectNear(rig.vcam->State().position, {0, 1, 29.5f - 5}, 1e-4f, "follows at the offset");

  rig.vcam->follow.Reset();
  rig.vcam->lookAt.Reset(enemy);
  // Taken before the next frame, so it holds the last followed position as the reference for both
  // checks below.
  const Vector3 stoppedAt = rig.vcam->State().position;
  // A far jump makes leftover following show up: a camera still tied to the target would leave
  // stoppedAt at once.
  rig.target->SetPosition({0, 0, 100});
  game.Step(3);
  ExpectNear(rig.vcam->State().position, stoppedAt, 1e-5f, "stays where following stopped");
  ExpectNear(rig.vcam->State().rotation * Vector3::forward(), (enemy->GetPosition() - stoppedAt).Normalized(), 1e-4f,
             "looks at the enemy");
}

TEST(VirtualCameraTest, FollowDampingIsTheSameAtAnyFrameRate) {
  // A jump of 1 along the target's right is 99% made up after the damping time, whatever the
  // frame length; a paused game (time scale 0) does not catch up at all.
  auto run = [](double frameSeconds, float pauseSeconds) {
    // The clock advances by the same amount each frame, so 0.5 s is 15 frames at 30 fps and 60
    // frames at 120 fps.
    Game game{GameOptions{.clock = std::make_unique<FixedClock>(frameSeconds), .consoleLog = false}};
    Rig rig = MakeFollowRig(game, CameraBody::Transposer);
    rig.vcam->followOffset = {0, 0, -4};
    rig.vcam->damping = {0.5f, 0.5f, 0.5f};
    rig.target->SetRotation(Quaternion::Euler(0, 90, 0));  // right is world -Z
    // Snaps the camera to (-4, 0, 0), the known start for the damped move.
    game.Frame();
    rig.target->SetPosition({0, 0, -1});
    if (pauseSeconds > 0.0f) {
      // The pause comes after the jump, while there is distance left to make up. Damping that ran
      // on unscaled time would close the gap here and end nearer to z = -1.
      game.Time().timeScale = 0.0f;
      game.StepSeconds(pauseSeconds);
      game.Time().timeScale = 1.0f;
    }
    // Exactly the damping time, so 1% of the jump of 1 should be left: z = -0.99.
    game.StepSeconds(0.5);
    return rig.vcam->State().position;
  };
  const Vector3 at30 = run(1.0 / 30.0, 0.0f);
  const Vector3 at120 = run(1.0 / 120.0, 0.0f);
  // Rigid follow would be at target (0, 0, -1) + offset turned to world (-4, 0, 0).
  ExpectNear(at30, {-4, 0, -0.99f}, 2e-3f, "30 fps");
  ExpectNear(at120, at30, 1e-3f, "120 fps matches 30 fps");
  ExpectNear(run(1.0 / 60.0, 1.0f), at30, 1e-3f, "a pause before changes nothing");
}

TEST(VirtualCameraTest, InvalidatedOrNewlyShownCameraSnapsWithoutDamping) {
  Game game{GameOptions{.consoleLog = false}};
  Rig rig = MakeFollowRig(game, CameraBody::Transposer);
  rig.vcam->followOffset = {0, 2, -3};
  rig.vcam->damping = {1, 1, 1};
  game.Frame();
  rig.target->SetPosition({50, 0, 0});
  game.Frame();
  // With a damping time of 1 s, one frame of 1/60 s covers about 7% of the 50 units, roughly 3.7,
  // well under the bound.
  EXPECT_LT(rig.vcam->State().position.x, 10.0f) << "damped";
  rig.vcam->InvalidatePreviousState();
  game.Frame();
  ExpectNear(rig.vcam->State().position, {50, 2, -3}, 1e-4f, "snapped after invalidation");

  // Hides the camera's own object, not the target, which keeps moving meanwhile. If the old state
  // survived, the first frame after showing would still be near x = 50 instead of at -50.
  rig.vcam->GetGameObject()->SetActive(false);
  rig.target->SetPosition({-50, 0, 0});
  game.Step(2);
  rig.vcam->GetGameObject()->SetActive(true);
  game.Frame();
  ExpectNear(rig.vcam->State().position, {-50, 2, -3}, 1e-4f, "snapped when shown again");
}

}  // namespace
}  // namespace bh::test
