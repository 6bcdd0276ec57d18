#pragma once
// The pose an IK solver starts from each frame. Nothing here samples clips, so a bone keeps the
// rotation the solver gave it; solving again from that would compound (a weight of 0.5 would
// creep to a full aim). Before each solve the bones the solver turned last frame get their prior
// rotation back, unless something else (game code, an animation) has set them since, in which
// case that rotation becomes the new starting pose.
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class Transform;

class IKPose {
 public:
  /// Puts back the starting pose of 'bones' (a different list than last time starts afresh).
  void Restore(const std::vector<Transform*>& bones);
  /// Remembers what the solver left, to recognise it next frame.
  void Record(const std::vector<Transform*>& bones);
  /// Hands the bones back: each one still as the solver left it gets its starting rotation again
  /// (the pose an animation would have shown without IK); then forgets them.
  void Release();
  /// Forgets everything without touching the bones.
  void Clear();

 private:
  std::vector<Handle<Transform>> bones_;
  std::vector<Quaternion> base_;
  std::vector<Quaternion> solved_;
  bool recorded_ = false;
};

/// Smallest rotation turning direction 'from' into 'to', accurate for tiny angles too.
Quaternion IKRotationBetween(Vector3 from, Vector3 to);

}  // namespace bh
