#pragma once
// The shape of an object for physics: base of BoxCollider, SphereCollider, CapsuleCollider and
// MeshCollider. An enabled collider on an active object takes part in the physics world. It belongs
// to the nearest Rigidbody on its object or an ancestor (colliders on child objects of a body form
// one compound body); without one it is static. A trigger reports overlaps instead of colliding.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/PhysicsTypes.h"

namespace bh {

class Rigidbody;
struct ColliderProxy;

/// A collider's geometry with its object's scale applied, in the frame of the object's position and
/// rotation (unscaled).
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule, ConvexMesh, TriangleMesh };
  Kind kind = Kind::Box;
  /// Offset of the shape's centre from the object's origin, in the object's rotated frame.
  Vector3 center;
  /// Box: half the size along each local axis.
  Vector3 halfExtents;
  /// Sphere and capsule radius.
  float radius = 0.0f;
  /// Capsule: full height, caps included (at least 2 * radius).
  float height = 0.0f;
  /// Capsule axis: 0 = X, 1 = Y, 2 = Z.
  int direction = 1;
  /// Meshes: vertices relative to 'center'.
  std::vector<Vector3> points;
  /// Triangle meshes: three vertex indices per triangle.
  std::vector<int> triangles;
};

class Collider : public Component {
 public:
  using Super = Component;
  static constexpr const char* TypeName() { return "Collider"; }

  Collider() = default;
  Collider(const Collider& other) = default;
  ~Collider() override;

  /// Reports overlaps (OnTriggerEnter/Stay/Exit) and is passed through instead of colliding.
  bool isTrigger = false;

  static void DescribeFields(FieldBuilder<Collider>& f) { f("isTrigger", &Collider::isTrigger); }

  /// The body this collider belongs to, or null when it is static.
  Rigidbody* GetAttachedRigidbody() const;
  /// World-space box around the collider at its object's current pose.
  Bounds GetBounds() const;
  /// The point of the collider nearest to 'position' (the position itself when inside). Triangle
  /// meshes answer with their bounds.
  Vector3 ClosestPoint(Vector3 position) const;
  /// The point of GetBounds() nearest to 'position'.
  Vector3 ClosestPointOnBounds(Vector3 position) const { return GetBounds().ClosestPoint(position); }
  /// Casts a ray against this collider alone (triggers included).
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  /// The geometry at the current fields and scale.
  virtual ColliderShape GetShape() const = 0;

  void OnEnable() override;
  void OnDisable() override;

  /// Engine-side record while registered with a physics world.
  ColliderProxy* Proxy() const { return link_.proxy; }
  void SetProxy(ColliderProxy* proxy) { link_.proxy = proxy; }

 private:
  // Copies (spawning) start unregistered.
  struct Link {
    ColliderProxy* proxy = nullptr;
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }
  };
  Link link_;
};

/// Position of the collider's shape frame: the object's pose moved by the scaled centre.
struct ShapePose {
  Vector3 position;
  Quaternion rotation;
};
ShapePose ShapePoseOf(const Transform& transform, const ColliderShape& shape);
/// World bounds of a shape placed at a pose.
Bounds ShapeBounds(const ColliderShape& shape, const ShapePose& pose);
/// Point of a convex shape nearest to p (p when inside); triangle meshes give their bounds' nearest point.
Vector3 ShapeClosestPoint(const ColliderShape& shape, const ShapePose& pose, Vector3 p);

}  // namespace bh
