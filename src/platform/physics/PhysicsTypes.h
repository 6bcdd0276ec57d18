#pragma once
// Values exchanged with the physics world: force modes, query settings, ray cast hits, contacts.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace bh {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

/// How AddForce and AddTorque change a body's motion (dt is the fixed step, m the mass).
enum class ForceMode {
  /// Continuous force over the next step: dv = F / m * dt.
  Force = 0,
  /// Instant push: dv = F / m.
  Impulse = 1,
  /// Instant velocity change, mass ignored: dv = F.
  VelocityChange = 2,
  /// Continuous acceleration over the next step, mass ignored: dv = F * dt.
  Acceleration = 5,
};

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
  /// Follow PhysicsWorld::queriesHitTriggers.
  UseGlobal = 0,
  Ignore = 1,
  Collide = 2,
};

/// Collision detection of a moving body. Every continuous mode sweeps the body along its motion in
/// each step, so a fast small body (a bullet) stops at a thin wall instead of passing through.
enum class CollisionDetectionMode {
  Discrete = 0,
  Continuous = 1,
  ContinuousDynamic = 2,
  ContinuousSpeculative = 3,
};

/// Motion a body is not allowed to have, per world axis; combine with |.
enum class RigidbodyConstraints {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

/// What a ray or sphere cast found.
struct RaycastHit {
  /// Where the ray (or the swept sphere) touched the collider's surface, world space.
  Vector3 point;
  /// Surface normal at the point, unit length, pointing out of the collider.
  Vector3 normal;
  /// From the cast's origin to the hit along the cast's direction.
  float distance = 0.0f;
  /// Triangle of a triangle-mesh collider that was hit; -1 for other shapes.
  int triangleIndex = -1;
  Handle<Collider> collider;
  /// The body the collider belongs to; empty for a static collider.
  Handle<Rigidbody> rigidbody;

  /// The body's transform when the collider belongs to one, else the collider's transform.
  Transform* GetTransform() const;
  GameObject* GetGameObject() const;
};

/// One point where two colliders touch.
struct ContactPoint {
  /// On the other collider's surface, world space.
  Vector3 point;
  /// Unit normal pointing from the other collider toward this one.
  Vector3 normal;
  /// Signed distance between the surfaces at the point (negative when overlapping).
  float separation = 0.0f;
  Handle<Collider> thisCollider;
  Handle<Collider> otherCollider;
};

/// A contact report, seen from one side: everything names the other party.
struct Collision {
  Handle<Collider> collider;
  /// The other collider's body; empty when it is static.
  Handle<Rigidbody> rigidbody;
  /// The other body's object when the collider belongs to a body, else the collider's object.
  Handle<GameObject> gameObject;
  /// This side's collider.
  Handle<Collider> thisCollider;
  /// Touching points of this step; empty in exit reports.
  std::vector<ContactPoint> contacts;
  /// Velocity of the other body relative to this one when the step began (static colliders stand still).
  Vector3 relativeVelocity;
  /// Total impulse the solver applied to this side in the step, N*s.
  Vector3 impulse;

  Transform* GetTransform() const;
  int GetContactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace bh

BH_ENUM_NAMES(bh::ForceMode, {"Force", 0}, {"Impulse", 1}, {"VelocityChange", 2}, {"Acceleration", 5});
BH_ENUM_NAMES(bh::CollisionDetectionMode, {"Discrete", 0}, {"Continuous", 1}, {"ContinuousDynamic", 2},
              {"ContinuousSpeculative", 3});
BH_ENUM_NAMES(bh::RigidbodyConstraints, {"None", 0}, {"FreezePositionX", 2}, {"FreezePositionY", 4},
              {"FreezePositionZ", 8}, {"FreezeRotationX", 16}, {"FreezeRotationY", 32}, {"FreezeRotationZ", 64},
              {"FreezePosition", 14}, {"FreezeRotation", 112}, {"FreezeAll", 126});
