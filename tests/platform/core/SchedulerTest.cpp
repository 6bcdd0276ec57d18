/*
 * Checks delayed and repeating calls, made by method name or as plain callbacks, and the game
 * clock they depend on. Caller notes the game time of each Fire, so tests can count calls and see
 * when they came. Time moves only when a test steps the game, which makes due times exact enough
 * to check from both sides. The TimeTest cases build their own Game and look at fixed steps, time
 * scale and the cap on long frames.
 */
#include <gtest/gtest.h>

#include "platform/core/Game.h"

namespace bh::test {
namespace {

class Caller : public Component {
  BH_COMPONENT(Caller, Component)

 public:
  std::vector<double> fireTimes;
  // Stores scaled game time, which stands still while timeScale is 0.
  void Fire() { fireTimes.push_back(GetGame().Time().time); }
  // Cancels the pending Fire calls, not its own, from inside a scheduled call.
  void CancelSelf() { CancelInvoke("Fire"); }
  // Ties the strings given to Invoke to member functions; a name not added here is reported as an
  // error when invoked.
  static void RegisterMethods(MethodTableBuilder<Caller>& m) {
    m.Add("Fire", &Caller::Fire);
    m.Add("CancelSelf", &Caller::CancelSelf);
  }
};

class SchedulerTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  Caller* caller = nullptr;
  void SetUp() override { caller = game.CreateGameObject("caller")->AddComponent<Caller>(); }
};

TEST_F(SchedulerTest, InvokeCallsOnceAfterItsDelay) {
  caller->Invoke("Fire", 0.5f);
  EXPECT_TRUE(caller->IsInvoking("Fire"));
  EXPECT_TRUE(caller->IsInvoking());
  game.StepSeconds(0.45);
  EXPECT_TRUE(caller->fireTimes.empty());
  // 0.55 s in all, just past the 0.5 s delay.
  game.StepSeconds(0.1);
  ASSERT_EQ(caller->fireTimes.size(), 1u);
  // A call comes on the first frame at or after its due time, so it may be slightly late but not
  // early.
  EXPECT_GE(caller->fireTimes[0], 0.5);
  EXPECT_FALSE(caller->IsInvoking("Fire"));
  game.StepSeconds(1.0);
  EXPECT_EQ(caller->fireTimes.size(), 1u);
}

TEST_F(SchedulerTest, RepeatingCallsKeepTheirGridAtAnyFrameRate) {
  // The cast is unchecked and relies on a Game given no clock having made a FixedClock. With 0.07
  // s frames the call due at 0.1 comes at 0.14 and the one due at 0.2 at 0.21. Counting each delay
  // from the last call instead would space them 0.14 apart and give only seven.
  static_cast<FixedClock&>(game.GetClock()).SetFrameSeconds(0.07);  // not a multiple of the rate
  caller->InvokeRepeating("Fire", 0.1f, 0.1f);
  game.StepSeconds(1.05);
  // Due at 0.1, 0.2, ... 1.0: ten calls, none lost to frame rounding.
  EXPECT_EQ(caller->fireTimes.size(), 10u);
  caller->CancelInvoke("Fire");
  EXPECT_FALSE(caller->IsInvoking());
  game.StepSeconds(1.0);
  EXPECT_EQ(caller->fireTimes.size(), 10u);
}

TEST_F(SchedulerTest, CancelFromInsideACallStopsTheRepeat) {
  caller->InvokeRepeating("Fire", 0.0f, 0.05f);
  // 0.22 lies between the repeats due at 0.20 and 0.25, so the sixth call is the first one lost.
  caller->Invoke("CancelSelf", 0.22f);
  game.StepSeconds(1.0);
  EXPECT_EQ(caller->fireTimes.size(), 5u);  // 0, .05, .10, .15, .20
}

TEST_F(SchedulerTest, TimeScaleZeroFreezesScheduledCallsButNotRealTimeCallbacks) {
  int real = 0;
  caller->Invoke("Fire", 0.1f);
  game.GetScheduler().After(0.1f, TimeKind::Real, [&] { ++real; });
  game.Time().timeScale = 0.0f;
  game.StepSeconds(1.0);
  EXPECT_TRUE(caller->fireTimes.empty());
  EXPECT_EQ(real, 1);
  // The frozen second used up none of the 0.1 s delay, so the call is still pending and comes
  // within the next 0.2 s.
  game.Time().timeScale = 1.0f;
  game.StepSeconds(0.2);
  EXPECT_EQ(caller->fireTimes.size(), 1u);
}

TEST_F(SchedulerTest, UnknownMethodIsReportedAndNothingIsScheduled) {
  std::vector<LogEntry> entries;
  game.GetLog().Subscribe([&](const LogEntry& e) { entries.push_back(e); });
  caller->Invoke("Fier", 0.1f);
  EXPECT_FALSE(caller->IsInvoking());
  // Checked before the refused repeat below, so that its outcome cannot change the number of
  // entries.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, LogType::Error);
  EXPECT_NE(entries[0].message.find("Caller.Fier"), std::string::npos);
  // With a rate of 0 the next due time would never move past the present.
  caller->InvokeRepeating("Fire", 0.0f, 0.0f);
  EXPECT_FALSE(caller->IsInvoking()) << "a repeat rate of 0 is refused";
}

TEST_F(SchedulerTest, CallsDieWithTheirOwner) {
  int ownedCalls = 0;
  caller->InvokeRepeating("Fire", 0.0f, 0.1f);
  // The last argument names the owner, which ties this callback's life to the component.
  game.GetScheduler().After(
      0.5f, TimeKind::Real, [&] { ++ownedCalls; }, caller);
  game.Destroy(caller->GetGameObject());
  game.Frame();
  EXPECT_EQ(game.GetScheduler().PendingCount(), 0u);
  // Runs well past the 0.5 s delay, so a callback that had survived would show.
  game.StepSeconds(1.0);
  EXPECT_EQ(ownedCalls, 0);
}

TEST(TimeTest, FixedStepsFollowTheFixedStepSettingAndTheTimeScale) {
  Game game{GameOptions{.consoleLog = false}};
  struct Counter : Component {
    BH_COMPONENT(Counter, Component)
   public:
    int steps = 0;
    float lastDelta = 0;
    void FixedUpdate() override {
      ++steps;
      lastDelta = GetGame().Time().deltaTime;
    }
  };
  auto* c = game.CreateGameObject("c")->AddComponent<Counter>();
  game.StepSeconds(1.0);
  // One step of slack, since rounding can put the last step on either side of the second.
  EXPECT_NEAR(c->steps, 50, 1);
  EXPECT_FLOAT_EQ(c->lastDelta, 0.02f) << "deltaTime inside a fixed step is the fixed step";

  c->steps = 0;
  game.Time().fixedDeltaTime = 0.01f;
  game.StepSeconds(1.0);
  EXPECT_NEAR(c->steps, 100, 1);

  c->steps = 0;
  game.Time().timeScale = 0.2f;  // slow motion without shrinking the step: fewer steps
  game.Time().fixedDeltaTime = 0.02f;
  game.StepSeconds(1.0);
  // 1 s at scale 0.2 is 0.2 s of game time, and 0.2 / 0.02 = 10 steps.
  EXPECT_NEAR(c->steps, 10, 1);

  c->steps = 0;
  // The step becomes 0.004 s, and 0.2 / 0.004 = 50.
  game.Time().fixedDeltaTime = 0.02f * 0.2f;  // the step follows the scale: the usual rate again
  game.StepSeconds(1.0);
  EXPECT_NEAR(c->steps, 50, 1);

  c->steps = 0;
  game.Time().timeScale = 0.0f;
  game.StepSeconds(1.0);
  EXPECT_EQ(c->steps, 0);
  // Five stretches of 1 s: real time and the frame count ignore the scale, even at 0. The 300
  // frames are 60 per second.
  EXPECT_NEAR(game.Time().unscaledTime, 5.0, 1e-6);
  EXPECT_EQ(game.Time().frameCount, 300);
}

TEST(TimeTest, LongFrameIsCappedSoTheSimulationDoesNotExplode) {
  // Each frame of this clock lasts 2 s, which would hold 100 steps of 0.02 s; a third of a second
  // holds 16.
  Game game{GameOptions{.clock = std::make_unique<FixedClock>(2.0), .consoleLog = false}};
  game.Frame();
  EXPECT_NEAR(game.Time().deltaTime, 1.0f / 3.0f, 1e-6);
  // The real length of the frame is still reported uncapped.
  EXPECT_NEAR(game.Time().unscaledDeltaTime, 2.0f, 1e-6);
}

}  // namespace
}  // namespace bh::test
