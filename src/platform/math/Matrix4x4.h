#pragma once
// Column-major 4x4 matrix (m[column][row]) for transforms and projections.
#include "platform/math/Quaternion.h"

namespace bh {

struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  /// Translation * rotation * scale.
  static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
  /// Perspective projection to OpenGL clip space. fovDegrees: vertical field of view [Limits: 0 < fov < 180];
  /// aspect: width / height [Limits: > 0]; nearPlane, farPlane: distances [Limits: 0 < near < far].
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane);
  /// Orthographic projection to OpenGL clip space of the box left..right, bottom..top, near..far (distances).
  static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  /// World-to-camera matrix of a camera at 'position' with 'rotation' (looking along its +Z); the result is
  /// right-handed with the camera looking down -Z, as Perspective and Orthographic expect.
  static Matrix4x4 View(Vector3 position, Quaternion rotation);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  /// The product of two affine matrices (bottom row 0 0 0 1, as TRS gives): the same as operator*
  /// for them, without the work on the bottom row.
  Matrix4x4 MultiplyAffine(const Matrix4x4& o) const;
  Vector4 operator*(Vector4 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
            m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
  }
  /// Transforms a point, with the perspective divide by w (skipped when w is 0).
  Vector3 MultiplyPoint(Vector3 p) const;
  /// Transforms a point by an affine matrix (no divide).
  Vector3 MultiplyPoint3x4(Vector3 p) const { return (*this * Vector4(p, 1.0f)).xyz(); }
  /// Transforms a direction: rotation and scale, no translation.
  Vector3 MultiplyVector(Vector3 v) const { return (*this * Vector4(v, 0.0f)).xyz(); }
  /// The inverse matrix; identity for a singular one.
  Matrix4x4 Inverse() const;
  Matrix4x4 Transposed() const;
  const float* Data() const { return &m[0][0]; }
};

}  // namespace bh
