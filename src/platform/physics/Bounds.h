#pragma once
// An axis-aligned box in world space: collider bounds, explosion reach, query candidates.
#include <algorithm>
#include <cmath>

#include "platform/math/Vector.h"

namespace bh {

struct Bounds {
  Vector3 center;
  /// Half the size along each axis [Limits: >= 0].
  Vector3 extents;

  constexpr Bounds() = default;
  constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

  static Bounds FromMinMax(Vector3 min, Vector3 max) {
    Bounds b;
    b.SetMinMax(min, max);
    return b;
  }

  Vector3 GetSize() const { return extents * 2.0f; }
  Vector3 GetMin() const { return center - extents; }
  Vector3 GetMax() const { return center + extents; }
  void SetMinMax(Vector3 min, Vector3 max) {
    extents = (max - min) * 0.5f;
    center = min + extents;
  }
  /// Grows to contain the point.
  void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(GetMin(), point), Vector3::Max(GetMax(), point)); }
  void Encapsulate(const Bounds& other) {
    SetMinMax(Vector3::Min(GetMin(), other.GetMin()), Vector3::Max(GetMax(), other.GetMax()));
  }
  /// Grows by 'amount' in total along each axis (half of it on each side).
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  /// Inside or on the surface.
  bool Contains(Vector3 p) const {
    Vector3 mn = GetMin(), mx = GetMax();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
  }
  bool Intersects(const Bounds& o) const {
    Vector3 a0 = GetMin(), a1 = GetMax(), b0 = o.GetMin(), b1 = o.GetMax();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  /// The point of the box nearest to p (p itself when inside).
  Vector3 ClosestPoint(Vector3 p) const {
    Vector3 mn = GetMin(), mx = GetMax();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y), std::clamp(p.z, mn.z, mx.z)};
  }
  /// Squared distance from p to the box (0 inside).
  float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).SqrMagnitude(); }
};

}  // namespace bh
