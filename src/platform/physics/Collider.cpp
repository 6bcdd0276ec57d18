/*
 * Computes world boxes, nearest points and volumes for collider shapes, and ties colliders to the
 * physics world. The bounds and nearest-point queries take a fresh GetShape(), place it with
 * ShapePoseOf and hand both to the free geometry functions, so edits to fields or scale show at
 * once. Registration runs through OnEnable and OnDisable, and the proxy links a registered
 * collider to its world's record.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Game.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Half-length of the straight part of a capsule.
float CapsuleSegment(const ColliderShape& s) { return std::max(0.0f, s.height * 0.5f - s.radius); }

Vector3 Axis(int direction) {
  return direction == 0 ? Vector3::right() : (direction == 2 ? Vector3::forward() : Vector3::up());
}

}  // namespace

// ---------------------------------------------------------------- geometry

ShapePose ShapePoseOf(const Transform& transform, const ColliderShape& shape) {
  Quaternion r = transform.GetRotation();
  // The centre already carries the object's scale, so only rotation and position are applied.
  return {transform.GetPosition() + r * shape.center, r};
}

Bounds ShapeBounds(const ColliderShape& s, const ShapePose& pose) {
  const Quaternion& q = pose.rotation;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      Vector3 ax = Abs(q * Vector3::right()), ay = Abs(q * Vector3::up()), az = Abs(q * Vector3::forward());
      // Sums the reach of the rotated axes along each world axis: half sizes of 1 turned 45
      // degrees about Y reach about 1.414 in X and Z.
      Vector3 e = ax * s.halfExtents.x + ay * s.halfExtents.y + az * s.halfExtents.z;
      return Bounds(pose.position, e * 2.0f);
    }
    case ColliderShape::Kind::Sphere:
      return Bounds(pose.position, Vector3::one() * (2.0f * s.radius));
    case ColliderShape::Kind::Capsule: {
      // The segment's ends lie at plus and minus this vector; the caps then add the radius on each
      // world axis.
      Vector3 half = q * (Axis(s.direction) * CapsuleSegment(s));
      Vector3 e = Abs(half) + Vector3::one() * s.radius;
      return Bounds(pose.position, e * 2.0f);
    }
    case ColliderShape::Kind::ConvexMesh:
    case ColliderShape::Kind::TriangleMesh: {
      if (s.points.empty()) return Bounds(pose.position, Vector3::zero());
      Vector3 first = pose.position + q * s.points[0];
      // Starts at a real vertex, since starting at the pose would stretch the box to the object's
      // origin.
      Bounds b(first, Vector3::zero());
      for (const Vector3& p : s.points) b.Encapsulate(pose.position + q * p);
      return b;
    }
  }
  return Bounds(pose.position, Vector3::zero());
}

Vector3 ShapeClosestPoint(const ColliderShape& s, const ShapePose& pose, Vector3 p) {
  Quaternion inv = Quaternion::Inverse(pose.rotation);
  // Solved in the shape's own frame, where a box is axis-aligned; 'out' stays at the point itself
  // unless a case finds it outside.
  Vector3 local = inv * (p - pose.position);
  Vector3 out = local;
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      out = {std::clamp(local.x, -s.halfExtents.x, s.halfExtents.x),
             std::clamp(local.y, -s.halfExtents.y, s.halfExtents.y),
             std::clamp(local.z, -s.halfExtents.z, s.halfExtents.z)};
      break;
    case ColliderShape::Kind::Sphere: {
      float m = local.Magnitude();
      if (m > s.radius) out = local * (s.radius / m);
      break;
    }
    case ColliderShape::Kind::Capsule: {
      Vector3 axis = Axis(s.direction);
      float a = CapsuleSegment(s);
      Vector3 onSegment = axis * std::clamp(Vector3::Dot(local, axis), -a, a);
      Vector3 d = local - onSegment;
      float m = d.Magnitude();
      if (m > s.radius) out = onSegment + d * (s.radius / m);
      break;
    }
    case ColliderShape::Kind::ConvexMesh: {
      if (s.points.empty()) return pose.position;
      btConvexHullShape hull;
      for (const Vector3& v : s.points) hull.addPoint(ToBt(v), false);
      // addPoint was told not to update the hull's box each time, so it is computed once here.
      hull.recalcLocalAabb();
      hull.setMargin(0.0f);
      btGjkEpaSolver2::sResults r;
      btScalar d = btGjkEpaSolver2::SignedDistance(ToBt(local), 0.0f, &hull, btTransform::getIdentity(), r);
      // A positive distance means outside, and the first witness is then the nearest point on the
      // hull.
      if (d > 0.0f) out = FromBt(r.witnesses[0]);
      break;
    }
    case ColliderShape::Kind::TriangleMesh:
      // Already in world space, so it returns before the transform below.
      return ShapeBounds(s, pose).ClosestPoint(p);
  }
  return pose.position + pose.rotation * out;
}

float ShapeVolume(const ColliderShape& s) {
  constexpr float kPi = 3.14159265f;
  switch (s.kind) {
    case ColliderShape::Kind::Box:
      return 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ColliderShape::Kind::Sphere:
      return 4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ColliderShape::Kind::Capsule:
      // A cylinder plus one full sphere from both caps: radius 0.5 and height 2 give about 0.785 +
      // 0.524 = 1.309.
      return kPi * s.radius * s.radius * (2.0f * CapsuleSegment(s)) +
             4.0f / 3.0f * kPi * s.radius * s.radius * s.radius;
    case ColliderShape::Kind::ConvexMesh: {
      // The hull's box: an estimate that is good enough to share a body's mass among its parts.
      if (s.points.empty()) return 0.0f;
      Bounds b(s.points[0], Vector3::zero());
      for (const Vector3& p : s.points) b.Encapsulate(p);
      Vector3 size = b.GetSize();
      return size.x * size.y * size.z;
    }
    case ColliderShape::Kind::TriangleMesh:
      return 0.0f;
  }
  return 0.0f;
}

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
  if (link_.proxy) link_.proxy->world->RemoveCollider(link_.proxy);
}

void Collider::OnEnable() { Physics(GetGame())->Register(*this); }

void Collider::OnDisable() {
  if (auto* world = GetGame().FindSystem<PhysicsWorld>()) world->Unregister(*this);
}

Rigidbody* Collider::GetAttachedRigidbody() const {
  if (link_.proxy) {
    link_.proxy->world->Flush();
    // The proxy is read again after Flush, so one cleared meanwhile gives null.
    return link_.proxy && link_.proxy->body ? link_.proxy->body->rb : nullptr;
  }
  // Without a proxy the owner is looked up directly: the nearest active, enabled Rigidbody,
  // starting with this object.
  for (Transform* t = GetTransform(); t; t = t->GetParent())
    for (auto& c : t->GetGameObject()->Components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::GetBounds() const {
  ColliderShape s = GetShape();
  return ShapeBounds(s, ShapePoseOf(*GetTransform(), s));
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  ColliderShape s = GetShape();
  return ShapeClosestPoint(s, ShapePoseOf(*GetTransform(), s), position);
}

}  // namespace bh
