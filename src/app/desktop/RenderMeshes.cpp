/*
 * Generates each shape by appending vertices and indices to one RenderMeshData with three
 * builders: flat faces, surfaces of revolution and discs. Each builder numbers its indices from
 * the vertex count it finds, so several can be stacked into one mesh, as the capsule and cylinder
 * do. The builders pay no heed to winding; one pass over the finished list turns the triangles, so
 * it has to come after the last append.
 */
#include "app/desktop/RenderMeshes.h"

#include <cmath>

#include "platform/math/Math.h"

namespace bh {

namespace {

constexpr float kPi = 3.14159265358979f;

void Add(RenderMeshData& m, Vector3 p, Vector3 n) { m.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z}); }

// A flat rectangle: corner 'origin', edges 'u' and 'v', facing 'normal'.
void AddFace(RenderMeshData& m, Vector3 origin, Vector3 u, Vector3 v, Vector3 normal) {
  // Indices count from the vertices already present, so a face can follow other parts in the same
  // mesh.
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  Add(m, origin, normal);
  Add(m, origin + u, normal);
  Add(m, origin + u + v, normal);
  Add(m, origin + v, normal);
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A surface of revolution around Y: 'profile' gives (radius, height, normal radial part, normal y)
// from the bottom pole (t = 0) to the top (t = 1).
template <class Profile>
void AddLathe(RenderMeshData& m, int segments, int rings, Profile profile) {
  // Taken before the first ring goes in; all indices of this surface are offsets from it.
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    float radius, y, nr, ny;
    profile(t, radius, y, nr, ny);
    // The first column is repeated at the full turn: 24 segments give 25 vertices a ring, which
    // lets the index loop below run to the seam without wrapping around.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(a), sn = std::sin(a);
      Add(m, {radius * c, y, radius * sn}, Vector3(nr * c, ny, nr * sn).Normalized());
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // The quad between rings r and r + 1: with 24 segments a row is 25, so r = 1, s = 0 gives a
      // = 25, b = 26, c = 50, d = 51. Where a ring shrinks to a pole, one of its two triangles has
      // next to no area.
      const uint32_t a = base + r * row + s, b = a + 1, c = a + row, d = c + 1;
      m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
}

// A fan around a centre vertex. The rim gets vertices of its own because its normals point along
// Y, while those of the side wall at the same positions point outwards.
void AddDisc(RenderMeshData& m, int segments, float y, float radius, float ny) {
  const uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  Add(m, {0, y, 0}, {0, ny, 0});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    Add(m, {radius * std::cos(a), y, radius * std::sin(a)}, {0, ny, 0});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
    m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

// The view flips the world's Z (left-handed world, right-handed eye space), which mirrors every
// triangle; a triangle shows its front when its index order runs clockwise seen from outside in
// world coordinates. Rather than keep every generator's order right by hand, each triangle is
// turned to face against its vertex normals.
void OrientTriangles(RenderMeshData& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const RenderVertex& a = m.vertices[m.indices[i]];
    const RenderVertex& b = m.vertices[m.indices[i + 1]];
    const RenderVertex& c = m.vertices[m.indices[i + 2]];
    const Vector3 pa(a.px, a.py, a.pz), pb(b.px, b.py, b.pz), pc(c.px, c.py, c.pz);
    // The sum is not normalized, as only the sign of the dot product counts. The cube's +Z face
    // starts with a cross product of (0, 0, 1) against a sum of (0, 0, 3), so it is swapped; the
    // quad has the same cross product against (0, 0, -3) and stays.
    const Vector3 n(a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz);
    if (Vector3::Dot(Vector3::Cross(pb - pa, pc - pa), n) > 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

}  // namespace

RenderMeshData BuildPrimitiveMesh(PrimitiveShape shape, int segments) {
  if (segments < 3) segments = 3;
  RenderMeshData m;
  switch (shape) {
    case PrimitiveShape::Cube: {
      const float h = 0.5f;
      AddFace(m, {-h, -h, h}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
      AddFace(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
      AddFace(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});
      AddFace(m, {-h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
      AddFace(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
      AddFace(m, {-h, -h, -h}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
      break;
    }
    case PrimitiveShape::Sphere:
      AddLathe(m, segments, segments / 2, [](float t, float& r, float& y, float& nr, float& ny) {
        // Latitude from -90 to 90 degrees; at 24 segments the sphere has 12 rings of 15 degrees.
        const float phi = kPi * (t - 0.5f);
        r = 0.5f * std::cos(phi);
        y = 0.5f * std::sin(phi);
        nr = std::cos(phi);
        ny = std::sin(phi);
      });
      break;
    case PrimitiveShape::Capsule: {
      // Radius 0.5, 2 tall: hemispheres centred at y = -0.5 and 0.5 joined by a cylinder.
      const int cap = std::max(2, segments / 4);
      // Three stacked surfaces: y from -1 to -0.5, -0.5 to 0.5 and 0.5 to 1. Where they meet, both
      // rings have the same positions and normals, so the shading shows no edge.
      AddLathe(m, segments, cap, [](float t, float& r, float& y, float& nr, float& ny) {
        const float phi = 0.5f * kPi * (t - 1.0f);
        r = 0.5f * std::cos(phi);
        y = -0.5f + 0.5f * std::sin(phi);
        nr = std::cos(phi);
        ny = std::sin(phi);
      });
      AddLathe(m, segments, 1, [](float t, float& r, float& y, float& nr, float& ny) {
        r = 0.5f;
        y = -0.5f + t;
        nr = 1.0f;
        ny = 0.0f;
      });
      AddLathe(m, segments, cap, [](float t, float& r, float& y, float& nr, float& ny) {
        const float phi = 0.5f * kPi * t;
        r = 0.5f * std::cos(phi);
        y = 0.5f + 0.5f * std::sin(phi);
        nr = std::cos(phi);
        ny = std::sin(phi);
      });
      break;
    }
    case PrimitiveShape::Cylinder:
      AddLathe(m, segments, 1, [](float t, float& r, float& y, float& nr, float& ny) {
        r = 0.5f;
        y = -1.0f + 2.0f * t;
        nr = 1.0f;
        ny = 0.0f;
      });
      AddDisc(m, segments, 1.0f, 0.5f, 1.0f);
      AddDisc(m, segments, -1.0f, 0.5f, -1.0f);
      break;
    case PrimitiveShape::Plane:
      AddFace(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
      break;
    case PrimitiveShape::Quad:
      AddFace(m, {-0.5f, -0.5f, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
      break;
  }
  // Needs the finished mesh, since it reads positions and normals through the indices.
  OrientTriangles(m);
  return m;
}

}  // namespace bh
