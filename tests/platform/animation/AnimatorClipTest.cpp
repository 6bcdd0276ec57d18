#include <gtest/gtest.h>

#include "AnimationTestSupport.h"
#include "platform/animation/Animator.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace bh::test {
namespace {

// A half-second looping step with events at its start, middle and end.
const char* kStepClip = R"({"name": "Step", "length": 0.5, "loop": true,
  "bones": {"mixamorig:LeftUpLeg": {"rotation": [{"t": 0, "v": [-30, 0, 0]}, {"t": 0.25, "v": [30, 0, 0]}]}},
  "events": [{"time": 0, "function": "Start0"}, {"time": 0.22, "function": "Mid"}, {"time": 0.5, "function": "End"}]})";

TEST(AnimatorClipTest, ClipEventsFireOncePerPassAtTheirTimeAlsoAcrossLongFrames) {
  auto game = MakeAnimationGame();
  LoadClip(*game, kStepClip, "Step.json");
  // Length and looping come from the clip; the state's own event keeps firing beside the clip's.
  LoadController(*game, R"({"name": "Walk", "layers": [{"name": "Base", "states": [
      {"name": "Walk", "clip": "Step", "events": [{"time": 0.1, "function": "Bang"}]}]}]})");
  Rig rig = MakeRig(*game, "Walk");
  game->Step(18);  // 1.125 s: passes at 0, 0.5 and 1.0
  EXPECT_EQ(rig.receiver->Frames("Start0"), (std::vector<int>{1, 8, 16}));
  EXPECT_EQ(rig.receiver->Frames("Mid"), (std::vector<int>{4, 12}));
  EXPECT_EQ(rig.receiver->Frames("End"), (std::vector<int>{8, 16}));
  EXPECT_EQ(rig.receiver->Frames("Bang"), (std::vector<int>{2, 10, 18}));
  AnimatorStateInfo info = rig.animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_FLOAT_EQ(info.length, 0.5f);
  EXPECT_TRUE(info.loop);

  // One long frame walks through every pass it covers, each event once a pass.
  game->Time().maximumDeltaTime = 10.0f;
  static_cast<FixedClock&>(game->GetClock()).SetFrameSeconds(2.0);
  game->Frame();
  EXPECT_EQ(rig.receiver->Count("Mid"), 6);
  EXPECT_EQ(rig.receiver->Count("End"), 6);
  EXPECT_EQ(rig.receiver->Count("Bang"), 7);
}

TEST(AnimatorClipTest, AnAuthoredLengthStretchesTheClipAndItsEvents) {
  auto game = MakeAnimationGame();
  LoadClip(*game, kStepClip, "Step.json");
  LoadController(*game, R"({"name": "Slow", "layers": [{"name": "Base", "states": [
      {"name": "Walk", "clip": "Step", "length": 1.0, "loop": false}]}]})");
  Rig rig = MakeRig(*game, "Slow");
  game->Step(20);
  // Mid at 0.22 of 0.5 s is 0.44 of the pass: 0.44 s into a 1 s state, passed during frame 8.
  EXPECT_EQ(rig.receiver->Frames("Mid"), std::vector<int>{8});
  EXPECT_EQ(rig.receiver->Frames("End"), std::vector<int>{16}) << "once: the state does not loop";
  EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).length, 1.0f);
}

TEST(AnimatorClipTest, AStateWhoseClipIsMissingStillRunsOnItsOwnLengthAndEvents) {
  auto game = MakeAnimationGame();
  LoadController(*game, R"({"name": "Gap", "layers": [{"name": "Base", "states": [
      {"name": "Walk", "clip": "Not_Shipped", "loop": true, "events": [{"time": 0.5, "function": "Mid"}]}]}]})");
  Rig rig = MakeRig(*game, "Gap");
  GameObject* spine = game->CreateGameObject("mixamorig:Spine");
  spine->GetTransform()->SetParent(rig.object->GetTransform(), false);
  spine->GetTransform()->SetLocalRotation(Quaternion::Euler(0, 10, 0));
  game->Step(32);  // 2 s of a state one second long
  EXPECT_EQ(rig.receiver->Frames("Mid"), (std::vector<int>{8, 24}));
  EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).length, 1.0f);
  EXPECT_EQ(rig.animator->GetAnimatedBones(), 0u);
  EXPECT_LT(Quaternion::Angle(spine->GetTransform()->GetLocalRotation(), Quaternion::Euler(0, 10, 0)), 0.01f);

  // The clip arriving later (content loaded again) is picked up without a rebind.
  LoadClip(*game, R"({"length": 0.5, "loop": true,
      "bones": {"mixamorig:Spine": {"rotation": [{"t": 0, "v": [30, 0, 0]}]}}})",
           "Not_Shipped.json");
  game->Frame();
  EXPECT_FLOAT_EQ(rig.animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);
  EXPECT_LT(Quaternion::Angle(spine->GetTransform()->GetLocalRotation(), Quaternion::Euler(30, 0, 0)), 0.01f);
}

// Idle (2 s), walk (1 s) and run (0.5 s) by MoveValue at 0, 0.5 and 1.
const char* kLocomotion = R"({"name": "Legs", "parameters": [{"name": "MoveValue", "type": "Float"}],
  "layers": [{"name": "Base", "states": [{"name": "Move", "loop": true, "blend": {"parameter": "MoveValue", "motions": [
    {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 0.5}, {"clip": "Run", "threshold": 1}]}}]}]})";

void LoadLocomotionClips(Game& game) {
  for (auto [name, length] : {std::pair{"Idle", "2"}, {"Walk", "1"}, {"Run", "0.5"}})
    LoadClip(game,
             std::string(R"({"loop": true, "length": )") + length +
                 R"(, "bones": {"mixamorig:Spine": {"rotation": [{"t": 0, "v": [0, 0, 0]}]}}})",
             std::string(name) + ".json");
}

TEST(AnimatorClipTest, ABlendSharesThePoseBetweenTheTwoMotionsAroundTheParameter) {
  auto game = MakeAnimationGame();
  LoadLocomotionClips(*game);
  LoadController(*game, kLocomotion);
  Rig rig = MakeRig(*game, "Legs");
  struct Row {
    float value;
    std::vector<std::pair<std::string, float>> weights;
    float length;
  };
  const Row rows[] = {
      {-1.0f, {{"Idle", 1.0f}}, 2.0f},  // clamped below the first threshold
      {0.0f, {{"Idle", 1.0f}}, 2.0f},
      {0.25f, {{"Idle", 0.5f}, {"Walk", 0.5f}}, 1.5f},  // the length follows the weights
      {0.6f, {{"Walk", 0.8f}, {"Run", 0.2f}}, 0.9f},
      {1.0f, {{"Run", 1.0f}}, 0.5f},
      {3.0f, {{"Run", 1.0f}}, 0.5f},  // and above the last
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    rig.animator->SetFloat("MoveValue", row.value);
    game->Frame();
    std::vector<AnimatorClipInfo> clips = rig.animator->GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(clips.size(), row.weights.size());
    for (size_t i = 0; i < clips.size(); ++i) {
      EXPECT_EQ(clips[i].clip, row.weights[i].first);
      EXPECT_NEAR(clips[i].weight, row.weights[i].second, 1e-5f);
    }
    EXPECT_NEAR(rig.animator->GetCurrentAnimatorStateInfo(0).length, row.length, 1e-5f);
  }
}

TEST(AnimatorClipTest, ABlendRunsItsMotionsTogetherAndFiresTheEventsOfThoseThatShow) {
  auto game = MakeAnimationGame();
  LoadClip(*game, R"({"length": 1, "loop": true, "events": [{"time": 0.4, "function": "Mid"}]})", "Walk.json");
  LoadClip(*game, R"({"length": 0.5, "loop": true, "events": [{"time": 0.3, "function": "Bang"}]})", "Run.json");
  LoadClip(*game, R"({"length": 2, "loop": true, "events": [{"time": 1, "function": "End"}]})", "Idle.json");
  LoadController(*game, kLocomotion);
  Rig rig = MakeRig(*game, "Legs");
  rig.animator->SetFloat("MoveValue", 0.75f);  // walk and run half each: passes of 0.75 s
  game->Step(12);                              // 0.75 s
  // Each at its share of the pass: walk's 0.4 at 0.3 s (frame 5), run's 0.6 at 0.45 s (frame 8).
  EXPECT_EQ(rig.receiver->Frames("Mid"), std::vector<int>{5});
  EXPECT_EQ(rig.receiver->Frames("Bang"), std::vector<int>{8});
  EXPECT_EQ(rig.receiver->Count("End"), 0) << "idle has no weight";
  EXPECT_NEAR(rig.animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace bh::test
