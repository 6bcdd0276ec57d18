#pragma once
// Turns a chain of bones (a spine, an arm) so that an axis of the aimed transform (a gun, a hand,
// the head) points at a target, blended in by a weight. The game drives the solver's fields;
// the solve runs after LateUpdate and leaves the result in the bones' rotations. Disabling the
// component hands the bones back their pose without IK.
#include <string>
#include <utility>
#include <vector>

#include "platform/animation/FreshOnCopy.h"
#include "platform/animation/IKPose.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class Transform;

struct AimIKBone {
  Handle<Transform> transform;
  /// This bone's part of the chain's turn, relative to the other bones' weights (0.3, 0.3, 0.4
  /// share it 30/30/40; equal weights share it evenly; 0 keeps the bone still) [Limits: 0..1].
  float weight = 1.0f;
  static void DescribeFields(FieldBuilder<AimIKBone>& f) {
    f("transform", &AimIKBone::transform);
    f("weight", &AimIKBone::weight);
  }
};

struct IKSolverAim {
  /// Aimed at when set; IKPosition follows it each solve.
  Handle<Transform> target;
  /// World point aimed at when there is no target.
  Vector3 IKPosition;
  /// Blend between the pose as it was (0) and fully aimed (1) [Limits: 0..1].
  float IKPositionWeight = 1.0f;
  /// The transform whose axis should point at the target; it turns with the chain.
  Handle<Transform> transform;
  /// Local axis of 'transform' that aims.
  Vector3 axis = Vector3::forward();
  /// Bones turned to aim, parents first; each must be 'transform' or one of its ancestors. Empty:
  /// 'transform' itself turns.
  std::vector<AimIKBone> bones;
  /// Limits the turn away from the unaimed direction: 0 free, 1 no turn at all [Limits: 0..1].
  float clampWeight = 0.1f;
  /// Passes over the chain (each pass corrects the shift of the aimed transform) [Limits: 1..16].
  int maxIterations = 4;
  /// Stop early once the aim is within this many degrees.
  float tolerance = 0.0f;
  /// Start every solve from the pose before the last solve (see IKPose).
  bool fixTransforms = true;

  static void DescribeFields(FieldBuilder<IKSolverAim>& f) {
    f("target", &IKSolverAim::target);
    f("IKPosition", &IKSolverAim::IKPosition);
    f("IKPositionWeight", &IKSolverAim::IKPositionWeight);
    f("transform", &IKSolverAim::transform);
    f("axis", &IKSolverAim::axis);
    f("bones", &IKSolverAim::bones);
    f("clampWeight", &IKSolverAim::clampWeight);
    f("maxIterations", &IKSolverAim::maxIterations);
    f("tolerance", &IKSolverAim::tolerance);
    f("fixTransforms", &IKSolverAim::fixTransforms);
  }
};

class AimIK final : public Component {
  BH_COMPONENT(AimIK, Component)

 public:
  IKSolverAim solver;

  static void DescribeFields(FieldBuilder<AimIK>& f) { f("solver", &AimIK::solver); }

  void OnEnable() override;
  void OnDisable() override;

  /// One solve now (the AnimationSystem calls it after LateUpdate).
  void Solve();
  /// Angle in degrees between the aimed axis and the direction to the target, now.
  float AimError() const;

  int& SystemSlot() { return rt_->systemSlot; }

 private:
  struct WorldPose {
    Vector3 position;
    Quaternion rotation;
  };
  struct Runtime {
    IKPose pose;
    std::vector<Transform*> chain;
    // Scratch of each solve, kept to spare the allocations.
    std::vector<float> weights, rest;
    std::vector<Quaternion> start;
    std::vector<WorldPose> poses;
    std::vector<char> below;
    std::vector<std::pair<int, int>> order;
    int systemSlot = -1;
    bool warned = false;
  };
  void Warn(const std::string& message);
  FreshOnCopy<Runtime> rt_;
};

}  // namespace bh
