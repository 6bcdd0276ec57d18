/*
 * Runs a two-bone limb solver and an aiming solver through whole game frames and checks the poses
 * they leave on small transform hierarchies. Each test builds its own game, has MakeArm or
 * MakeSpine set up a rig with its solver component, sets targets and weights, runs frames, then
 * reads the result back from the transforms. Poses to compare against have to be saved before the
 * first weighted solve, because solving overwrites local rotations. The rule behind many of the
 * checks is that a solve starts from the pose the game gave, not from its own last result.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "AnimationTestSupport.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/LimbIK.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh::test {
namespace {

std::string Show(Vector3 v) { return fmt::format("({:.4f}, {:.4f}, {:.4f})", v.x, v.y, v.z); }

// An arm of two one-unit bones, bent 60 degrees at the elbow, reaching for a grip object.
struct Arm {
  GameObject* body = nullptr;
  Transform* shoulder = nullptr;
  Transform* elbow = nullptr;
  Transform* hand = nullptr;
  Transform* grip = nullptr;
  LimbIK* ik = nullptr;
};

// With the body unturned at the origin, the elbow is at (1, 0, 0) and the hand at (1 + cos 60, sin
// 60, 0) = (1.5, 0.866, 0). The grip is created without a parent, so moving the arm cannot move
// its own target. Passing a transform as under hangs the whole arm from it.
Arm MakeArm(Game& game, Transform* under = nullptr) {
  Arm arm;
  arm.body = game.CreateGameObject("Body", under);
  arm.shoulder = game.CreateGameObject("Shoulder", arm.body->GetTransform())->GetTransform();
  arm.elbow = game.CreateGameObject("Elbow", arm.shoulder)->GetTransform();
  arm.elbow->SetLocalPosition({1, 0, 0});
  arm.elbow->SetLocalEulerAngles({0, 0, 60});
  arm.hand = game.CreateGameObject("Hand", arm.elbow)->GetTransform();
  arm.hand->SetLocalPosition({1, 0, 0});
  arm.grip = game.CreateGameObject("Grip")->GetTransform();
  arm.ik = arm.body->AddComponent<LimbIK>();
  arm.ik->solver.bone1 = arm.shoulder;
  arm.ik->solver.bone2 = arm.elbow;
  arm.ik->solver.bone3 = arm.hand;
  arm.ik->solver.target = arm.grip;
  return arm;
}

// Which side of the shoulder-to-target line the elbow is on, within the arm's plane (z = 0).
float BendSide(const Arm& arm, Vector3 target) {
  Vector3 a = arm.shoulder->GetPosition();
  return Vector3::Cross(target - a, arm.elbow->GetPosition() - a).z;
}

TEST(LimbIKTest, TheHandReachesReachableTargetsAndTheBonesKeepTheirLengths) {
  // All of these lie less than 2 from the shoulder, the length of the straight arm; the farthest,
  // (1.9, 0.1, 0), is about 1.903 away. The last three leave the plane the arm is bent in.
  const Vector3 targets[] = {{1.2f, 1.2f, 0},     {0.3f, 1.4f, 0},     {1.9f, 0.1f, 0}, {0.6f, 0.2f, 0},
                             {-0.8f, 0.3f, 1.1f}, {0.5f, -1.2f, 0.4f}, {0, 0, 1.5f}};
  for (Vector3 target : targets) {
    SCOPED_TRACE(Show(target));
    auto game = MakeAnimationGame();
    Arm arm = MakeArm(*game);
    // Has to be read before the frame, while the hand is still where the pose put it; afterwards
    // the same sign is expected, so the product of the two must be positive.
    const float sideBefore = BendSide(arm, arm.hand->GetPosition());
    arm.grip->SetPosition(target);
    game->Frame();
    EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), target), 1e-3f) << Show(arm.hand->GetPosition());
    EXPECT_NEAR(Vector3::Distance(arm.shoulder->GetPosition(), arm.elbow->GetPosition()), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(arm.elbow->GetPosition(), arm.hand->GetPosition()), 1.0f, 1e-4f);
    EXPECT_LT(Vector3::Distance(arm.shoulder->GetPosition(), Vector3::zero()), 1e-6f) << "the root does not move";
    // BendSide looks only at the z component of the cross product, which tells the side reliably
    // only while shoulder, elbow and target share the plane z = 0.
    if (target.z == 0) {
      EXPECT_GT(BendSide(arm, target) * sideBefore, 0.0f) << "the elbow stays on the side it was bent to";
    }
  }
}

TEST(LimbIKTest, AnOutOfReachTargetStretchesTheArmTowardIt) {
  auto game = MakeAnimationGame();
  Arm arm = MakeArm(*game);
  // About 5.1 from the shoulder against a reach of 2, so the distance cannot be closed and only
  // length and direction of the arm are checked.
  const Vector3 target{4, 3, 1};
  arm.grip->SetPosition(target);
  game->Frame();
  const Vector3 reach = arm.hand->GetPosition() - arm.shoulder->GetPosition();
  EXPECT_NEAR(reach.Magnitude(), 2.0f, 1e-3f);
  EXPECT_LT(Vector3::Angle(reach, target), 0.5f);
}

TEST(LimbIKTest, TheElbowBendsTowardTheBendGoal) {
  // The unsolved elbow lies below the line to the hand, so -3 agrees with the bend of the pose and
  // 3 has to flip it. With the target 1.6 away on the x axis the elbow ends near (0.8, -0.6, 0) or
  // (0.8, 0.6, 0), and its y must share the sign of goalY.
  for (float goalY : {-3.0f, 3.0f}) {
    SCOPED_TRACE(goalY);
    auto game = MakeAnimationGame();
    Arm arm = MakeArm(*game);
    Transform* pole = game->CreateGameObject("Pole")->GetTransform();
    pole->SetPosition({1, goalY, 0});
    arm.ik->solver.bendGoal = pole;
    const Vector3 target{1.6f, 0, 0};
    arm.grip->SetPosition(target);
    game->Frame();
    EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), target), 1e-3f);
    EXPECT_GT(arm.elbow->GetPosition().y * goalY, 0.0f) << Show(arm.elbow->GetPosition());
  }
}

TEST(LimbIKTest, WeightsBlendFromThePoseToTheTarget) {
  auto game = MakeAnimationGame();
  Arm arm = MakeArm(*game);
  const Vector3 handBefore = arm.hand->GetPosition();
  const Quaternion handLocalBefore = arm.hand->GetLocalRotation();
  const Quaternion shoulderBefore = arm.shoulder->GetLocalRotation(), elbowBefore = arm.elbow->GetLocalRotation();
  const Vector3 target{0.4f, 1.5f, 0.3f};
  arm.grip->SetPositionAndRotation(target, Quaternion::Euler(20, 70, -10));

  // With both weights at 0 the rotations must come through bit for bit, hence equality instead of
  // a tolerance.
  arm.ik->solver.IKPositionWeight = 0.0f;
  arm.ik->solver.IKRotationWeight = 0.0f;
  game->Frame();
  EXPECT_EQ(arm.shoulder->GetLocalRotation(), shoulderBefore);
  EXPECT_EQ(arm.elbow->GetLocalRotation(), elbowBefore);
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), handBefore), 1e-6f);

  arm.ik->solver.IKPositionWeight = 0.5f;
  game->Frame();
  // The position weight places the goal on the line from the unsolved hand to the target: from
  // (1.5, 0.866, 0) to (0.4, 1.5, 0.3) at 0.5 that is about (0.95, 1.183, 0.15).
  const Vector3 halfway = Vector3::Lerp(handBefore, target, 0.5f);
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), halfway), 1e-3f) << Show(arm.hand->GetPosition());
  EXPECT_EQ(arm.hand->GetLocalRotation(), handLocalBefore)
      << "rotation weight 0: the hand keeps its pose on the forearm";

  arm.ik->solver.IKPositionWeight = 1.0f;
  arm.ik->solver.IKRotationWeight = 1.0f;
  game->Frame();
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), target), 1e-3f);
  EXPECT_LT(Quaternion::Angle(arm.hand->GetRotation(), arm.grip->GetRotation()), 0.1f);
}

TEST(LimbIKTest, RepeatedSolvesDoNotCreep) {
  auto game = MakeAnimationGame();
  Arm arm = MakeArm(*game);
  arm.grip->SetPosition({0.2f, 1.6f, 0.5f});
  // A partial weight is what exposes creeping: if each solve began at the last result, the hand
  // would cover half of the remaining way every frame and practically reach the target within the
  // 30 steps.
  arm.ik->solver.IKPositionWeight = 0.5f;
  arm.ik->solver.IKRotationWeight = 0.5f;
  game->Frame();
  const Vector3 first = arm.hand->GetPosition();
  const Quaternion firstRotation = arm.hand->GetRotation();
  game->Step(30);
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), first), 1e-4f) << Show(arm.hand->GetPosition());
  EXPECT_LT(Quaternion::Angle(arm.hand->GetRotation(), firstRotation), 0.05f);
}

TEST(LimbIKTest, APoseSetByTheGameBecomesTheStartingPose) {
  auto game = MakeAnimationGame();
  Arm arm = MakeArm(*game);
  arm.grip->SetPosition({1.0f, 1.0f, 0.5f});
  game->Frame();
  // An animation (here: game code) poses the arm anew; at weight 0 that pose is left exactly.
  const Quaternion posed = Quaternion::Euler(0, 0, -40);
  // This replaces a rotation the solver wrote in the frame before. The solver has to take it as
  // the new starting pose; putting back the one it had remembered would undo the game's change.
  arm.shoulder->SetLocalRotation(posed);
  arm.ik->solver.IKPositionWeight = 0.0f;
  arm.ik->solver.IKRotationWeight = 0.0f;
  game->Frame();
  EXPECT_EQ(arm.shoulder->GetLocalRotation(), posed);
  arm.ik->solver.IKPositionWeight = 1.0f;
  game->Step(2);
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), arm.grip->GetPosition()), 1e-3f);
}

TEST(LimbIKTest, ADisabledSolverGivesTheArmBackItsPoseWithoutIK) {
  auto game = MakeAnimationGame();
  Arm arm = MakeArm(*game);
  const Quaternion shoulderBefore = arm.shoulder->GetLocalRotation(), elbowBefore = arm.elbow->GetLocalRotation();
  const Quaternion handBefore = arm.hand->GetLocalRotation();
  arm.grip->SetPositionAndRotation({0.5f, 1.5f, 0}, Quaternion::Euler(0, 45, 0));
  game->Frame();
  // Stops the test here if the arm never moved, since the checks for the restored pose would then
  // pass without proving anything.
  ASSERT_LT(Vector3::Distance(arm.hand->GetPosition(), arm.grip->GetPosition()), 1e-3f);

  arm.ik->SetEnabled(false);
  // No frame runs between disabling and these checks, so the pose has to be restored during
  // SetEnabled itself.
  EXPECT_EQ(arm.shoulder->GetLocalRotation(), shoulderBefore);
  EXPECT_EQ(arm.elbow->GetLocalRotation(), elbowBefore);
  EXPECT_EQ(arm.hand->GetLocalRotation(), handBefore);
  game->Step(3);
  EXPECT_EQ(arm.elbow->GetLocalRotation(), elbowBefore) << "no solving while disabled";

  arm.ik->SetEnabled(true);
  game->Frame();
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), arm.grip->GetPosition()), 1e-3f);
}

TEST(LimbIKTest, BonesMissingOrOutOfOrderAreReportedOnceAndLeftAlone) {
  auto game = MakeAnimationGame();
  Warnings warnings(*game);
  Arm arm = MakeArm(*game);
  const Quaternion elbowBefore = arm.elbow->GetLocalRotation();
  arm.grip->SetPosition({0.5f, 1.5f, 0});
  // The elbow is the parent of the hand, so this swap turns the chain upside down. Three frames
  // with a count of one show that the warning is not repeated for each solve.
  arm.ik->solver.bone2 = arm.hand;
  arm.ik->solver.bone3 = arm.elbow;
  game->Step(3);
  EXPECT_EQ(arm.elbow->GetLocalRotation(), elbowBefore);
  EXPECT_EQ(warnings.Count("bone2 must be under bone1 and bone3 under bone2"), 1);
  // A missing bone must also be tolerated: the frame runs and the elbow keeps its rotation.
  arm.ik->solver.bone3 = nullptr;
  game->Frame();
  EXPECT_EQ(arm.elbow->GetLocalRotation(), elbowBefore);
}

// A spine of three bones carrying a gun that aims along its forward axis.
struct Spine {
  GameObject* body = nullptr;
  Transform* bones[3] = {};
  Transform* gun = nullptr;
  Transform* target = nullptr;
  AimIK* ik = nullptr;
};

// Each bone is a child of the one before, at heights 1.0, 1.3 and 1.6, which puts the gun at (0.3,
// 1.7, 0.4) facing along +z. The target has no parent, so turning the spine leaves it in place.
Spine MakeSpine(Game& game) {
  Spine s;
  s.body = game.CreateGameObject("Soldier");
  Transform* parent = s.body->GetTransform();
  for (int i = 0; i < 3; ++i) {
    s.bones[i] = game.CreateGameObject(fmt::format("Spine{}", i), parent)->GetTransform();
    s.bones[i]->SetLocalPosition({0, i == 0 ? 1.0f : 0.3f, 0});
    parent = s.bones[i];
  }
  s.gun = game.CreateGameObject("Gun", s.bones[2])->GetTransform();
  s.gun->SetLocalPosition({0.3f, 0.1f, 0.4f});
  s.target = game.CreateGameObject("Target")->GetTransform();
  s.ik = s.body->AddComponent<AimIK>();
  s.ik->solver.transform = s.gun;
  s.ik->solver.target = s.target;
  for (Transform* b : s.bones) s.ik->solver.bones.push_back({Handle<Transform>(b), 1.0f});
  return s;
}

TEST(AimIKTest, FullWeightPointsTheAxisAtTheTargetSharingTheTurnAlongTheChain) {
  const Vector3 targets[] = {{3, 2, 5}, {-4, 1, 2}, {0, 3, 0.5f}, {6, 1.4f, -1}, {0.5f, 0.5f, 2}};
  for (Vector3 t : targets) {
    SCOPED_TRACE(Show(t));
    auto game = MakeAnimationGame();
    Spine s = MakeSpine(*game);
    Quaternion before[3];
    for (int i = 0; i < 3; ++i) before[i] = s.bones[i]->GetLocalRotation();
    s.target->SetPosition(t);
    game->Frame();
    EXPECT_LT(s.ik->AimError(), 0.5f);
    // Turning a single bone could aim the gun just as well, so each bone has to show more than a
    // degree of its own.
    for (int i = 0; i < 3; ++i)
      EXPECT_GT(Quaternion::Angle(before[i], s.bones[i]->GetLocalRotation()), 1.0f) << "bone " << i;
    EXPECT_EQ(s.ik->solver.IKPosition, t) << "follows the target";
  }
}

// The solver turns its own copy of the chain's world poses and writes them back at the end: that
// must agree with the hierarchy whatever order the bones are listed in and however the body stands.
TEST(AimIKTest, AimsWhateverTheOrderOfTheBonesAndThePoseOfTheBody) {
  struct Case {
    const char* name;
    // Indexes into Spine::bones, in the order in which the bones are handed to the solver.
    int order[3];
    Vector3 bodyEuler;
    float bodyScale;
  };
  const Case cases[] = {
      {"parents first", {0, 1, 2}, {0, 0, 0}, 1.0f},
      {"children first", {2, 1, 0}, {0, 0, 0}, 1.0f},
      {"mixed, body turned", {1, 2, 0}, {10, 120, -5}, 1.0f},
      {"parents first, body turned and scaled", {0, 1, 2}, {0, -70, 15}, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = MakeAnimationGame();
    Spine s = MakeSpine(*game);
    s.body->GetTransform()->SetLocalEulerAngles(c.bodyEuler);
    s.body->GetTransform()->SetLocalScale(Vector3::one() * c.bodyScale);
    // MakeSpine has already listed the bones parents first; without clearing, the chain would hold
    // each bone twice.
    s.ik->solver.bones.clear();
    for (int i : c.order) s.ik->solver.bones.push_back({Handle<Transform>(s.bones[i]), 1.0f});
    s.target->SetPosition({3, 2, 5});
    game->Frame();
    EXPECT_LT(s.ik->AimError(), 0.5f);
    // The dot product of a rotation with itself is its squared length, so this catches rotations
    // that lost unit length on the way between world and local space.
    for (Transform* b : s.bones)
      EXPECT_NEAR(Quaternion::Dot(b->GetLocalRotation(), b->GetLocalRotation()), 1.0f, 1e-5f);
  }
}

TEST(AimIKTest, ZeroWeightLeavesTheBonesAloneAndHalfWeightAimsPartWay) {
  auto game = MakeAnimationGame();
  Spine s = MakeSpine(*game);
  s.target->SetPosition({4, 2, 1});
  // Taken before any frame, from the untouched pose. The gun at (0.3, 1.7, 0.4) looks along +z
  // while the target lies toward (3.7, 0.3, 0.6), about 81 degrees off.
  const float initialError = s.ik->AimError();
  Quaternion before[3];
  for (int i = 0; i < 3; ++i) before[i] = s.bones[i]->GetLocalRotation();

  s.ik->solver.IKPositionWeight = 0.0f;
  game->Step(2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.bones[i]->GetLocalRotation(), before[i]);
  EXPECT_FLOAT_EQ(s.ik->AimError(), initialError);

  s.ik->solver.IKPositionWeight = 0.5f;
  game->Frame();
  const float half = s.ik->AimError();
  // The band is wide, roughly 24 to 57 degrees here, because turning the spine also moves the gun,
  // so half the weight need not leave exactly half the error.
  EXPECT_GT(half, 0.3f * initialError);
  EXPECT_LT(half, 0.7f * initialError);
  game->Step(30);
  EXPECT_NEAR(s.ik->AimError(), half, 0.05f) << "the same pose every frame, no creeping toward the target";

  // Goes through a full solve first, so that the return to weight 0 has a large turn to undo.
  s.ik->solver.IKPositionWeight = 1.0f;
  game->Frame();
  EXPECT_LT(s.ik->AimError(), 0.5f);
  s.ik->solver.IKPositionWeight = 0.0f;
  game->Frame();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.bones[i]->GetLocalRotation(), before[i]) << "back to the pose exactly";
}

TEST(AimIKTest, AimsAtAPositionWithoutATargetAndSwitchesTheAimedTransform) {
  auto game = MakeAnimationGame();
  Spine s = MakeSpine(*game);
  // Without a target nothing overwrites IKPosition, and the solver aims at the value set here.
  s.ik->solver.target = nullptr;
  s.ik->solver.IKPosition = {-2, 1.5f, 3};
  game->Frame();
  EXPECT_LT(s.ik->AimError(), 0.5f);

  // Another weapon in the hands: its muzzle aims from now on.
  Transform* pistol = game->CreateGameObject("Pistol", s.bones[2])->GetTransform();
  pistol->SetLocalPosition({-0.2f, 0.0f, 0.3f});
  // Turned a quarter about y, the pistol points sideways from the gun, so a solver still using the
  // gun's axis would miss widely.
  pistol->SetLocalEulerAngles({0, 90, 0});
  s.ik->solver.transform = pistol;
  game->Frame();
  EXPECT_LT(s.ik->AimError(), 0.5f);
  // Measures the angle from the pistol's own transform, independently of what AimError takes as
  // the aimed object.
  EXPECT_LT(Vector3::Angle(pistol->Forward(), Vector3{-2, 1.5f, 3} - pistol->GetPosition()), 0.5f);
}

TEST(AimIKTest, AnAimedTransformThatIsSwitchedAwayGetsItsPoseBack) {
  auto game = MakeAnimationGame();
  Spine s = MakeSpine(*game);
  s.ik->solver.bones.clear();  // the gun turns itself
  const Quaternion gunBefore = s.gun->GetLocalRotation();
  s.target->SetPosition({2, 3, 1});
  game->Frame();
  EXPECT_LT(s.ik->AimError(), 0.5f);
  Transform* pistol = game->CreateGameObject("Pistol", s.bones[2])->GetTransform();
  s.ik->solver.transform = pistol;
  game->Frame();
  // The solver no longer aims the gun, so the turn it gave it must be taken back, or the gun would
  // stay twisted in the hands.
  EXPECT_EQ(s.gun->GetLocalRotation(), gunBefore);
  EXPECT_LT(s.ik->AimError(), 0.5f);
}

TEST(AimIKTest, ClampWeightLimitsTheTurnTowardATargetBehind) {
  for (float clamp : {0.5f, 0.75f}) {
    SCOPED_TRACE(clamp);
    auto game = MakeAnimationGame();
    Spine s = MakeSpine(*game);
    s.ik->solver.clampWeight = clamp;
    const Vector3 axisBefore = s.gun->Forward();
    // Almost straight behind the gun, about 178 degrees from its axis, so the clamp and not the
    // target decides how far it turns.
    s.target->SetPosition({0.5f, 1.6f, -6});
    game->Frame();
    const float turned = Vector3::Angle(axisBefore, s.gun->Forward());
    // The limit is 180 * (1 - clamp): 90 degrees for 0.5 and 45 for 0.75. The turn must come close
    // to it as well as stay under it, so 80 to 91 and 35 to 46 pass.
    EXPECT_LE(turned, 180.0f * (1.0f - clamp) + 1.0f);
    EXPECT_GT(turned, 180.0f * (1.0f - clamp) - 10.0f);
  }
}

TEST(AimIKTest, AimsBeforeTheLimbsSoHandsHoldTheAimedGun) {
  auto game = MakeAnimationGame();
  Spine s = MakeSpine(*game);
  Transform* grip = game->CreateGameObject("GunGrip", s.gun)->GetTransform();
  grip->SetLocalPosition({0, -0.1f, 0.3f});
  // The arm hangs from the top of the spine and is created before the aim solver is.
  GameObject* later = s.body;
  Arm arm = MakeArm(*game, s.bones[2]);
  // The grip rides on the gun and replaces the arm's own free-standing one, so the hand's goal
  // moves whenever the spine turns. It starts about 0.76 from the shoulder, well within reach.
  arm.ik->solver.target = grip;
  arm.ik->solver.IKRotationWeight = 0.0f;
  // Removing the aim solver and adding a new one makes it the younger of the two. If solvers ran
  // in order of creation, the hand would take hold first and the gun would then turn away from it.
  // The new component starts unconfigured, and s.ik must be reassigned because the old one is
  // destroyed.
  game->DestroyImmediate(later->GetComponent<AimIK>());
  s.ik = later->AddComponent<AimIK>();
  s.ik->solver.transform = s.gun;
  s.ik->solver.target = s.target;
  for (Transform* b : s.bones) s.ik->solver.bones.push_back({Handle<Transform>(b), 1.0f});

  s.target->SetPosition({-3, 2, 2});
  game->Frame();
  EXPECT_LT(s.ik->AimError(), 0.5f);
  EXPECT_LT(Vector3::Distance(arm.hand->GetPosition(), grip->GetPosition()), 1e-3f)
      << "hand " << Show(arm.hand->GetPosition()) << " grip " << Show(grip->GetPosition());
  // One aim solver and one limb solver: the destroyed one must no longer be counted.
  EXPECT_EQ(Animations(*game).SolverCount(), 2u);
}

}  // namespace
}  // namespace bh::test
