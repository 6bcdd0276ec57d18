#pragma once
// The authored description of an animation state machine: parameters with defaults, layers with
// weights, states (tag, clip length, looping, speed, animation events) and the transitions between
// them. Immutable once resolved; shared by every Animator that plays it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/animation/HumanoidBones.h"
#include "platform/core/MethodRegistry.h"

namespace bh {

/// Stable number for a parameter, state, tag or layer name; the empty name gives 0.
int AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
const char* AnimatorParameterTypeName(AnimatorControllerParameterType type);

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
  int nameHash = 0;  // filled by Resolve
};

enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
const char* AnimatorConditionModeName(AnimatorConditionMode mode);

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  /// Compared against for Greater/Less (floats and ints) and Equals/NotEqual (ints, a whole number).
  float threshold = 0.0f;
  int parameterIndex = -1;  // filled by Resolve
};

/// A by-name call made when the state's clip passes 'time'.
struct AnimationEvent {
  /// Seconds into the clip [Limits: 0 <= time <= the state's length].
  float time = 0.0f;
  std::string functionName;
  /// Optional argument: an int, a float or a string (monostate: none).
  MethodArg argument;
};

struct AnimatorStateTransition {
  /// Name of the destination state in the same layer.
  std::string destination;
  std::vector<AnimatorCondition> conditions;
  /// Only taken on the frame the source state's normalized time passes exitTime (every loop when
  /// exitTime < 1, once when it is 1 or more).
  bool hasExitTime = false;
  float exitTime = 0.75f;
  /// Blend time: seconds when hasFixedDuration, otherwise a fraction of the source state's length.
  float duration = 0.25f;
  bool hasFixedDuration = true;
  /// Normalized time at which the destination starts.
  float offset = 0.0f;
  /// Trigger parameters tested by the conditions are reset when the transition is taken.
  bool consumeTriggers = true;
  /// Any State transitions only: whether it may restart the state that is already playing.
  bool canTransitionToSelf = true;
  int destinationIndex = -1;  // filled by Resolve
};

/// One clip of a 1-D blend: it plays alone when the parameter is at its threshold.
struct BlendMotion {
  std::string clip;
  float threshold = 0.0f;
};

/// Clips mixed by a Float parameter: the two motions around its value share the pose by how
/// close each threshold is; outside the first and last thresholds the end motion plays alone.
struct BlendTree1D {
  std::string parameter;
  /// Thresholds strictly increase.
  std::vector<BlendMotion> motions;
  int parameterIndex = -1;  // filled by Resolve

  bool Empty() const { return motions.empty(); }
};

struct AnimatorState {
  std::string name;
  std::string tag;
  /// Name of the clip the renderer shows; the state's name when empty.
  std::string clip;
  /// A 1-D blend of clips played instead of 'clip'.
  BlendTree1D blend;
  /// Clip length in seconds [Limits: > 0]; when not authored, the length of the state's clip
  /// (of its blend, the motions' lengths by their weights).
  float length = 1.0f;
  bool lengthAuthored = false;
  /// Whether the state's time wraps; when not authored, whether its (first) clip loops.
  bool loop = false;
  bool loopAuthored = false;
  /// Playback speed factor [Limits: >= 0].
  float speed = 1.0f;
  /// Optional Float parameter multiplying the speed.
  std::string speedParameter;
  /// Sorted by time by Resolve.
  std::vector<AnimationEvent> events;
  /// Tested in order; the first that holds is taken.
  std::vector<AnimatorStateTransition> transitions;
  // Filled by Resolve.
  int nameHash = 0;
  int fullPathHash = 0;
  int tagHash = 0;
  int speedParameterIndex = -1;
};

struct AnimatorControllerLayer {
  std::string name;
  /// Blend weight at start [Limits: 0..1]; the first layer always plays at full weight.
  float defaultWeight = 1.0f;
  /// Names of bones that, with all their descendants, this layer poses; empty: every bone.
  std::vector<std::string> mask;
  /// State entered at start; the first state when empty.
  std::string defaultState;
  std::vector<AnimatorState> states;
  /// Transitions from "Any State": tested before the current state's own, even during a blend.
  std::vector<AnimatorStateTransition> anyStateTransitions;
  // Filled by Resolve.
  int defaultStateIndex = 0;
  int nameHash = 0;
  HumanoidBoneMask maskBones = kAllHumanoidBones;

  int FindState(std::string_view stateName) const;
};

/// One problem found in a controller: the file, where inside it (e.g.
/// "layers[0].states[3].transitions[1].conditions[0].parameter") and what is wrong.
struct AnimatorControllerError {
  std::string file;
  std::string path;
  std::string message;
  std::string ToString() const;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorControllerLayer> layers;

  /// Checks every reference and limit, links names to indices and computes hashes. Returns the
  /// problems found (with 'file' in each); the controller is usable only when there are none.
  std::vector<AnimatorControllerError> Resolve(std::string_view file = {});
  bool IsResolved() const { return resolved_; }

  /// Index of the parameter with that name hash, or -1.
  int FindParameter(int nameHash) const;
  int FindParameter(std::string_view parameterName) const { return FindParameter(AnimatorStringToHash(parameterName)); }
  int FindLayer(std::string_view layerName) const;

 private:
  std::unordered_map<int, int> parameterByHash_;
  bool resolved_ = false;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace bh
