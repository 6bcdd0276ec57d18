#pragma once
// Two-bone limb IK (an arm holding a weapon, a leg on the ground): bends bone1 (upper arm) and
// bone2 (forearm) so that bone3 (the hand) reaches the target, and turns bone3 to the target's
// rotation, each blended by its weight. The elbow stays on the side it was bent to (or toward the
// bend goal). Solved after LateUpdate; switched off with the component's enabled flag, which
// hands the limb back its pose without IK.
#include <string>
#include <vector>

#include "platform/animation/FreshOnCopy.h"
#include "platform/animation/IKPose.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class Transform;

struct IKSolverLimb {
  /// The chain: bone2 under bone1, bone3 under bone2 (not necessarily direct children).
  Handle<Transform> bone1;
  Handle<Transform> bone2;
  Handle<Transform> bone3;
  /// Reached for when set; IKPosition and IKRotation follow it each solve.
  Handle<Transform> target;
  Vector3 IKPosition;
  Quaternion IKRotation;
  /// How far the end moves from its pose to the target [Limits: 0..1].
  float IKPositionWeight = 1.0f;
  /// How far the end turns from its pose to the target's rotation [Limits: 0..1].
  float IKRotationWeight = 1.0f;
  /// Optional point the elbow (knee) bends toward.
  Handle<Transform> bendGoal;
  /// Start every solve from the pose before the last solve (see IKPose).
  bool fixTransforms = true;

  static void DescribeFields(FieldBuilder<IKSolverLimb>& f) {
    f("bone1", &IKSolverLimb::bone1);
    f("bone2", &IKSolverLimb::bone2);
    f("bone3", &IKSolverLimb::bone3);
    f("target", &IKSolverLimb::target);
    f("IKPosition", &IKSolverLimb::IKPosition);
    f("IKRotation", &IKSolverLimb::IKRotation);
    f("IKPositionWeight", &IKSolverLimb::IKPositionWeight);
    f("IKRotationWeight", &IKSolverLimb::IKRotationWeight);
    f("bendGoal", &IKSolverLimb::bendGoal);
    f("fixTransforms", &IKSolverLimb::fixTransforms);
  }
};

class LimbIK final : public Component {
  BH_COMPONENT(LimbIK, Component)

 public:
  IKSolverLimb solver;

  static void DescribeFields(FieldBuilder<LimbIK>& f) { f("solver", &LimbIK::solver); }

  void OnEnable() override;
  void OnDisable() override;

  /// One solve now (the AnimationSystem calls it after LateUpdate).
  void Solve();

  int& SystemSlot() { return rt_->systemSlot; }

 private:
  struct Runtime {
    IKPose pose;
    std::vector<Transform*> chain;
    /// Normal of the last bent pose, in bone1's parent space: used when the limb is straight.
    Vector3 bendNormalLocal;
    bool hasBendNormal = false;
    int systemSlot = -1;
    bool warned = false;
  };
  void Warn(const std::string& message);
  FreshOnCopy<Runtime> rt_;
};

}  // namespace bh
