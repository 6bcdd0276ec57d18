/*
 * Turns a capsule collider's fields into a scaled shape.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace bh {

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

ColliderShape CapsuleCollider::GetShape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Capsule;
  Vector3 scale = Abs(GetTransform()->GetLossyScale());
  s.center = Vector3::Scale(center, GetTransform()->GetLossyScale());
  // An axis outside 0..2 falls back to Y.
  s.direction = (direction >= 0 && direction <= 2) ? direction : 1;
  float axisScale = scale[s.direction];
  float crossScale = std::max(scale[(s.direction + 1) % 3], scale[(s.direction + 2) % 3]);
  s.radius = std::fabs(radius) * crossScale;
  // Never shorter than its two caps: radius 0.5, height 2 along Y and scale (3, 1, 1) give radius
  // 1.5, height 3.
  s.height = std::max(std::fabs(height) * axisScale, 2.0f * s.radius);
  return s;
}

}  // namespace bh
