#pragma once
// The triangle soup and links one navigation mesh is built from, in world space. Shapes are
// added as closed solids with outward-facing triangles, so the builder can tell walkable tops
// from walls and undersides.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace bh {

struct NavMeshGeometry {
  /// x, y, z per vertex.
  std::vector<float> vertices;
  /// Three vertex indices per triangle; front faces have cross(b - a, c - a) pointing outward.
  std::vector<int> triangles;
  /// Runs of triangles that bound one convex solid. The builder fills their inside, so the
  /// floor under a box (a hollow shell to the voxeliser) is not taken for walkable ground.
  struct Solid {
    int firstTriangle = 0;
    int triangleCount = 0;
  };
  std::vector<Solid> solids;

  int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
  int TriangleCount() const { return static_cast<int>(triangles.size() / 3); }
  bool Empty() const { return triangles.empty(); }
  Vector3 Vertex(int i) const { return {vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]}; }

  int AddVertex(Vector3 p);
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c);
  /// Adds local-space triangles through 'localToWorld'; a mirroring matrix keeps the faces'
  /// sides. 'convexSolid': the triangles bound one convex solid. Returns the number of
  /// triangles refused for indices out of range.
  int AddMesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& points, const std::vector<int>& indices,
              bool convexSolid = false);
  /// A box of 'size' around local 'center' (rotation, scale and skew of the matrix applied).
  void AddBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size);
  /// A sphere; like a physics sphere it stays round, its radius scaled by the largest axis scale.
  void AddSphere(const Matrix4x4& localToWorld, Vector3 center, float radius);
  /// A capsule along local axis 'direction' (0 x, 1 y, 2 z); total 'height' includes both caps.
  void AddCapsule(const Matrix4x4& localToWorld, Vector3 center, float radius, float height, int direction);
  /// The convex hull of local points. Returns false (nothing added) for fewer than four points
  /// that span a volume.
  bool AddConvexHull(const Matrix4x4& localToWorld, const std::vector<Vector3>& points);

 private:
  /// Adds triangles of a convex solid, turning each to face away from 'inside'.
  void AddConvexTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 inside);
  void EndSolid(int firstTriangle);
};

/// One off-mesh link as the builder takes it.
struct NavMeshLinkInput {
  Vector3 start;
  Vector3 end;
  bool biDirectional = true;
  float radius = 0.5f;
  /// Handed back by the mesh for the link (the system's index of the authoring component).
  uint32_t userId = 0;
};

}  // namespace bh
