#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace bh {

namespace {

// Slerp along an arc measured beforehand; short arcs fall back to a normalized lerp.
Quaternion AlongArc(Quaternion a, Quaternion b, float arc, float inverseSin, float t) {
  if (inverseSin == 0.0f) return Quaternion::LerpUnclamped(a, b, t);
  const float wa = std::sin((1.0f - t) * arc) * inverseSin, wb = std::sin(t * arc) * inverseSin;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The arc from a to b, flipping b to a's side of the sphere so the turn is the short one.
void MeasureArc(Quaternion a, Quaternion& b, float& arc, float& inverseSin) {
  float d = Quaternion::Dot(a, b);
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  arc = 0.0f;
  inverseSin = 0.0f;
  if (d > 0.9995f) return;  // nearly the same: a lerp is as good
  arc = std::acos(std::min(d, 1.0f));
  inverseSin = 1.0f / std::sin(arc);
}

// Where 'time' falls among the keys: the key before it (or the last, wrapping) and the share of
// the way to the next. -1: before the first key without wrapping.
struct Place {
  int key = 0;
  float t = 0.0f;
  bool wrap = false;
};

template <class Key>
Place Locate(const std::vector<Key>& keys, float time, float length, bool loop) {
  const int n = static_cast<int>(keys.size());
  const Key& first = keys.front();
  const Key& last = keys.back();
  if (n == 1) return {0, 0.0f, false};
  if (time <= first.time || time >= last.time) {
    const float gap = first.time + length - last.time;
    if (!loop || !(gap > 0.0f)) return time <= first.time ? Place{0, 0.0f, false} : Place{n - 1, 0.0f, false};
    const float since = time >= last.time ? time - last.time : time + length - last.time;
    return {n - 1, std::clamp(since / gap, 0.0f, 1.0f), true};
  }
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const int i = static_cast<int>(next - keys.begin()) - 1;
  const float span = keys[i + 1].time - keys[i].time;
  return {i, span > 0.0f ? (time - keys[i].time) / span : 1.0f, false};
}

}  // namespace

void AnimationClip::Prepare() {
  rotatedBones = movedBones = 0;
  for (BoneTrack& track : tracks) {
    auto& keys = track.rotation;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
      MeasureArc(keys[i].value, keys[i + 1].value, keys[i].arc, keys[i].inverseSinArc);
    if (!keys.empty()) {
      track.wrapFirst = keys.front().value;
      MeasureArc(keys.back().value, track.wrapFirst, track.wrapArc, track.wrapInverseSinArc);
      rotatedBones |= HumanoidBoneMask{1} << track.bone;
    }
    if (!track.position.empty()) movedBones |= HumanoidBoneMask{1} << track.bone;
  }
}

Quaternion AnimationClip::SampleRotation(const BoneTrack& track, float time) const {
  const auto& keys = track.rotation;
  if (keys.empty()) return Quaternion::identity();
  const Place p = Locate(keys, time, length, loop);
  const RotationKey& k = keys[p.key];
  if (p.wrap) return AlongArc(k.value, track.wrapFirst, track.wrapArc, track.wrapInverseSinArc, p.t);
  if (p.t == 0.0f) return k.value;
  return AlongArc(k.value, keys[p.key + 1].value, k.arc, k.inverseSinArc, p.t);
}

Vector3 AnimationClip::SamplePosition(const BoneTrack& track, float time) const {
  const auto& keys = track.position;
  if (keys.empty()) return {};
  const Place p = Locate(keys, time, length, loop);
  const Vector3 a = keys[p.key].value;
  if (p.t == 0.0f) return a;
  const Vector3 b = p.wrap ? keys.front().value : keys[p.key + 1].value;
  return Vector3::LerpUnclamped(a, b, p.t);
}

const BoneTrack* AnimationClip::FindTrack(int bone) const {
  for (const BoneTrack& t : tracks)
    if (t.bone == bone) return &t;
  return nullptr;
}

}  // namespace bh
