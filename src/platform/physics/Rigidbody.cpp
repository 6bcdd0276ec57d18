/*
 * Turns calls on a body component into Bullet operations, whether or not Bullet currently holds a
 * body for it. Most methods start with Live, which applies the world's queued changes and the
 * component's fields, then yields the Bullet body or null. With null, velocities and impulse-like
 * forces collect in link_, poses come from the Transform, and torques are dropped. With a body,
 * pushes are refused while the proxy is kinematic and otherwise wake the body, because Bullet does
 * not advance a sleeping one.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>

#include "platform/core/Game.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

namespace {

// The body as Bullet has it, with the component's latest fields applied; null when it is not in a
// world (inactive object, disabled component).
btRigidBody* Live(const Rigidbody& rb) {
  BodyProxy* p = rb.Proxy();
  if (!p) return nullptr;
  p->world->Flush();
  // Read again after Flush, which may change the registration; the pointer taken before it must
  // not be used.
  p = rb.Proxy();
  if (!p || !p->built) return nullptr;
  p->world->ApplySettings(p);
  return p->body.get();
}

btVector3 Mul(const btVector3& a, const btVector3& b) { return {a.x() * b.x(), a.y() * b.y(), a.z() * b.z()}; }

}  // namespace

// Goes through the proxy's own world, so it needs no lookup through the game, and does nothing
// once the link has been cleared.
Rigidbody::~Rigidbody() {
  if (link_.proxy) link_.proxy->world->RemoveBody(link_.proxy);
}

void Rigidbody::OnEnable() { Physics(GetGame())->Register(*this); }

void Rigidbody::OnDisable() {
  // FindSystem rather than Physics(), which would add a world just to leave it.
  if (auto* world = GetGame().FindSystem<PhysicsWorld>()) world->Unregister(*this);
}

Vector3 Rigidbody::GetVelocity() const {
  if (btRigidBody* b = Live(*this)) return FromBt(b->getLinearVelocity());
  return link_.pendingVelocity;
}

void Rigidbody::SetVelocity(Vector3 velocity) {
  btRigidBody* b = Live(*this);
  if (!b) {
    link_.pendingVelocity = velocity;
    return;
  }
  if (link_.proxy->kinematic) return;
  // The linear factor masks locked axes: (3, 4, 0) with factor (1, 0, 1) becomes (3, 0, 0).
  b->setLinearVelocity(Mul(ToBt(velocity), b->getLinearFactor()));
  b->activate(true);
}

Vector3 Rigidbody::GetAngularVelocity() const {
  if (btRigidBody* b = Live(*this)) return FromBt(b->getAngularVelocity());
  return link_.pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 angularVelocity) {
  btRigidBody* b = Live(*this);
  if (!b) {
    link_.pendingAngularVelocity = angularVelocity;
    return;
  }
  if (link_.proxy->kinematic) return;
  btVector3 w = Mul(ToBt(angularVelocity), b->getAngularFactor());
  // Clamped after the axis mask, so spin about a locked axis does not use up the limit. With limit
  // 7, (0, 14, 0) is scaled by 0.5 to (0, 7, 0). A zero vector never reaches the division, since
  // its length cannot exceed a limit of at least 0.
  const btScalar limit = std::max(0.0f, maxAngularVelocity);
  if (w.length() > limit) w *= limit / w.length();
  b->setAngularVelocity(w);
  b->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  // Bullet expects the offset from the centre of mass in world axes and returns v + w x offset:
  // spin (0, 2, 0) at offset (1, 0, 0) adds (0, 0, -2).
  if (btRigidBody* b = Live(*this))
    return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
  return link_.pendingVelocity;
}

Vector3 Rigidbody::GetPosition() const {
  // Bullet's own body origin is the centre of mass, so the object's pose has to come from the
  // proxy instead.
  if (Live(*this)) return FromBt(link_.proxy->ObjectPose().getOrigin());
  return GetTransform()->GetPosition();
}

Quaternion Rigidbody::GetRotation() const {
  if (Live(*this)) return FromBt(link_.proxy->ObjectPose().getRotation()).Normalized();
  return GetTransform()->GetRotation();
}

void Rigidbody::SetPosition(Vector3 position) {
  // The Transform is written first, so the sync that follows works from the new pose.
  GetTransform()->SetPosition(position);
  if (Live(*this)) link_.proxy->world->SyncBodyPose(link_.proxy);
}

void Rigidbody::SetRotation(Quaternion rotation) {
  GetTransform()->SetRotation(rotation);
  if (Live(*this)) link_.proxy->world->SyncBodyPose(link_.proxy);
}

void Rigidbody::MovePosition(Vector3 position) {
  if (!Live(*this)) {
    GetTransform()->SetPosition(position);
    return;
  }
  // Only recorded here; a second call before the next step replaces the first target.
  link_.proxy->hasMovePosition = true;
  link_.proxy->movePosition = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  if (!Live(*this)) {
    GetTransform()->SetRotation(rotation);
    return;
  }
  link_.proxy->hasMoveRotation = true;
  link_.proxy->moveRotation = rotation.Normalized();
}

Vector3 Rigidbody::WorldCenterOfMass() const {
  if (btRigidBody* b = Live(*this)) return FromBt(b->getCenterOfMassPosition());
  return GetTransform()->GetPosition();
}

Vector3 Rigidbody::GetCenterOfMass() const {
  if (Live(*this)) return FromBt(link_.proxy->principal.getOrigin());
  return Vector3::zero();
}

Vector3 Rigidbody::GetInertiaTensor() const {
  // The same floor as for forces, so a zero or negative mass still gives a positive inertia.
  float m = std::max(mass, 1e-7f);
  if (Live(*this)) return FromBt(link_.proxy->unitInertia * m);
  return Vector3::one() * m;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  btRigidBody* b = Live(*this);
  if (!b) {
    // Kept for when the body joins a world, as a velocity set meanwhile is.
    if (isKinematic) return;
    // Impulse divides by mass: 10 on a 2 kg body stores 5 m/s. Force and Acceleration store
    // nothing, because their effect depends on a step's duration.
    if (mode == ForceMode::Impulse) link_.pendingVelocity += force / std::max(mass, 1e-7f);
    if (mode == ForceMode::VelocityChange) link_.pendingVelocity += force;
    return;
  }
  if (link_.proxy->kinematic) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Bullet divides forces by mass, so multiplying by it first makes the result independent of
      // mass.
      b->applyCentralForce(f * link_.proxy->mass);
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // A velocity set directly bypasses Bullet's axis mask, so the factor is applied by hand.
      b->setLinearVelocity(b->getLinearVelocity() + Mul(f, b->getLinearFactor()));
      break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(GetRotation() * force, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  btRigidBody* b = Live(*this);
  if (!b || link_.proxy->kinematic) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    // Mass-free torque: applied as an angular acceleration over the coming step.
    case ForceMode::Acceleration:
      // Adds up over several calls, with locked axes masked out.
      link_.proxy->pendingAngularAcceleration += Mul(t, b->getAngularFactor());
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + Mul(t, b->getAngularFactor()));
      break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(GetRotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
  btRigidBody* b = Live(*this);
  // Without a body there is no centre of mass to measure the arm from, so only the linear part is
  // handled.
  if (!b) return AddForce(force, mode);
  if (link_.proxy->kinematic) return;
  Vector3 arm = position - FromBt(b->getCenterOfMassPosition());
  AddForce(force, mode);
  // An arm of (0, 1, 0) with force (0, 0, 10) gives torque (10, 0, 0). Both calls take the same
  // mode, so a mass-free push also gets a mass-free turn.
  AddTorque(Vector3::Cross(arm, force), mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
  btRigidBody* b = Live(*this);
  if (!b || link_.proxy->kinematic) return;
  const Vector3 point = ClosestPointOnBounds(explosionPosition);
  const float distance = Vector3::Distance(point, explosionPosition);
  float falloff = 1.0f;
  if (explosionRadius > 0.0f) {
    if (distance > explosionRadius) return;
    // At distance 4 of radius 10 the falloff is 0.6, so a force of 500 becomes 300; at exactly the
    // radius it is 0.
    falloff = 1.0f - distance / explosionRadius;
  }
  // Lowering the centre affects only the direction, not the falloff above: with modifier 2, a
  // point 3 m to the side is pushed along (3, 2, 0).
  const Vector3 apparent = explosionPosition - Vector3(0.0f, upwardsModifier, 0.0f);
  Vector3 direction = point - apparent;
  // A near-zero vector has no usable direction to normalize, hence the two fallbacks.
  if (direction.SqrMagnitude() < 1e-12f) direction = WorldCenterOfMass() - apparent;
  if (direction.SqrMagnitude() < 1e-12f) direction = Vector3::up();
  AddForceAtPosition(direction.Normalized() * (explosionForce * falloff), point, mode);
}

Bounds Rigidbody::GetBounds() const {
  if (!Live(*this)) return Bounds(GetTransform()->GetPosition(), Vector3::zero());
  BodyProxy* p = link_.proxy;
  bool any = false;
  Bounds out;
  auto add = [&](const ColliderProxy* c) {
    if (!c->shape) return;
    ColliderShape local = c->desc;
    // The centre is cleared so that the pose alone places the shape.
    local.center = Vector3::zero();
    Bounds b = ShapeBounds(local, p->world->DescriptionPose(*c));
    // The first box replaces the default value of out, which therefore never enters the union.
    if (!any)
      out = b;
    else
      out.Encapsulate(b);
    any = true;
  };
  for (const ColliderProxy* c : p->solids) add(c);
  // Triggers count too, so they also shift the point where an explosion pushes.
  for (const ColliderProxy* c : p->triggers) add(c);
  if (!any) return Bounds(WorldCenterOfMass(), Vector3::zero());
  return out;
}

Vector3 Rigidbody::ClosestPointOnBounds(Vector3 position) const { return GetBounds().ClosestPoint(position); }

void Rigidbody::Sleep() {
  btRigidBody* b = Live(*this);
  if (!b || link_.proxy->kinematic) return;
  // Velocities are cleared before the state changes, so the body does not resume its old motion on
  // waking.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (btRigidBody* b = Live(*this)) b->activate(true);
}

bool Rigidbody::IsSleeping() const {
  btRigidBody* b = Live(*this);
  // A body that is not in a world counts as not sleeping.
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace bh
