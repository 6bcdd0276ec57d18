#pragma once
// A body moved by the physics world: gravity, forces, torques, contacts. Its colliders are the
// enabled colliders on its object and on child objects that have no nearer Rigidbody. A kinematic
// body is not moved by the world: it follows its Transform (or MovePosition/MoveRotation) and pushes
// dynamic bodies. Fields may be changed at any time; the world applies them before the next step.
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/physics/Bounds.h"
#include "platform/physics/PhysicsTypes.h"

namespace bh {

struct BodyProxy;

class Rigidbody final : public Component {
  BH_COMPONENT(Rigidbody, Component)

 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other) = default;
  ~Rigidbody() override;

  /// Mass in kg [Limits: > 0; smaller values are raised to 1e-7].
  float mass = 1.0f;
  /// Linear damping per second: each step v *= 1 / (1 + drag * dt) [Limits: >= 0].
  float drag = 0.0f;
  /// Angular damping per second, as drag [Limits: >= 0].
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
  /// Spin limit in radians per second [Limits: >= 0].
  float maxAngularVelocity = 7.0f;

  static void DescribeFields(FieldBuilder<Rigidbody>& f) {
    f("mass", &Rigidbody::mass);
    f("drag", &Rigidbody::drag);
    f("angularDrag", &Rigidbody::angularDrag);
    f("useGravity", &Rigidbody::useGravity);
    f("isKinematic", &Rigidbody::isKinematic);
    f("constraints", &Rigidbody::constraints);
    f("collisionDetectionMode", &Rigidbody::collisionDetectionMode);
    f("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
  }

  // ---- motion ----
  /// Linear velocity in m/s (for a kinematic body, the one its last move implied).
  Vector3 GetVelocity() const;
  /// Sets the linear velocity of a dynamic body (wakes it); ignored for kinematic bodies.
  void SetVelocity(Vector3 velocity);
  /// Angular velocity in rad/s about world axes.
  Vector3 GetAngularVelocity() const;
  void SetAngularVelocity(Vector3 angularVelocity);
  /// Velocity of a world point moving with the body.
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  /// The object's pose as the world sees it.
  Vector3 GetPosition() const;
  Quaternion GetRotation() const;
  /// Places the body (and its Transform) at once, as moving the Transform does; velocity is kept.
  void SetPosition(Vector3 position);
  void SetRotation(Quaternion rotation);
  /// Moves the body to 'position' in the next step; a kinematic body travels there with the velocity
  /// that implies (pushing what it meets), a dynamic one is placed there.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  // ---- mass ----
  /// Centre of mass in world space (from the colliders' volumes, uniform density).
  Vector3 WorldCenterOfMass() const;
  /// Centre of mass in the object's local (unscaled) frame.
  Vector3 GetCenterOfMass() const;
  /// Principal moments of inertia, kg*m^2.
  Vector3 GetInertiaTensor() const;

  // ---- forces; ignored for kinematic bodies. A dynamic body not in a world (disabled, inactive)
  // keeps impulses and velocity changes as its starting velocity for when it joins one. ----
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// AddForce with 'force' in the object's local axes.
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// Torque about world axes; the modes as for forces, with the inertia tensor in place of the mass.
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  /// A force applied at a world point: the force, plus the torque it makes about the centre of mass.
  void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
  /// Push away from an explosion. The body's point nearest to 'explosionPosition' (on the bounds of
  /// its colliders; its centre of mass without colliders) at distance d receives
  /// explosionForce * (1 - d / explosionRadius) there, nothing when d > explosionRadius, the full
  /// force at any distance when explosionRadius is 0. The direction runs from the explosion centre
  /// lowered by upwardsModifier to that point (to the centre of mass when they coincide, else up).
  void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
  /// The point of the colliders' combined bounds nearest to 'position'.
  Vector3 ClosestPointOnBounds(Vector3 position) const;
  /// Combined world bounds of the body's colliders (a point at the centre of mass without any).
  Bounds GetBounds() const;

  // ---- sleeping ----
  /// Stops the body and lets it sleep until something touches or pushes it.
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void OnEnable() override;
  void OnDisable() override;

  /// Engine-side record while registered with a physics world.
  BodyProxy* Proxy() const { return link_.proxy; }
  void SetProxy(BodyProxy* proxy) { link_.proxy = proxy; }

 private:
  friend struct PhysicsWorldImpl;
  // Engine link; copies (spawning) start unregistered and at rest.
  struct Link {
    BodyProxy* proxy = nullptr;
    // Velocities set while the body is not in a world; taken over when it joins one.
    Vector3 pendingVelocity;
    Vector3 pendingAngularVelocity;
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }
  };
  Link link_;
};

}  // namespace bh
