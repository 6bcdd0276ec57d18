#pragma once
// A keyframed motion of the humanoid skeleton: per bone, local rotations (and positions) at clip
// times, and animation events. Immutable once parsed; shared by every Animator that plays it.
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/HumanoidBones.h"
#include "platform/math/Math.h"

namespace bh {

struct RotationKey {
  /// Seconds into the clip.
  float time = 0.0f;
  /// The bone's local rotation (its sign may be flipped by Prepare, which is the same rotation).
  Quaternion value;
  // The arc to the next key, filled by AnimationClip::Prepare so sampling needs no acos.
  float arc = 0.0f;
  float inverseSinArc = 0.0f;
};

struct PositionKey {
  float time = 0.0f;
  /// The bone's local position.
  Vector3 value;
};

/// The keys of one bone, sorted by time (either list may be empty).
struct BoneTrack {
  /// Index in kHumanoidBones.
  int bone = -1;
  std::vector<RotationKey> rotation;
  std::vector<PositionKey> position;
  // The arc from the last key round to the first in a looping clip (filled by Prepare).
  Quaternion wrapFirst;
  float wrapArc = 0.0f;
  float wrapInverseSinArc = 0.0f;
};

class AnimationClip {
 public:
  std::string name;
  /// Seconds [Limits: > 0].
  float length = 1.0f;
  /// Whether sampling wraps from the last key back to the first.
  bool loop = false;
  /// One per keyed bone, in bone order.
  std::vector<BoneTrack> tracks;
  /// Sorted by time; each within 0..length.
  std::vector<AnimationEvent> events;
  /// Bones with rotation keys and with position keys.
  HumanoidBoneMask rotatedBones = 0;
  HumanoidBoneMask movedBones = 0;

  /// Readies the tracks for sampling (each key's arc to the next one, the shortest way round) and
  /// fills rotatedBones and movedBones; to be called once the keys are in place.
  void Prepare();

  /// The bone's local rotation 'time' seconds into the clip (0..length).
  Quaternion SampleRotation(const BoneTrack& track, float time) const;
  Vector3 SamplePosition(const BoneTrack& track, float time) const;
  /// The track of a bone, or null when the clip does not key it.
  const BoneTrack* FindTrack(int bone) const;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace bh
