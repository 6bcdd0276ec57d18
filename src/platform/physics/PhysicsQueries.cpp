// Ray casts, sphere casts and overlaps. Candidates come from Bullet's broadphase; boxes, spheres
// and capsules are intersected exactly here, hulls and triangle meshes by Bullet.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

namespace {

// Queries never run further than this past the farthest object.
constexpr float kQuerySlack = 1.0f;

// Returns the point of triangle abc nearest to p. The tests go corner a, corner b, edge ab, corner
// c, edge ac, edge bc, and last the face. The order matters, because each edge test relies on the
// corners having been ruled out before it.
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  // Region tests on the triangle's Voronoi regions.
  Vector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vector3 bp = p - b;
  float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  // vc is c's unscaled barycentric weight, so a value of zero or less puts p on or beyond edge ab.
  // With a=(0,0,0), b=(4,0,0), c=(0,4,0) and p=(1,-2,0), d1=4, d3=-12 and vc=-128, so the ratio is
  // 4/16 and the result is (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vector3 cp = p - c;
  float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  // d4-d3 is the projection of bp on the direction b to c, and d5-d6 that of cp on c to b. Both
  // are non-negative when the foot lies on the edge, and their ratio tells how far along it is.
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // Here p projects into the face. Dividing by the sum makes the three weights add up to one, so
  // a's weight is implied and only b and c need to be summed.
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// ================================================================ geometry on Bullet poses

bool PhysicsWorldImpl::ContainsPoint(const ColliderProxy& p, const btVector3& point) const {
  if (!p.shape) return false;
  const btTransform frame = ShapeWorldTransform(p);
  // The point is taken into the shape's own frame, where box, sphere and capsule are centred on
  // the origin. The hull case below uses the world point instead, since Bullet is handed the frame
  // itself.
  const btVector3 local = frame.invXform(point);
  const ColliderShape& d = p.desc;
  // Points on the surface, or within this margin beneath it, count as outside. A query that starts
  // on a surface is therefore not treated as starting in the solid.
  constexpr float kInside = 1e-5f;
  switch (d.kind) {
    case ColliderShape::Kind::Box:
      return std::fabs(local.x()) < d.halfExtents.x - kInside && std::fabs(local.y()) < d.halfExtents.y - kInside &&
             std::fabs(local.z()) < d.halfExtents.z - kInside;
    case ColliderShape::Kind::Sphere:
      return local.length() < d.radius - kInside;
    case ColliderShape::Kind::Capsule: {
      const int axis = d.direction;
      // The height includes both round caps, so the core segment reaches height/2 - radius each
      // way: height 2 and radius 0.5 give 0.5. A height below twice the radius gives 0 and the
      // capsule acts as a sphere.
      const float a = std::max(0.0f, d.height * 0.5f - d.radius);
      btVector3 q(0, 0, 0);
      q[axis] = std::clamp(static_cast<float>(local[axis]), -a, a);
      return (local - q).length() < d.radius - kInside;
    }
    case ColliderShape::Kind::ConvexMesh: {
      // The point is passed as a sphere of radius zero. The signed distance is positive outside
      // the hull and negative inside it.
      btGjkEpaSolver2::sResults r;
      return btGjkEpaSolver2::SignedDistance(point, 0.0f, static_cast<const btConvexShape*>(p.shape.get()), frame, r) <
             -kInside;
    }
    case ColliderShape::Kind::TriangleMesh:
      return false;
  }
  return false;
}

// A point inside a hull is returned unchanged, so callers read a zero distance as overlap. A
// collider without a shape also returns the point unchanged, which is why OverlapSphere checks for
// a shape before it measures.
btVector3 PhysicsWorldImpl::ClosestPoint(const ColliderProxy& p, const btVector3& point) const {
  if (!p.shape) return point;
  if (p.desc.kind == ColliderShape::Kind::ConvexMesh) {
    const btTransform frame = ShapeWorldTransform(p);
    btGjkEpaSolver2::sResults r;
    btScalar d =
        btGjkEpaSolver2::SignedDistance(point, 0.0f, static_cast<const btConvexShape*>(p.shape.get()), frame, r);
    // Witness 0 is the point on the hull. It is used only for a positive distance; a touching or
    // enclosed point is its own closest point.
    return d > 0.0f ? r.witnesses[0] : point;
  }
  if (p.desc.kind == ColliderShape::Kind::TriangleMesh) {
    // Nearest point over the triangles (the mesh has no inside).
    const btTransform frame = ShapeWorldTransform(p);
    // One point is moved into the mesh's frame instead of moving every vertex into the world. The
    // winner is moved back at the end.
    const Vector3 local = FromBt(frame.invXform(point));
    const auto& v = p.desc.points;
    const auto& tri = p.desc.triangles;
    // Starting from the point itself means that a mesh without triangles returns the query point.
    Vector3 best = local;
    float bestD = Mathf::Infinity;
    // Writing the bound as i + 2 skips an incomplete last triple and avoids the unsigned wrap that
    // size() - 2 would give on an empty list.
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
      Vector3 q = ClosestOnTriangle(local, v[static_cast<size_t>(tri[i])], v[static_cast<size_t>(tri[i + 1])],
                                    v[static_cast<size_t>(tri[i + 2])]);
      float dd = (q - local).SqrMagnitude();
      if (dd < bestD) bestD = dd, best = q;
    }
    return frame * ToBt(best);
  }
  ColliderShape local = p.desc;
  local.center = Vector3::zero();
  return ToBt(ShapeClosestPoint(local, DescriptionPose(p), FromBt(point)));
}

// ================================================================ queries

namespace {

// A hit as rays and sweeps both record it. 'fraction' is relative to the full query length, so
// ToHit has to be given that same length to recover the distance. 'triangle' is -1 unless a
// triangle mesh was hit.
struct RawHit {
  float fraction;
  ColliderProxy* proxy;
  btVector3 point;
  btVector3 normal;
  int triangle;
};

// Whether a Bullet object can hold colliders that pass a query's layer and trigger settings.
bool QueryMayHit(const PhysicsWorldImpl& impl, const btCollisionObject* obj, int mask, bool triggers) {
  if (obj->getUserIndex() == kOwnerCollider) {
    auto* p = static_cast<const ColliderProxy*>(obj->getUserPointer());
    // The shift binds tighter than the &, so this picks the bit of the collider's layer: layer 3
    // with mask 8 gives 1.
    return (mask >> p->layer & 1) != 0 && (triggers || !p->isTrigger);
  }
  // The solids of one body may lie on different layers, so a body with a real shape is let through
  // here and the layer is checked for each child once a hit is known. Bodies holding the shared
  // empty shape have nothing to hit.
  return obj->getUserIndex() == kOwnerBody && obj->getCollisionShape() != &impl.emptyShape;
}

// The nearest entry of a ray into one collider's shape, in world space. Rays that start inside a
// solid shape do not enter it. 'dir' is unit length; hits beyond 'maxT' are ignored.
struct ShapeRayHit {
  // Distance along the ray in world units, unlike the fraction kept in RawHit.
  float t = 0.0f;
  btVector3 normal{0, 0, 0};
  int triangle = -1;
};

// Receives Bullet's hits for a single shape and keeps the latest accepted one, which is the
// nearest because the limit shrinks with every hit.
struct SingleShapeRay final : btCollisionWorld::RayResultCallback {
  btVector3 normal{0, 0, 0};
  int triangle = -1;
  SingleShapeRay() {
    // Back faces are filtered, so a triangle is hit only from its front side. The second flag
    // selects Bullet's GJK cast for convex shapes in place of its faster approximate one.
    m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Lowering the fraction makes Bullet drop anything farther away. Storing the object is what
    // makes hasHit() return true.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

// 'out' is written only when the result is true. CastRay passes the nearest distance so far as
// 'maxT' when it wants a single hit, so a farther shape fails here.
bool RayEntersShape(const PhysicsWorldImpl& impl, const ColliderProxy& p, const btVector3& from, const btVector3& dir,
                    float maxT, ShapeRayHit& out) {
  if (!p.shape) return false;
  const btTransform frame = impl.ShapeWorldTransform(p);
  const btVector3 o = frame.invXform(from);
  // The transpose of a rotation is its inverse. The direction keeps unit length, so distances
  // found in the local frame are world distances as well.
  const btVector3 d = frame.getBasis().transpose() * dir;
  const ColliderShape& s = p.desc;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      const btVector3 h = ToBt(s.halfExtents);
      // Slab test: 'enter' is the latest entry and 'exit' the earliest exit over the three axes.
      // For half extents of 1, a start at (-3,0,0) and direction +x, the x slab gives 2 and 4, so
      // the ray enters at 2 with normal (-1,0,0).
      float enter = -Mathf::Infinity, exit = Mathf::Infinity;
      int axis = -1;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        inside = inside && std::fabs(o[i]) < h[i];
        // A ray parallel to a slab never crosses its planes. It misses if it starts outside the
        // slab; otherwise this axis sets no limit, and the division below is avoided.
        if (std::fabs(d[i]) < 1e-9f) {
          if (std::fabs(o[i]) > h[i]) return false;
          continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) enter = t1, axis = i;
        exit = std::min(exit, t2);
        if (enter > exit) return false;
      }
      // A start exactly on a face is not inside, so a ray pointing inward from there hits at
      // distance 0. A negative 'enter' means the box lies behind the start.
      if (inside || axis < 0 || enter < 0.0f || enter > maxT) return false;
      btVector3 n(0, 0, 0);
      // The entry face is the one that looks back along the ray, so its normal has the opposite
      // sign to the direction on that axis.
      n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
      out.t = enter;
      out.normal = frame.getBasis() * n;
      return true;
    }
    case ColliderShape::Kind::Sphere:
    case ColliderShape::Kind::Capsule: {
      // A capsule is the set of points within 'r' of the segment a..b (a sphere: a = b).
      const float r = s.radius;
      btVector3 a(0, 0, 0), b(0, 0, 0);
      if (s.kind == ColliderShape::Kind::Capsule) {
        const float half = std::max(0.0f, s.height * 0.5f - r);
        a[s.direction] = -half;
        b[s.direction] = half;
      }
      const btVector3 ab = b - a;
      const float abab = ab.dot(ab);
      auto closestOnSegment = [&](const btVector3& q) {
        // A sphere has a segment of zero length, and returning early avoids dividing by zero.
        if (abab <= 0) return a;
        return a + ab * std::clamp(static_cast<float>((q - a).dot(ab) / abab), 0.0f, 1.0f);
      };
      if ((o - closestOnSegment(o)).length2() < r * r) return false;  // starts inside
      float best = Mathf::Infinity;
      // Solves t^2 + 2*bb*t + cc = 0, which has no leading factor because d is unit length. Only
      // the near root is an entry: from (-5,0,0) along +x to a unit sphere at the origin, bb=-5,
      // cc=24, disc=1 and t=4.
      auto sphereAt = [&](const btVector3& c) {
        const btVector3 oc = o - c;
        const float bb = oc.dot(d), cc = oc.dot(oc) - r * r;
        const float disc = bb * bb - cc;
        if (disc < 0) return;
        const float t = -bb - std::sqrt(disc);
        if (t >= 0 && t < best) best = t;
      };
      sphereAt(a);
      // Both end spheres and the side are tried and the smallest t wins. The end spheres lie
      // wholly within the capsule, so their hits cannot come before the true entry.
      if (abab > 0) {
        sphereAt(b);
        // The side: |(o + t d - a) x ab|^2 = r^2 |ab|^2 with the foot inside the segment.
        const btVector3 oa = o - a;
        const float abd = ab.dot(d), aboa = ab.dot(oa);
        const float qa = abab - abd * abd;
        const float qb = abab * oa.dot(d) - aboa * abd;
        const float qc = abab * oa.dot(oa) - aboa * aboa - r * r * abab;
        const float disc = qb * qb - qa * qc;
        // qa approaches zero as the ray becomes parallel to the axis. Such a ray can enter only
        // through a cap, which the spheres have already covered.
        if (qa > 1e-12f && disc >= 0) {
          const float t = (-qb - std::sqrt(disc)) / qa;
          // Position along the axis scaled by |ab|^2, so the range 0 to abab spans the segment.
          // Outside it the infinite cylinder was hit beyond the capsule's ends.
          const float y = aboa + t * abd;
          if (t >= 0 && y > 0 && y < abab && t < best) best = t;
        }
      }
      // A miss leaves 'best' at infinity, so this rejects misses and hits out of reach alike.
      if (best > maxT) return false;
      const btVector3 hitLocal = o + d * best;
      // The direction from the nearest segment point to the hit is the normal on caps and side
      // alike. With radius zero it has no length and stays a zero vector.
      btVector3 n = hitLocal - closestOnSegment(hitLocal);
      if (n.length2() > 0) n.normalize();
      out.t = best;
      out.normal = frame.getBasis() * n;
      return true;
    }
    case ColliderShape::Kind::ConvexMesh:
    case ColliderShape::Kind::TriangleMesh: {
      // Only hulls need the inside test. ContainsPoint is false for triangle meshes, so a ray may
      // start anywhere around one.
      if (s.kind == ColliderShape::Kind::ConvexMesh && impl.ContainsPoint(p, from)) return false;
      const btVector3 to = from + dir * maxT;
      SingleShapeRay cb;
      btCollisionObject probe;  // stands for the collider in Bullet's single-shape test
      probe.setCollisionShape(p.shape.get());
      probe.setWorldTransform(frame);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                      btTransform(btQuaternion::getIdentity(), to), &probe, p.shape.get(), frame, cb);
      if (!cb.hasHit()) return false;
      // The tested ray ends at maxT, so the fraction is scaled by maxT and not by the length of
      // the whole query.
      out.t = cb.m_closestHitFraction * maxT;
      out.normal = cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal;
      out.triangle = s.kind == ColliderShape::Kind::TriangleMesh ? cb.triangle : -1;
      return true;
    }
  }
  return false;
}

// Objects whose boxes the ray passes through.
struct RayCandidates final : btBroadphaseRayCallback {
  std::vector<const btCollisionObject*> objects;
  RayCandidates(const btVector3& from, const btVector3& to) {
    // Needs two different end points. CastRay meets this because its callers return early unless
    // the length is positive.
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // A huge value stands for the inverse of a zero component, so the box test has no division
      // by zero.
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    // Returning true continues the walk. Candidates come in tree order, not by distance, so the
    // shape tests must compare distances themselves.
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// All accepted hits of a ray (or only the nearest, pruning as it goes).
std::vector<RawHit> CastRay(PhysicsWorldImpl& impl, const btVector3& from, const btVector3& dir, float length, int mask,
                            bool triggers, bool all) {
  std::vector<RawHit> hits;
  const btVector3 to = from + dir * length;
  RayCandidates candidates(from, to);
  impl.broadphase.rayTest(from, to, candidates);
  float best = length;
  auto test = [&](ColliderProxy* p) {
    if (!p || (mask >> p->layer & 1) == 0 || (!triggers && p->isTrigger)) return;
    ShapeRayHit h;
    // With length 10 and a first hit at 4, the next collider is tested only up to 4. Fractions
    // still divide by the full 10, so all hits stay comparable.
    if (!RayEntersShape(impl, *p, from, dir, all ? length : best, h)) return;
    if (!all) best = h.t;
    hits.push_back(RawHit{h.t / length, p, from + dir * h.t, h.normal, h.triangle});
  };
  for (const btCollisionObject* obj : candidates.objects) {
    if (obj->getUserIndex() == kOwnerCollider)
      test(static_cast<ColliderProxy*>(obj->getUserPointer()));
    else if (obj->getUserIndex() == kOwnerBody)
      for (ColliderProxy* p : static_cast<BodyProxy*>(obj->getUserPointer())->solids) test(p);
  }
  return hits;
}

// Collects the hits of a swept sphere. Bullet first asks needsCollision for each object, then
// reports contacts to addSingleResult, where the exact collider is found and filtered.
struct SweepCollector final : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorldImpl& impl;
  btVector3 from;
  float radius;
  int mask;
  bool triggers;
  bool all;
  std::vector<RawHit> hits;

  SweepCollector(const PhysicsWorldImpl& i, btVector3 f, float r, int m, bool trig, bool everything)
      : impl(i), from(f), radius(r), mask(m), triggers(trig), all(everything) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return QueryMayHit(impl, static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // Bullet uses this one field for the child number in a compound and for the triangle number in
    // a mesh. ProxyOf gets it to find the child, and it is kept as a triangle only for meshes.
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* p = impl.ProxyOf(r.m_hitCollisionObject, index);
    // Returning the current fraction unchanged rejects the hit without shortening the sweep, so
    // colliders behind it can still be found.
    if (!p || (mask >> p->layer & 1) == 0 || (!triggers && p->isTrigger)) return m_closestHitFraction;
    // A sphere that already overlaps a collider at its origin does not report it.
    if ((impl.ClosestPoint(*p, from) - from).length() < radius - 1e-5f) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.length2() > 0) normal.normalize();
    hits.push_back(RawHit{static_cast<float>(r.m_hitFraction), p, r.m_hitPointLocal, normal,
                          p->desc.kind == ColliderShape::Kind::TriangleMesh ? index : -1});
    // When every hit is wanted the limit stays as it is; lowering it would hide the farther
    // colliders.
    if (all) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

// 'length' must be the one the fractions were made with. The rigidbody keeps its default for
// colliders without a body.
RaycastHit ToHit(const RawHit& h, float length) {
  RaycastHit out;
  out.point = FromBt(h.point);
  out.normal = FromBt(h.normal);
  out.distance = h.fraction * length;
  out.triangleIndex = h.triangle;
  out.collider = h.proxy->handle;
  if (h.proxy->body) out.rigidbody = h.proxy->body->handle;
  return out;
}

}  // namespace

namespace {

// How far a query may usefully run: to just past the farthest object of the world.
float QueryLength(PhysicsWorldImpl& impl, const btVector3& origin, float maxDistance) {
  // Ordinary distances are used as given. Longer ones, infinity included, are cut to the extent of
  // the world, because an infinite end point could not be computed and fractions of a huge length
  // lose precision.
  if (maxDistance <= 1e4f) return maxDistance;
  btVector3 mn, mx;
  impl.broadphase.getBroadphaseAabb(mn, mx);
  if (mn.x() > mx.x()) return 0.0f;
  float far = 0.0f;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the corner: i=5 is max x, min y, max z. No point of the
    // bounds is farther than the farthest corner, so with bounds of -10 to 10 on each axis and the
    // origin at zero the result is about 17.3 plus the slack.
    btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
    far = std::max(far, static_cast<float>((corner - origin).length()));
  }
  return std::min(maxDistance, far + kQuerySlack);
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  // Both calls come before QueryLength and CastRay, which read Bullet's broadphase. Flush runs
  // whatever autoSyncTransforms says.
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  // Written as a negated comparison so that NaN is rejected along with zero and negative
  // distances. A direction shorter than about 1e-6 counts as having none.
  if (!(maxDistance > 0.0f) || direction.SqrMagnitude() < 1e-12f) return false;
  const Vector3 dir = direction.Normalized();
  const btVector3 from = ToBt(origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return false;
  std::vector<RawHit> hits = CastRay(w, from, ToBt(dir), length, layerMask, w.SeesTriggers(q), false);
  if (hits.empty()) return false;
  // Even in nearest mode the list can hold several entries, one for each time the nearest hit
  // improved, so the smallest fraction has to be picked.
  auto best = std::min_element(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  hit = ToHit(*best, length);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction q) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, q);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  std::vector<RaycastHit> out;
  if (!(maxDistance > 0.0f) || direction.SqrMagnitude() < 1e-12f) return out;
  const Vector3 dir = direction.Normalized();
  const btVector3 from = ToBt(origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return out;
  std::vector<RawHit> hits = CastRay(w, from, ToBt(dir), length, layerMask, w.SeesTriggers(q), true);
  // Hits arrive in broadphase order. The stable sort puts the nearest first and keeps equal
  // distances in the order they were found.
  std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  for (const RawHit& h : hits) out.push_back(ToHit(h, length));
  return out;
}

bool PhysicsWorld::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction q) {
  const Vector3 d = end - start;
  // Raycast normalizes the direction, so the raw difference will do and its length is the reach.
  // Equal end points give a reach of zero and no hit.
  return Raycast(start, d, hit, d.Magnitude(), layerMask, q);
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              int layerMask, QueryTriggerInteraction q) {
  std::vector<RaycastHit> hits;
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  if (!(maxDistance > 0.0f) || !(radius > 0.0f) || direction.SqrMagnitude() < 1e-12f) return false;
  const Vector3 dir = direction.Normalized();
  const btVector3 from = ToBt(origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return false;
  btSphereShape sphere(radius);
  const btTransform a(btQuaternion::getIdentity(), from);
  const btTransform b(btQuaternion::getIdentity(), from + ToBt(dir) * length);
  SweepCollector cb(w, from, radius, layerMask, w.SeesTriggers(q), false);
  w.world.convexSweepTest(&sphere, a, b, cb, 0.0f);
  if (cb.hits.empty()) return false;
  auto best =
      std::min_element(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
  // The distance is how far the sphere's centre travels, not how far the contact point is. A
  // sphere of radius 1 sent from x=0 at a wall at x=5 reports a distance of 4 and a point at x=5.
  hit = ToHit(*best, length);
  return true;
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                              QueryTriggerInteraction q) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask,
                              QueryTriggerInteraction q) {
  RaycastHit hit;
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> PhysicsWorld::SphereCastAll(const Ray& ray, float radius, float maxDistance, int layerMask,
                                                    QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  std::vector<RaycastHit> out;
  if (!(maxDistance > 0.0f) || !(radius > 0.0f) || ray.direction.SqrMagnitude() < 1e-12f) return out;
  const Vector3 dir = ray.direction.Normalized();
  const btVector3 from = ToBt(ray.origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return out;
  btSphereShape sphere(radius);
  const btTransform a(btQuaternion::getIdentity(), from);
  const btTransform b(btQuaternion::getIdentity(), from + ToBt(dir) * length);
  // The final argument keeps the sweep limit from shrinking, so colliders behind the first one are
  // reported too.
  SweepCollector cb(w, from, radius, layerMask, w.SeesTriggers(q), true);
  w.world.convexSweepTest(&sphere, a, b, cb, 0.0f);
  std::stable_sort(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
  for (const RawHit& h : cb.hits) out.push_back(ToHit(h, length));
  return out;
}

namespace {

struct AabbCollector final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*> objects;
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 position, float radius, int layerMask,
                                                   QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  std::vector<Collider*> out;
  // A radius of zero is allowed and tests a single point; negative values and NaN return an empty
  // list.
  if (!(radius >= 0.0f)) return out;
  const btVector3 c = ToBt(position);
  const btVector3 r(radius, radius, radius);
  AabbCollector found;
  // The box around the sphere only narrows the choice. Its corners reach past the sphere, so each
  // candidate is measured below.
  w.broadphase.aabbTest(c - r, c + r, found);
  const bool triggers = w.SeesTriggers(q);
  auto test = [&](ColliderProxy* p) {
    if (!p || !p->shape || (layerMask >> p->layer & 1) == 0 || (!triggers && p->isTrigger)) return;
    // Squared lengths avoid a root, and the small allowance lets a sphere that just touches count.
    // A triangle mesh is measured to its surface, so a sphere enclosed by one without reaching a
    // triangle is not reported.
    if ((w.ClosestPoint(*p, c) - c).length2() <= radius * radius + 1e-8f) out.push_back(p->collider);
  };
  for (const btCollisionObject* obj : found.objects) {
    if (obj->getUserIndex() == kOwnerCollider)
      test(static_cast<ColliderProxy*>(obj->getUserPointer()));
    else if (obj->getUserIndex() == kOwnerBody)
      for (ColliderProxy* p : static_cast<BodyProxy*>(obj->getUserPointer())->solids) test(p);
  }
  return out;
}

bool PhysicsWorld::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  // Builds the full overlap list and only asks whether it is empty, so it follows the same layer,
  // trigger and touching rules as OverlapSphere.
  return !OverlapSphere(position, radius, layerMask, q).empty();
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  ColliderProxy* p = link_.proxy;
  if (!p) return false;
  p->world->Flush();
  // The link is read again because the pointer taken before Flush may no longer be current.
  p = link_.proxy;
  if (!p || !p->resolved || !p->shape || !(maxDistance > 0.0f)) return false;
  PhysicsWorldImpl& w = *p->world;
  const btVector3 from = ToBt(ray.origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return false;
  ShapeRayHit h;
  const btVector3 dir = ToBt(ray.direction.Normalized());
  // Tests this collider alone, with no layer or trigger filter and without the broadphase search.
  if (!RayEntersShape(w, *p, from, dir, length, h)) return false;
  // The distance is divided by 'length' here and multiplied by it again in ToHit, so that the
  // shared conversion can be used.
  hit = ToHit(RawHit{h.t / length, p, from + dir * h.t, h.normal, h.triangle}, length);
  return true;
}

}  // namespace bh
