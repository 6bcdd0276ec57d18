#pragma once
// A collider made of mesh vertices in the object's local space. Convex (or without triangles) it is
// the convex hull of the vertices, usable on moving bodies. Not convex and with triangles it is an
// exact triangle surface for static level geometry; attached to a moving body it falls back to the
// hull. The shape is rebuilt when the vertex or triangle count or 'convex' changes; after editing
// vertices in place call MarkMeshChanged().
#include "platform/physics/Collider.h"

namespace bh {

class MeshCollider final : public Collider {
  BH_COMPONENT(MeshCollider, Collider)

 public:
  /// Use the convex hull of the vertices.
  bool convex = false;
  /// Mesh vertices in local units.
  std::vector<Vector3> vertices;
  /// Three indices into 'vertices' per triangle; used by non-convex colliders.
  std::vector<int> triangles;

  static void DescribeFields(FieldBuilder<MeshCollider>& f) {
    f("convex", &MeshCollider::convex);
    f("vertices", &MeshCollider::vertices);
    f("triangles", &MeshCollider::triangles);
  }

  ColliderShape GetShape() const override;
  /// Asks the physics world to rebuild the shape from the current vertices.
  void MarkMeshChanged() { ++meshRevision_; }
  int MeshRevision() const { return meshRevision_; }

 private:
  int meshRevision_ = 0;
};

}  // namespace bh
