#pragma once
// Rotations as unit quaternions. Euler angles are in degrees, applied Z, then X, then Y
// (roll, pitch, yaw) in the left-handed Y-up space.
#include <cmath>

#include "platform/math/Vector.h"

namespace bh {

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  /// Rotation of 'angle' degrees about 'axis' (need not be unit length).
  static Quaternion AngleAxis(float angle, Vector3 axis);
  /// Rotation that applies z, then x, then y degrees.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  /// Rotation whose forward (+Z) is 'forward' and whose up is as close to 'up' as possible.
  /// A zero forward gives identity.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  /// Smallest rotation that turns direction 'from' into direction 'to'; for opposite directions, a half turn
  /// about an axis perpendicular to 'from'. Identity when either is zero.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  /// The opposite rotation (conjugate of a unit quaternion).
  static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  static constexpr float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// Angle in degrees of the rotation that takes a to b, [0, 180].
  static float Angle(Quaternion a, Quaternion b);
  /// Spherical interpolation along the shorter arc, t clamped to [0, 1].
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  /// Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  /// Turns 'from' toward 'to' by at most maxDegreesDelta; returns 'to' once within reach.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
  /// The unit rotation along q; identity for a (near) zero q. A q whose squared length is within
  /// kUnitTolerance of 1 is returned unchanged.
  static Quaternion Normalize(Quaternion q) {
    float d = Dot(q, q);
    // Most rotations handed in are unit already (products and samples of unit ones): within a few
    // float roundings of 1 they are kept as they are, which also keeps a rotation stored again bit
    // for bit the same.
    if (std::fabs(d - 1.0f) <= kUnitTolerance) return q;
    if (d < Mathf::Epsilon) return identity();
    float inv = 1.0f / std::sqrt(d);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
  }
  static constexpr float kUnitTolerance = 4e-7f;
  static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }

  Quaternion Normalized() const { return Normalize(*this); }
  /// Euler angles in degrees, each in [0, 360), with x in [0, 90] or [270, 360); Euler() of them gives this
  /// rotation back. At x = +-90 (gimbal lock) z is 0 and y carries the whole turn.
  Vector3 EulerAngles() const;
  /// Angle in degrees [0, 360] and unit axis of this rotation; the axis is right() for no rotation.
  void ToAngleAxis(float& angle, Vector3& axis) const;

  /// Composition: (a * b) rotates by b first, then by a.
  constexpr Quaternion operator*(Quaternion r) const {
    return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
            w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
  }
  /// Rotates a vector.
  constexpr Vector3 operator*(Vector3 v) const {
    float tx = 2 * (y * v.z - z * v.y), ty = 2 * (z * v.x - x * v.z), tz = 2 * (x * v.y - y * v.x);
    return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz), v.z + w * tz + (x * ty - y * tx)};
  }
  Quaternion& operator*=(Quaternion r) { return *this = *this * r; }
  /// Approximate: true when the quaternions are (nearly) the same, dot product above 1 - 1e-6.
  constexpr bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - 1e-6f; }
};

}  // namespace bh
