#pragma once
// Poses a model by its animator's current state: the soldiers carry no skinned clips, so each
// state (by name or tag, optionally only while some parameters hold given values) moves and turns
// a part of the model, eased toward the pose each frame. Crouching, leaning out of cover and
// falling dead read from the same state machine that drives the game.
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"

namespace bh {

/// A parameter value a pose requires (bools and triggers read as 0 or 1).
struct PoseCondition {
  std::string parameter;
  float equals = 0.0f;
  static void DescribeFields(FieldBuilder<PoseCondition>& f) {
    f("parameter", &PoseCondition::parameter)("equals", &PoseCondition::equals);
  }
};

struct StatePose {
  /// A state name or tag.
  std::string state;
  std::vector<PoseCondition> conditions;
  Vector3 position;
  Vector3 rotation;  // Euler degrees
  static void DescribeFields(FieldBuilder<StatePose>& f) {
    f("state", &StatePose::state)("conditions", &StatePose::conditions)("position", &StatePose::position)(
        "rotation", &StatePose::rotation);
  }
};

class AnimatorPoser : public Component {
  BH_COMPONENT(AnimatorPoser, Component)

 public:
  Handle<Animator> animator;
  /// The part that moves; its authored local pose is the rest pose.
  Handle<Transform> target;
  /// The first pose that matches is taken; none matching eases back to rest.
  std::vector<StatePose> poses;
  /// How fast the part eases toward the pose (1 / seconds).
  float speed = 10.0f;

  void Start() override;
  void LateUpdate() override;

  /// The pose that the current state asks for, or null for the rest pose.
  const StatePose* CurrentPose();

  static void DescribeFields(FieldBuilder<AnimatorPoser>& f);

 private:
  bool Matches(const StatePose& pose, int stateHash, const AnimatorStateHashes& state);
  float ParameterValue(const std::string& name);
  /// The hash of each pose's state name, taken again when the list of poses is replaced or resized.
  const std::vector<int>& StateHashes();
  Quaternion PoseRotation(const StatePose& pose);

  Vector3 restPosition_;
  Quaternion restRotation_;
  std::vector<int> stateHashes_;
  const StatePose* hashedPoses_ = nullptr;
  // The last pose rotation made from Euler angles, so a held pose does not redo the trigonometry.
  Vector3 eulerSeen_;
  Quaternion eulerRotation_;
  bool eulerValid_ = false;
  // What the last frame aimed at and wrote; a part that reached its pose and was left alone since
  // is not written again while the aim holds.
  Vector3 aimedPosition_, writtenPosition_;
  Quaternion aimedRotation_, writtenRotation_;
  bool settled_ = false;
};

}  // namespace bh
