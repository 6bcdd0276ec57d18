/*
 * Converts boxes, spheres, capsules, point clouds and indexed meshes into world-space triangles
 * appended to one shared vertex and triangle list. Boxes emit their faces directly, while spheres
 * and capsules become sampled points that go through the convex hull builder. Solid shapes are
 * wound outward by testing each triangle against an interior point, so a mirrored transform needs
 * no special case there; indexed meshes keep the caller's winding and are flipped by determinant
 * instead. A solid is recorded as a contiguous run of triangles, so the triangle count must be
 * taken before its first triangle and nothing else may be appended until EndSolid.
 */
#include "platform/navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>

namespace bh {
namespace {

Vector3 Column(const Matrix4x4& m, int c) { return {m.m[c][0], m.m[c][1], m.m[c][2]}; }

// Only the sign is used: negative means the transform mirrors, which reverses triangle winding.
float Determinant3(const Matrix4x4& m) {
  return Vector3::Dot(Column(m, 0), Vector3::Cross(Column(m, 1), Column(m, 2)));
}

// Round shapes are tessellated on a circle of this many sides, pushed out so the polygon
// encloses the true circle (an agent must never be led through the edge of a pillar).
constexpr int kRoundSegments = 12;
// With 12 sides this is 1 / cos(15 degrees), about 1.035, which moves the middle of each side out
// to the true radius.
const float kRoundInflate = 1.0f / std::cos(Mathf::PI / kRoundSegments);

// Points of a sphere of radius 1 in latitude rings (poles included).
void UnitSpherePoints(int rings, std::vector<Vector3>& out, bool upperOnly, bool lowerOnly) {
  for (int r = 0; r <= rings; ++r) {
    // Six rings step by 30 degrees: two poles and five circles of 12 points, 62 in total.
    float lat = Mathf::PI * (static_cast<float>(r) / rings - 0.5f);  // -90..90 degrees
    if (upperOnly && lat < 0) continue;
    if (lowerOnly && lat > 0) continue;
    float y = std::sin(lat), ring = std::cos(lat);
    // The cosine at a pole is not exactly zero in floating point; the tolerance yields one point
    // there instead of twelve near-duplicates.
    if (ring < 1e-4f) {
      out.push_back({0, y, 0});
      continue;
    }
    for (int s = 0; s < kRoundSegments; ++s) {
      float a = 2.0f * Mathf::PI * s / kRoundSegments;
      out.push_back({ring * std::cos(a), y, ring * std::sin(a)});
    }
  }
}

// Corners are indices into the hull's point list. The plane is dot(n, x) = d with n of unit
// length, so dot(n, x) - d is a signed distance, positive outside.
struct HullFace {
  int a, b, c;
  Vector3 n;
  float d;
};

HullFace MakeFace(const std::vector<Vector3>& p, int a, int b, int c) {
  Vector3 n = Vector3::Cross(p[b] - p[a], p[c] - p[a]).Normalized();
  return {a, b, c, n, Vector3::Dot(n, p[a])};
}

// Incremental convex hull; faces wound so cross(b - a, c - a) points outward.
bool ConvexHull(const std::vector<Vector3>& p, std::vector<HullFace>& faces, Vector3& inside) {
  // Returns false when the points span no volume: fewer than four, all coincident, on one line or
  // in one plane, within the tolerance.
  const int n = static_cast<int>(p.size());
  if (n < 4) return false;
  Vector3 lo = p[0], hi = p[0];
  for (const Vector3& v : p) lo = Vector3::Min(lo, v), hi = Vector3::Max(hi, v);
  const float extent = (hi - lo).Magnitude();
  if (extent <= 0) return false;
  // The tolerance scales with the bounding box diagonal, so a cloud 10 units across uses 0.0001
  // and large or small shapes behave alike.
  const float eps = extent * 1e-5f;

  // Seed tetrahedron: the two points farthest apart along x, the farthest from their line, the
  // farthest from their plane.
  int i0 = 0, i1 = 0;
  for (int i = 1; i < n; ++i) {
    if (p[i].x < p[i0].x) i0 = i;
    if (p[i].x > p[i1].x) i1 = i;
  }
  // Both indices stay 0 when all points share the same x; the point farthest from the first one is
  // then used as the other end.
  if (i0 == i1) {
    for (int i = 0; i < n; ++i)
      if ((p[i] - p[i0]).SqrMagnitude() > (p[i1] - p[i0]).SqrMagnitude()) i1 = i;
  }
  Vector3 axis = (p[i1] - p[i0]).Normalized();
  int i2 = -1;
  float best = eps;
  for (int i = 0; i < n; ++i) {
    Vector3 off = p[i] - p[i0];
    float dist = (off - axis * Vector3::Dot(off, axis)).Magnitude();
    if (dist > best) best = dist, i2 = i;
  }
  if (i2 < 0) return false;
  Vector3 normal = Vector3::Cross(p[i1] - p[i0], p[i2] - p[i0]).Normalized();
  int i3 = -1;
  best = eps;
  for (int i = 0; i < n; ++i) {
    float dist = std::fabs(Vector3::Dot(p[i] - p[i0], normal));
    if (dist > best) best = dist, i3 = i;
  }
  if (i3 < 0) return false;
  // The centroid of the seed lies strictly inside it, and the hull only grows from there, so it
  // remains a valid interior reference for orienting faces.
  inside = (p[i0] + p[i1] + p[i2] + p[i3]) * 0.25f;

  auto outward = [&](int a, int b, int c) {
    HullFace f = MakeFace(p, a, b, c);
    if (Vector3::Dot(f.n, inside) - f.d > 0) f = MakeFace(p, a, c, b);
    return f;
  };
  faces = {outward(i0, i1, i2), outward(i0, i1, i3), outward(i0, i2, i3), outward(i1, i2, i3)};

  std::vector<char> visible;
  std::vector<std::pair<int, int>> horizon;
  for (int i = 0; i < n; ++i) {
    // The seed corners are already on the hull.
    if (i == i0 || i == i1 || i == i2 || i == i3) continue;
    visible.assign(faces.size(), 0);
    bool any = false;
    for (size_t f = 0; f < faces.size(); ++f)
      if (Vector3::Dot(faces[f].n, p[i]) - faces[f].d > eps) visible[f] = 1, any = true;
    // A point within the tolerance of the hull or inside it, duplicates included, sees no face and
    // is left out.
    if (!any) continue;
    // An edge of a visible face is on the horizon when the face across it is not visible,
    // i.e. no other visible face has the reversed edge.
    horizon.clear();
    for (size_t f = 0; f < faces.size(); ++f) {
      if (!visible[f]) continue;
      const int e[3][2] = {{faces[f].a, faces[f].b}, {faces[f].b, faces[f].c}, {faces[f].c, faces[f].a}};
      for (auto& edge : e) {
        bool shared = false;
        for (size_t g = 0; g < faces.size() && !shared; ++g) {
          if (g == f || !visible[g]) continue;
          const HullFace& h = faces[g];
          shared = (h.a == edge[1] && h.b == edge[0]) || (h.b == edge[1] && h.c == edge[0]) ||
                   (h.c == edge[1] && h.a == edge[0]);
        }
        if (!shared) horizon.push_back({edge[0], edge[1]});
      }
    }
    std::vector<HullFace> kept;
    kept.reserve(faces.size() + horizon.size());
    for (size_t f = 0; f < faces.size(); ++f)
      if (!visible[f]) kept.push_back(faces[f]);
    // The edge keeps the direction it had in the removed face, so the new face inherits outward
    // winding and still runs opposite to its surviving neighbour along that edge.
    for (auto [a, b] : horizon) kept.push_back(MakeFace(p, a, b, i));
    faces = std::move(kept);
  }
  return true;
}

}  // namespace

int NavMeshGeometry::AddVertex(Vector3 p) {
  vertices.push_back(p.x);
  vertices.push_back(p.y);
  vertices.push_back(p.z);
  return VertexCount() - 1;
}

void NavMeshGeometry::AddTriangle(Vector3 a, Vector3 b, Vector3 c) {
  int ia = AddVertex(a), ib = AddVertex(b), ic = AddVertex(c);
  triangles.insert(triangles.end(), {ia, ib, ic});
}

// Needs a point inside the solid: a normal facing towards it means the winding is inward, and
// swapping two corners reverses it.
void NavMeshGeometry::AddConvexTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  if (Vector3::Dot(n, a - inside) < 0) std::swap(b, c);
  AddTriangle(a, b, c);
}

// Records the triangles from firstTriangle to the end of the list as one solid; a shape that added
// none leaves no entry.
void NavMeshGeometry::EndSolid(int firstTriangle) {
  if (TriangleCount() > firstTriangle) solids.push_back({firstTriangle, TriangleCount() - firstTriangle});
}

// Returns how many triangles were refused for an index outside points, plus one if the index count
// is not a multiple of three. Seven indices give two triangles and one refusal. Convexity is taken
// on the caller's word.
int NavMeshGeometry::AddMesh(const Matrix4x4& localToWorld, const std::vector<Vector3>& points,
                             const std::vector<int>& indices, bool convexSolid) {
  const int firstTriangle = TriangleCount();
  const bool mirrored = Determinant3(localToWorld) < 0;
  // Indices are relative to this mesh's own points, so they are shifted past the vertices already
  // stored.
  const int base = VertexCount();
  for (const Vector3& v : points) AddVertex(localToWorld.MultiplyPoint3x4(v));
  int refused = 0;
  const int count = static_cast<int>(points.size());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
      ++refused;
      continue;
    }
    if (mirrored) std::swap(b, c);
    triangles.insert(triangles.end(), {base + a, base + b, base + c});
  }
  if (indices.size() % 3 != 0) ++refused;
  if (convexSolid) EndSolid(firstTriangle);
  return refused;
}

void NavMeshGeometry::AddBox(const Matrix4x4& localToWorld, Vector3 center, Vector3 size) {
  Vector3 h = Vector3(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
  Vector3 c[8];
  for (int i = 0; i < 8; ++i) {
    // Corner 5 is binary 101, hence +x, -y, +z.
    Vector3 local = center + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    c[i] = localToWorld.MultiplyPoint3x4(local);
  }
  const Vector3 inside = localToWorld.MultiplyPoint3x4(center);
  const int firstTriangle = TriangleCount();
  // Faces as corner quads (bit 0: +x, bit 1: +y, bit 2: +z).
  const int quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (auto& q : quads) {
    AddConvexTriangle(c[q[0]], c[q[1]], c[q[2]], inside);
    AddConvexTriangle(c[q[0]], c[q[2]], c[q[3]], inside);
  }
  EndSolid(firstTriangle);
}

void NavMeshGeometry::AddSphere(const Matrix4x4& localToWorld, Vector3 center, float radius) {
  // The largest axis scale applies in all directions, so a stretched sphere stays round: radius
  // 0.5 at scale (1, 2, 1) becomes 1 before inflation.
  const float scale = std::max(
      {Column(localToWorld, 0).Magnitude(), Column(localToWorld, 1).Magnitude(), Column(localToWorld, 2).Magnitude()});
  const float r = std::fabs(radius) * scale * kRoundInflate;
  if (r <= 0) return;
  std::vector<Vector3> unit;
  UnitSpherePoints(6, unit, false, false);
  const Vector3 c = localToWorld.MultiplyPoint3x4(center);
  std::vector<Vector3> world;
  for (const Vector3& u : unit) world.push_back(c + u * r);
  // The points are already in world space, hence the identity matrix.
  AddConvexHull(Matrix4x4::identity(), world);
}

void NavMeshGeometry::AddCapsule(const Matrix4x4& localToWorld, Vector3 center, float radius, float height,
                                 int direction) {
  direction = std::clamp(direction, 0, 2);
  // The two axes across the capsule; for direction 1 they are 2 and 0.
  const int u = (direction + 1) % 3, v = (direction + 2) % 3;
  const Vector3 axis = Column(localToWorld, direction);
  const float axisScale = axis.Magnitude();
  if (axisScale <= 0) return;
  const float r = std::fabs(radius) *
                  std::max(Column(localToWorld, u).Magnitude(), Column(localToWorld, v).Magnitude()) * kRoundInflate;
  if (r <= 0) return;
  // Height includes both caps, so the uninflated radius is subtracted: height 2 and radius 0.5
  // leave 0.5 on each side of the centre. A height below twice the radius gives 0, a plain sphere.
  const float halfSegment = std::max(0.0f, std::fabs(height) * axisScale * 0.5f - r / kRoundInflate);
  // World frame of the capsule: its axis and two unit vectors across it.
  const Vector3 ay = axis / axisScale;
  // The helper vector changes when the axis is nearly vertical, since a cross product with a
  // parallel vector would vanish.
  Vector3 ax = Vector3::Cross(ay, std::fabs(ay.y) < 0.9f ? Vector3::up() : Vector3::right()).Normalized();
  Vector3 az = Vector3::Cross(ax, ay);
  const Vector3 c = localToWorld.MultiplyPoint3x4(center);
  std::vector<Vector3> unit;
  UnitSpherePoints(6, unit, false, false);
  std::vector<Vector3> world;
  for (const Vector3& q : unit) {
    // Splits the sphere at its equator and moves each half outward along the axis; the equator
    // itself goes with the upper half.
    float along = q.y * r + (q.y >= 0 ? halfSegment : -halfSegment);
    world.push_back(c + ax * (q.x * r) + ay * along + az * (q.z * r));
    if (std::fabs(q.y) < 1e-4f && halfSegment > 0)  // the equator ring bounds both ends of the cylinder
      world.push_back(c + ax * (q.x * r) - ay * halfSegment + az * (q.z * r));
  }
  AddConvexHull(Matrix4x4::identity(), world);
}

// Returns false and adds nothing when the points enclose no volume.
bool NavMeshGeometry::AddConvexHull(const Matrix4x4& localToWorld, const std::vector<Vector3>& points) {
  std::vector<Vector3> world;
  world.reserve(points.size());
  for (const Vector3& p : points) world.push_back(localToWorld.MultiplyPoint3x4(p));
  std::vector<HullFace> faces;
  Vector3 inside;
  if (!ConvexHull(world, faces, inside)) return false;
  const int firstTriangle = TriangleCount();
  for (const HullFace& f : faces) AddConvexTriangle(world[f.a], world[f.b], world[f.c], inside);
  EndSolid(firstTriangle);
  return true;
}

}  // namespace bh
