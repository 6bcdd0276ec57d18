/*
 * Checks the tween system itself: values, easing, delays, loops, callbacks, handles, targets and
 * lifetime. Most tests tween a local variable through a getter and a setter, step the Game some
 * frames, then compare the variable and the handle's state. A tween reads its start value when it
 * starts, not when it is made, and its handle goes inactive on completion unless auto-kill is off.
 * Handles may be used after that, which many tests rely on. The later tests cover callbacks that
 * change the set of tweens during the update, and objects destroyed under running tweens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/random/Random.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenManager.h"
#include "support/Recorder.h"

namespace bh::test {
namespace {

// Frames of the default 60 fps clock; every frame is a little over 1/60 s, so a tween of k/60 s
// ends on frame k exactly.
constexpr int kFps = 60;

// Linear easing makes the expected values plain fractions of the distance.
class TweenTest : public ::testing::Test {
 protected:
  TweenTest() { tweens.defaultEase = Ease::Linear; }

  // The lambdas hold a reference to v, so v must outlive the tween or the tween must be finished
  // or killed before v goes out of scope.
  Tween FloatTween(float& v, float to, float duration) {
    return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, to, duration);
  }

  Game game;
  // Declared after game because members are initialised in order and this one needs a finished
  // Game.
  TweenManager& tweens = Tweens(game);
};

TEST_F(TweenTest, TheGameHasOneTweenSystemReachableBothWays) {
  EXPECT_EQ(&tweens, game.FindSystem<TweenManager>());
  EXPECT_EQ(&Tweens(), &tweens);  // the current game's
  // The second Game still has the OutQuad default although the fixture changed its own, so the
  // setting belongs to one manager and is not shared.
  Game other;
  EXPECT_NE(&Tweens(other), &tweens);
  EXPECT_EQ(Tweens(other).defaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, FloatTweenReachesItsEndAndGoesInert) {
  float v = 2.0f;
  Tween t = FloatTween(v, 12.0f, 1.0f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsPlaying());
  game.Step(kFps / 2);
  EXPECT_NEAR(v, 7.0f, 1e-4f);
  EXPECT_NEAR(t.Elapsed(), 0.5f, 1e-4f);
  game.Step(kFps / 2);
  EXPECT_EQ(v, 12.0f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(tweens.ActiveCount(), 0);
  // Everything on an inert handle is harmless.
  t.Kill();
  t.Complete();
  t.Restart();
  t.SetEase(Ease::InBack).SetLoops(3);
  EXPECT_EQ(t.Duration(), 0.0f);
  Tween empty;
  empty.Kill();
  EXPECT_FALSE(empty.IsActive());
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  // A fresh Game is needed because the fixture's own default is Linear. OutQuad at half time is 1
  // - (1 - 0.5)^2 = 0.75.
  Game g;
  float v = 0.0f;
  Tweens(g).To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
  g.Step(kFps / 2);
  EXPECT_NEAR(v, 0.75f, 1e-4f);
}

TEST_F(TweenTest, EachValueTypeInterpolates) {
  Vector2 v2{0, 0};
  Vector3 v3{0, 0, 0};
  Vector4 v4{0, 0, 0, 0};
  Color c = Color::black();
  Quaternion q = Quaternion::identity();
  int i = 0;
  tweens.To([&] { return v2; }, [&](Vector2 x) { v2 = x; }, Vector2(4, -2), 1.0f);
  tweens.To([&] { return v3; }, [&](Vector3 x) { v3 = x; }, Vector3(2, 4, 6), 1.0f);
  tweens.To([&] { return v4; }, [&](Vector4 x) { v4 = x; }, Vector4(1, 2, 3, 4), 1.0f);
  tweens.To([&] { return c; }, [&](Color x) { c = x; }, Color(1, 0.5f, 0, 0), 1.0f);
  tweens.To([&] { return q; }, [&](Quaternion x) { q = x; }, Quaternion::Euler(0, 90, 0), 1.0f);
  tweens.To([&] { return i; }, [&](int x) { i = x; }, 10, 1.0f);
  // 12 frames are a fifth of the second, which puts the int tween at 2 out of 10. The next step of
  // 18 frames brings all the tweens to half way.
  game.Step(kFps / 5);
  EXPECT_EQ(i, 2);
  game.Step(kFps / 2 - kFps / 5);
  EXPECT_EQ(v2, Vector2(2, -1));
  EXPECT_EQ(v3, Vector3(1, 2, 3));
  EXPECT_EQ(v4, Vector4(0.5f, 1, 1.5f, 2));
  // Alpha starts at 1 in black and goes to 0, so it is 0.5 half way along with red.
  EXPECT_EQ(c, Color(0.5f, 0.25f, 0, 0.5f));
  EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(0, 45, 0)), 0.01f);
  EXPECT_EQ(i, 5);
  game.Step(kFps / 2);
  EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(0, 90, 0)), 0.01f);
  EXPECT_EQ(i, 10);
}

// From 170 to -170 the shorter arc is 20 degrees through 180. The longer one would pass through 0
// at half time.
TEST_F(TweenTest, QuaternionTweenTakesTheShorterArc) {
  Quaternion q = Quaternion::Euler(0, 170, 0);
  tweens.To([&] { return q; }, [&](Quaternion x) { q = x; }, Quaternion::Euler(0, -170, 0), 1.0f);
  game.Step(kFps / 2);
  EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(0, 180, 0)), 0.01f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsNotWhenItIsMade) {
  float v = 0.0f;
  FloatTween(v, 10.0f, 1.0f).SetDelay(0.5f);
  game.Step(kFps / 4);
  v = 4.0f;  // changed during the delay
  // 15 frames finish the delay and 30 run half of the tween. Had the start been read when the
  // tween was made, the result would be 5 and not 7.
  game.Step(kFps / 4 + kFps / 2);
  EXPECT_NEAR(v, 7.0f, 1e-3f);  // half way from 4 to 10
}

TEST_F(TweenTest, RelativeAndFromResolveAgainstTheCurrentValue) {
  struct Case {
    const char* name;
    bool relative, from, fromRelative;
    // expectedNow is compared before any frame runs, so it shows which settings write at once.
    // With start 5 and given 3, a relative From jumps to 8 and ends at 5, while a plain relative
    // tween stays at 5 and ends at 8.
    float startValue, given, expectedNow, expectedEnd;
  };
  const Case cases[] = {
      {"absolute", false, false, false, 5, 3, 5, 3},
      {"relative", true, false, false, 5, 3, 5, 8},
      {"from", false, true, false, 5, 3, 3, 5},
      {"from relative", false, true, true, 5, 3, 8, 5},
  };
  for (const Case& c : cases) {
    float v = c.startValue;
    Tween t = FloatTween(v, c.given, 0.5f);
    if (c.relative) t.SetRelative();
    if (c.from) t.From(c.fromRelative);
    EXPECT_EQ(v, c.expectedNow) << c.name;
    game.Step(kFps / 2);
    EXPECT_EQ(v, c.expectedEnd) << c.name;
  }
}

TEST_F(TweenTest, LoopsRepeatAsTheirTypeSays) {
  struct Case {
    const char* name;
    int loops;
    LoopType type;
    // Frame 40 is 10 frames into the second loop of 30. Restart is then at 10/3, yoyo is on its
    // way back at 10 - 10/3 = 20/3, and incremental continues from 10 to 10 + 10/3 = 40/3.
    float atTwoThirds;  // after 40 frames of 0.5 s loops: a third into the second loop
    float atEnd;        // after 60 frames
    bool activeAtEnd;
  };
  const Case cases[] = {
      {"restart", 2, LoopType::Restart, 10.0f / 3.0f, 10.0f, false},
      {"yoyo", 2, LoopType::Yoyo, 20.0f / 3.0f, 0.0f, false},
      {"incremental", 2, LoopType::Incremental, 40.0f / 3.0f, 20.0f, false},
      {"yoyo three", 3, LoopType::Yoyo, 20.0f / 3.0f, 0.0f, true},
      {"endless yoyo", -1, LoopType::Yoyo, 20.0f / 3.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    float v = 0.0f;
    int steps = 0;
    Tween t = FloatTween(v, 10.0f, 0.5f).SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; });
    game.Step(40);
    EXPECT_NEAR(v, c.atTwoThirds, 1e-3f) << c.name;
    EXPECT_EQ(t.CompletedLoops(), 1) << c.name;
    game.Step(20);
    EXPECT_NEAR(v, c.atEnd, 1e-3f) << c.name;
    EXPECT_EQ(steps, 2) << c.name;
    EXPECT_EQ(t.IsActive(), c.activeAtEnd) << c.name;
    // Rows that are still active would otherwise go on writing to v and steps after this pass of
    // the loop has destroyed them.
    t.Kill();
  }
}

TEST_F(TweenTest, EndlessLoopsKeepGoing) {
  float v = 0.0f;
  int steps = 0;
  Tween t = FloatTween(v, 10.0f, 0.5f).SetLoops(-1, LoopType::Restart).OnStepComplete([&] { ++steps; });
  // 610 frames hold 20 loops of 30 frames and 10 more, a third of the next loop.
  game.Step(10 * kFps + 10);  // 20 loops and a third
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_EQ(t.CompletedLoops(), 20);
  EXPECT_EQ(steps, 20);
  EXPECT_NEAR(v, 10.0f / 3.0f, 1e-2f);
  EXPECT_TRUE(std::isinf(t.Duration()));
  t.Complete();  // endless: nothing to complete
  EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, DelayCountsOnceBeforeTheFirstLoop) {
  float v = 0.0f;
  bool started = false;
  Tween t = FloatTween(v, 10.0f, 0.5f).SetDelay(0.5f).SetLoops(2, LoopType::Restart).OnStart([&] { started = true; });
  // One frame short of the delay: the start callback has not run, and Elapsed() is 0 because it
  // leaves out the delay.
  game.Step(kFps / 2 - 1);
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(started);
  EXPECT_EQ(t.Elapsed(), 0.0f);
  // The first frame ends the delay and the other 15 run half of the first loop, giving 5.
  game.Step(1 + kFps / 4);
  EXPECT_TRUE(started);
  EXPECT_NEAR(v, 5.0f, 1e-3f);
  // 30 frames later the tween is half way through the second loop. A repeated delay would still be
  // holding it there.
  game.Step(kFps / 2);  // into the second loop: no second delay
  EXPECT_NEAR(v, 5.0f, 1e-3f);
  EXPECT_EQ(t.CompletedLoops(), 1);
  game.Step(kFps / 4);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(v, 10.0f);
}

TEST_F(TweenTest, TimeScaleFreezesScaledTweensButNotIndependentOnes) {
  float scaled = 0.0f, independent = 0.0f;
  FloatTween(scaled, 1.0f, 1.0f);
  // SetUpdate(true) makes the tween follow unscaled time, so the timeScale changes below do not
  // touch it.
  FloatTween(independent, 1.0f, 1.0f).SetUpdate(true);
  game.Time().timeScale = 0.0f;
  game.Step(kFps / 2);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_NEAR(independent, 0.5f, 1e-4f);
  game.Time().timeScale = 0.5f;
  game.Step(kFps / 2);
  // Nothing moved while the scale was 0. Then 30 frames at half speed count as a quarter of a
  // second, giving 0.25, while the independent tween has had its full second.
  EXPECT_NEAR(scaled, 0.25f, 1e-4f);
  EXPECT_EQ(independent, 1.0f);
  // A delay is time too: frozen with the scale, unless independent.
  float delayed = 0.0f, delayedIndependent = 0.0f;
  FloatTween(delayed, 1.0f, 0.1f).SetDelay(0.2f);
  FloatTween(delayedIndependent, 1.0f, 0.1f).SetDelay(0.2f).SetUpdate(true);
  game.Time().timeScale = 0.0f;
  // One second is ample for 0.2 of delay and 0.1 of tween, yet the scaled one does not leave its
  // delay.
  game.Step(kFps);
  EXPECT_EQ(delayed, 0.0f);
  EXPECT_EQ(delayedIndependent, 1.0f);
}

TEST_F(TweenTest, CallbacksComeInOrderWithTheFinalValueSet) {
  float v = 0.0f;
  std::vector<std::string> log;
  int updates = 0;
  FloatTween(v, 10.0f, 0.25f)
      .SetLoops(2, LoopType::Yoyo)
      .OnStart([&] { log.push_back("start@" + std::to_string(static_cast<int>(v))); })
      .OnUpdate([&] { ++updates; })
      .OnStepComplete([&] { log.push_back("step@" + std::to_string(static_cast<int>(v))); })
      .OnComplete([&] { log.push_back("complete@" + std::to_string(static_cast<int>(v))); })
      .OnKill([&] { log.push_back("kill"); });
  // The two loops take 30 frames. The other 30 show that no callback comes after the kill.
  game.Step(kFps);
  // The first loop ends at the end value, the yoyo's second back at the start.
  const std::vector<std::string> expected = {"start@0", "step@10", "step@0", "complete@0", "kill"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(updates, kFps / 2);  // one per frame it ran
}

TEST_F(TweenTest, KillSkipsCompletionUnlessAskedToComplete) {
  struct Case {
    bool complete;
    float value;
    int completes;
  };
  for (const Case c : {Case{false, 2.5f, 0}, Case{true, 10.0f, 1}}) {
    float v = 0.0f;
    int completes = 0, kills = 0;
    Tween t = FloatTween(v, 10.0f, 1.0f).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    game.Step(kFps / 4);
    t.Kill(c.complete);
    EXPECT_NEAR(v, c.value, 1e-3f);
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
    // A second kill must change nothing: kills stays at 1 and the value does not move in the
    // second that follows.
    t.Kill(c.complete);
    game.Step(kFps);
    EXPECT_NEAR(v, c.value, 1e-3f);
    EXPECT_EQ(kills, 1);
  }
}

TEST_F(TweenTest, CompleteJumpsToTheEndOfTheLastLoop) {
  float v = 0.0f;
  int steps = 0, completes = 0;
  Tween t = FloatTween(v, 10.0f, 1.0f)
                .SetDelay(5.0f)
                .SetLoops(3, LoopType::Yoyo)
                .OnStepComplete([&] { ++steps; })
                .OnComplete([&] { ++completes; });
  // Called while the 5 second delay is still running. It skips the rest of the delay and reports
  // each of the three loops, which run forward, back and forward, so the value ends at 10.
  t.Complete();
  EXPECT_EQ(v, 10.0f);  // three yoyo loops end forward
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, PausedTweensHoldAndResume) {
  float v = 0.0f;
  Tween t = FloatTween(v, 1.0f, 1.0f);
  game.Step(kFps / 4);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_TRUE(t.IsActive());
  // A whole second passes without effect. After resuming, 15 frames add another quarter to the
  // 0.25 it held.
  game.Step(kFps);
  EXPECT_NEAR(v, 0.25f, 1e-4f);
  t.TogglePause();
  game.Step(kFps / 4);
  EXPECT_NEAR(v, 0.5f, 1e-4f);
}

TEST_F(TweenTest, WithoutAutoKillATweenCanBeRestartedAndRewound) {
  float v = 0.0f;
  int starts = 0, completes = 0;
  // With auto-kill off the finished tween stays active but is no longer playing, which is what
  // lets Restart and Rewind work on it below.
  Tween t = FloatTween(v, 10.0f, 0.5f).SetAutoKill(false).SetDelay(0.25f).OnStart([&] { ++starts; }).OnComplete([&] {
    ++completes;
  });
  game.Step(kFps);
  EXPECT_EQ(v, 10.0f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());
  t.Restart(false);  // back to the start value, no delay this time
  EXPECT_EQ(v, 0.0f);
  game.Step(kFps / 4);
  EXPECT_NEAR(v, 5.0f, 1e-3f);
  game.Step(kFps / 4);
  EXPECT_EQ(completes, 2);
  // OnStart is not repeated by a restart, while OnComplete runs for each completion.
  EXPECT_EQ(starts, 1);
  t.Rewind();
  EXPECT_EQ(v, 0.0f);
  game.Step(kFps);
  EXPECT_EQ(v, 0.0f);  // rewound tweens wait for Play
  t.Play();
  // Rewind also brings back the delay that Restart(false) had skipped: 15 frames of waiting, then
  // 15 of movement, half of the 0.5 seconds.
  game.Step(kFps / 4 + kFps / 4);  // the delay again, then half
  EXPECT_NEAR(v, 5.0f, 1e-3f);
}

TEST_F(TweenTest, ZeroDurationTweensFinishOnTheirFirstUpdate) {
  float v = 0.0f;
  int completes = 0;
  Tween t = FloatTween(v, 3.0f, 0.0f).OnComplete([&] { ++completes; });
  game.Time().timeScale = 0.0f;  // even with the clock frozen
  // One frame with no scaled time is enough, because with no duration there is nothing left to
  // wait for.
  game.Step(1);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensSafely) {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  int aKills = 0;
  // Made before ta, so it has already been updated in the frame where ta's callback kills it.
  Tween tb = FloatTween(b, 1.0f, 1.0f);
  Tween tc;
  Tween ta = FloatTween(a, 1.0f, 1.0f).OnKill([&] { ++aKills; });
  // Attached in its own statement because the callback uses ta, which has to hold its handle
  // first. The callback goes on running after it has killed the tween it belongs to, so that kill
  // must not destroy what is still in use.
  ta.OnUpdate([&] {
    if (a >= 0.25f) {
      ta.Kill();  // itself, from its own callback
      tb.Kill();  // one updated earlier this frame
      tc = FloatTween(c, 1.0f, 0.5f).OnComplete([&] {
        // Runs while tc is completing. The tween made on the next line comes after the kill, so it
        // survives and is the one counted further down.
        tweens.KillAll();
        FloatTween(d, 1.0f, 0.5f);
      });
    }
  });
  game.Step(kFps / 4);
  EXPECT_NEAR(a, 0.25f, 1e-4f);
  EXPECT_EQ(aKills, 1);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_FALSE(tb.IsActive());
  EXPECT_EQ(c, 0.0f);  // made inside the tween pass: first moves next frame
  game.Step(kFps / 2);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(tweens.ActiveCount(), 1);  // KillAll ran before the last tween was made
  game.Step(kFps / 2);
  EXPECT_EQ(d, 1.0f);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, CompletingATweenFromItsOwnUpdateStopsTheFrameStep) {
  float v = 0.0f;
  int completes = 0, updates = 0;
  Tween t = FloatTween(v, 10.0f, 1.0f).OnComplete([&] { ++completes; });
  t.OnUpdate([&] {
    ++updates;
    t.Complete();
  });
  game.Step(1);
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  // The jump made by Complete() calls OnUpdate once more, and that inner call to Complete() must
  // do nothing. Otherwise the callback would call itself without end or complete the tween twice.
  EXPECT_EQ(updates, 2);  // the frame's own, then the completing jump's
}

// A component that starts a tween from its Update, to check where tweens run in the frame.
class Starter : public Component {
  BH_COMPONENT(Starter, Component)

 public:
  float value = 0.0f;
  // Starts at -1 so that the 0 expected after the first frame proves LateUpdate really ran.
  float seenInLateUpdate = -1.0f;
  bool made = false;
  void Update() override {
    // Update runs each frame, and without this guard every frame would add another tween on the
    // same value.
    if (made) return;
    made = true;
    Tweens(GetGame())
        .To([this] { return value; }, [this](float v) { value = v; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetTarget(this);
  }
  void LateUpdate() override { seenInLateUpdate = value; }
};

// In the first frame the new tween advances by one dt, but LateUpdate still sees 0 because it ran
// before the tweens did. In the second frame LateUpdate sees the first frame's result, so it is
// one step behind.
TEST_F(TweenTest, TweensRunAfterLateUpdateStartingInTheFrameTheyAreMade) {
  auto* s = game.CreateGameObject("starter")->AddComponent<Starter>();
  game.Step(1);
  const float dt = game.Time().deltaTime;
  EXPECT_NEAR(s->value, dt, 1e-6f);
  EXPECT_EQ(s->seenInLateUpdate, 0.0f);
  game.Step(1);
  EXPECT_NEAR(s->seenInLateUpdate, dt, 1e-6f);
}

TEST_F(TweenTest, KillTargetKillsOnlyThatObjectsTweens) {
  GameObject* a = game.CreateGameObject("a");
  GameObject* b = game.CreateGameObject("b");
  float fa = 0.0f, fb = 0.0f;
  Tween move = DOMove(a->GetTransform(), Vector3(1, 0, 0), 1.0f);
  Tween valueOnA = FloatTween(fa, 1.0f, 1.0f).SetTarget(a);
  Tween valueOnB = FloatTween(fb, 1.0f, 1.0f).SetTarget(b);
  Tween untargeted = FloatTween(fb, 1.0f, 1.0f);
  EXPECT_TRUE(tweens.IsTweening(a));
  EXPECT_TRUE(tweens.IsTweening(a->GetTransform()));  // a transform stands for its object
  EXPECT_EQ(move.Target(), a);
  // Finds both the move made through the transform and the tween targeted at the object itself, so
  // the count is 2.
  EXPECT_EQ(tweens.KillTarget(a->GetTransform()), 2);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(valueOnA.IsActive());
  EXPECT_TRUE(valueOnB.IsActive());
  EXPECT_TRUE(untargeted.IsActive());
  EXPECT_FALSE(tweens.IsTweening(a));
  EXPECT_EQ(tweens.KillTarget(a), 0);
  // The untargeted tween is still alive here, so a null target must not match tweens that have no
  // target.
  EXPECT_EQ(tweens.KillTarget(nullptr), 0);
  // Completes valueOnB before killing it, which sets fb to 1. That leaves the untargeted tween as
  // the single one for KillAll to count.
  EXPECT_EQ(tweens.KillTarget(b, true), 1);
  EXPECT_EQ(fb, 1.0f);
  EXPECT_EQ(tweens.KillAll(), 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, PauseCompleteAndPlayByTarget) {
  GameObject* a = game.CreateGameObject("a");
  float x = 0.0f, y = 0.0f;
  FloatTween(x, 1.0f, 1.0f).SetTarget(a);
  Tween ty = FloatTween(y, 1.0f, 1.0f).SetTarget(a);
  EXPECT_EQ(tweens.PauseTarget(a), 2);
  // With true, IsTweening asks for tweens that are playing. Paused ones still count in the plain
  // form on the next line.
  EXPECT_FALSE(tweens.IsTweening(a, true));
  EXPECT_TRUE(tweens.IsTweening(a));
  game.Step(kFps / 2);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(tweens.PlayTarget(a), 2);
  game.Step(kFps / 2);
  EXPECT_NEAR(x, 0.5f, 1e-4f);
  EXPECT_EQ(tweens.CompleteTarget(a), 2);
  EXPECT_EQ(y, 1.0f);
  EXPECT_FALSE(ty.IsActive());
}

TEST_F(TweenTest, DestroyingTheTargetKillsItsTweensQuietly) {
  GameObject* go = game.CreateGameObject("mover");
  auto* quiet = go->AddComponent<Quiet>();
  float f = 0.0f;
  int completes = 0, kills = 0;
  Tween move =
      DOMove(go->GetTransform(), Vector3(10, 0, 0), 1.0f).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Tween onComponent = FloatTween(f, 1.0f, 1.0f).SetTarget(quiet);
  game.Step(kFps / 4);
  // Destroying one component kills the tweens targeted at it and leaves the move, which belongs to
  // the object that still exists.
  game.DestroyImmediate(quiet);
  EXPECT_FALSE(onComponent.IsActive());
  EXPECT_TRUE(move.IsActive());
  // The object is gone after the next frame step. Its tween must go with it without running
  // OnComplete or OnKill, unlike an ordinary Kill, which does call OnKill.
  game.Destroy(go);
  game.Step(1);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 0);  // silently: its callbacks may touch what is being destroyed
  EXPECT_EQ(tweens.ActiveCount(), 0);
  game.Step(kFps);  // nothing left touches the freed object
  EXPECT_EQ(game.GetLog().ErrorCount(), 0);
}

TEST_F(TweenTest, UnloadingASceneKillsTheTweensOfItsObjects) {
  Scene& level = game.CreateScene("level");
  // The scene must be active before the crate is created so that the crate belongs to it and goes
  // when it is unloaded.
  game.SetActiveScene(level);
  GameObject* go = game.CreateGameObject("crate");
  Tween t = DOScale(go->GetTransform(), 2.0f, 1.0f);
  game.Step(1);
  game.UnloadScene(level);
  EXPECT_FALSE(t.IsActive());
  // If the tween had survived, these frames would have it write to a transform that no longer
  // exists.
  game.Step(kFps);
}

TEST_F(TweenTest, SettingsThatComeTooLateAreRefusedWithAWarning) {
  float v = 0.0f;
  Tween t = FloatTween(v, 1.0f, 1.0f);
  // After this frame the tween has started and read its start value, so From() and SetRelative()
  // can no longer change its ends. Each is refused with one warning.
  game.Step(1);
  const int before = game.GetLog().WarningCount();
  t.From();
  t.SetRelative();
  EXPECT_EQ(game.GetLog().WarningCount(), before + 2);
  EXPECT_NEAR(v, game.Time().deltaTime, 1e-5f);  // unchanged by the refused calls
  Tween none = tweens.To(
      std::function<float()>(), [](float) {}, 1.0f, 1.0f);
  EXPECT_FALSE(none.IsActive());
  EXPECT_EQ(game.GetLog().WarningCount(), before + 3);
}

// Callbacks that kill, complete and make tweens at random while objects come and go: every
// handle must agree with the live count, and nothing may touch freed records (sanitizer builds).
TEST_F(TweenTest, RandomChurnFromCallbacksKeepsTheBooksStraight) {
  game.GetLog().SetConsoleEnabled(false);  // refused calls on nested tweens warn, by design
  // A fixed seed repeats the same sequence of choices, so a failing frame can be reached again.
  Random rng(7);
  std::vector<Tween> made;
  std::vector<GameObject*> objects;
  std::vector<float> values(64, 0.0f);
  for (int i = 0; i < 8; ++i) objects.push_back(game.CreateGameObject("o"));
  // Declared before chaos and filled in after it, because the two call each other.
  std::function<Tween()> makeOne;
  bool calm = false;
  auto chaos = [&] {
    if (calm) return;
    // Draws from 4 to 7 fall through to the default, so about half of the callbacks change
    // nothing.
    switch (rng.Range(0, 8)) {
      case 0:
        made[static_cast<size_t>(rng.Range(0, static_cast<int>(made.size())))].Kill(rng.Range(0, 2) == 1);
        break;
      case 1:
        tweens.KillTarget(objects[static_cast<size_t>(rng.Range(0, static_cast<int>(objects.size())))]);
        break;
      case 2:
        made[static_cast<size_t>(rng.Range(0, static_cast<int>(made.size())))].Complete();
        break;
      case 3:
        makeOne();
        break;
      default:
        break;
    }
  };
  makeOne = [&]() -> Tween {
    GameObject* o = objects[static_cast<size_t>(rng.Range(0, static_cast<int>(objects.size())))];
    float* v = &values[static_cast<size_t>(rng.Range(0, static_cast<int>(values.size())))];
    const float d = rng.Range(0.0f, 0.3f);
    Tween t;
    switch (rng.Range(0, 3)) {
      case 0:
        t = tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, d).SetTarget(o);
        break;
      case 1:
        // Some draws are -1, an endless loop. Complete() has no effect on those, so they leave
        // through a kill or the loss of their target.
        t = DOMove(o->GetTransform(), rng.InsideUnitSphere(), d).SetLoops(rng.Range(-1, 3), LoopType::Yoyo);
        break;
      default: {
        Tween a = DOScale(o->GetTransform(), rng.Range(0.5f, 2.0f), d);
        Tween b = tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 0.0f, d);
        // The nested tweens are recorded as well as the sequence. Chaos can then hit them
        // directly, and their handles take part in the comparison with the live count.
        made.push_back(a);
        made.push_back(b);
        Sequence s = tweens.CreateSequence();
        s.Append(a).Join(b).AppendCallback(chaos).SetLoops(rng.Range(1, 3));
        t = s;
      }
    }
    made.push_back(t.OnUpdate(chaos).OnComplete(chaos).OnKill(chaos));
    return t;
  };
  for (int i = 0; i < 20; ++i) makeOne();
  for (int frame = 0; frame < 300; ++frame) {
    for (int i = 0; i < 3; ++i) makeOne();
    if (rng.Range(0, 10) == 0) {
      size_t k = static_cast<size_t>(rng.Range(0, static_cast<int>(objects.size())));
      game.Destroy(objects[k]);
      // The slot is refilled at once, before the frame runs, so callbacks in that frame do not
      // pick the destroyed object.
      objects[k] = game.CreateGameObject("o");
    }
    game.Step(1);
    int active = 0;
    for (const Tween& t : made) active += t.IsActive() ? 1 : 0;
    // ASSERT stops at the first frame that disagrees, since later ones would just repeat the same
    // error.
    ASSERT_EQ(active, tweens.ActiveCount()) << "frame " << frame;
  }
  calm = true;  // OnKill callbacks would make new tweens while everything is killed
  tweens.KillAll();
  for (const Tween& t : made) EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, TwoGamesTweenIndependently) {
  Game other;
  float mine = 0.0f, theirs = 0.0f;
  FloatTween(mine, 1.0f, 1.0f);
  Tweens(other).To([&] { return theirs; }, [&](float x) { theirs = x; }, 1.0f, 1.0f);
  // Stepping one Game must not advance the other's tweens: mine stays at 0 and its tween stays
  // active.
  other.Step(kFps);
  EXPECT_EQ(theirs, 1.0f);
  EXPECT_EQ(mine, 0.0f);
  EXPECT_EQ(tweens.ActiveCount(), 1);
  // Makes the fixture's game current again for lookups through Tweens() without an argument,
  // before other is destroyed at the end of the test.
  game.MakeCurrent();
}

}  // namespace
}  // namespace bh::test
