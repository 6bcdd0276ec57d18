#pragma once
// Plays an animator controller on its object: parameters set by the game, the state of each
// layer, transitions with blends, and animation events delivered by name to the object's
// components. The states' clips pose the humanoid bones found under the object: each layer's
// state (cross-faded with the next one during a transition) over the layers before it, within the
// layer's mask. Evaluated once per frame by the AnimationSystem (after Update and routines,
// before LateUpdate, so IK after LateUpdate starts from the clips' pose); nothing of the
// controller or its clips is copied, many Animators share them.
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorController.h"
#include "platform/animation/FreshOnCopy.h"
#include "platform/animation/HumanoidBones.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace bh {

class Transform;

enum class AnimatorUpdateMode {
  /// Game time: stretched by the time scale, frozen while it is 0.
  Normal = 0,
  /// Once per fixed step with the fixed step's time.
  AnimatePhysics = 1,
  /// Real time, unaffected by the time scale.
  UnscaledTime = 2,
};

/// A layer's current (or next) state as the game sees it.
struct AnimatorStateInfo {
  std::string name;
  std::string tag;
  int shortNameHash = 0;
  /// Hash of "<layer name>.<state name>".
  int fullPathHash = 0;
  int tagHash = 0;
  /// Passes of the clip: the integer part counts loops; keeps growing past 1 for clips that do not loop.
  float normalizedTime = 0.0f;
  /// Clip length in seconds.
  float length = 0.0f;
  float speed = 1.0f;
  /// Value of the state's speed parameter (1 without one).
  float speedMultiplier = 1.0f;
  bool loop = false;

  /// Whether this is the state of that short name or "<layer>.<state>" path.
  bool IsName(std::string_view stateName) const;
  bool IsTag(std::string_view stateTag) const { return tagHash == AnimatorStringToHash(stateTag); }
  bool IsValid() const { return shortNameHash != 0; }
};

/// The names of a layer's state as hashes, for callers that test the state every frame.
struct AnimatorStateHashes {
  int shortNameHash = 0;
  int fullPathHash = 0;
  int tagHash = 0;
  /// As AnimatorStateInfo::IsName and IsTag, given the name's hash.
  bool IsNameHash(int hash) const { return hash != 0 && (hash == shortNameHash || hash == fullPathHash); }
  bool IsTagHash(int hash) const { return tagHash == hash; }
  bool IsValid() const { return shortNameHash != 0; }
};

struct AnimatorTransitionInfo {
  /// Progress of the blend, 0..1; 0 outside a transition.
  float normalizedTime = 0.0f;
  /// Blend time in seconds.
  float duration = 0.0f;
  /// Started by an Any State transition.
  bool anyState = false;
};

/// A clip contributing to a layer's pose, for the renderer.
struct AnimatorClipInfo {
  std::string clip;
  /// Share of the layer's pose, 0..1 (the two sides of a blend add up to 1).
  float weight = 0.0f;
  /// Seconds into the clip.
  float time = 0.0f;
};

/// A local pose of the humanoid skeleton, indexed like kHumanoidBones.
struct AnimatorPose {
  std::array<Quaternion, kHumanoidBoneCount> rotation;
  std::array<Vector3, kHumanoidBoneCount> position;
  /// The bones whose rotation (position) this pose decides, each by its weight 0..1; the rest shows
  /// what lies under it (the layer below, or the bone's rest pose). Weights outside them are unset.
  HumanoidBoneMask rotated = 0;
  HumanoidBoneMask moved = 0;
  std::array<float, kHumanoidBoneCount> rotationWeight;
  std::array<float, kHumanoidBoneCount> positionWeight;
};

class Animator final : public Component {
  BH_COMPONENT(Animator, Component)

 public:
  /// Play()'s default normalized time: restart only when the state is not already playing.
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  // ---- authored ----
  /// Name of the controller in the game's AnimatorControllers library.
  std::string controller;
  /// Playback speed of the whole machine [Limits: >= 0].
  float speed = 1.0f;
  /// Stored for the game; no clip moves the object.
  bool applyRootMotion = true;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  /// When false (default), disabling the Animator resets its parameters and states on the next enable.
  bool keepAnimatorStateOnDisable = false;
  // Names of the objects under this one that GetBoneTransform returns (empty: no such bone).
  std::string hipsBone = "mixamorig:Hips";
  std::string spineBone = "mixamorig:Spine";
  std::string chestBone = "mixamorig:Spine2";
  std::string upperChestBone;
  std::string neckBone = "mixamorig:Neck";
  std::string headBone = "mixamorig:Head";
  std::string leftShoulderBone = "mixamorig:LeftShoulder";
  std::string leftUpperArmBone = "mixamorig:LeftArm";
  std::string leftLowerArmBone = "mixamorig:LeftForeArm";
  std::string leftHandBone = "mixamorig:LeftHand";
  std::string rightShoulderBone = "mixamorig:RightShoulder";
  std::string rightUpperArmBone = "mixamorig:RightArm";
  std::string rightLowerArmBone = "mixamorig:RightForeArm";
  std::string rightHandBone = "mixamorig:RightHand";
  std::string leftUpperLegBone = "mixamorig:LeftUpLeg";
  std::string leftLowerLegBone = "mixamorig:LeftLeg";
  std::string leftFootBone = "mixamorig:LeftFoot";
  std::string rightUpperLegBone = "mixamorig:RightUpLeg";
  std::string rightLowerLegBone = "mixamorig:RightLeg";
  std::string rightFootBone = "mixamorig:RightFoot";

  static void DescribeFields(FieldBuilder<Animator>& f);

  void OnEnable() override;
  void OnDisable() override;

  // ---- controller ----
  /// Plays this controller instead of the named one (null: back to the named one).
  void SetController(AnimatorControllerPtr controllerOverride);
  /// The controller being played (binding it first), or null when none can be found.
  const AnimatorController* GetController();
  /// Back to the controller's defaults: parameters, default states, layer weights.
  void Rebind();

  // ---- parameters (an unknown name logs "Parameter 'X' does not exist." once and changes nothing) ----
  static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name);
  bool GetBool(int id);
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name);
  int GetInteger(int id);
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name);
  float GetFloat(int id);
  /// Raised until a transition that tests it is taken (or ResetTrigger).
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  bool HasParameter(std::string_view name);
  /// The controller's parameters (names, types, defaults); empty without a controller.
  const std::vector<AnimatorControllerParameter>& GetParameters();
  int GetParameterCount() { return static_cast<int>(GetParameters().size()); }
  /// Floats and ints to 0, bools false, raised triggers cleared.
  void ResetAllParameters();

  // ---- states (requests take effect at the next evaluation) ----
  /// Jumps to a state. layer -1: the first layer that has it. normalizedTime: start point; the
  /// default kKeepTime restarts only when the state is not already playing.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
  /// Blends to a state over 'seconds'.
  void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                            float normalizedTimeOffset = 0.0f);
  /// Blends to a state over a fraction of the current state's length.
  void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                 float normalizedTimeOffset = 0.0f);

  /// The state a layer plays (during a transition: the one it leaves).
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer);
  /// Short form of GetCurrentAnimatorStateInfo.
  AnimatorStateInfo GetCurrentStateInfo(int layer) { return GetCurrentAnimatorStateInfo(layer); }
  /// The hashes of GetCurrentAnimatorStateInfo's state, without copying its names; zeros when
  /// there is no such layer.
  AnimatorStateHashes GetCurrentStateHashes(int layer);
  /// The state a layer blends to; invalid outside a transition.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer);
  AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer);
  bool IsInTransition(int layer);
  /// The current state's clip with its blend weight (1 outside a transition).
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer);
  /// The next state's clip during a transition; empty otherwise.
  std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layer);

  // ---- layers ----
  int GetLayerCount();
  /// Index of the layer with that name, or -1.
  int GetLayerIndex(std::string_view layerName);
  std::string GetLayerName(int layer);
  /// The first layer always weighs 1.
  float GetLayerWeight(int layer);
  /// [Limits: 0..1]; ignored for the first layer.
  void SetLayerWeight(int layer, float weight);

  // ---- bones ----
  /// The object under this one named by the bone's authored name, or null.
  Transform* GetBoneTransform(HumanBodyBones bone);

  // ---- skeleton (the bones named as in kHumanoidBones, found under this object) ----
  /// The object of a humanoid bone (index in kHumanoidBones), or null when there is none.
  Transform* GetSkeletonBone(int humanoidBone);
  /// The local pose the clips gave the skeleton at the last evaluation, before any IK: bones in
  /// GetAnimatedBones() hold their sampled and blended pose, the others their rest pose.
  const AnimatorPose& GetPose() const { return rt_->pose; }
  /// Bones the clips have posed since the skeleton was bound; only these are written each frame.
  HumanoidBoneMask GetAnimatedBones() const { return rt_->animated | rt_->moved; }

  /// Advances the machine by 'deltaTime' seconds of its clock (the AnimationSystem calls this with
  /// the frame's time for the update mode). Zero or less: frozen, nothing happens.
  void Step(float deltaTime);
  /// The same, given the generation of the game's clip library (read once for every animator).
  void Step(float deltaTime, uint32_t clipGeneration);

 private:
  struct ParamValue {
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  struct StateRun {
    int state = -1;
    double time = 0.0;      // normalized
    double prevTime = 0.0;  // before the last advance
    bool entryPending = false;
    bool fresh = false;          // not advanced since entered
    bool prevInclusive = false;  // the last advance started at the entry point
    // What the state's clips give every frame alike, taken on the first advance: the length of
    // a state that is not a blend, and whether it has no events at all.
    bool known = false;
    bool fixedLength = false;
    bool silent = false;
    double length = 1.0;
  };
  struct PendingPlay {
    bool active = false;
    int state = -1;
    float normalizedTime = 0.0f;
    float fade = 0.0f;  // 0: jump
    bool fadeFixed = true;
  };
  struct LayerRun {
    StateRun cur, next;
    // An interrupted blend fades out of the pose it showed, frozen, instead of restarting from
    // the state it was leaving.
    bool fromSnapshot = false;
    AnimatorPose snapshot;
    bool inTransition = false;
    bool transitionFromAny = false;
    double transitionElapsed = 0.0;
    double transitionDuration = 0.0;
    float weight = 1.0f;
    PendingPlay pending;
  };
  /// The clips a state plays, looked up in the game's clip library.
  struct StateClips {
    /// The state's clip, or one per blend motion; null where the library has no such clip.
    std::vector<AnimationClipPtr> clips;
    bool loop = false;
    /// Some clip here has events of its own.
    bool clipEvents = false;
    /// Seconds, for a state that is not a blend (a blend's length follows its weights).
    double length = 1.0;
  };
  struct Runtime {
    AnimatorControllerPtr bound;
    /// [layer][state]
    std::vector<std::vector<StateClips>> clips;
    uint32_t clipGeneration = 0;
    std::string boundName;
    std::vector<ParamValue> params;
    std::vector<LayerRun> layers;
    uint32_t generation = 0;
    bool resetOnEnable = false;
    bool warnedNoController = false;
    std::unordered_set<int> warnedParameters;
    std::unordered_set<std::string> warnedNames;  // events without receivers, unknown states
    std::array<Handle<Transform>, static_cast<size_t>(HumanBodyBones::LastBone)> bones;
    std::array<Handle<Transform>, kHumanoidBoneCount> skeleton;
    bool skeletonBound = false;
    HumanoidBoneMask boundBones = 0;
    /// The bound bones' authored local pose, which bones no clip keys keep.
    AnimatorPose rest;
    AnimatorPose pose;
    HumanoidBoneMask animated = 0;  // rotations
    HumanoidBoneMask moved = 0;     // positions
    int systemSlot = -1;
  };
  struct StepContext;

  bool EnsureBound();
  void Bind(AnimatorControllerPtr c);
  /// Index of the parameter for a set or get, or -1 after warning (unknown, or not of 'wanted' kind).
  int ParameterFor(int id, std::string_view nameForMessage, int wantedKinds);
  bool ValidLayer(int layer);
  void RequestState(std::string_view stateName, int layer, float normalizedTime, float fade, bool fadeFixed);
  AnimatorStateInfo InfoOf(int layer, const StateRun& run) const;
  std::vector<AnimatorClipInfo> ClipsOf(const StateRun& run, int layer, float weight) const;
  /// Where in one pass of its clip a run is, 0..1.
  double PassOf(const StateRun& run, int layer) const;
  double RateOf(const AnimatorState& s) const;
  bool StepLayer(StepContext& ctx, int layer, double dt);
  bool ApplyPending(StepContext& ctx, int layer);
  bool Flush(StepContext& ctx, int layer, bool next);
  bool Advance(StepContext& ctx, int layer, bool next, double dt);
  bool FireRange(StepContext& ctx, int layer, int state, double from, double to, bool inclusive);
  bool FireList(StepContext& ctx, const std::vector<AnimationEvent>& events, double length, bool loop, double from,
                double to, bool inclusive, const std::string& clipName);
  bool FireEvent(StepContext& ctx, const AnimationEvent& e, const std::string& clipName);
  void BindClips();
  void BindSkeleton();
  void ApplyPose();
  void SampleState(int layer, const StateRun& run, AnimatorPose& out) const;
  void SampleLayer(int layer, AnimatorPose& out) const;
  /// Freezes what a layer shows before its blend is interrupted.
  void SnapshotLayer(int layer);
  const StateClips& StateClipsOf(int layer, int state) const { return rt_->clips[layer][state]; }
  /// Seconds of one pass of the state, with a blend's current weights.
  double LengthOf(int layer, int state) const;
  /// Fills the run's per-state facts from its state and clips.
  void Learn(int layer, StateRun& run) const;
  bool LoopOf(int layer, int state) const { return StateClipsOf(layer, state).loop; }
  /// A blend's two motions around the parameter's value and the share of the second.
  struct BlendPick {
    int a = 0, b = 0;
    float t = 0.0f;
  };
  BlendPick PickMotions(const BlendTree1D& tree) const;
  bool ConditionsHold(const AnimatorStateTransition& t) const;
  bool ExitTimeCrossed(const StateRun& run, float exitTime) const;
  bool Take(StepContext& ctx, int layer, const AnimatorStateTransition& t, bool fromAny);
  void WarnOnce(const std::string& key, std::string message);

  friend class AnimationSystem;
  AnimatorControllerPtr override_;
  FreshOnCopy<Runtime> rt_;
};

}  // namespace bh

BH_ENUM_NAMES(bh::AnimatorUpdateMode, {"Normal", 0}, {"AnimatePhysics", 1}, {"UnscaledTime", 2});
