#include <gtest/gtest.h>

#include <cmath>

#include "AnimationTestSupport.h"
#include "platform/animation/Animator.h"
#include "platform/animation/HumanoidBones.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace bh::test {
namespace {

// A soldier whose bones are children named as the humanoid skeleton, each 0.1 m above its parent;
// the head's authored pose is turned 30 degrees to the left.
struct Soldier {
  Rig rig;
  std::array<Transform*, kHumanoidBoneCount> bones{};

  Soldier(Game& game, const std::string& controller) : rig(MakeRig(game, controller)) {
    for (int i = 0; i < kHumanoidBoneCount; ++i) {
      GameObject* go = game.CreateGameObject(std::string(kHumanoidBones[i].name));
      Transform* parent = kHumanoidBones[i].parent < 0 ? rig.object->GetTransform() : bones[kHumanoidBones[i].parent];
      go->GetTransform()->SetParent(parent, false);
      go->GetTransform()->SetLocalPosition({0, 0.1f, 0});
      bones[i] = go->GetTransform();
    }
    Bone("mixamorig:Head")->SetLocalRotation(Quaternion::Euler(0, 30, 0));
  }
  Transform* Bone(std::string_view name) const { return bones[FindHumanoidBone(name)]; }
  Quaternion Local(std::string_view name) const { return Bone(name)->GetLocalRotation(); }
};

// Degrees between a bone's local rotation and the given Euler angles.
float Off(Quaternion q, float x, float y = 0, float z = 0) { return Quaternion::Angle(q, Quaternion::Euler(x, y, z)); }

// Sway: the spine bends forward 80 degrees and back over 2 s, looping. Raise: the spine turns
// from 0 to 60 degrees about y between 0.5 s and 1.5 s of a 2 s clip played once; the hips rise.
// Lean: the spine and chest tilt 40 degrees sideways and the head looks down 20, held.
void LoadPoseClips(Game& game) {
  LoadClip(game, R"({"length": 2, "loop": true, "bones": {"mixamorig:Spine": {"rotation": [
      {"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [80, 0, 0]}, {"t": 2, "v": [0, 0, 0]}]}}})",
           "Sway.json");
  LoadClip(game, R"({"length": 2, "bones": {
      "mixamorig:Spine": {"rotation": [{"t": 0.5, "v": [0, 0, 0]}, {"t": 1.5, "v": [0, 60, 0]}]},
      "mixamorig:Hips": {"position": [{"t": 0.5, "v": [0, 1, 0]}, {"t": 1.5, "v": [0, 2, 0]}]}}})",
           "Raise.json");
  LoadClip(game, R"({"length": 1, "loop": true, "bones": {
      "mixamorig:Spine": {"rotation": [{"t": 0, "v": [0, 0, 40]}]},
      "mixamorig:Spine1": {"rotation": [{"t": 0, "v": [0, 0, 40]}]},
      "mixamorig:Head": {"rotation": [{"t": 0, "v": [20, 0, 0]}]}}})",
           "Lean.json");
  LoadClip(game,
           R"({"length": 1, "loop": true, "bones": {"mixamorig:Spine": {"rotation": [{"t": 0, "v": [40, 0, 0]}]}}})",
           "Bend.json");
}

TEST(AnimatorPoseTest, StatesPoseTheBonesAtTheirClipTimeAndUnkeyedBonesKeepTheirRest) {
  auto game = MakeAnimationGame();
  LoadPoseClips(*game);
  LoadController(*game, R"({"name": "Poses", "parameters": [{"name": "MoveValue", "type": "Float"}],
    "layers": [{"name": "Base", "states": [{"name": "Sway", "clip": "Sway"}, {"name": "Raise", "clip": "Raise"},
      {"name": "Blend", "blend": {"parameter": "MoveValue", "motions": [{"clip": "Bend", "threshold": 0},
                                                                        {"clip": "Sway", "threshold": 1}]}}]}]})");
  struct Row {
    const char* state;
    float moveValue;
    int frames;  // sixteenths of a second since the state began
    Vector3 spine;
    float hipsY;  // NaN: the hips keep their rest position
  };
  const float rest = std::nanf("");
  const Row rows[] = {
      {"Sway", 0, 4, {20, 0, 0}, rest},   {"Sway", 0, 16, {80, 0, 0}, rest},
      {"Sway", 0, 24, {40, 0, 0}, rest},  {"Sway", 0, 40, {40, 0, 0}, rest},   // wrapped: 2.5 s is 0.5 s
      {"Raise", 0, 4, {0, 0, 0}, 1.0f},   {"Raise", 0, 16, {0, 30, 0}, 1.5f},  // held before the first key
      {"Raise", 0, 40, {0, 60, 0}, 2.0f},                                      // and after the last
      {"Blend", -1, 4, {40, 0, 0}, rest},                                      // Bend alone below its threshold
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.state << " at " << row.frames << "/16 s, MoveValue " << row.moveValue);
    Soldier s(*game, "Poses");
    s.rig.animator->Play(row.state);
    s.rig.animator->SetFloat("MoveValue", row.moveValue);
    game->Step(row.frames);
    EXPECT_LT(Quaternion::Angle(s.Local("mixamorig:Spine"), Quaternion::Euler(row.spine)), 0.05f);
    EXPECT_LT(Off(s.Local("mixamorig:Head"), 0, 30), 0.01f) << "no clip here keys the head";
    EXPECT_LT(Off(s.Local("mixamorig:Spine1"), 0), 0.01f);
    const float hipsY = s.Bone("mixamorig:Hips")->GetLocalPosition().y;
    EXPECT_NEAR(hipsY, std::isnan(row.hipsY) ? 0.1f : row.hipsY, 1e-4f);
    game->Destroy(s.rig.object);
  }
}

TEST(AnimatorPoseTest, HalfWayThroughABlendTheMotionsMixAndBonesOnlyOneKeysStayItsOwn) {
  auto game = MakeAnimationGame();
  LoadPoseClips(*game);
  LoadController(*game, R"({"name": "Mix", "parameters": [{"name": "MoveValue", "type": "Float"}],
    "layers": [{"name": "Base", "states": [{"name": "Blend", "blend": {"parameter": "MoveValue", "motions": [
      {"clip": "Bend", "threshold": 0}, {"clip": "Lean", "threshold": 1}]}}]}]})");
  Soldier s(*game, "Mix");
  s.rig.animator->SetFloat("MoveValue", 0.5f);
  game->Frame();
  const Quaternion expected = Quaternion::Slerp(Quaternion::Euler(40, 0, 0), Quaternion::Euler(0, 0, 40), 0.5f);
  EXPECT_LT(Quaternion::Angle(s.Local("mixamorig:Spine"), expected), 0.05f);
  // Only Lean keys Spine1 and the head: at half its weight, half way from rest.
  EXPECT_LT(Off(s.Local("mixamorig:Spine1"), 0, 0, 20), 0.05f);
  EXPECT_LT(Quaternion::Angle(s.Local("mixamorig:Head"),
                              Quaternion::Slerp(Quaternion::Euler(0, 30, 0), Quaternion::Euler(20, 0, 0), 0.5f)),
            0.05f);
}

TEST(AnimatorPoseTest, AMaskedLayerPosesOnlyItsBonesByItsWeight) {
  auto game = MakeAnimationGame();
  LoadPoseClips(*game);
  // The legs' layer bends the spine; the upper body's leans everything from Spine1 up.
  LoadController(*game, R"({"name": "Upper", "layers": [
    {"name": "Base", "states": [{"name": "Bend", "clip": "Bend"}]},
    {"name": "Upper Body", "mask": ["mixamorig:Spine1"], "states": [{"name": "Lean", "clip": "Lean"}]}]})");
  for (float weight : {0.0f, 0.5f, 1.0f}) {
    SCOPED_TRACE(weight);
    Soldier s(*game, "Upper");
    s.rig.animator->SetLayerWeight(1, weight);
    game->Frame();
    EXPECT_LT(Off(s.Local("mixamorig:Spine"), 40), 0.05f) << "Lean keys the spine too, but it is not masked in";
    EXPECT_LT(Off(s.Local("mixamorig:Spine1"), 0, 0, 40 * weight), 0.05f);
    EXPECT_LT(Quaternion::Angle(s.Local("mixamorig:Head"),
                                Quaternion::Slerp(Quaternion::Euler(0, 30, 0), Quaternion::Euler(20, 0, 0), weight)),
              0.05f);
    EXPECT_LT(Off(s.Local("mixamorig:LeftArm"), 0), 0.01f);
    game->Destroy(s.rig.object);
  }
}

// Per frame, the largest turn of any bone, in degrees.
struct MotionWatch {
  const Soldier& s;
  std::array<Quaternion, kHumanoidBoneCount> last{};
  explicit MotionWatch(const Soldier& soldier) : s(soldier) { Take(); }
  void Take() {
    for (int i = 0; i < kHumanoidBoneCount; ++i) last[i] = s.bones[i]->GetLocalRotation();
  }
  float Next() {
    float most = 0.0f;
    for (int i = 0; i < kHumanoidBoneCount; ++i)
      most = std::max(most, Quaternion::Angle(last[i], s.bones[i]->GetLocalRotation()));
    Take();
    return most;
  }
};

TEST(AnimatorPoseTest, CrossFadesShowNoJumpWhenTheyStartEndOrAreInterrupted) {
  // 64 frames a second. Sway moves at most 80 degrees a second; a blend over 0.5 s between poses
  // at most ~100 degrees apart adds at most 200 a second: no frame may turn a bone more than
  // (80 + 200) / 64 = 4.4 degrees. Any jump in this set-up is 40 degrees or more.
  auto game = MakeAnimationGame(1.0 / 64.0);
  LoadPoseClips(*game);
  LoadController(*game, R"({"name": "Fades",
    "parameters": [{"name": "Lean", "type": "Bool"}, {"name": "Bend", "type": "Bool"}],
    "layers": [{"name": "Base", "states": [
      {"name": "Sway", "clip": "Sway", "transitions": [
        {"to": "Lean", "duration": 0.5, "conditions": [{"parameter": "Lean", "mode": "If"}]}]},
      {"name": "Lean", "clip": "Lean", "transitions": [
        {"to": "Sway", "duration": 0.5, "conditions": [{"parameter": "Lean", "mode": "IfNot"}]}]},
      {"name": "Bend", "clip": "Bend"}],
     "anyState": [{"to": "Bend", "duration": 0.5, "canTransitionToSelf": false,
                   "conditions": [{"parameter": "Bend", "mode": "If"}]}]}]})");
  Soldier s(*game, "Fades");
  Animator& a = *s.rig.animator;
  game->Step(40);  // Sway bending forward near its peak
  MotionWatch watch(s);
  float worst = 0.0f;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      game->Frame();
      worst = std::max(worst, watch.Next());
    }
  };
  a.SetBool("Lean", true);
  run(48);  // the blend starts and ends
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Lean"));
  EXPECT_FALSE(a.IsInTransition(0));
  a.SetBool("Lean", false);
  run(16);  // a quarter of the way back to Sway...
  ASSERT_TRUE(a.IsInTransition(0));
  a.SetBool("Bend", true);
  run(1);  // ...interrupted by the blend to Bend
  ASSERT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("Bend"));
  run(40);
  EXPECT_FALSE(a.IsInTransition(0));
  EXPECT_LT(worst, 4.4f);
  EXPECT_LT(Off(s.Local("mixamorig:Spine"), 40), 0.05f) << "the blend arrived";
  EXPECT_LT(Off(s.Local("mixamorig:Head"), 0, 30), 0.05f) << "the head went back to rest as Lean faded out";
}

TEST(AnimatorPoseTest, RebindFindsNewBonesAndKeepsTheAuthoredRestPose) {
  auto game = MakeAnimationGame();
  LoadPoseClips(*game);
  LoadController(*game, R"({"name": "Toggle", "parameters": [{"name": "Lean", "type": "Bool"}],
    "layers": [{"name": "Base", "states": [
      {"name": "Still", "transitions": [{"to": "Lean", "duration": 0, "conditions": [{"parameter": "Lean", "mode": "If"}]}]},
      {"name": "Lean", "clip": "Lean", "transitions": [
        {"to": "Still", "duration": 0, "conditions": [{"parameter": "Lean", "mode": "IfNot"}]}]}]}]})");
  Soldier s(*game, "Toggle");
  Animator& a = *s.rig.animator;
  a.SetBool("Lean", true);
  game->Step(2);
  EXPECT_LT(Off(s.Local("mixamorig:Head"), 20), 0.05f);
  EXPECT_EQ(a.GetSkeletonBone(FindHumanoidBone("mixamorig:Head")), s.Bone("mixamorig:Head"));
  EXPECT_NE(a.GetAnimatedBones() & (1u << FindHumanoidBone("mixamorig:Head")), 0u);

  a.Rebind();  // back to Still, which poses nothing: the head returns to its authored pose
  game->Step(2);
  EXPECT_LT(Off(s.Local("mixamorig:Head"), 0, 30), 0.05f);

  // A head put in after the Animator bound its skeleton is found at the next Rebind.
  game->Destroy(s.Bone("mixamorig:Head")->GetGameObject());
  game->Frame();
  GameObject* head = game->CreateGameObject("mixamorig:Head");
  head->GetTransform()->SetParent(s.Bone("mixamorig:Neck"), false);
  head->GetTransform()->SetLocalRotation(Quaternion::Euler(0, -10, 0));
  a.Rebind();
  a.SetBool("Lean", true);
  game->Step(2);
  EXPECT_LT(Off(head->GetTransform()->GetLocalRotation(), 20), 0.05f);
  a.SetBool("Lean", false);
  game->Step(2);
  EXPECT_LT(Off(head->GetTransform()->GetLocalRotation(), 0, -10), 0.05f) << "its own rest pose";
}

}  // namespace
}  // namespace bh::test
