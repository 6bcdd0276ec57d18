/*
 * Scales the mesh vertices and picks between a hull and a triangle surface.
 */
#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"

namespace bh {

ColliderShape MeshCollider::GetShape() const {
  ColliderShape s;
  Vector3 scale = GetTransform()->GetLossyScale();
  s.points.reserve(vertices.size());
  for (const Vector3& v : vertices) s.points.push_back(Vector3::Scale(v, scale));
  // Fewer than three indices make no triangle, so the hull is used even when 'convex' is off.
  if (!convex && triangles.size() >= 3) {
    s.kind = ColliderShape::Kind::TriangleMesh;
    s.triangles = triangles;
  } else {
    s.kind = ColliderShape::Kind::ConvexMesh;
  }
  return s;
}

}  // namespace bh
