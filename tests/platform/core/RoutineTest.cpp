/*
 * Checks how routines started on a component wait, nest, stop and get freed, with a Game whose
 * frames the tests step by hand. Runner offers routines that mark their progress in a shared log
 * and hold a FrameCounter on the runner's live count. A test starts some of them, advances the
 * game, then compares the log for order and the count for coroutine frames left behind. The
 * fixture builds a new game and runner for each test, so neither carries over.
 */
#include <gtest/gtest.h>

#include "platform/core/Game.h"
#include "support/Recorder.h"

namespace bh::test {
namespace {

// Counts live coroutine frames, so tests can prove stopped routines are freed.
struct FrameCounter {
  // Points into the Runner, so the runner must outlive the coroutine frames that hold a counter:
  // the destructor writes through it.
  int* live;
  explicit FrameCounter(int* l) : live(l) { ++*live; }
  ~FrameCounter() { --*live; }
};

// Each routine makes its counter first, so live drops both when a body runs to its end and when a
// suspended frame is destroyed.
class Runner : public Component {
  BH_COMPONENT(Runner, Component)

 public:
  std::vector<std::string> log;
  int live = 0;
  bool flag = false;

  Routine GameWait(float s) {
    FrameCounter c(&live);
    co_await WaitForSeconds(s);
    log.push_back("game");
  }
  Routine RealWait(float s) {
    FrameCounter c(&live);
    co_await WaitForSecondsRealtime(s);
    log.push_back("real");
  }
  Routine Frames() {
    FrameCounter c(&live);
    log.push_back("f0");
    co_await NextFrame();
    log.push_back("f1");
    // Resumes later in the frame that resumed NextFrame, so one Frame call logs both "f1" and
    // "end".
    co_await EndOfFrame();
    log.push_back("end");
  }
  Routine Child() {
    FrameCounter c(&live);
    log.push_back("child-start");
    co_await WaitForSeconds(0.1f);
    log.push_back("child-end");
  }
  Routine Parent() {
    FrameCounter c(&live);
    log.push_back("parent-start");
    // While the child waits both coroutine frames exist, so one started Parent adds 2 to live.
    co_await Child();
    log.push_back("parent-end");
  }
  Routine Until() {
    FrameCounter c(&live);
    // The lambda reads flag through this each time it is called, so a test can set it after the
    // routine has started.
    co_await WaitUntil([this] { return flag; });
    log.push_back("until");
  }
  Routine Forever() {
    FrameCounter c(&live);
    // Has no end of its own; only stopping it from outside brings live back down.
    for (;;) co_await NextFrame();
  }
  Routine StopsItself() {
    FrameCounter c(&live);
    co_await NextFrame();
    StopAllRoutines();
    log.push_back("after-stop");  // runs to the next wait, then the routine is gone
    co_await NextFrame();
    log.push_back("never");
  }
  // The handle is taken by value, so the coroutine frame keeps its own copy across the wait.
  Routine Waiter(RoutineHandle other) {
    FrameCounter c(&live);
    co_await WaitFor(other);
    log.push_back("other-done");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  // Not owned here: the pointer is good only until its game object is destroyed.
  Runner* runner = nullptr;
  void SetUp() override { runner = game.CreateGameObject("runner")->AddComponent<Runner>(); }
};

TEST_F(RoutineTest, StartRunsToTheFirstWaitAtOnce) {
  runner->StartRoutine(runner->Frames());
  EXPECT_EQ(runner->log, (std::vector<std::string>{"f0"}));
  game.Frame();
  EXPECT_EQ(runner->log, (std::vector<std::string>{"f0", "f1", "end"})) << "end of frame comes in the same frame";
  EXPECT_EQ(runner->live, 0);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsButNotRealTimeWaits) {
  game.Time().timeScale = 0.0f;
  runner->StartRoutine(runner->GameWait(0.5f));
  runner->StartRoutine(runner->RealWait(0.5f));
  game.StepSeconds(1.0);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"real"}));
  game.Time().timeScale = 0.5f;  // slow motion stretches the game-time wait to 1 s of real time
  // 0.9 s at half speed is 0.45 s of game time, short of 0.5; the next 0.2 s brings it to 0.55.
  game.StepSeconds(0.9);
  EXPECT_EQ(runner->log.size(), 1u);
  game.StepSeconds(0.2);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
  runner->StartRoutine(runner->Parent());
  EXPECT_EQ(runner->log, (std::vector<std::string>{"parent-start", "child-start"}));
  game.StepSeconds(0.2);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"parent-start", "child-start", "child-end", "parent-end"}));
  EXPECT_EQ(runner->live, 0);
}

TEST_F(RoutineTest, WaitUntilAndWaitForAnotherRoutine) {
  RoutineHandle until = runner->StartRoutine(runner->Until());
  runner->StartRoutine(runner->Waiter(until));
  game.Step(5);
  EXPECT_TRUE(runner->log.empty());
  runner->flag = true;
  // Two frames leave room for Waiter to notice the end of Until one frame after it happens.
  game.Step(2);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"until", "other-done"}));
}

TEST_F(RoutineTest, StoppedByHandleAndFreed) {
  RoutineHandle h = runner->StartRoutine(runner->Forever());
  RoutineHandle p = runner->StartRoutine(runner->Parent());
  // One for Forever, two for Parent with its nested Child.
  EXPECT_EQ(runner->live, 3);
  EXPECT_TRUE(game.Routines().IsRunning(h));
  runner->StopRoutine(h);
  runner->StopRoutine(p);  // also frees the nested child
  EXPECT_FALSE(game.Routines().IsRunning(h));
  EXPECT_EQ(runner->live, 0);
  runner->StopRoutine(h);  // stopping again is harmless
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
  runner->StartRoutine(runner->StopsItself());
  // The first frame logs "after-stop"; the other two would log "never" if the routine had outlived
  // its second wait.
  game.Step(3);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"after-stop"}));
  EXPECT_EQ(runner->live, 0);
}

TEST_F(RoutineTest, RoutinesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
  runner->StartRoutine(runner->Forever());
  runner->StartRoutine(runner->GameWait(0.1f));
  runner->GetGameObject()->SetActive(false);
  // No frame runs in between, so deactivation has to free the routines at once.
  EXPECT_EQ(runner->live, 0);
  runner->GetGameObject()->SetActive(true);
  game.StepSeconds(0.5);
  EXPECT_TRUE(runner->log.empty()) << "a deactivated object's routines do not come back";

  runner->StartRoutine(runner->Forever());
  int* live = &runner->live;
  EXPECT_EQ(*live, 1);
  game.Destroy(runner->GetGameObject());
  // The runner may be gone after the next frame, so the result is read from the game's own
  // RoutineRunner.
  RoutineRunner& routines = game.Routines();
  game.Frame();
  EXPECT_EQ(routines.RunningCount(), 0u);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsItsRoutines) {
  runner->StartRoutine(runner->GameWait(0.1f));
  // Unlike deactivating the object, this must leave the wait running.
  runner->SetEnabled(false);
  game.StepSeconds(0.2);
  EXPECT_EQ(runner->log, (std::vector<std::string>{"game"}));
}

TEST_F(RoutineTest, CannotStartOnInactiveObject) {
  runner->GetGameObject()->SetActive(false);
  RoutineHandle h = runner->StartRoutine(runner->Forever());
  EXPECT_FALSE(h.IsValid());
  // Calling Forever() already made a coroutine, so the refused start must not leave its frame
  // behind.
  EXPECT_EQ(runner->live, 0);
}

}  // namespace
}  // namespace bh::test
