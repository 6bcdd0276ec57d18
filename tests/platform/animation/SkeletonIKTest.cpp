// Aim and off-hand IK on a humanoid skeleton, over a pose that an animation writes every frame.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "AnimationTestSupport.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/LimbIK.h"
#include "support/HumanSkeleton.h"

namespace bh::test {
namespace {

std::string Show(Vector3 v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }

// Writes a pose every frame in Update, before IK, as an animator does: a hold of the rifle with
// the spine swaying a little (or, once 'still', the same pose again and again). 'spineOnly' writes
// the lowest spine bone alone, as a masked layer would.
class PoseWriter : public Component {
  BH_COMPONENT(PoseWriter, Component)

 public:
  HumanSkeleton skeleton;
  bool still = false;
  bool spineOnly = false;
  int frame = 0;

  void Update() override {
    const float sway = still ? 0.0f : 8.0f * std::sin(static_cast<float>(frame++) * 0.7f);
    skeleton.Bone("Spine")->SetLocalEulerAngles({sway * 0.5f, sway, 0});
    if (spineOnly) return;
    skeleton.Bone("Spine1")->SetLocalEulerAngles({0, -sway * 0.5f, 0});
    skeleton.Bone("Spine2")->SetLocalRotation(Quaternion::identity());
    HoldRifle(skeleton);
  }
};

struct Rig {
  HumanSkeleton s;
  AimIK* aim = nullptr;
  LimbIK* hand = nullptr;
  PoseWriter* animation = nullptr;
};

// The aim set-up of a soldier: the spine turns the muzzle onto the target, the left hand keeps the grip.
Rig MakeRig(Game& game) {
  Rig r;
  r.s = MakeHumanSkeleton(game);
  HoldRifle(r.s);
  Transform* target = game.CreateGameObject("Aim Target")->GetTransform();
  target->SetPosition({0, 1.4f, 10});
  r.aim = r.s.root->AddComponent<AimIK>();
  IKSolverAim& aim = r.aim->solver;
  aim.transform = r.s.muzzle;
  aim.target = target;
  aim.clampWeight = 0.0f;
  aim.maxIterations = 12;
  aim.tolerance = 0.2f;
  aim.bones = {{r.s.Bone("Spine"), 0.3f}, {r.s.Bone("Spine1"), 0.3f}, {r.s.Bone("Spine2"), 0.4f}};
  r.hand = r.s.root->AddComponent<LimbIK>();
  IKSolverLimb& limb = r.hand->solver;
  limb.bone1 = r.s.Bone("LeftArm");
  limb.bone2 = r.s.Bone("LeftForeArm");
  limb.bone3 = r.s.Bone("LeftHand");
  limb.target = r.s.grip;
  limb.IKRotationWeight = 0.0f;
  return r;
}

Transform* Target(const Rig& r) { return r.aim->solver.target.Get(); }
float GripError(const Rig& r) {
  return Vector3::Distance(r.s.Bone("LeftHand")->GetPosition(), r.s.grip->GetPosition());
}

TEST(SkeletonIKTest, TheSpineAimsTheMuzzleWithinTolerance_SharingTheTurnByWeight_AndTheOffHandKeepsTheGrip) {
  const Vector3 targets[] = {{4, 1.4f, 6}, {-5, 2.5f, 4}, {0, 0.2f, 3}, {6, 1.0f, 1}, {-2, 3, 8}};
  for (Vector3 t : targets) {
    SCOPED_TRACE(Show(t));
    auto game = MakeAnimationGame();
    Rig r = MakeRig(*game);
    Target(r)->SetPosition(t);
    Quaternion before[3];
    const char* spine[3] = {"Spine", "Spine1", "Spine2"};
    for (int i = 0; i < 3; ++i) before[i] = r.s.Bone(spine[i])->GetLocalRotation();
    game->Frame();
    EXPECT_LT(r.aim->AimError(), 1.0f);
    EXPECT_LT(GripError(r), 1e-3f);
    float turned[3], total = 0.0f;
    for (int i = 0; i < 3; ++i)
      total += turned[i] = Quaternion::Angle(before[i], r.s.Bone(spine[i])->GetLocalRotation());
    const float weights[3] = {0.3f, 0.3f, 0.4f};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(turned[i] / total, weights[i], 0.1f) << spine[i];
  }
}

TEST(SkeletonIKTest, WeightZeroLeavesTheAnimatedPoseAndHalfWeightAimsPartWay) {
  auto game = MakeAnimationGame();
  Rig r = MakeRig(*game);
  r.animation = r.s.root->AddComponent<PoseWriter>();
  r.animation->skeleton = r.s;
  r.animation->still = true;
  Target(r)->SetPosition({5, 2, 5});
  r.aim->solver.IKPositionWeight = 0.0f;
  game->Frame();
  const float unaimed = r.aim->AimError();
  const Vector3 muzzle = r.s.muzzle->GetPosition();
  game->Step(3);
  EXPECT_FLOAT_EQ(r.aim->AimError(), unaimed);
  EXPECT_EQ(r.s.muzzle->GetPosition(), muzzle) << "weight 0: exactly the animated pose";

  r.aim->solver.IKPositionWeight = 0.5f;
  game->Frame();
  const float half = r.aim->AimError();
  EXPECT_GT(half, 0.3f * unaimed);
  EXPECT_LT(half, 0.7f * unaimed);
  r.aim->solver.IKPositionWeight = 1.0f;
  game->Frame();
  EXPECT_LT(r.aim->AimError(), 1.0f);
}

// A pose rewritten every frame is the starting pose of every solve: the result depends on this
// frame's animation only, never on what IK did before.
TEST(SkeletonIKTest, RepeatedFramesOverAnAnimatedPoseDoNotAccumulate) {
  struct Case {
    const char* name;
    bool spineOnly;  // the rest of the chain is left as the last solve made it
    float weight;
  };
  for (Case c : {Case{"whole pose animated, half weight", false, 0.5f}, Case{"whole pose, full weight", false, 1.0f},
                 Case{"only the lowest spine bone animated, half weight", true, 0.5f}}) {
    SCOPED_TRACE(c.name);
    auto game = MakeAnimationGame();
    Rig r = MakeRig(*game);
    r.animation = r.s.root->AddComponent<PoseWriter>();
    r.animation->skeleton = r.s;
    r.animation->spineOnly = c.spineOnly;
    r.animation->still = true;
    r.aim->solver.IKPositionWeight = c.weight;
    Target(r)->SetPosition({-4, 2, 6});
    game->Frame();
    const float error = r.aim->AimError();
    const Quaternion spine2 = r.s.Bone("Spine2")->GetRotation();
    game->Step(40);
    EXPECT_NEAR(r.aim->AimError(), error, 0.05f);
    EXPECT_LT(Quaternion::Angle(r.s.Bone("Spine2")->GetRotation(), spine2), 0.05f) << "the same result every frame";
    EXPECT_LT(GripError(r), 1e-3f);

    // Swaying: each frame's result matches the fresh solve of that frame's pose.
    r.animation->still = false;
    for (int i = 0; i < 12; ++i) {
      game->Frame();
      if (c.weight == 1.0f) EXPECT_LT(r.aim->AimError(), 1.0f) << "frame " << i;
      EXPECT_LT(GripError(r), 1e-3f) << "frame " << i;
    }
    r.animation->still = true;
    game->Frame();
    EXPECT_NEAR(r.aim->AimError(), error, 0.05f) << "back on the still pose, back on the same aim";
    EXPECT_LT(Quaternion::Angle(r.s.Bone("Spine2")->GetRotation(), spine2), 0.05f);
  }
}

TEST(SkeletonIKTest, WithoutAnAnimationTheAimHoldsStillAndSwitchingItOffRestoresThePose) {
  auto game = MakeAnimationGame();
  Rig r = MakeRig(*game);
  const Quaternion spine1 = r.s.Bone("Spine1")->GetLocalRotation();
  const Vector3 hand = r.s.Bone("LeftHand")->GetPosition();
  r.aim->solver.IKPositionWeight = 0.5f;
  Target(r)->SetPosition({3, 0.5f, 4});
  game->Frame();
  const float error = r.aim->AimError();
  game->Step(30);
  EXPECT_NEAR(r.aim->AimError(), error, 0.05f) << "no creeping toward the target";
  r.aim->SetEnabled(false);
  r.hand->SetEnabled(false);
  game->Frame();
  EXPECT_EQ(r.s.Bone("Spine1")->GetLocalRotation(), spine1);
  EXPECT_LT(Vector3::Distance(r.s.Bone("LeftHand")->GetPosition(), hand), 1e-4f);
}

}  // namespace
}  // namespace bh::test
