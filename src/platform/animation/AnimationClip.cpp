#include "platform/animation/AnimationClip.h"

#include <algorithm>

namespace bh {

namespace {

Quaternion Blend(Quaternion a, Quaternion b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }
Vector3 Blend(Vector3 a, Vector3 b, float t) { return Vector3::LerpUnclamped(a, b, t); }

// Between the two keys around 'time'; before the first and after the last the ends hold, or, in a
// looping clip, the last key runs on into the first one a clip length later.
template <class Key>
decltype(Key::value) Sample(const std::vector<Key>& keys, float time, float length, bool loop) {
  if (keys.empty()) return {};
  const Key& first = keys.front();
  const Key& last = keys.back();
  if (keys.size() == 1) return first.value;
  if (time <= first.time || time >= last.time) {
    const float gap = first.time + length - last.time;
    if (!loop || !(gap > 0.0f)) return time <= first.time ? first.value : last.value;
    const float since = time >= last.time ? time - last.time : time + length - last.time;
    return Blend(last.value, first.value, std::clamp(since / gap, 0.0f, 1.0f));
  }
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  const float span = b.time - a.time;
  return Blend(a.value, b.value, span > 0.0f ? (time - a.time) / span : 1.0f);
}

}  // namespace

Quaternion AnimationClip::SampleRotation(const BoneTrack& track, float time) const {
  return track.rotation.empty() ? Quaternion::identity() : Sample(track.rotation, time, length, loop);
}

Vector3 AnimationClip::SamplePosition(const BoneTrack& track, float time) const {
  return Sample(track.position, time, length, loop);
}

const BoneTrack* AnimationClip::FindTrack(int bone) const {
  for (const BoneTrack& t : tracks)
    if (t.bone == bone) return &t;
  return nullptr;
}

}  // namespace bh
