/*
 * Fills a source component's triangle list with ready-made shapes, a closed box or an open
 * rectangle, replacing what it held.
 */
#include "platform/navigation/NavMeshSource.h"

#include "platform/navigation/NavMeshGeometry.h"

namespace bh {
namespace {

void CopyInto(const NavMeshGeometry& g, NavMeshSource& s) {
  s.vertices.clear();
  for (int i = 0; i < g.VertexCount(); ++i) s.vertices.push_back(g.Vertex(i));
  s.triangles = g.triangles;
}

}  // namespace

void NavMeshSource::SetBox(Vector3 center, Vector3 size) {
  NavMeshGeometry g;
  g.AddBox(Matrix4x4::identity(), center, size);
  CopyInto(g, *this);
  convexSolid = true;
}

void NavMeshSource::SetQuad(Vector3 center, Vector2 size) {
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  vertices = {center + Vector3(-hx, 0, -hz), center + Vector3(-hx, 0, hz), center + Vector3(hx, 0, hz),
              center + Vector3(hx, 0, -hz)};
  // With half sizes 1, triangle 0, 1, 2 has cross(b - a, c - a) = (0, 4, 0): it faces up, so it
  // can be walked on.
  triangles = {0, 1, 2, 0, 2, 3};
  convexSolid = false;
}

}  // namespace bh
