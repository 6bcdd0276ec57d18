/*
 * Turns a box collider's fields into a scaled shape.
 */
#include "platform/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace bh {

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

}  // namespace

ColliderShape BoxCollider::GetShape() const {
  ColliderShape s;
  s.kind = ColliderShape::Kind::Box;
  Vector3 scale = GetTransform()->GetLossyScale();
  s.center = Vector3::Scale(center, scale);
  // Abs keeps half sizes non-negative under a mirroring scale: size 2 at scale -3 gives 3.
  s.halfExtents = Abs(Vector3::Scale(size, scale)) * 0.5f;
  return s;
}

}  // namespace bh
