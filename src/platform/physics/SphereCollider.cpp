/*
 * Turns the sphere's local centre and radius into a scaled shape description, leaving out the
 * object's position and rotation.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace bh {

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float MaxComponent(Vector3 v) { return std::max(v.x, std::max(v.y, v.z)); }

}  // namespace

ColliderShape SphereCollider::GetShape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Sphere;
  Vector3 scale = GetTransform()->GetLossyScale();
  s.center = Vector3::Scale(center, scale);
  // Abs keeps mirrored axes positive: radius 0.5 under scale (-4, 1, 2) gives 2.
  s.radius = std::fabs(radius) * MaxComponent(Abs(scale));
  return s;
}

}  // namespace bh
