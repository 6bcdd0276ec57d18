/*
 * Checks camera shake from the impulse a source sends to the movement seen in the view. A source's
 * impulse is held and counted by the game's CameraSystem while it lasts, and a
 * CameraImpulseListener on the brain's object or on a virtual camera turns it into an offset. Each
 * playback test lets a frame settle the camera, sends an impulse, then samples the pose frame by
 * frame against the resting place. The wobble depends on the game's seed, so the tests check
 * bounds, repeatability and movement, not exact paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/camera/CameraImpulseListener.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/CameraTestSupport.h"

namespace bh::test {
namespace {

// A world whose camera rests at (0, 2, 0) with no rotation, so that Offset and Turn measure
// nothing but the shake.
struct ShakeWorld {
  explicit ShakeWorld(uint32_t seed) : game(GameOptions{.seed = seed, .consoleLog = false}) {
    brain = MakeMainCamera(game, 0.0f);
    brain->GetGameObject()->AddComponent<CameraImpulseListener>();
    vcam = MakeFixedCamera(game, "fixed", {0, 2, 0}, 10);
    source = game.CreateGameObject("blast")->AddComponent<CameraImpulseSource>();
    source->GetTransform()->SetPosition({5, 0, 5});
    // Brings the brain to the fixed camera before any impulse. Without it the brain would still be
    // at the origin and Offset would read (0, -2, 0).
    game.Frame();
  }
  Vector3 Offset() const { return brain->GetTransform()->GetPosition() - Vector3(0, 2, 0); }
  float Turn() const { return Quaternion::Angle(brain->GetTransform()->GetRotation(), Quaternion::identity()); }

  Game game;
  CameraBrain* brain = nullptr;
  VirtualCamera* vcam = nullptr;
  CameraImpulseSource* source = nullptr;
};

TEST(CameraImpulseTest, ShakeFadesOutAndLeavesTheCameraAtRest) {
  ShakeWorld w(1);
  w.source->impulseDefinition.sustainTime = 0.2f;
  w.source->impulseDefinition.decayTime = 0.7f;
  w.source->GenerateImpulse(Vector3(0, -0.5f, 0));
  EXPECT_EQ(w.game.FindSystem<CameraSystem>()->ImpulseCount(), 1);

  // Largest deviation over each stretch of frames.
  float maxTurn = 0.0f;
  // Each call continues from the frame where the last one ended, so the calls below depend on
  // their order and lengths.
  auto peak = [&](int frames) {
    float m = 0.0f;
    for (int i = 0; i < frames; ++i) {
      w.game.Frame();
      m = std::max(m, w.Offset().Magnitude());
      maxTurn = std::max(maxTurn, w.Turn());
    }
    return m;
  };
  // Strength 0.5 times an envelope of 1 to 0.2 s, then fading: about 0.36 at 0.617 s and
  // 0.095 at 0.767 s.
  const float sustain = peak(12);   // 0 .. 0.2 s
  // The peak is not needed here, but these 24 frames must pass so that the next stretch starts at
  // 0.6 s.
  peak(24);                         // 0.2 .. 0.6 s
  const float lateDecay = peak(9);  // 0.6 .. 0.75 s
  const float tail = peak(9);       // 0.75 .. 0.9 s
  EXPECT_GT(sustain, 0.3f) << "felt at full strength while sustained";
  EXPECT_LE(sustain, 0.5f + 1e-4f) << "never more than the impulse's strength";
  // The envelope falls throughout the decay, so the first frame of a stretch sets its limit. Frame
  // 37 is at 0.617 s, giving 0.5 * 0.36 = 0.18, and frame 46 is at 0.767 s, giving 0.5 * 0.095 =
  // 0.048; the limits sit just above these.
  EXPECT_LT(lateDecay, 0.19f);
  EXPECT_LT(tail, 0.05f);
  EXPECT_GT(lateDecay, tail);
  EXPECT_GT(maxTurn, 0.05f) << "the view turns a little too while it lasts";

  // 12 + 24 + 9 + 9 = 54 frames reach 0.9 s, the sum of sustain and decay. Three more make sure
  // the impulse has run out and been dropped.
  w.game.Step(3);  // past 0.9 s
  EXPECT_EQ(w.game.FindSystem<CameraSystem>()->ImpulseCount(), 0);
  ExpectNear(w.brain->GetTransform()->GetPosition(), {0, 2, 0}, 1e-6f, "back at rest");
  EXPECT_TRUE(w.brain->GetTransform()->GetRotation() == Quaternion::identity());
}

TEST(CameraImpulseTest, TheSameSeedShakesTheSameWay) {
  auto record = [](uint32_t seed) {
    // A new world for each run, so two runs with one seed start from the same state and the seed
    // is the one thing that varies.
    ShakeWorld w(seed);
    w.source->GenerateImpulse();
    std::vector<Vector3> path;
    for (int i = 0; i < 30; ++i) {
      w.game.Frame();
      path.push_back(w.Offset());
    }
    return path;
  };
  const auto first = record(7), again = record(7), other = record(8);
  bool differs = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_TRUE(first[i] == again[i]) << "frame " << i;
    // Differences are gathered over all 30 frames, because two seeds may happen to agree on a
    // single one.
    differs = differs || !(first[i] == other[i]);
  }
  EXPECT_TRUE(differs) << "another seed gives another wobble";
}

TEST(CameraImpulseTest, ChannelsGainAndPauseDecideWhatIsFelt) {
  enum Setup { Plain, OtherChannel, NoGain, HalfGain, Paused, PausedOnRealTime };
  struct Case {
    const char* name;
    Setup setup;
    bool felt;
  } cases[] = {
      {"a listener on the channel feels it", Plain, true},
      {"another channel is ignored", OtherChannel, false},
      {"zero gain feels nothing", NoGain, false},
      {"half gain feels it", HalfGain, true},
      {"a paused game holds the shake at its start", Paused, false},
      {"a real-time impulse shakes during a pause", PausedOnRealTime, true},
  };
  for (const Case& c : cases) {
    ShakeWorld w(3);
    auto* listener = w.brain->GetComponent<CameraImpulseListener>();
    // The listener keeps its default channel, so moving the source is enough to part them.
    if (c.setup == OtherChannel) w.source->impulseDefinition.channel = 2;
    if (c.setup == NoGain) listener->gain = 0.0f;
    if (c.setup == HalfGain) listener->gain = 0.5f;
    if (c.setup == PausedOnRealTime) w.source->impulseDefinition.ignoreTimeScale = true;
    if (c.setup == Paused || c.setup == PausedOnRealTime) w.game.Time().timeScale = 0.0f;
    w.source->GenerateImpulse(2.0f);
    // Felt means the camera moves between frames; a held shake stays at its first offset.
    std::vector<Vector3> path;
    for (int i = 0; i < 6; ++i) {
      w.game.Frame();
      path.push_back(w.Offset());
    }
    bool moved = false;
    // Compared with the first sample and not with zero: a paused impulse may hold the camera off
    // its resting place and still count as not felt.
    for (size_t i = 1; i < path.size(); ++i) moved = moved || Vector3::Distance(path[i], path[0]) > 1e-4f;
    EXPECT_EQ(moved, c.felt) << c.name;
  }
}

// The scale is 1 within the impact radius of 10, then eases to 0 over the next 20 units. At 15
// units t is 5 / 20 = 0.25, and 1 - (3 * 0.0625 - 2 * 0.015625) = 0.84375. In 2D the height is
// left out, so the listener 15 units above counts as being at the origin.
TEST(CameraImpulseTest, DistanceFromTheOriginFadesTheImpulse) {
  CameraImpulseEvent e;
  e.definition.impactRadius = 10.0f;
  e.definition.dissipationDistance = 20.0f;
  e.origin = {0, 5, 0};
  struct Case {
    Vector3 listener;
    bool use2D;
    float expected;
  } cases[] = {
      {{0, 5, 0}, false, 1.0f},   {{10, 5, 0}, false, 1.0f},     {{20, 5, 0}, false, 0.5f}, {{30, 5, 0}, false, 0.0f},
      {{100, 5, 0}, false, 0.0f}, {{0, 20, 0}, false, 0.84375f}, {{0, 20, 0}, true, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(e.DistanceScale(c.listener, c.use2D), c.expected, 1e-5f)
        << c.listener.x << "," << c.listener.y << " 2D=" << c.use2D;
}

TEST(CameraImpulseTest, AListenerOnAVirtualCameraShakesThatCameraOnly) {
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = MakeMainCamera(game, 0.0f);
  VirtualCamera* shaken = MakeFixedCamera(game, "shaken", {0, 0, 0}, 10);
  // The brain's own object has no listener here, so any shake in the view has to come through this
  // camera's state.
  shaken->GetGameObject()->AddComponent<CameraImpulseListener>();
  VirtualCamera* calm = MakeFixedCamera(game, "calm", {5, 0, 0}, 5);
  auto* source = game.CreateGameObject("source")->AddComponent<CameraImpulseSource>();
  game.Frame();
  source->GenerateImpulse(Vector3(1, 0, 0));
  float shakenMax = 0.0f;
  for (int i = 0; i < 10; ++i) {
    game.Frame();
    shakenMax = std::max(shakenMax, shaken->State().position.Magnitude());
    ExpectNear(calm->State().position, {5, 0, 0}, 1e-6f, "no listener, no shake");
    ExpectNear(brain->GetTransform()->GetPosition(), shaken->State().position, 1e-6f,
               "the brain shows the shaken state");
    ExpectNear(shaken->GetTransform()->GetPosition(), {0, 0, 0}, 1e-6f, "the shake never moves the camera's own place");
  }
  EXPECT_GT(shakenMax, 0.5f);
}

}  // namespace
}  // namespace bh::test
