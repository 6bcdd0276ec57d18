/*
 * Does the heavier maths for the game: spring smoothing, vector and quaternion rotation, 4x4
 * matrices and hex colour parsing. The functions keep no state between calls; the springs take the
 * velocity by reference, so a caller must hand the same variable back each frame. Vector rotations
 * lean on the quaternion part, which in turn uses the vector part for cross products and
 * normalising. Matrices are stored as m[column][row], with the translation in column 3, and every
 * matrix function here depends on that layout. Zero-length input is mostly caught early and given
 * a plain fallback, such as the identity or a straight-line blend.
 */
#include <cstring>

#include "platform/math/Math.h"

namespace bh {

// Moves current towards target and updates currentVelocity for the next call. From 0 to 10 at
// rest, with smoothTime 1, deltaTime 0.5 and no effective speed limit: omega is 2, exp is 1 /
// 2.715 = 0.368, temp is -10, so the result is 10 - 20 * 0.368 = 2.63 and the velocity becomes
// 7.37.
float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  // Game Programming Gems 4, ch. 1.10: a critically damped spring, integrated exactly enough for games.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // The speed limit works by shortening the distance the spring sees and moving its target closer.
  // With maxSpeed 5 and smoothTime 1, a gap of 10 is treated as a gap of 5. The real target stays
  // in originalTo for the overshoot test.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  if ((originalTo - current > 0.0f) == (output > originalTo)) {  // never overshoot
    output = originalTo;
    // The output now equals the target, so the velocity becomes zero; the deltaTime test avoids 0
    // / 0.
    currentVelocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
  }
  return output;
}

// Replaces the target by one measured from current, so the spring never sees the jump at a full
// turn. If DeltaAngle gives +20 for 350 to 10, the spring heads for 370. The result is not wrapped
// back.
float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

// ---- Vector2 ----

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
  Vector2 d = target - current;
  float dist = d.Magnitude();
  // Returning the target itself, not a computed point, lets callers compare for arrival. The zero
  // test matters when maxDelta is negative, where the first test would let a division by zero
  // through.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sq = v.SqrMagnitude();
  // Comparing squares saves the root for vectors that are short enough. A zero vector never gets
  // here, so the division is by a positive length.
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

// Runs the 3D spring rather than one spring per axis, so maxSpeed limits the length of the motion
// and a diagonal is no faster than a straight move.
Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  Vector3 v{velocity};
  Vector3 r = Vector3::SmoothDamp(current, target, v, smoothTime, maxSpeed, deltaTime);
  velocity = Vector2(v);
  return Vector2(r);
}

float Vector2::Angle(Vector2 from, Vector2 to) { return Vector3::Angle(from, to); }

// Positive is counter-clockwise with y up: from (1, 0) to (0, 1) the cross term is 1, giving +90.
// Exactly opposite vectors have a cross term of 0 and give +180.
float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  float angle = Angle(from, to);
  return from.x * to.y - from.y * to.x < 0 ? -angle : angle;
}

// ---- Vector3 ----

// A unit vector perpendicular to the unit vector v: crossed with the world axis v is least aligned with.
static Vector3 AnyPerpendicular(Vector3 v) {
  // The smallest component of a unit vector is at most 0.577, so the cross product with that axis
  // is at least 0.816 long and can be normalised without losing precision.
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  Vector3 axis =
      ax < ay ? (ax < az ? Vector3::right() : Vector3::forward()) : (ay < az ? Vector3::up() : Vector3::forward());
  return Vector3::Cross(axis, v).Normalized();
}

// Turns the direction along the arc and blends the length separately and linearly. From (2, 0, 0)
// to (0, 4, 0) at t = 0.5 the direction is 45 degrees and the length 3, giving about (2.12, 2.12,
// 0).
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
  t = Mathf::Clamp01(t);
  float ma = a.Magnitude(), mb = b.Magnitude();
  // A vector this short has no usable direction, so the blend is a straight line.
  if (ma < 1e-6f || mb < 1e-6f) return LerpUnclamped(a, b, t);
  Vector3 na = a / ma, nb = b / mb;
  float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(dot) * t;
  // The part of nb at right angles to na. Together they span the plane of the turn, so cos and sin
  // of theta place the result on the arc. It vanishes when the directions are equal or opposite,
  // which the next test sorts out by the sign of dot.
  Vector3 rel = nb - na * dot;
  if (rel.SqrMagnitude() < 1e-12f) {
    if (dot > 0) return LerpUnclamped(a, b, t);
    rel = AnyPerpendicular(na);  // opposite directions: any great circle will do
  } else {
    rel = rel.Normalized();
  }
  Vector3 dir = na * std::cos(theta) + rel * std::sin(theta);
  return dir * Mathf::LerpUnclamped(ma, mb, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  Vector3 d = target - current;
  float dist = d.Magnitude();
  if (dist <= maxDistanceDelta || dist == 0.0f) return target;
  return current + d / dist * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  float sq = v.SqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

// Dividing by the squared length means onNormal need not be a unit vector. A near-zero onNormal
// gives zero, so ProjectOnPlane then returns its input unchanged.
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  float sq = Dot(onNormal, onNormal);
  if (sq < Mathf::Epsilon) return zero();
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

// The normal must have unit length, since nothing here divides by it. (1, -1, 0) against (0, 1, 0)
// has a dot of -1 and becomes (1, 1, 0).
Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) {
  return direction - normal * (2.0f * Dot(normal, direction));
}

// Unsigned angle in degrees, 0 to 180. The lengths scale both arguments of atan2 equally, so the
// inputs need not be normalised.
float Vector3::Angle(Vector3 from, Vector3 to) {
  if (std::sqrt(from.SqrMagnitude() * to.SqrMagnitude()) < 1e-15f) return 0.0f;
  // atan2 of sine and cosine parts keeps small angles exact, where acos of a dot near 1 loses them.
  return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

// The axis only picks the sign. If it is at right angles to the cross product, or the vectors are
// parallel, s is 0 and the angle stays positive.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float angle = Angle(from, to);
  float s = Dot(axis, Cross(from, to));
  return s < 0 ? -angle : angle;
}

// Limits the turn and the change of length separately: the direction moves by at most
// maxRadiansDelta while the length moves by maxMagnitudeDelta.
Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  float mc = current.Magnitude(), mt = target.Magnitude();
  if (mc < 1e-6f || mt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
  Vector3 from = current / mc, to = target / mt;
  float angle = Angle(from, to) * Mathf::Deg2Rad;
  float length = Mathf::MoveTowards(mc, mt, maxMagnitudeDelta);
  // A negative maxRadiansDelta turns away from the target, but stops when pointing opposite to it.
  // With the vectors 90 degrees apart the lower limit is -90 degrees.
  float step = Mathf::Clamp(maxRadiansDelta, angle - Mathf::PI, angle);
  if (step >= angle) return to * length;
  Vector3 axis = Cross(from, to);
  // Parallel vectors give no axis of their own. For opposite ones any perpendicular axis leads to
  // the target.
  axis = axis.SqrMagnitude() > 1e-12f ? axis : AnyPerpendicular(from);
  return (Quaternion::AngleAxis(step * Mathf::Rad2Deg, axis) * from).Normalized() * length;
}

// The same spring as the scalar Mathf::SmoothDamp, with the limit applied to the length of the
// whole gap instead of to a signed number.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTo = target;
  change = ClampMagnitude(change, maxSpeed * smoothTime);
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * exp;
  Vector3 output = target + (change + temp) * exp;
  // A positive dot means the output lies beyond the target as seen from the starting point, the
  // vector form of the scalar's sign comparison.
  if (Dot(originalTo - current, output - originalTo) > 0) {  // never overshoot
    output = originalTo;
    velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : zero();
  }
  return output;
}

// ---- Quaternion ----

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  // Callers may pass an axis of any length, as RotateTowards does with a raw cross product. A zero
  // axis gives no rotation.
  Vector3 n = axis.Normalized();
  if (n.SqrMagnitude() == 0.0f) return identity();
  float half = angle * Mathf::Deg2Rad * 0.5f;
  // Quaternions hold the half angle: 90 degrees about up gives (0, 0.707, 0, 0.707).
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

// The rightmost factor acts first, so a vector is turned about z, then x, then y. EulerAngles
// takes rotations apart in this same order, so the two must change together.
Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

// Expects perpendicular unit axes. The trace equals 4w² - 1, so a positive trace means w is large
// enough to divide by; otherwise the largest diagonal entry picks x, y or z. In each branch s is
// four times the chosen component. A half turn about y has trace -1 and takes the m11 branch: s =
// 4, q = (0, 1, 0, 0).
static Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
  // Columns r, u, f of a rotation matrix.
  float m00 = r.x, m10 = r.y, m20 = r.z;
  float m01 = u.x, m11 = u.y, m21 = u.z;
  float m02 = f.x, m12 = f.y, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0.0f) return identity();
  // Only the direction of up across forward counts: u is rebuilt below from f and r, so up need
  // not be perpendicular to forward or of unit length. A zero up also takes the fallback on the
  // next line.
  Vector3 r = Vector3::Cross(up, f);
  if (r.SqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward(), f);  // up parallel to forward
  r = r.Normalized();
  Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized(), b = to.Normalized();
  if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return identity();
  float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity();
  // For opposite vectors both the cross product and 1 + d below shrink to zero and leave nothing
  // to normalise, so a half turn about some perpendicular is used.
  if (d <= -1.0f + 1e-6f) return AngleAxis(180.0f, AnyPerpendicular(a));
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin(angle) and 1 + d is 2cos²(angle / 2), so normalising yields
  // the half-angle form without trigonometry. Right to up gives (0, 0, 1, 1), which becomes 90
  // degrees about z.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value is taken because q and -q are the same rotation; the cap keeps rounding
  // from pushing acos out of its domain.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  // The cut-off treats rotations closer than about 0.16 degrees as equal, so RotateTowards jumps
  // straight to its target from there.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float d = Dot(a, b);
  // Flipping the sign of b keeps its rotation but makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Below about 3.6 degrees of rotation sin(theta) gets too small to divide by well, and a
  // normalised straight blend is nearly the same.
  if (d > 0.9995f) {
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  if (angle == 0.0f || maxDegreesDelta >= angle) return to;  // exactly, so callers can test for arrival
  // The angle is non-zero here, and a negative maxDegreesDelta gives a negative t, which turns
  // away from the target.
  return SlerpUnclamped(from, to, maxDegreesDelta / angle);
}

// Brings an angle into [0, 360): -30 becomes 330. The second test is needed because a tiny
// negative value plus 360 can round to exactly 360.
static float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  return a + 0.0f;  // no -0
}

Vector3 Quaternion::EulerAngles() const {
  // Entries r<row><column> of R = Ry * Rx * Rz:
  //   r10 = cx sz, r11 = cx cz, r12 = -sx; r00 = cy cz + sy sx sz, r01 = sy sx cz - cy sz;
  //   r20 = cy sx sz - sy cz, r21 = sy sz + cy sx cz.
  float r00 = 1 - 2 * (y * y + z * z), r01 = 2 * (x * y - w * z);
  float r10 = 2 * (x * y + w * z), r11 = 1 - 2 * (x * x + z * z), r12 = 2 * (y * z - w * x);
  float r20 = 2 * (x * z - w * y), r21 = 2 * (y * z + w * x);
  // This is |cos x|, never negative, so ex lies between -90 and 90 degrees; after wrapping, a
  // pitch of -30 is reported as 330.
  float cx = std::sqrt(r10 * r10 + r11 * r11);
  float ex = std::atan2(-r12, cx);
  // z from its own row, then y from entries that stay well conditioned near gimbal lock, so the angles
  // rebuild this rotation even where z alone is poorly determined. At the lock itself z is set to 0.
  float ez = cx > 1e-6f ? std::atan2(r10, r11) : 0.0f;
  float sz = std::sin(ez), cz = std::cos(ez);
  // Putting the entries above into these two sums cancels the terms in sin x and leaves sin y and
  // cos y, whichever z was chosen.
  float ey = std::atan2(sz * r21 - cz * r20, cz * r00 - sz * r01);
  return {WrapDegrees(ex * Mathf::Rad2Deg), WrapDegrees(ey * Mathf::Rad2Deg), WrapDegrees(ez * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  // atan2 rather than acos(w): acos loses small angles, whose w is within rounding of 1.
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // Since s is not negative the angle runs from 0 to 360, and a negative w gives more than 180.
  // With no vector part there is no axis, so right() stands in for one.
  angle = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
  axis = s < 1e-20f ? Vector3::right() : Vector3(q.x / s, q.y / s, q.z / s);
}

// ---- Matrix4x4 ----

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  // The columns are the rotated axes, scaled: the unit quaternion's rotation matrix, written out.
  const float x2 = r.x + r.x, y2 = r.y + r.y, z2 = r.z + r.z;
  // These products give a pure rotation only for a unit quaternion; r is not normalised here.
  const float xx = r.x * x2, yy = r.y * y2, zz = r.z * z2;
  const float xy = r.x * y2, xz = r.x * z2, yz = r.y * z2;
  const float wx = r.w * x2, wy = r.w * y2, wz = r.w * z2;
  const Vector3 cx = Vector3(1.0f - (yy + zz), xy + wz, xz - wy) * s.x;
  const Vector3 cy = Vector3(xy - wz, 1.0f - (xx + zz), yz + wx) * s.y;
  const Vector3 cz = Vector3(xz + wy, yz - wx, 1.0f - (xx + yy)) * s.z;
  Matrix4x4 out;
  out.m[0][0] = cx.x;
  out.m[0][1] = cx.y;
  out.m[0][2] = cx.z;
  out.m[0][3] = 0;
  out.m[1][0] = cy.x;
  out.m[1][1] = cy.y;
  out.m[1][2] = cy.z;
  out.m[1][3] = 0;
  out.m[2][0] = cz.x;
  out.m[2][1] = cz.y;
  out.m[2][2] = cz.z;
  out.m[2][3] = 0;
  // The translation fills the last column and is not scaled or rotated, so a point is scaled
  // first, then rotated, then moved.
  out.m[3][0] = t.x;
  out.m[3][1] = t.y;
  out.m[3][2] = t.z;
  out.m[3][3] = 1;
  return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
  float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
  Matrix4x4 out;
  // The bottom-right entry must be 0 here so that w comes out as -z alone, hence the full clear
  // before the five entries are set.
  std::memset(out.m, 0, sizeof(out.m));
  out.m[0][0] = f / aspect;
  out.m[1][1] = f;
  out.m[2][2] = (farPlane + nearPlane) / (nearPlane - farPlane);
  out.m[2][3] = -1.0f;
  // Depth runs from -1 at the near plane to 1 at the far one. With near 1 and far 3 the two terms
  // are -2 and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3. Equal planes would divide by zero.
  out.m[3][2] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
  return out;
}

Matrix4x4 Matrix4x4::Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  // Only six entries are written, so this needs a default-constructed matrix to be the identity,
  // as does the flip in View.
  Matrix4x4 out;
  out.m[0][0] = 2.0f / (right - left);
  out.m[1][1] = 2.0f / (top - bottom);
  out.m[2][2] = -2.0f / (farPlane - nearPlane);
  out.m[3][0] = -(right + left) / (right - left);
  out.m[3][1] = -(top + bottom) / (top - bottom);
  out.m[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return out;
}

Matrix4x4 Matrix4x4::View(Vector3 position, Quaternion rotation) {
  // World to camera, then flip Z so the camera looks down -Z as OpenGL clip space expects.
  Matrix4x4 inv = TRS(position, rotation, Vector3::one()).Inverse();
  Matrix4x4 flip;
  flip.m[2][2] = -1.0f;
  return flip * inv;
}

// The right-hand matrix acts first: in View, flip * inv moves into camera space and then mirrors
// z.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k][r] * o.m[c][k];
      out.m[c][r] = s;
    }
  return out;
}

// A cheaper product for matrices whose bottom row is 0 0 0 1. Both operands must be of that kind:
// a projection matrix would lose its bottom row without notice.
Matrix4x4 Matrix4x4::MultiplyAffine(const Matrix4x4& o) const {
  // Column by column, four rows at once (the compilers' vector extension, as SSE lanes); the
  // bottom row of an affine product is 0 0 0 1 and is written as such.
  using Column = float __attribute__((vector_size(16)));
  Column a[4], b[4];
  std::memcpy(a, m, sizeof(a));
  std::memcpy(b, o.m, sizeof(b));
  Column c[4];
  for (int i = 0; i < 4; ++i) c[i] = a[0] * b[i][0] + a[1] * b[i][1] + a[2] * b[i][2];
  // The fourth element of the other matrix's translation column is 1, so this matrix's translation
  // is added once, to that column only.
  c[3] += a[3];
  Matrix4x4 out;
  std::memcpy(out.m, c, sizeof(c));
  out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
  out.m[3][3] = 1;
  return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4(p, 1.0f);
  // Affine matrices give w = 1, so the division matters only for projections. A w of zero has no
  // finite point, and the undivided vector is returned.
  if (r.w == 0.0f) return r.xyz();
  return r.xyz() / r.w;
}

Matrix4x4 Matrix4x4::Transposed() const {
  Matrix4x4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out.m[c][r] = m[r][c];
  return out;
}

// Builds the table of cofactors, already transposed, and divides it by the determinant. It works
// for projections as well as affine matrices.
Matrix4x4 Matrix4x4::Inverse() const {
  const float* a = &m[0][0];
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Reuses four cofactors from above, expanding along the first stored column.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 out;
  // A singular matrix gives back a default-constructed one, with no signal to the caller. The
  // limit is absolute, so a uniform scale of 1e-7, with determinant 1e-21, also counts as
  // singular.
  if (std::fabs(det) < 1e-20f) return out;
  float invDet = 1.0f / det;
  float* o = &out.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] * invDet;
  return out;
}

// ---- Color ----

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Color::FromHex(const char* text, Color& out) {
  if (!text || text[0] != '#') return false;
  const char* digits = text + 1;
  size_t len = std::strlen(digits);
  if (len != 3 && len != 4 && len != 6 && len != 8) return false;
  int d[8];
  // Every digit is checked before out is touched, which is how a bad character late in the text
  // leaves the caller's colour alone.
  for (size_t i = 0; i < len; ++i)
    if ((d[i] = HexDigit(digits[i])) < 0) return false;
  bool shortForm = len <= 4;
  size_t channels = shortForm ? len : len / 2;
  // Starts at 1 so that alpha stays opaque when the text gives only three channels.
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < channels; ++i) {
    // Multiplying by 17 repeats the digit, so f reaches the full 255 where a plain shift by four
    // bits would stop at 240.
    int v = shortForm ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1];  // "#f80" is "#ff8800"
    c[i] = static_cast<float>(v) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

}  // namespace bh
