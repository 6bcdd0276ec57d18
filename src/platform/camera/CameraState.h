#pragma once
// What a camera shows, independent of who computes it: a virtual camera's result, a blend of two,
// or the pose and lens written into the real Camera.
#include "platform/core/Reflection.h"
#include "platform/math/Math.h"

namespace bh {

struct CameraState {
  Vector3 position;
  Quaternion rotation;
  /// Vertical field of view in degrees.
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 5000.0f;

  /// Position and lens interpolated linearly, rotation spherically; t is clamped to [0, 1].
  static CameraState Lerp(const CameraState& a, const CameraState& b, float t) {
    t = Mathf::Clamp01(t);
    CameraState s;
    s.position = Vector3::LerpUnclamped(a.position, b.position, t);
    s.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
    s.fieldOfView = Mathf::LerpUnclamped(a.fieldOfView, b.fieldOfView, t);
    s.nearClipPlane = Mathf::LerpUnclamped(a.nearClipPlane, b.nearClipPlane, t);
    s.farClipPlane = Mathf::LerpUnclamped(a.farClipPlane, b.farClipPlane, t);
    return s;
  }
};

/// The shape of a blend between two cameras over its duration.
enum class CameraBlendStyle {
  Cut,        // no blend: the new camera is shown at once
  EaseInOut,  // slow start and slow end (smoothstep)
  EaseIn,     // slow start, full speed at the end
  EaseOut,    // full speed at the start, slow end
  Linear,
};

/// Eased progress of a blend of 'style' at linear progress t (clamped to [0, 1]); Cut gives 1.
inline float EvaluateBlend(CameraBlendStyle style, float t) {
  t = Mathf::Clamp01(t);
  switch (style) {
    case CameraBlendStyle::Cut:
      return 1.0f;
    case CameraBlendStyle::EaseInOut:
      return t * t * (3.0f - 2.0f * t);
    case CameraBlendStyle::EaseIn:
      return t * t;
    case CameraBlendStyle::EaseOut:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case CameraBlendStyle::Linear:
      return t;
  }
  return t;
}

}  // namespace bh

BH_ENUM_NAMES(bh::CameraBlendStyle, {"Cut", 0}, {"EaseInOut", 1}, {"EaseIn", 2}, {"EaseOut", 3}, {"Linear", 4});
