/*
 * These tests drive an Animator through whole game frames and check its states, blends, parameters
 * and events. Most load a small controller from inline JSON, build a rig with an Animator and a
 * recording receiver, set parameters and then step the game. A frame lasts 1/16 s, so expected
 * frame numbers can be worked out by hand. The default state is entered at time 0 and advances in
 * the same frame, while a state reached by a transition ends its entry frame at time 0. That
 * one-frame difference runs through all the numbers below.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "AnimationTestSupport.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh::test {
namespace {

// Idle loops; the "Fire" trigger jumps to Fire, a one-shot second with a "Bang" event at 0.3 s.
const char* kGun = R"({"name": "Gun",
  "parameters": [{"name": "Fire", "type": "Trigger"}, {"name": "Aim", "type": "Bool"}],
  "layers": [{"name": "Base Layer", "states": [
    {"name": "Idle", "tag": "Calm", "length": 1, "loop": true,
     "transitions": [{"to": "Fire", "conditions": [{"parameter": "Fire", "mode": "If"}], "duration": 0}]},
    {"name": "Fire", "tag": "Combat", "length": 1, "events": [{"time": 0.3, "function": "Bang"}]}]}]})";

// Idle is entered on frame 1 and the trigger is raised after it, so the transition is taken on
// frame 2. At frame 6 Fire stands at 4/16 = 0.25 s and at frame 7 at 5/16 = 0.3125 s, so the event
// at 0.3 s falls in frame 7. It must not come again, since Fire does not loop.
TEST(AnimatorTest, TriggerTakesTheTransitionAndTheEventFiresOnceAtItsClipTime) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  game->Frame();
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

  rig.animator->SetTrigger("Fire");
  // A raised trigger reads as true through GetBool until something uses it up, which makes a
  // waiting trigger visible to the tests.
  EXPECT_TRUE(rig.animator->GetBool("Fire"));
  game->Frame();  // frame 2: Fire entered at time 0
  AnimatorStateInfo info = rig.animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Fire"));
  EXPECT_FLOAT_EQ(info.normalizedTime, 0.0f);
  EXPECT_FALSE(rig.animator->GetBool("Fire")) << "the transition used the trigger up";

  // This ends at frame 42 with Fire at 40/16 = 2.5 passes. A one-shot clip stays the current state
  // and its normalized time keeps growing instead of stopping at 1.
  game->Step(40);
  // Fire's clip time after frame k is (k - 2) / 16 s: 0.3 s is passed during frame 7.
  EXPECT_EQ(rig.receiver->Frames("Bang"), std::vector<int>{7});
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Fire"));
  EXPECT_GT(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f) << "keeps counting past the end";
}

// Idle is the default state, so it has advanced on each of the four frames and stands at 4/16. A
// state answers both to its bare name and to the name with its layer in front.
TEST(AnimatorTest, StateInfoCarriesNameTagLengthAndTime) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  game->Step(4);
  AnimatorStateInfo info = rig.animator->GetCurrentStateInfo(0);
  EXPECT_EQ(info.name, "Idle");
  EXPECT_TRUE(info.IsName("Idle"));
  EXPECT_TRUE(info.IsName("Base Layer.Idle"));
  EXPECT_FALSE(info.IsName("Fire"));
  EXPECT_FALSE(info.IsName(""));
  EXPECT_TRUE(info.IsTag("Calm"));
  EXPECT_FALSE(info.IsTag("Combat"));
  EXPECT_EQ(info.tagHash, Animator::StringToHash("Calm"));
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Idle"));
  EXPECT_FLOAT_EQ(info.length, 1.0f);
  EXPECT_TRUE(info.loop);
  EXPECT_FLOAT_EQ(info.normalizedTime, 4.0f / 16.0f);

  // The controller has one layer, so index 3 is out of range. The answer is an info that says it
  // is not valid, and asking for an unknown layer name gives -1.
  EXPECT_FALSE(rig.animator->GetCurrentStateInfo(3).IsValid());
  EXPECT_EQ(rig.animator->GetLayerIndex("Base Layer"), 0);
  EXPECT_EQ(rig.animator->GetLayerIndex("Upper"), -1);
}

// One row is a controller with a single exit-time transition from A to B, with or without a Bool
// condition on it.
struct ExitCase {
  const char* what;
  // The mark is counted in passes of the clip, so 1.45 lies in the second pass. A's clip lasts one
  // second here, which makes it the same number in seconds.
  float exitTime;
  bool loop;
  bool withCondition;
  int conditionFromFrame;  // the bool is set before this frame
  int expectedFrame;       // the frame at whose end B is current
};

TEST(AnimatorTest, ExitTimeTransitionsWaitForTheMark) {
  // A is entered at frame 1 and advances 1/16 of its one-second clip per frame.
  const ExitCase cases[] = {
      {"mark within the first pass", 0.7f, false, false, 0, 12},
      {"mark past the end of a one-shot clip", 1.45f, false, false, 0, 24},
      {"condition true from the start", 0.7f, true, true, 1, 12},
      {"condition true only after the mark: waits for the next loop", 0.7f, true, true, 14, 28},
      {"one-shot clip: the mark comes round again each pass", 0.7f, false, true, 14, 28},
      {"mark at the start", 0.0f, true, false, 0, 1},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto game = MakeAnimationGame();
    std::string conditions = c.withCondition ? R"(, "conditions": [{"parameter": "Go", "mode": "If"}])" : "";
    // fmt reads single braces as placeholders, so the braces that belong to the JSON are doubled.
    // The condition text is passed in as an argument and keeps its single braces.
    LoadController(*game, fmt::format(R"({{"name": "Exit", "parameters": [{{"name": "Go", "type": "Bool"}}],
      "layers": [{{"name": "Base", "states": [
        {{"name": "A", "length": 1, "loop": {}, "transitions": [{{"to": "B", "hasExitTime": true, "exitTime": {}, "duration": 0{}}}]}},
        {{"name": "B", "length": 1, "loop": true}}]}}]}})",
                                      c.loop ? "true" : "false", c.exitTime, conditions));
    Rig rig = MakeRig(*game, "Exit");
    // Zero stands for "not yet". Since frames count from 1, a transition that is not taken within
    // 40 frames leaves 0 and fails against each row.
    int switched = 0;
    for (int frame = 1; frame <= 40 && !switched; ++frame) {
      // The Bool is raised once and left true, so any later switch depends on the mark coming
      // round, not on the timing of the call.
      if (c.withCondition && frame == c.conditionFromFrame) rig.animator->SetBool("Go", true);
      game->Frame();
      if (rig.animator->GetCurrentAnimatorStateInfo(0).IsName("B")) switched = frame;
    }
    EXPECT_EQ(switched, c.expectedFrame);
  }
}

// One row is one comparison. The value is kept as a float for each type and converted when it is
// set, with nonzero meaning true for a Bool.
struct ConditionCase {
  const char* type;
  const char* mode;
  float threshold;
  float value;
  bool taken;
};

// The rows with equal numbers fix the edge of each comparison: 0.5 is neither greater nor less
// than 0.5, and 2 is neither greater nor less than 2. A change to "or equal" would break exactly
// those rows.
TEST(AnimatorTest, ConditionsCompareParametersAsTheirModeSays) {
  const ConditionCase cases[] = {
      {"Float", "Greater", 0.5f, 0.6f, true},
      {"Float", "Greater", 0.5f, 0.5f, false},
      {"Float", "Less", 0.5f, 0.4f, true},
      {"Float", "Less", 0.5f, 0.5f, false},
      {"Int", "Greater", 2, 3, true},
      {"Int", "Greater", 2, 2, false},
      {"Int", "Less", 2, 1, true},
      {"Int", "Less", 2, 2, false},
      {"Int", "Equals", 2, 2, true},
      {"Int", "Equals", 2, 3, false},
      {"Int", "NotEqual", 2, 3, true},
      {"Int", "NotEqual", 2, 2, false},
      {"Bool", "If", 0, 1, true},
      {"Bool", "If", 0, 0, false},
      {"Bool", "IfNot", 0, 0, true},
      {"Bool", "IfNot", 0, 1, false},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} with {}", c.type, c.mode, c.threshold, c.value));
    auto game = MakeAnimationGame();
    // If and IfNot look only at the truth of the parameter, so no threshold is written for them
    // and the 0 in their rows is unused. The other modes are refused by the parser without one.
    const bool compares = std::string(c.mode) != "If" && std::string(c.mode) != "IfNot";
    LoadController(*game,
                   fmt::format(R"({{"name": "Cond", "parameters": [{{"name": "P", "type": "{}"}}],
      "layers": [{{"name": "Base", "states": [
        {{"name": "Idle", "transitions": [{{"to": "Hit", "duration": 0,
          "conditions": [{{"parameter": "P", "mode": "{}"{}}}]}}]}},
        {{"name": "Hit"}}]}}]}})",
                               c.type, c.mode, compares ? fmt::format(R"(, "threshold": {})", c.threshold) : ""));
    // The value is set before the first frame runs. Parameters can therefore be used as soon as
    // the controller's name is set, without waiting for an evaluation.
    Rig rig = MakeRig(*game, "Cond");
    const std::string type = c.type;
    if (type == "Float") rig.animator->SetFloat("P", c.value);
    if (type == "Int") rig.animator->SetInteger("P", static_cast<int>(c.value));
    if (type == "Bool") rig.animator->SetBool("P", c.value != 0);
    game->Step(2);
    EXPECT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Hit"), c.taken);
  }
}

// Any State leads to Dead on the "Die" trigger and to Stunned while the "Stun" bool holds.
std::string AnyStateController(bool stunRestarts) {
  // The one placeholder sets whether Stunned may restart itself, while Dead may not in either
  // form. The blend from Idle to Run lasts a full second, 16 frames, so that a test has time to
  // interrupt it.
  return fmt::format(R"({{"name": "Any",
    "parameters": [{{"name": "Die", "type": "Trigger"}}, {{"name": "Stun", "type": "Bool"}}, {{"name": "Run", "type": "Bool"}}],
    "layers": [{{"name": "Base", "states": [
      {{"name": "Idle", "loop": true, "transitions": [{{"to": "Run", "duration": 1, "conditions": [{{"parameter": "Run", "mode": "If"}}]}}]}},
      {{"name": "Run", "loop": true}},
      {{"name": "Stunned", "loop": true}},
      {{"name": "Dead", "length": 2}}],
      "anyState": [
        {{"to": "Dead", "duration": 0, "canTransitionToSelf": false, "conditions": [{{"parameter": "Die", "mode": "If"}}]}},
        {{"to": "Stunned", "duration": 0, "canTransitionToSelf": {}, "conditions": [{{"parameter": "Stun", "mode": "If"}}]}}]}}]}})",
                     stunRestarts ? "true" : "false");
}

// The first half raises the trigger from three different states, none of which has a transition to
// Dead of its own. The second half raises it in the middle of a blend.
TEST(AnimatorTest, AnyStateTransitionsLeaveEveryStateAndInterruptBlends) {
  auto game = MakeAnimationGame();
  LoadController(*game, AnyStateController(false));
  for (const char* from : {"Idle", "Run", "Stunned"}) {
    SCOPED_TRACE(from);
    Rig rig = MakeRig(*game, "Any");
    // Play puts the rig in the starting state without raising Run or Stun, so "Die" is the only
    // condition that can hold in the next frame.
    rig.animator->Play(from);
    game->Frame();
    ASSERT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName(from));
    rig.animator->SetTrigger("Die");
    game->Frame();
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Dead"));
    // Each pass builds its own rig, and the used one is removed before the next so that its
    // animator does not go on running.
    game->Destroy(rig.object);
  }

  Rig rig = MakeRig(*game, "Any");
  rig.animator->SetBool("Run", true);
  // The blend to Run starts on frame 1 and needs 16 more frames, so after three it is still under
  // way.
  game->Step(3);
  ASSERT_TRUE(rig.animator->IsInTransition(0));
  rig.animator->SetTrigger("Die");
  game->Frame();
  EXPECT_FALSE(rig.animator->IsInTransition(0)) << "a zero-length Any State transition cuts the blend short";
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Dead"));

  // The trigger again: Dead may not restart itself, so the trigger stays raised and time goes on.
  const float before = rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
  // Nothing else in Dead tests the trigger, and the only transition that does is barred from
  // restarting its own state. A transition that is not taken must not use up its trigger either.
  rig.animator->SetTrigger("Die");
  game->Step(4);
  EXPECT_GT(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
  EXPECT_TRUE(rig.animator->GetBool("Die"));
}

// Stunned is entered on frame 1 at time 0. Left alone, it reaches 8/16 = 0.5 by frame 9. If it may
// go to itself, the Bool, which is not used up, takes the transition again each frame and holds
// the time at 0.
TEST(AnimatorTest, AnyStateToSelfRestartsOnlyWhenAllowed) {
  for (bool restarts : {true, false}) {
    SCOPED_TRACE(restarts ? "may transition to itself" : "may not transition to itself");
    auto game = MakeAnimationGame();
    LoadController(*game, AnyStateController(restarts));
    Rig rig = MakeRig(*game, "Any");
    rig.animator->SetBool("Stun", true);
    game->Step(9);  // Stunned from frame 1, then 8 more frames with the bool still true
    AnimatorStateInfo info = rig.animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Stunned"));
    EXPECT_FLOAT_EQ(info.normalizedTime, restarts ? 0.0f : 0.5f);
  }
}

// Three transitions leave Idle: one that uses up its trigger, one that leaves it raised, and one
// on a Bool. Fire and Spray each have an event at time 0 and return to Idle after 0.25 s, so the
// event counts tell how often a state was entered.
TEST(AnimatorTest, TriggersAreUsedUpByTheTransitionThatTakesThemWhileBoolsStay) {
  auto game = MakeAnimationGame();
  LoadController(*game, R"({"name": "Use",
    "parameters": [{"name": "Shoot", "type": "Trigger"}, {"name": "Aim", "type": "Bool"}, {"name": "Burst", "type": "Trigger"}],
    "layers": [{"name": "Base", "states": [
      {"name": "Idle", "loop": true, "transitions": [
        {"to": "Fire", "duration": 0, "conditions": [{"parameter": "Shoot", "mode": "If"}]},
        {"to": "Spray", "duration": 0, "consumeTriggers": false, "conditions": [{"parameter": "Burst", "mode": "If"}]},
        {"to": "Aiming", "duration": 0, "conditions": [{"parameter": "Aim", "mode": "If"}]}]},
      {"name": "Fire", "length": 0.25, "events": [{"time": 0, "function": "Bang"}],
       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0}]},
      {"name": "Spray", "length": 0.25, "events": [{"time": 0, "function": "ShootBullet"}],
       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0}]},
      {"name": "Aiming", "loop": true, "transitions": [{"to": "Idle", "duration": 0, "conditions": [{"parameter": "Aim", "mode": "IfNot"}]}]}]}]})");
  Rig rig = MakeRig(*game, "Use");
  Animator& a = *rig.animator;

  a.SetTrigger("Shoot");
  // Fire lasts four frames, so within 20 frames there would be time for several shots if the
  // trigger stayed raised.
  game->Step(20);
  EXPECT_EQ(rig.receiver->Count("Bang"), 1) << "one trigger, one shot";
  EXPECT_FALSE(a.GetBool("Shoot"));

  a.SetBool("Aim", true);
  game->Step(3);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Aiming"));
  EXPECT_TRUE(a.GetBool("Aim")) << "bools are never used up";

  // Raised where no transition tests it, the trigger waits.
  a.SetTrigger("Shoot");
  // Aiming tests only "Aim", so nothing can take "Shoot" here. The trigger has no time limit and
  // is still raised after ten frames.
  game->Step(10);
  EXPECT_TRUE(a.GetBool("Shoot"));
  EXPECT_EQ(rig.receiver->Count("Bang"), 1);
  a.SetBool("Aim", false);
  game->Step(2);  // back to Idle, then Idle takes the waiting trigger
  EXPECT_EQ(rig.receiver->Count("Bang"), 2);
  EXPECT_FALSE(a.GetBool("Shoot"));

  // Clearing "Shoot" first keeps Idle from choosing Fire, whose transition is listed ahead of the
  // one to Spray.
  a.ResetTrigger("Shoot");
  a.SetTrigger("Burst");  // a transition that leaves its triggers alone goes round again and again
  // One round is about five frames, four for the 0.25 s clip and one for Idle, so 20 frames hold
  // at least three. The check is a lower bound because Fire from the step before has to end first.
  game->Step(20);
  EXPECT_GE(rig.receiver->Count("ShootBullet"), 3);
  EXPECT_TRUE(a.GetBool("Burst"));
}

// The transition is taken on frame 2 and lasts 0.5 s, eight frames, so it is complete at frame 10.
// Both states advance during it and both may fire events. The new state is entered at the start of
// the blend, not at its end.
TEST(AnimatorTest, BlendsBothStatesDuringTheTransitionAndOnlyTheNewOneAfter) {
  auto game = MakeAnimationGame();
  LoadController(*game, R"({"name": "Blend", "parameters": [{"name": "Go", "type": "Trigger"}],
    "layers": [{"name": "Base", "states": [
      {"name": "A", "clip": "ClipA", "length": 1, "loop": true, "events": [{"time": 0.45, "function": "Mid"}],
       "transitions": [{"to": "B", "duration": 0.5, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "B", "length": 1, "loop": true, "events": [{"time": 0, "function": "Start0"}]}]}]})");
  Rig rig = MakeRig(*game, "Blend");
  Animator& a = *rig.animator;
  game->Frame();
  a.SetTrigger("Go");
  game->Frame();  // frame 2: the blend starts and B is entered
  EXPECT_TRUE(a.IsInTransition(0));
  EXPECT_EQ(rig.receiver->Frames("Start0"), std::vector<int>{2});

  // At frame 6 the blend is half done, so both clips weigh 0.5 and the two weights add up to 1. B
  // stands at 4/16 = 0.25 s because it has been running since frame 2.
  game->Step(4);  // 0.25 s into the 0.5 s blend
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("A")) << "the current state is the one being left";
  EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("B"));
  EXPECT_FLOAT_EQ(a.GetAnimatorTransitionInfo(0).normalizedTime, 0.5f);
  EXPECT_FLOAT_EQ(a.GetAnimatorTransitionInfo(0).duration, 0.5f);
  auto current = a.GetCurrentAnimatorClipInfo(0);
  auto next = a.GetNextAnimatorClipInfo(0);
  ASSERT_EQ(current.size(), 1u);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(current[0].clip, "ClipA");
  // B gives no clip, so the clip is reported under the state's own name. A names "ClipA", and that
  // is what comes back for it.
  EXPECT_EQ(next[0].clip, "B");
  EXPECT_FLOAT_EQ(current[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(next[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(next[0].time, 0.25f);

  // A stands at 7/16 = 0.4375 s on frame 7 and at 0.5 s on frame 8, so its event at 0.45 s falls
  // in frame 8. Being left does not silence a state.
  game->Step(2);  // frame 8: A passes 0.45 s while still blending out
  EXPECT_EQ(rig.receiver->Frames("Mid"), std::vector<int>{8});

  game->Step(2);  // frame 10: the blend is complete
  EXPECT_FALSE(a.IsInTransition(0));
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("B"));
  // B keeps the time it gathered during the blend, 8/16, when it becomes the current state. A
  // restart at this point would show 0 and fire "Start0" once more.
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
  EXPECT_FALSE(a.GetNextAnimatorStateInfo(0).IsValid());
  EXPECT_TRUE(a.GetNextAnimatorClipInfo(0).empty());
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorClipInfo(0)[0].weight, 1.0f);
  // This runs to frame 40, where B stands at 38/16 = 2.375 passes. Its event at time 0 has come at
  // 0, 1 and 2, hence three calls.
  game->Step(30);
  EXPECT_EQ(rig.receiver->Count("Mid"), 1) << "A no longer plays";
  EXPECT_EQ(rig.receiver->Count("Start0"), 3) << "B's start comes round each loop";
}

// A pass lasts eight frames. "Mid" at 0.22 s falls in frame 4 (3.52 rounded up) and at 0.72 s in
// frame 12. At frames 8 and 16 the end of one pass meets the start of the next, so "End" and
// "Start0" both fire. An event placed exactly at the clip's length is therefore not lost.
TEST(AnimatorTest, LoopingStatesFireTheirEventsEveryPassIncludingTimeZeroOnEntry) {
  auto game = MakeAnimationGame();
  LoadController(*game, R"({"name": "Walk", "layers": [{"name": "Base", "states": [
      {"name": "Walk", "length": 0.5, "loop": true, "events": [
        {"time": 0, "function": "Start0"}, {"time": 0.22, "function": "Mid"}, {"time": 0.5, "function": "End"}]}]}]})");
  Rig rig = MakeRig(*game, "Walk");
  game->Step(18);  // 1.125 s: passes at 0, 0.5 and 1.0
  EXPECT_EQ(rig.receiver->Frames("Start0"), (std::vector<int>{1, 8, 16}));
  EXPECT_EQ(rig.receiver->Frames("Mid"), (std::vector<int>{4, 12}));
  EXPECT_EQ(rig.receiver->Frames("End"), (std::vector<int>{8, 16}));

  // One long frame walks through every pass it covers.
  game->Time().maximumDeltaTime = 10.0f;
  // The cast holds because MakeAnimationGame installs a FixedClock. The limit on a frame's length
  // is raised to 10 s first, so that it cannot cut down the 2 s frame.
  static_cast<FixedClock&>(game->GetClock()).SetFrameSeconds(2.0);
  game->Frame();
  // The clip goes from 1.125 s to 3.125 s in one frame and passes "Mid" at 1.22, 1.72, 2.22 and
  // 2.72 s. These four and the two from before make six.
  EXPECT_EQ(rig.receiver->Count("Mid"), 6);
}

// The first three events each carry a different kind of argument, and the fourth names a method
// that the receiver does not register. In 20 frames, 1.25 s, "Nobody" comes up at 0.4 s and 0.9 s,
// and only the first time may warn.
TEST(AnimatorTest, EventsPassTheirArgumentAndAMissingReceiverIsReportedOnce) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  LoadController(*game, R"({"name": "Args", "layers": [{"name": "Base", "states": [
      {"name": "Walk", "clip": "Walk_Cycle", "length": 0.5, "loop": true, "events": [
        {"time": 0.1, "function": "TakeInt", "int": 3},
        {"time": 0.2, "function": "TakeFloat", "float": 0.25},
        {"time": 0.3, "function": "TakeString", "string": "Step"},
        {"time": 0.4, "function": "Nobody"}]}]}]})");
  Rig rig = MakeRig(*game, "Args");
  game->Step(20);
  // Calls are recorded in clip order, so the first three are int, float and string. The size is
  // asserted first because the next lines index into the list.
  ASSERT_GE(rig.receiver->calls.size(), 3u);
  EXPECT_EQ(std::get<int>(rig.receiver->calls[0].arg), 3);
  EXPECT_FLOAT_EQ(std::get<float>(rig.receiver->calls[1].arg), 0.25f);
  EXPECT_EQ(std::get<std::string>(rig.receiver->calls[2].arg), "Step");
  // The warning names the clip "Walk_Cycle", not the state "Walk", and the object by the default
  // name that MakeRig gives it.
  EXPECT_EQ(
      warnings.Count(
          "'Soldier' AnimationEvent 'Nobody' on animation 'Walk_Cycle' has no receiver! Are you missing a component?"),
      1)
      << "reported once although it came round twice";
}

// Play only makes a request, which the next evaluation carries out. The state is then entered at
// the requested time and advances in that same frame, so it ends at 1/16, where a state entered by
// a transition would end at 0.
TEST(AnimatorTest, PlayJumpsToAStateAtTheNextEvaluation) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  LoadController(*game, R"({"name": "Doors", "layers": [
      {"name": "Base", "states": [{"name": "Idle", "loop": true},
        {"name": "CaseOpenStart", "length": 1, "events": [{"time": 0, "function": "Start0"}]}]},
      {"name": "Upper", "states": [{"name": "Rest", "loop": true}, {"name": "Wave", "length": 1}]}]})");
  Rig rig = MakeRig(*game, "Doors");
  Animator& a = *rig.animator;
  game->Frame();

  a.Play("CaseOpenStart");
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "takes effect at the next evaluation";
  game->Frame();
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("CaseOpenStart"));
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f / 16.0f);
  EXPECT_EQ(rig.receiver->Count("Start0"), 1);

  // Three frames bring the state to 4/16. Asking for it again without a time changes nothing, so
  // the next frame makes it 5/16 and the event at time 0 does not repeat.
  game->Step(3);
  a.Play("CaseOpenStart");  // already playing: carries on
  game->Frame();
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 5.0f / 16.0f);
  EXPECT_EQ(rig.receiver->Count("Start0"), 1);

  // The -1 leaves the layer open, so the state is looked up by name. Giving the time 0 is what
  // makes this a restart: the event at time 0 fires a second time.
  a.Play("CaseOpenStart", -1, 0.0f);  // an explicit time restarts it
  game->Frame();
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f / 16.0f);
  EXPECT_EQ(rig.receiver->Count("Start0"), 2);

  // The time is a fraction of the clip, and the frame's own step of 1/16 comes on top of it.
  a.Play("CaseOpenStart", 0, 0.5f);
  game->Frame();
  EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f + 1.0f / 16.0f);

  // With no layer given, the search goes beyond the first layer. Only the layer that has the state
  // is changed, and the first one plays on.
  a.Play("Wave");  // found in the second layer
  game->Frame();
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(1).IsName("Wave"));
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("CaseOpenStart"));

  // An unknown name leaves the current state alone and is reported once, however often it is asked
  // for.
  a.Play("CabinetOpen");
  a.Play("CabinetOpen");
  game->Frame();
  EXPECT_EQ(warnings.Count("State 'CabinetOpen' could not be found"), 1);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("CaseOpenStart"));
}

// The blend is started by the call alone: "Fire" is also a trigger in this controller, but it is
// not raised. It begins in the next frame and lasts 0.25 s, so it is complete four frames later.
TEST(AnimatorTest, CrossFadeBlendsToTheNamedState) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  game->Frame();
  rig.animator->CrossFadeInFixedTime("Fire", 0.25f);
  game->Frame();
  EXPECT_TRUE(rig.animator->IsInTransition(0));
  EXPECT_TRUE(rig.animator->GetNextAnimatorStateInfo(0).IsName("Fire"));
  game->Step(4);
  EXPECT_FALSE(rig.animator->IsInTransition(0));
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Fire"));
}

// Gameplay code may set a parameter every frame, so a wrong name must not flood the log.
// "IsShooot" is set twice and read once but gives one line. A setter of the wrong type changes
// nothing either, and it gets a message of its own that names both types.
TEST(AnimatorTest, UnknownParameterWarnsOncePerNameAndChangesNothing) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  Animator& a = *rig.animator;
  a.SetBool("IsShooot", true);
  a.SetBool("IsShooot", false);
  EXPECT_FALSE(a.GetBool("IsShooot"));
  a.SetTrigger("Reload");
  a.SetFloat("Speed", 1.0f);
  EXPECT_EQ(warnings.Count("Parameter 'IsShooot' does not exist."), 1);
  EXPECT_EQ(warnings.Count("Parameter 'Reload' does not exist."), 1);
  EXPECT_EQ(warnings.Count("Parameter 'Speed' does not exist."), 1);

  a.SetFloat("Aim", 1.0f);
  EXPECT_EQ(warnings.Count("Parameter 'Aim' is a Bool, not a Float."), 1);
  EXPECT_FALSE(a.GetBool("Aim"));
  EXPECT_FALSE(a.HasParameter("IsShooot"));
  EXPECT_TRUE(a.HasParameter("Aim"));
  game->Step(3);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  // Three unknown names and one wrong type make four. The total also fails if one of the other
  // calls or the three frames adds a line.
  EXPECT_EQ(warnings.lines.size(), 4u);
}

// No frame is run here, so parameters are shown to work from the controller alone. "Shelter"
// starts as true in this fixture, so the false expected further down comes from the loop and not
// from a default.
TEST(AnimatorTest, ParameterListAllowsAFullReset) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  AnimatorControllers(*game).LoadFile(std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/animation/soldier.json");
  Rig rig = MakeRig(*game, "Soldier");
  Animator& a = *rig.animator;
  a.SetBool("IsShoot", true);
  a.SetFloat("MoveValue", 0.7f);
  a.SetInteger("EquipType", 1);
  a.SetTrigger("Hit");
  a.SetBool("Shelter", true);

  // The way the game resets a dying soldier: by kind, from the parameter list.
  for (const AnimatorControllerParameter& p : a.GetParameters()) {
    // Each type needs its own setter, since a mismatch would only warn and leave the value as it
    // was. The empty warning list afterwards shows that the listed types agree with what the
    // setters accept.
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        a.SetFloat(p.name, 0.0f);
        break;
      case AnimatorControllerParameterType::Int:
        a.SetInteger(p.name, 0);
        break;
      case AnimatorControllerParameterType::Bool:
        a.SetBool(p.name, false);
        break;
      case AnimatorControllerParameterType::Trigger:
        a.ResetTrigger(p.name);
        break;
    }
  }
  EXPECT_FALSE(a.GetBool("IsShoot"));
  EXPECT_FALSE(a.GetBool("Hit"));
  EXPECT_FALSE(a.GetBool("Shelter"));
  EXPECT_EQ(a.GetFloat("MoveValue"), 0.0f);
  EXPECT_EQ(a.GetInteger("EquipType"), 0);
  EXPECT_EQ(a.GetParameterCount(), 18);
  EXPECT_TRUE(warnings.lines.empty());

  // Two values are set again first, so that the single call has something to undo and the loop
  // above cannot take the credit.
  a.SetFloat("MoveValue", 0.7f);
  a.SetBool("IsShoot", true);
  a.ResetAllParameters();
  EXPECT_EQ(a.GetFloat("MoveValue"), 0.0f);
  EXPECT_FALSE(a.GetBool("IsShoot"));
}

// Idle stands at 2/16 when the animator is switched off with "Fire" raised. The 20 frames in
// between must change neither the time nor the trigger, whichever way the flag is set.
TEST(AnimatorTest, DisabledAnimatorNeitherAdvancesNorFiresAndResetsUnlessAskedToKeep) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeps its state" : "resets on enable");
    auto game = MakeAnimationGame();
    LoadController(*game, kGun);
    Rig rig = MakeRig(*game, "Gun");
    rig.animator->keepAnimatorStateOnDisable = keep;
    game->Step(2);
    rig.animator->SetTrigger("Fire");
    rig.animator->SetEnabled(false);
    game->Step(20);
    EXPECT_EQ(rig.receiver->Count("Bang"), 0);
    EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f / 16.0f);

    // The reset shows as soon as the animator is enabled, before another frame runs: the trigger
    // is dropped and Idle is back at 0. With the flag set, both survive.
    rig.animator->SetEnabled(true);
    EXPECT_EQ(rig.animator->GetBool("Fire"), keep);
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, keep ? 2.0f / 16.0f : 0.0f);
    // The kept trigger is taken on the first of these frames, and the event at 0.3 s follows five
    // frames later, well within ten. After a reset there is no trigger left to take.
    game->Step(10);
    EXPECT_EQ(rig.receiver->Count("Bang"), keep ? 1 : 0);
  }
}

// Hiding the object stops the animator just as disabling it does. The keep flag is needed here,
// because without it the reset on return would drop the trigger and no event could follow.
TEST(AnimatorTest, InactiveObjectsAreNotEvaluated) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  rig.animator->keepAnimatorStateOnDisable = true;
  rig.animator->SetTrigger("Fire");
  rig.object->SetActive(false);
  game->Step(20);
  EXPECT_EQ(rig.receiver->Count("Bang"), 0);
  rig.object->SetActive(true);
  game->Step(10);
  EXPECT_EQ(rig.receiver->Count("Bang"), 1);
  // One animator is registered, so going inactive and active again has not entered it twice.
  EXPECT_EQ(Animations(*game).AnimatorCount(), 1u);
}

// With the time scale at 0, the waiting trigger is not taken, even though its transition takes no
// time. In real time, Fire is entered on the first of the 20 frames and passes 0.3 s within them.
// Its time runs beyond the clip's end, but the event comes only once.
TEST(AnimatorTest, TimeScaleZeroFreezesTheMachineUnlessItRunsInRealTime) {
  for (auto mode : {AnimatorUpdateMode::Normal, AnimatorUpdateMode::UnscaledTime}) {
    const bool unscaled = mode == AnimatorUpdateMode::UnscaledTime;
    SCOPED_TRACE(unscaled ? "real time" : "game time");
    auto game = MakeAnimationGame();
    LoadController(*game, kGun);
    Rig rig = MakeRig(*game, "Gun");
    rig.animator->updateMode = mode;
    game->Frame();
    game->Time().timeScale = 0.0f;
    rig.animator->SetTrigger("Fire");
    game->Step(20);
    EXPECT_EQ(rig.receiver->Count("Bang"), unscaled ? 1 : 0);
    EXPECT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Fire"), unscaled);
    if (!unscaled) {
      EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f / 16.0f);
      EXPECT_TRUE(rig.animator->GetBool("Fire")) << "still waiting";
      game->Time().timeScale = 1.0f;
      game->Step(7);  // Fire entered at the first frame back, 0.3 s five frames later
      EXPECT_EQ(rig.receiver->Count("Bang"), 1);
    }
  }
}

// A frame is worth 1/32 s at half scale, so eight frames add up to 0.25 s of a one-second clip.
TEST(AnimatorTest, HalfTimeScaleHalvesTheClipRate) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  game->Time().timeScale = 0.5f;
  game->Step(8);
  EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
}

// One row gives the three factors of the playing speed. They come from the animator, from the
// state in the JSON and from a Float parameter that the state names.
struct SpeedCase {
  float animatorSpeed;
  float stateSpeed;
  float multiplier;
};

// Three rows change one factor alone, and {2, 0.5, 3} combines them to a speed of 3. The last two
// rows cover a stopped animator and a negative product.
TEST(AnimatorTest, AnimatorStateAndParameterSpeedsMultiply) {
  const SpeedCase cases[] = {{1, 1, 1}, {2, 1, 1}, {1, 0.5f, 1}, {1, 1, 1.5f}, {2, 0.5f, 3}, {0, 1, 1}, {1, 1, -1}};
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(fmt::format("animator {} state {} parameter {}", c.animatorSpeed, c.stateSpeed, c.multiplier));
    auto game = MakeAnimationGame();
    LoadController(*game,
                   fmt::format(R"({{"name": "Speed", "parameters": [{{"name": "Rate", "type": "Float", "default": 1}}],
      "layers": [{{"name": "Base", "states": [{{"name": "Run", "length": 2, "loop": true, "speed": {}, "speedParameter": "Rate"}}]}}]}})",
                               c.stateSpeed));
    Rig rig = MakeRig(*game, "Speed");
    rig.animator->speed = c.animatorSpeed;
    rig.animator->SetFloat("Rate", c.multiplier);
    game->Step(8);  // half a second
    // Half a second of a two-second clip is 0.25 at speed 1, so {2, 0.5, 3} gives 0.75. A negative
    // product counts as 0: the clip stands still and does not play backwards.
    const float expected = 0.5f / 2.0f * std::max(0.0f, c.animatorSpeed * c.stateSpeed * c.multiplier);
    AnimatorStateInfo info = rig.animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_FLOAT_EQ(info.normalizedTime, expected);
    // The info reports the parameter as it was set, so it still shows -1 in the row where the clip
    // stands still.
    EXPECT_FLOAT_EQ(info.speedMultiplier, c.multiplier);
  }
}

// A receiver that switches the animator off (or hides the object) from inside an event.
class Stopper : public Component {
  BH_COMPONENT(Stopper, Component)

 public:
  // Chooses how "Bang" stops the animator: by hiding the whole object when true, by disabling the
  // component when false.
  bool hide = false;
  // Counts the events that got through. Any value above 0 means the evaluation went on after it
  // was stopped.
  int mids = 0;
  // Events look up their method in this table by the text in the JSON, so the strings must match
  // the "function" values of the controller below.
  static void RegisterMethods(MethodTableBuilder<Stopper>& m) {
    m.Add("Bang", &Stopper::Bang);
    m.Add("Mid", &Stopper::Mid);
  }

 private:
  void Bang() {
    if (hide)
      GetGameObject()->SetActive(false);
    else
      GetComponent<Animator>()->SetEnabled(false);
  }
  void Mid() { ++mids; }
};

// All three events lie at 0.1 s and so fall due in frame 2, with "Bang" first. The evaluation has
// to notice the stop both between two events of one state and before it goes on to the second
// layer. Code that checks only at the start of a frame would count one "Mid" or two.
TEST(AnimatorTest, AnEventThatStopsTheAnimatorEndsItsEvaluation) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "object hidden" : "animator disabled");
    auto game = MakeAnimationGame();
    LoadController(*game, R"({"name": "Stop", "layers": [
      {"name": "Base", "states": [{"name": "A", "length": 1, "events": [{"time": 0.1, "function": "Bang"}, {"time": 0.1, "function": "Mid"}]}]},
      {"name": "Upper", "states": [{"name": "B", "length": 1, "events": [{"time": 0.1, "function": "Mid"}]}]}]})");
    GameObject* go = game->CreateGameObject("Guard");
    auto* stopper = go->AddComponent<Stopper>();
    stopper->hide = hide;
    go->AddComponent<Animator>()->controller = "Stop";
    game->Step(4);
    EXPECT_EQ(stopper->mids, 0) << "nothing after the event that stopped it, in this layer or the next";
  }
}

// A layer of weight 0 still runs its states and takes transitions, but the events it passes are
// dropped. This lets a layer be faded out without losing its place.
TEST(AnimatorTest, ASilentLayerRunsButFiresNoEvents) {
  auto game = MakeAnimationGame();
  LoadController(*game, R"({"name": "Layers", "parameters": [{"name": "DoTaunt", "type": "Trigger"}], "layers": [
      {"name": "Base Layer", "states": [{"name": "Idle", "loop": true}]},
      {"name": "TauntLayer", "weight": 0.5, "states": [
        {"name": "Empty", "loop": true, "transitions": [{"to": "Taunt", "duration": 0, "conditions": [{"parameter": "DoTaunt", "mode": "If"}]}]},
        {"name": "Taunt", "tag": "Taunt", "length": 1, "loop": true, "events": [{"time": 0.2, "function": "Bang"}]}]}]})");
  Rig rig = MakeRig(*game, "Layers");
  Animator& a = *rig.animator;
  const int layer = a.GetLayerIndex("TauntLayer");
  ASSERT_EQ(layer, 1);
  EXPECT_FLOAT_EQ(a.GetLayerWeight(layer), 0.5f);
  a.SetLayerWeight(0, 0.2f);
  EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1.0f) << "the first layer always weighs 1";
  // Weights are limited to 1 when set from code, while the parser refuses a file that goes above
  // it.
  a.SetLayerWeight(layer, 3.0f);
  EXPECT_FLOAT_EQ(a.GetLayerWeight(layer), 1.0f);

  a.SetLayerWeight(layer, 0.0f);
  a.SetTrigger("DoTaunt");
  // Taunt is entered on frame 1 and stands at 7/16 after frame 8, so its event at 0.2 s has gone
  // by unheard.
  game->Step(8);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(layer).IsTag("Taunt"));
  EXPECT_EQ(rig.receiver->Count("Bang"), 0);
  a.SetLayerWeight(layer, 1.0f);
  // Raising the weight does not make up for the dropped event. By frame 24 Taunt stands at 23/16 =
  // 1.4375 s and has passed only the one at 1.2 s since.
  game->Step(16);
  EXPECT_EQ(rig.receiver->Count("Bang"), 1);
  EXPECT_EQ(a.GetLayerName(layer), "TauntLayer");
}

// This runs the fixture's full controller, with real blend lengths and two layers, where the other
// tests isolate one rule at a time.
TEST(AnimatorTest, SoldierShootsAtTheClipRateAndTauntsOnItsOwnLayer) {
  auto game = MakeAnimationGame();
  ASSERT_TRUE(AnimatorControllers(*game)
                  .LoadFile(std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/animation/soldier.json")
                  .empty());
  Rig rig = MakeRig(*game, "Soldier");
  Animator& a = *rig.animator;
  a.SetBool("LookOut", true);
  a.SetBool("IsShoot", true);
  // Cover -> LookOut (0.15 s blend, done at frame 4) -> Shoot, entered at frame 4 and looping
  // every 0.3 s with a shot 0.1 s into each pass.
  game->Step(36);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsTag("Combat"));
  EXPECT_EQ(rig.receiver->Count("ShootBullet"), 7);  // 2 s of Shoot: shots at 0.1, 0.4, ..., 1.9

  a.SetTrigger("DoTaunt");
  game->Step(3);
  const int taunt = a.GetLayerIndex("TauntLayer");
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt"));
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsTag("Combat")) << "layers run side by side";
  // Two seconds are enough for the taunt to finish and return without a call from the game, since
  // its trigger was used up on the way in.
  game->Step(32);
  EXPECT_FALSE(a.GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt")) << "back to Empty after the clip";

  a.SetBool("IsShoot", false);
  a.SetBool("LookOut", false);
  // Shots may still come while the soldier is on the way back to cover. These 16 frames let that
  // finish, and only then is the count taken that must stay the same.
  game->Step(16);
  const int shots = rig.receiver->Count("ShootBullet");
  game->Step(32);
  EXPECT_EQ(rig.receiver->Count("ShootBullet"), shots) << "no shots once back in cover";
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Cover"));

  a.SetTrigger("IsDead");
  // The blend starts on the first frame and needs 1.6 more, so it is complete on the third.
  game->Step(3);  // a 0.1 s blend
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsTag("Dead"));
}

// The parameter call and the three frames all run without a controller, yet one warning is
// expected in total. Queries answer with an invalid info and a layer count of 0.
TEST(AnimatorTest, MissingControllerIsReportedOnceAndLeavesTheAnimatorInert) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  Rig rig = MakeRig(*game, "Nope");
  rig.animator->SetBool("IsShoot", true);
  game->Step(3);
  EXPECT_FALSE(rig.animator->GetCurrentAnimatorStateInfo(0).IsValid());
  EXPECT_EQ(rig.animator->GetLayerCount(), 0);
  EXPECT_EQ(warnings.Count("no animator controller named 'Nope' is loaded"), 1);

  LoadController(*game, kGun, "late.json");
  auto gun = AnimatorControllers(*game).Find("Gun");
  // The new name is picked up at the next evaluation, so a controller may be loaded after the
  // animator was created. The pointer check shows that the animator uses the library's own
  // controller and not a copy of it.
  rig.animator->controller = "Gun";
  game->Frame();
  EXPECT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << "bound once it is loaded";
  EXPECT_EQ(rig.animator->GetController(), gun.get());
}

// A copy takes over the settings, here the controller's name and the speed, but not the running
// state. The source is already in Fire, while the copy begins in Idle with no trigger raised. At
// double speed its first frame brings it to 2/16.
TEST(AnimatorTest, SpawnedCopiesStartFromTheControllerDefaults) {
  auto game = MakeAnimationGame();
  LoadController(*game, kGun);
  Rig rig = MakeRig(*game, "Gun");
  rig.animator->speed = 2.0f;
  rig.animator->SetTrigger("Fire");
  game->Step(3);
  ASSERT_TRUE(rig.animator->GetCurrentAnimatorStateInfo(0).IsName("Fire"));

  GameObject* copy = game->Instantiate(*rig.object);
  Animator* clone = copy->GetComponent<Animator>();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->controller, "Gun");
  EXPECT_FLOAT_EQ(clone->speed, 2.0f);
  EXPECT_FALSE(clone->GetBool("Fire"));
  game->Frame();
  EXPECT_TRUE(clone->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_FLOAT_EQ(clone->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f / 16.0f);
  EXPECT_EQ(Animations(*game).AnimatorCount(), 2u);
}

// No controller is set, so finding bones does not depend on one. A bone is found through a name
// stored on the animator, and nullptr covers both ways of failing: no name given, or no object
// that bears it.
TEST(AnimatorTest, BonesAreFoundByTheirAuthoredNames) {
  auto game = MakeAnimationGame();
  GameObject* soldier = game->CreateGameObject("Soldier");
  auto* a = soldier->AddComponent<Animator>();
  Transform* parent = soldier->GetTransform();
  std::vector<Transform*> chain;
  for (const char* name : {"mixamorig:Hips", "mixamorig:Spine", "mixamorig:Spine1", "mixamorig:Spine2",
                           "mixamorig:Neck", "mixamorig:Head"}) {
    // Each new object becomes the parent of the next, so the bones lie up to six levels deep and
    // the search has to go below the direct children.
    parent = game->CreateGameObject(name, parent)->GetTransform();
    chain.push_back(parent);
  }
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Hips), chain[0]);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), chain[3]);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Head), chain[5]);
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::UpperChest), nullptr) << "no name authored";
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::LeftHand), nullptr) << "no such object";

  // The chest was already found as "mixamorig:Spine2" above, so a result that was remembered must
  // not outlive a change of the name.
  a->chestBone = "mixamorig:Spine1";
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), chain[2]);

  // The frame lets the removal take effect. From here on only chain[0] and chain[1] may be used,
  // as the later entries are the removed bone and what hung below it.
  game->Destroy(chain[2]->GetGameObject());
  game->Frame();
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), nullptr);
  // The failed search just before must not be remembered either: a new object of the same name is
  // found at once.
  Transform* replacement = game->CreateGameObject("mixamorig:Spine1", chain[1])->GetTransform();
  EXPECT_EQ(a->GetBoneTransform(HumanBodyBones::Chest), replacement);
}

}  // namespace
}  // namespace bh::test
