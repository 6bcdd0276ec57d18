#pragma once
// Explicit triangles for the navigation mesh build, for geometry that has no collider (authored
// walk surfaces, blockers that only the agents should respect, tests). Vertices are in the
// object's local space and follow its Transform; a triangle faces the side from which its corners
// run clockwise (the game's front-face rule), and only upward-facing triangles can be walked on.
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class NavMeshSource : public Component {
  BH_COMPONENT(NavMeshSource, Component)

 public:
  std::vector<Vector3> vertices;
  /// Three indices into vertices per triangle.
  std::vector<int> triangles;
  /// The triangles bound one convex solid (as SetBox makes): its inside is filled, so no
  /// walkable floor is found inside it.
  bool convexSolid = false;

  static void DescribeFields(FieldBuilder<NavMeshSource>& f) {
    f("vertices", &NavMeshSource::vertices)("triangles", &NavMeshSource::triangles)("convexSolid",
                                                                                    &NavMeshSource::convexSolid);
  }

  /// Replaces the triangles with the 12 outward-facing triangles of a box (a convex solid).
  void SetBox(Vector3 center, Vector3 size);
  /// Replaces the triangles with an upward-facing horizontal rectangle of the given size (x, z)
  /// (an open surface).
  void SetQuad(Vector3 center, Vector2 size);
};

}  // namespace bh
