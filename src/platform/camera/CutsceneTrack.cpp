/*
 * Samples keyed tracks at a given time and writes the result to their targets. Evaluate finds the
 * two keys around the time and blends them, linearly or along a cubic curve, and Apply passes the
 * sample to the transform and the cameras on it. StateAt instead takes the last activation key
 * reached. The searches are binary, so SortKeys must run after keys change.
 */
#include "platform/camera/CutsceneTrack.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCamera.h"

namespace bh {
namespace {

// Cubic Hermite segment: values p0, p1 with slopes m0, m1 (per second) over h seconds, at s in [0, 1].
template <class T>
T Hermite(T p0, T m0, T p1, T m1, float h, float s) {
  // The curve passes through p0 at s = 0 and p1 at s = 1. Halfway, both values weigh 0.5 and the
  // slopes 0.125h and -0.125h; h turns slopes per second into slopes per segment.
  const float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (h * (s3 - 2 * s2 + s)) + p1 * (-2 * s3 + 3 * s2) + m1 * (h * (s3 - s2));
}

// Slope at key i: flat at the ends, else the chord between the neighbours.
template <class T, class Get>
T Slope(const std::vector<CutsceneKey>& keys, size_t i, Get get) {
  // Multiplying by 0 yields a zero of the type that get returns, a float or a vector.
  if (i == 0 || i + 1 >= keys.size()) return get(keys[i]) * 0.0f;
  const float span = keys[i + 1].time - keys[i - 1].time;
  if (span <= 1e-6f) return get(keys[i]) * 0.0f;
  // Neighbours at 1 s and 3 s with values 10 and 30 give (30 - 10) / 2 = 10 per second.
  return (get(keys[i + 1]) - get(keys[i - 1])) / span;
}

}  // namespace

CutsceneTrack::Sample CutsceneTrack::Evaluate(float time) const {
  Sample out;
  if (keys.empty()) return out;
  auto single = [](const CutsceneKey& k) { return Sample{k.position, Quaternion::Euler(k.rotation), k.fieldOfView}; };
  // First key after 'time'; the segment is the one ending there.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const CutsceneKey& k) { return t < k.time; });
  if (it == keys.begin()) return single(keys.front());
  if (it == keys.end()) return single(keys.back());
  // With keys at 0, 2 and 4, time 2 finds the key at 4, so the segment runs from 2 to 4 and s is
  // 0.
  const size_t i1 = static_cast<size_t>(it - keys.begin()), i0 = i1 - 1;
  const CutsceneKey& a = keys[i0];
  const CutsceneKey& b = keys[i1];
  const float h = b.time - a.time;
  if (h <= 1e-6f) return single(b);
  const float s = Mathf::Clamp01((time - a.time) / h);

  if (interpolation == CutsceneInterpolation::Linear) {
    out.position = Vector3::LerpUnclamped(a.position, b.position, s);
    out.rotation = Quaternion::Slerp(Quaternion::Euler(a.rotation), Quaternion::Euler(b.rotation), s);
    out.fieldOfView = Mathf::LerpUnclamped(a.fieldOfView, b.fieldOfView, s);
    return out;
  }
  auto pos = [](const CutsceneKey& k) { return k.position; };
  auto rot = [](const CutsceneKey& k) { return k.rotation; };
  auto fov = [](const CutsceneKey& k) { return k.fieldOfView; };
  out.position = Hermite(a.position, Slope<Vector3>(keys, i0, pos), b.position, Slope<Vector3>(keys, i1, pos), h, s);
  // The curve runs on raw Euler angles, so two keys of 350 and 10 degrees sweep back through 180
  // rather than across 0.
  out.rotation = Quaternion::Euler(
      Hermite(a.rotation, Slope<Vector3>(keys, i0, rot), b.rotation, Slope<Vector3>(keys, i1, rot), h, s));
  out.fieldOfView =
      Hermite(a.fieldOfView, Slope<float>(keys, i0, fov), b.fieldOfView, Slope<float>(keys, i1, fov), h, s);
  return out;
}

void CutsceneTrack::Apply(float time) const {
  Transform* t = target.Get();
  // Without keys Evaluate returns a default sample, and applying that would overwrite the target's
  // pose.
  if (!t || keys.empty()) return;
  const Sample s = Evaluate(time);
  if (animatePosition) {
    if (worldSpace)
      t->SetPosition(s.position);
    else
      t->SetLocalPosition(s.position);
  }
  if (animateRotation) {
    if (worldSpace)
      t->SetRotation(s.rotation);
    else
      t->SetLocalRotation(s.rotation);
  }
  if (animateFieldOfView) {
    if (auto* camera = t->GetComponent<Camera>()) camera->fieldOfView = s.fieldOfView;
    if (auto* virtualCamera = t->GetComponent<VirtualCamera>()) virtualCamera->fieldOfView = s.fieldOfView;
  }
}

void CutsceneTrack::SortKeys() {
  auto earlier = [](const CutsceneKey& x, const CutsceneKey& y) { return x.time < y.time; };
  // Keys of equal time keep their authored order, so such a pair makes a jump from the first value
  // to the second.
  if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
}

bool CutsceneActivationTrack::StateAt(float time, bool before) const {
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const CutsceneActivationKey& k) { return t < k.time; });
  // With keys at 1 (active) and 3 (inactive), time 0.5 gives 'before', time 1 gives active and
  // time 3 gives inactive.
  return it == keys.begin() ? before : std::prev(it)->active;
}

void CutsceneActivationTrack::SortKeys() {
  auto earlier = [](const CutsceneActivationKey& x, const CutsceneActivationKey& y) { return x.time < y.time; };
  if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
}

}  // namespace bh
