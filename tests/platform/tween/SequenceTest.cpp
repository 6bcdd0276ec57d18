/*
 * Plays sequences of tweens inside a real game, frame by frame, and checks when their pieces start
 * and end and what values they leave behind. A test creates a sequence, hands tweens, gaps and
 * callbacks to it and then steps the game; once the sequence has started, its timeline is closed
 * to changes. Callbacks note the current frame in a shared map, so a place on the timeline can be
 * checked as a whole frame number. Other tests cover killing, looping, nesting, restarting and
 * lengths that do not add up exactly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenManager.h"

namespace bh::test {
namespace {

// Turns seconds into frame counts. The game is not told of it, so it has to match the game's own
// default step of 1/60 s.
constexpr int kFps = 60;

class SequenceTest : public ::testing::Test {
 protected:
  // With a linear default a value is proportional to the time passed, so the expected numbers can
  // be worked out by hand. Tests that want another curve set it themselves.
  SequenceTest() { tweens.defaultEase = Ease::Linear; }

  int Frame() const { return game.Time().frameCount; }

  // A float tween that writes its start and end frames into 'marks' under 'name'.
  Tween Marked(float& v, float to, float duration, const std::string& name) {
    // The variable is captured by reference and must outlive the tween; the name is copied,
    // because the callbacks run after this function has returned.
    return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, to, duration)
        .OnStart([this, name] { marks[name + ".start"] = Frame(); })
        .OnComplete([this, name] { marks[name + ".end"] = Frame(); });
  }
  std::function<void()> Mark(const std::string& name) {
    // A callback that runs again overwrites its entry, so the map shows the latest frame only.
    return [this, name] { marks[name] = Frame(); };
  }

  Game game;
  // Needs the game above it to be built first, so the order of these two members matters.
  TweenManager& tweens = Tweens(game);
  std::map<std::string, int> marks;
};

TEST_F(SequenceTest, PiecesLandWhereAppendJoinInsertIntervalAndCallbackPutThem) {
  float a = 0, b = 0, c = 0, d = 0, e = 0;
  Sequence s = tweens.CreateSequence();
  // Append starts at the current end, while Join starts together with the piece appended last.
  // After the interval moves the end to 0.75, c therefore starts at 0.5 and leaves the end where
  // it is.
  s.Append(Marked(a, 1, 0.5f, "a"))                      // [0, 0.5]
      .Join(Marked(b, 1, 0.25f, "b"))                    // [0, 0.25]
      .AppendInterval(0.25f)                             // [0.5, 0.75]
      .Join(Marked(c, 1, 0.25f, "c"))                    // joins the interval: [0.5, 0.75]
      .AppendCallback(Mark("cb"))                        // at 0.75
      .Append(Marked(d, 1, 0.25f, "d").SetDelay(0.25f))  // its delay becomes a gap: [1.0, 1.25]
      .Insert(0.25f, Marked(e, 1, 0.5f, "e"))            // [0.25, 0.75]
      .InsertCallback(0.1f, Mark("early"))
      .OnComplete(Mark("seq.end"));
  // The last piece sets the length: 0.75, plus the delay of 0.25, plus 0.25 of playing. Inserted
  // pieces end earlier and add nothing.
  EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
  game.Step(2 * kFps);
  // Frame k ends at k/60 s; a piece ending at t s completes on frame 60 t.
  // A piece starting at t s starts on frame 60 t too, the playhead being a hair past t by then.
  const std::map<std::string, int> expected = {
      {"a.start", 1},  {"a.end", 30}, {"b.start", 1},  {"b.end", 15}, {"c.start", 30}, {"c.end", 45},   {"cb", 45},
      {"d.start", 60}, {"d.end", 75}, {"e.start", 15}, {"e.end", 45}, {"early", 6},    {"seq.end", 75},
  };
  // Comparing whole maps also catches a callback that never ran or one that nobody expected.
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(a + b + c + d + e, 5.0f);
  // A finished sequence removes itself and its pieces from the manager.
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, PrependShiftsEverythingLater) {
  float a = 0, b = 0;
  Sequence s = tweens.CreateSequence();
  // Each prepend goes to the very front, so the last one written plays first. The result is a gap
  // over [0, 0.25], b over [0.25, 0.5] and a over [0.5, 0.75], with the callback at 0.
  s.Append(Marked(a, 1, 0.25f, "a"))
      .Prepend(Marked(b, 1, 0.25f, "b"))
      .PrependInterval(0.25f)
      .PrependCallback(Mark("first"));
  EXPECT_FLOAT_EQ(s.Duration(), 0.75f);
  game.Step(kFps);
  const std::map<std::string, int> expected = {
      {"first", 1}, {"b.start", 15}, {"b.end", 30}, {"a.start", 30}, {"a.end", 45}};
  EXPECT_EQ(marks, expected);
}

TEST_F(SequenceTest, LaterTweensStartFromWhereEarlierOnesLeftTheValue) {
  // Scale up past the mark, then punch: the punch swings about the reached scale.
  Transform* t = game.CreateGameObject("title")->GetTransform();
  t->SetLocalScale(Vector3::zero());
  Sequence s = tweens.CreateSequence();
  // The scale takes [0, 0.3], the punch [0.3, 0.6], and the move joins the punch over [0.3, 0.8].
  // The punch must read its base when it starts: taken at creation, it would be the zero scale.
  s.Append(DOScale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
      .Append(DOPunchScale(t, Vector3(0.3f, 0.3f, 0.3f), 0.3f, 5, 0.8f))
      .Join(DOMoveY(t, 50.0f, 0.5f).SetRelative());
  // Frame 30 is 0.5 s, which lies inside the punch.
  game.Step(kFps / 2);
  EXPECT_NE(t->GetLocalScale().x, 1.2f);  // mid punch
  game.Step(kFps / 2);
  // Compared exactly, because a punch must leave no remainder in the scale it swings about.
  EXPECT_EQ(t->GetLocalScale(), Vector3(1.2f, 1.2f, 1.2f));
  EXPECT_EQ(t->GetPosition(), Vector3(0, 50, 0));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, NestedTweensBelongToTheSequence) {
  float a = 0, b = 0;
  Tween ta = tweens.To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f);
  Tween tb = tweens.To([&] { return b; }, [&](float x) { b = x; }, 1.0f, 1.0f);
  Sequence s = tweens.CreateSequence();
  // Both tweens were running freely in the manager until now; from here only the sequence moves
  // them.
  s.Append(ta).Append(tb);
  EXPECT_TRUE(ta.IsNested());
  EXPECT_FALSE(s.IsNested());
  // Nested tweens still count as active: the two pieces and the sequence itself.
  EXPECT_EQ(tweens.ActiveCount(), 3);
  game.Step(kFps / 2);
  EXPECT_NEAR(a, 0.5f, 1e-4f);
  EXPECT_EQ(b, 0.0f);  // not running on its own
  const int warnings = game.GetLog().WarningCount();
  ta.Pause();  // refused: the sequence plays it
  EXPECT_EQ(game.GetLog().WarningCount(), warnings + 1);
  s.Pause();
  // A nested tween has no play state of its own and follows the sequence, so pausing the whole
  // stops the value as well.
  EXPECT_FALSE(ta.IsPlaying());
  game.Step(kFps / 2);
  EXPECT_NEAR(a, 0.5f, 1e-4f);
  s.Play();
  s.Kill();
  EXPECT_FALSE(ta.IsActive());
  EXPECT_FALSE(tb.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, KillingWithCompletionFinishesEveryPiece) {
  float a = 0, b = 0;
  int calls = 0;
  Sequence s = tweens.CreateSequence();
  s.Append(tweens.To([&] { return a; }, [&](float x) { a = x; }, 1.0f, 1.0f))
      .AppendCallback([&] { ++calls; })
      .Append(tweens.To([&] { return b; }, [&](float x) { b = x; }, 2.0f, 1.0f));
  game.Step(kFps / 4);
  // With true the sequence first runs to its end: a is carried from 0.25 to 1, the callback
  // between the pieces runs once, and b reaches 2 although its turn had not come.
  s.Kill(true);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, LoopsReplayTheTimeline) {
  struct Case {
    const char* name;
    LoopType type;
    float atOneAndAQuarter;  // second loop, a quarter in
    float atEnd;
    std::vector<int> callbackFrames;  // the callback sits at 0.25 s of each 1 s loop
  };
  // At 1.25 s a restarted loop is half way through its first piece, which gives 0.5. A yoyo runs
  // back from 2 and is half way through the second piece, which gives 1.5. The callback at 0.25 s
  // comes again at 1.25 s, frame 75, or on the way back at 1.75 s, frame 105.
  const Case cases[] = {
      {"restart", LoopType::Restart, 0.5f, 2.0f, {15, 75}},
      {"yoyo", LoopType::Yoyo, 1.5f, 0.0f, {15, 105}},  // backward, 0.25 s is reached 0.75 s in
  };
  for (const Case& c : cases) {
    // The game runs on from case to case, so callback frames are counted from here.
    const int first = Frame();
    float v = 0.0f;
    std::vector<int> calls;
    Sequence s = tweens.CreateSequence();
    s.Append(tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f))
        .Append(tweens.To([&] { return v; }, [&](float x) { v = x; }, 2.0f, 0.5f))
        .InsertCallback(0.25f, [&] { calls.push_back(Frame() - first); })
        .SetLoops(2, c.type);
    game.Step(kFps + kFps / 4);
    EXPECT_NEAR(v, c.atOneAndAQuarter, 1e-3f) << c.name;
    // Together with the step above this makes 2.25 s, a little more than the two loops need.
    game.Step(kFps);
    EXPECT_NEAR(v, c.atEnd, 1e-3f) << c.name;
    EXPECT_EQ(calls, c.callbackFrames) << c.name;
    EXPECT_FALSE(s.IsActive()) << c.name;
  }
}

TEST_F(SequenceTest, EaseAndTimeScaleApplyToTheWholeTimeline) {
  float eased = 0.0f, realTime = 0.0f;
  Sequence e = tweens.CreateSequence();
  // An ease on a sequence bends the whole timeline: half the time gives 0.5^2 = 0.25 of the way,
  // and the linear piece inside then shows 0.25.
  e.Append(tweens.To([&] { return eased; }, [&](float x) { eased = x; }, 1.0f, 1.0f)).SetEase(Ease::InQuad);
  Sequence r = tweens.CreateSequence();
  // SetUpdate(true) makes the sequence ignore the time scale, so it reaches 1 after the second
  // half second while the other stands still.
  r.Append(tweens.To([&] { return realTime; }, [&](float x) { realTime = x; }, 1.0f, 1.0f)).SetUpdate(true);
  game.Step(kFps / 2);
  EXPECT_NEAR(eased, 0.25f, 1e-4f);
  game.Time().timeScale = 0.0f;
  game.Step(kFps / 2);
  EXPECT_NEAR(eased, 0.25f, 1e-4f);
  EXPECT_EQ(realTime, 1.0f);
}

TEST_F(SequenceTest, SequencesNestInsideSequences) {
  float v = 0.0f;
  Sequence inner = tweens.CreateSequence();
  inner.Append(tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.25f)).AppendCallback(Mark("inner"));
  Sequence outer = tweens.CreateSequence();
  // The inner sequence fills [0.25, 0.5] of the outer one. Its closing callback and the outer one
  // both fall on 0.5 s, which is frame 30.
  outer.AppendInterval(0.25f).Append(inner).AppendCallback(Mark("outer"));
  EXPECT_FLOAT_EQ(outer.Duration(), 0.5f);
  game.Step(21);  // 0.35 s: 0.1 s into the inner sequence
  // The inner tween lasts 0.25 s, and 0.1 / 0.25 is 0.4.
  EXPECT_NEAR(v, 0.4f, 1e-3f);
  game.Step(kFps);
  // The extra brackets keep the preprocessor from splitting the map at its commas.
  EXPECT_EQ((std::map<std::string, int>{{"inner", 30}, {"outer", 30}}), marks);
}

TEST_F(SequenceTest, ADestroyedTargetLeavesTheRestOfTheSequencePlaying) {
  GameObject* doomed = game.CreateGameObject("doomed");
  GameObject* kept = game.CreateGameObject("kept");
  int completes = 0;
  Sequence s = tweens.CreateSequence();
  s.Append(DOMoveX(doomed->GetTransform(), 1.0f, 0.5f)).Join(DOMoveX(kept->GetTransform(), 1.0f, 0.5f)).OnComplete([&] {
    ++completes;
  });
  game.Step(kFps / 4);
  // Destroyed half way through. The sequence keeps its length and completes once on time, and the
  // other target still reaches its end.
  game.Destroy(doomed);
  game.Step(kFps / 4);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kept->GetTransform()->GetPosition().x, 1.0f);
}

TEST_F(SequenceTest, KillTargetReachesIntoSequences) {
  GameObject* a = game.CreateGameObject("a");
  GameObject* b = game.CreateGameObject("b");
  Sequence s = tweens.CreateSequence();
  s.Append(DOMoveX(a->GetTransform(), 1.0f, 0.5f)).Join(DOMoveX(b->GetTransform(), 1.0f, 0.5f));
  game.Step(kFps / 4);
  // The result counts the tweens killed. Only the piece that moves a goes, even though it is
  // nested; the sequence around it stays active.
  EXPECT_EQ(tweens.KillTarget(a), 1);
  EXPECT_TRUE(s.IsActive());
  game.Step(kFps / 4);
  EXPECT_NEAR(a->GetTransform()->GetPosition().x, 0.5f, 1e-3f);  // left where it was killed
  EXPECT_EQ(b->GetTransform()->GetPosition().x, 1.0f);
}

TEST_F(SequenceTest, ChangesAfterStartAndBadNestingAreRefused) {
  float v = 0.0f;
  Sequence s = tweens.CreateSequence();
  Tween t = tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
  s.Append(t);
  // Taken after the valid append, so the difference below comes only from the refused calls.
  const int warnings = game.GetLog().WarningCount();
  Sequence other = tweens.CreateSequence();
  other.Append(t);  // already in a sequence
  s.Append(s);      // itself
  game.Step(1);
  s.AppendInterval(1.0f);  // after it started
  EXPECT_EQ(game.GetLog().WarningCount(), warnings + 3);
  // Had one of the refused calls taken effect, the length would be more than 1.
  EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
  // A piece that loops for ever has no end, so nothing could be placed after it. In a sequence it
  // counts as one pass of 0.5 s.
  Tween endless = tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f).SetLoops(-1);
  Sequence third = tweens.CreateSequence();
  third.Append(endless);  // plays once, with a warning
  EXPECT_EQ(game.GetLog().WarningCount(), warnings + 4);
  EXPECT_FLOAT_EQ(third.Duration(), 0.5f);
}

TEST_F(SequenceTest, PiecesOfAwkwardLengthsAllCompleteAtTheEnd) {
  // Lengths whose sums round: every piece must still reach its exact end and complete.
  const float lengths[] = {0.1f, 0.7f, 0.2f, 0.3f, 0.13f, 0.37f, 0.01f};
  // Sized once and never resized, because the tweens hold pointers to its elements.
  std::vector<float> values(std::size(lengths), 0.0f);
  int completes = 0;
  // Tries both ways to the end, a single jump and frame by frame. The lengths add up to 1.81 s, so
  // 2 s of frames are enough.
  for (bool jump : {true, false}) {
    std::fill(values.begin(), values.end(), 0.0f);
    completes = 0;
    Sequence s = tweens.CreateSequence();
    for (size_t i = 0; i < std::size(lengths); ++i) {
      // A fresh pointer for each pass, captured by value, so that each tween writes to its own
      // element.
      float* v = &values[i];
      s.Append(
          tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, lengths[i]).OnComplete([&] { ++completes; }));
    }
    if (jump)
      s.Complete();
    else
      game.Step(2 * kFps);
    EXPECT_EQ(completes, static_cast<int>(std::size(lengths))) << (jump ? "jump" : "play");
    for (float v : values) EXPECT_EQ(v, 1.0f) << (jump ? "jump" : "play");
  }
}

TEST_F(SequenceTest, AnEmptySequenceCompletesAtOnce) {
  int completes = 0;
  Sequence s = tweens.CreateSequence();
  // A callback takes no time, so the sequence has length zero. One frame runs both the callback
  // and the completion, which makes 2.
  s.AppendCallback([&] { ++completes; }).OnComplete([&] { ++completes; });
  game.Step(1);
  EXPECT_EQ(completes, 2);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, RestartingASequenceReplaysItsCallbacks) {
  float v = 0.0f;
  int calls = 0;
  Sequence s = tweens.CreateSequence();
  // Auto-kill is turned off because a sequence that ends would otherwise be removed, leaving
  // Restart nothing to play.
  s.Append(tweens.To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f))
      .InsertCallback(0.0f, [&] { ++calls; })
      .SetAutoKill(false);
  game.Step(kFps);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(v, 1.0f);
  // Restart puts the value back at once, before any frame runs. The callback at time 0 is due
  // again and runs with the next frames.
  s.Restart();
  EXPECT_EQ(v, 0.0f);
  game.Step(kFps / 4);
  EXPECT_EQ(calls, 2);
  // A quarter of a second into a piece of 0.5 s is half way.
  EXPECT_NEAR(v, 0.5f, 1e-3f);
}

}  // namespace
}  // namespace bh::test
