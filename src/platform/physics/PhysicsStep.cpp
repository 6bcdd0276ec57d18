// One physics step: settings and damping, the Bullet step, sweeps of fast bodies, writing poses
// back, and the contact and trigger reports.
#include <algorithm>
#include <cmath>

#include "platform/core/Game.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

namespace {

// Surfaces closer than this count as touching for collision reports (triggers need overlap).
constexpr float kContactOffset = 0.01f;

}  // namespace

// ================================================================ stepping

void SteppingWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isActive() && !body->isStaticOrKinematicObject()) updateSingleAabb(body);
  }
}

void SteppingWorld::saveKinematicState(btScalar timeStep) {
  if (timeStep == btScalar(0)) return;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
    const bool still = body->getWorldTransform() == body->getInterpolationWorldTransform() &&
                       body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero() &&
                       body->getInterpolationLinearVelocity().isZero() &&
                       body->getInterpolationAngularVelocity().isZero();
    if (!still) body->saveKinematicState(timeStep);
  }
}

void SteppingWorld::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
    // Velocities are integrated by the solver; here only damping and the predicted pose.
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void PhysicsWorldImpl::Step(float dt) {
  if (!(dt > 0.0f)) return;
  SyncPoses();
  for (auto& owned : bodies) {
    BodyProxy* b = owned.get();
    if (!b->built || !b->inWorld) continue;
    btRigidBody& body = *b->body;
    if (!b->kinematic) {
      const Rigidbody& rb = *b->rb;
      if (rb.drag != b->drag || rb.angularDrag != b->angularDrag || dt != b->dampedDt) {
        // Bullet damps by (1 - d)^dt; choose d so one step multiplies by 1 / (1 + drag * dt).
        auto damping = [dt](float drag) {
          return drag <= 0.0f ? 0.0f : 1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt);
        };
        body.setDamping(damping(rb.drag), damping(rb.angularDrag));
        b->drag = rb.drag;
        b->angularDrag = rb.angularDrag;
        b->dampedDt = dt;
      }
      if (!b->pendingAngularAcceleration.isZero()) {
        body.setAngularVelocity(body.getAngularVelocity() + b->pendingAngularAcceleration * dt);
        b->pendingAngularAcceleration.setZero();
        body.activate(true);
      }
      const btScalar limit = std::max(0.0f, rb.maxAngularVelocity);
      const btVector3 w = body.getAngularVelocity();
      if (w.length2() > limit * limit) body.setAngularVelocity(w * (limit / w.length()));
    }
    b->stepStartVelocity = body.getLinearVelocity();
    b->stepStartOrigin = body.getWorldTransform().getOrigin();
    b->activeAtStepStart = body.isActive();
  }
  UpdateResting();  // bodies woken since the last step (pushed, moved, woken by code)

  world.stepSimulation(dt, 0);
  lastDt = dt;

  for (auto& owned : bodies) {
    BodyProxy* b = owned.get();
    if (!b->built || !b->inWorld) continue;
    if (b->kinematic) {
      b->stepStartVelocity = b->body->getLinearVelocity();
      continue;
    }
    const btScalar limit = std::max(0.0f, b->rb->maxAngularVelocity);
    const btVector3 w = b->body->getAngularVelocity();
    if (w.length2() > limit * limit) b->body->setAngularVelocity(w * (limit / w.length()));
  }
  SweepFastBodies();
  WriteBackPoses();
  // Boxes of moved bodies, so that queries until the next step see where the bodies are now.
  world.updateAabbs();
  GatherTouches();
  DeliverReports();
  UpdateResting();
}

void PhysicsWorldImpl::SetResting(BodyProxy& b, bool resting) {
  b.resting = resting;
  // Made anew, the body's broadphase entry pairs again through the filter, which now judges
  // the body resting or not; its box then gets the usual margins.
  world.refreshBroadphaseProxy(b.body.get());
  world.updateSingleAabb(b.body.get());
}

void PhysicsWorldImpl::UpdateResting() {
  for (auto& owned : bodies) {
    BodyProxy* b = owned.get();
    if (!b->built || !b->inWorld || b->kinematic) continue;
    const bool asleep = b->body->getActivationState() == ISLAND_SLEEPING;
    if (b->resting && !asleep) ++wakeRevision;
    if (asleep != b->resting || (asleep && restingStale)) SetResting(*b, asleep);
  }
  restingStale = false;
}

namespace {

// A touch between two sides at rest (scenery, or a resting body's solid colliders) has no
// broadphase pair while it lasts: it holds as it was until a side wakes. The triggers a body
// carries are objects of their own and keep their pairs.
bool AtRest(const ColliderProxy& p) { return !p.body || (p.body->resting && !p.isTrigger); }
bool HeldForRest(const TouchRecord& rec) { return AtRest(*rec.a) && AtRest(*rec.b); }

// First solid surface a body's swept sphere meets, among the colliders its own colliders may touch.
struct BodySweep final : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorldImpl& impl;
  const BodyProxy& body;
  btVector3 motion;
  bool hit = false;

  BodySweep(const PhysicsWorldImpl& i, const BodyProxy& b, btVector3 m) : impl(i), body(b), motion(m) {}
  bool MayHit(const ColliderProxy* other) const {
    if (!other || other->isTrigger) return false;
    for (const ColliderProxy* own : body.solids)
      if (impl.PairAllowed(*own, *other)) return true;
    return false;
  }
  // Objects none of whose colliders the body may touch are left out before Bullet sweeps the
  // sphere against their shapes: most candidates along a bullet's path are characters' hit boxes
  // on layers it passes through, and the time-of-impact search against each of their parts is
  // most of a sweep's cost.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (impl.BodyOf(obj) == &body || !obj->hasContactResponse()) return false;
    if (obj->getUserIndex() == kOwnerCollider) return MayHit(impl.ProxyOf(obj, -1));
    if (obj->getUserIndex() != kOwnerBody) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape == &impl.emptyShape) return false;
    if (!shape->isCompound()) return true;
    const int children = static_cast<const btCompoundShape*>(shape)->getNumChildShapes();
    for (int i = 0; i < children; ++i)
      if (MayHit(impl.ProxyOf(obj, i))) return true;
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (!MayHit(impl.ProxyOf(r.m_hitCollisionObject, index))) return m_closestHitFraction;
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.dot(motion) >= 0) return m_closestHitFraction;  // moving away from that surface
    hit = true;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

}  // namespace

void PhysicsWorldImpl::SweepFastBodies() {
  for (auto& owned : bodies) {
    BodyProxy* b = owned.get();
    // A zero threshold means that ApplySettings found discrete detection or no solid collider with
    // a size.
    if (!b->built || !b->inWorld || b->kinematic || b->sweepThreshold <= 0.0f) continue;
    btRigidBody& body = *b->body;
    const btVector3 from = b->stepStartOrigin;
    const btVector3 to = body.getWorldTransform().getOrigin();
    if ((to - from).length2() <= b->sweepThreshold * b->sweepThreshold) continue;
    btSphereShape sphere(b->sweepRadius);
    BodySweep sweep(*this, *b, to - from);
    world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), to), sweep, 0.0f);
    if (!sweep.hit) continue;
    // Held where the sphere touches; the next step's contact stops it and reports the collision.
    btTransform t = body.getWorldTransform();
    // A move from x = 0 to x = 10 with a hit at fraction 0.25 puts the body at 2.5. Rotation and
    // velocity stay as the step left them.
    t.setOrigin(from.lerp(to, sweep.m_closestHitFraction));
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
  }
}

void PhysicsWorldImpl::GatherTouches() {
  ++stepStamp;
  for (auto& t : touches) t.points.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // A pair at rest whose sides both sleep is not reported while they sleep: its points are
    // not needed, only that it still touches.
    const bool asleep = !o0->isActive() && !o1->isActive();
    // The points of a manifold nearly always belong to one collider pair: it is looked up once.
    int lastIndex0 = -2, lastIndex1 = -2;
    ColliderProxy *ca = nullptr, *cb = nullptr;
    bool allowed = false, trigger = false;
    uint32_t record = TouchIndex::kNone;
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.m_index0 != lastIndex0 || pt.m_index1 != lastIndex1) {
        lastIndex0 = pt.m_index0;
        lastIndex1 = pt.m_index1;
        ca = ProxyOf(o0, pt.m_index0);
        cb = ProxyOf(o1, pt.m_index1);
        record = TouchIndex::kNone;
        allowed = ca && cb && ca != cb;
        if (allowed) {
          record = touchIndex.Find(PairKey(ca->id, cb->id));
          // A filter may have changed since the pair began; a pair that still touches keeps its
          // answer until one does.
          if (record == TouchIndex::kNone || touches[record].allowedRevision != filterRevision)
            allowed = PairAllowed(*ca, *cb);
          if (allowed && record != TouchIndex::kNone) touches[record].allowedRevision = filterRevision;
        }
        trigger = allowed && (ca->isTrigger || cb->isTrigger);
      }
      if (!allowed || pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
      if (record == TouchIndex::kNone) {
        TouchRecord rec;
        rec.a = ca->id < cb->id ? ca : cb;
        rec.b = ca->id < cb->id ? cb : ca;
        rec.trigger = trigger;
        rec.allowedRevision = filterRevision;
        record = static_cast<uint32_t>(touches.size());
        touchIndex.Insert(PairKey(ca->id, cb->id), record);
        touches.push_back(std::move(rec));
      }
      TouchRecord& rec = touches[record];
      rec.stamp = stepStamp;
      if (trigger || (asleep && !rec.fresh)) continue;
      TouchRecord::Point point;
      if (rec.a == ca) {
        point.onA = pt.getPositionWorldOnA();
        point.onB = pt.getPositionWorldOnB();
        point.normalOnA = pt.m_normalWorldOnB;
      } else {
        point.onA = pt.getPositionWorldOnB();
        point.onB = pt.getPositionWorldOnA();
        point.normalOnA = -pt.m_normalWorldOnB;
      }
      point.distance = pt.getDistance();
      point.impulse = pt.getAppliedImpulse();
      rec.points.push_back(point);
    }
  }
  // A resting body has no pairs with what it lay against: those touches hold, quiet, until it
  // wakes and its pairs tell again.
  for (TouchRecord& rec : touches)
    if (rec.stamp != stepStamp && HeldForRest(rec)) rec.stamp = stepStamp;
}

namespace {

using Phase = ContactReport::Phase;

void Notify(Component& c, const ContactReport& r, Collider* other) {
  if (r.trigger) {
    switch (r.phase) {
      case Phase::Enter:
        c.OnTriggerEnter(other);
        break;
      case Phase::Stay:
        c.OnTriggerStay(other);
        break;
      case Phase::Exit:
        c.OnTriggerExit(other);
        break;
    }
  } else {
    switch (r.phase) {
      case Phase::Enter:
        c.OnCollisionEnter(r.collision);
        break;
      case Phase::Stay:
        c.OnCollisionStay(r.collision);
        break;
      case Phase::Exit:
        c.OnCollisionExit(r.collision);
        break;
    }
  }
}

// A collider without a body counts as not awake, so a sleeping body resting on static ground is a
// quiet pair.
bool Awake(const ColliderProxy& p) { return p.body && p.body->built && p.body->body->isActive(); }

}  // namespace

void PhysicsWorldImpl::DeliverReports() {
  // A report raised inside another's delivery (a nested step) gets buffers of its own.
  std::vector<ContactReport> nested;
  std::vector<ContactReport>& list = delivering ? nested : reports;
  size_t count = 0;
  auto side = [&](const TouchRecord& rec, bool fromA, Phase phase) {
    const ColliderProxy& self = fromA ? *rec.a : *rec.b;
    const ColliderProxy& other = fromA ? *rec.b : *rec.a;
    if (count == list.size()) list.emplace_back();
    ContactReport& r = list[count++];
    r.trigger = rec.trigger;
    r.phase = phase;
    r.self = self.handle;
    r.other = other.handle;
    GameObject* own = self.collider->GetGameObject();
    r.objects[0].Reset(own);
    r.objects[1].Reset(self.body && self.body->rb->GetGameObject() != own ? self.body->rb->GetGameObject() : nullptr);
    if (rec.trigger) return;
    Collision& c = r.collision;
    c.collider = other.handle;
    c.rigidbody = other.body ? other.body->handle : Handle<Rigidbody>();
    c.gameObject.Reset(other.body ? other.body->rb->GetGameObject() : other.collider->GetGameObject());
    c.thisCollider = self.handle;
    const btVector3 vSelf = self.body ? self.body->stepStartVelocity : btVector3(0, 0, 0);
    const btVector3 vOther = other.body ? other.body->stepStartVelocity : btVector3(0, 0, 0);
    c.relativeVelocity = FromBt(vOther - vSelf);
    c.contacts.clear();
    btVector3 impulse(0, 0, 0);
    if (phase != Phase::Exit) {
      for (const TouchRecord::Point& p : rec.points) {
        ContactPoint cp;
        const btVector3 normal = fromA ? p.normalOnA : -p.normalOnA;
        cp.point = FromBt(fromA ? p.onB : p.onA);
        cp.normal = FromBt(normal);
        cp.separation = p.distance;
        cp.thisCollider = self.handle;
        cp.otherCollider = other.handle;
        c.contacts.push_back(cp);
        impulse += normal * p.impulse;
      }
    }
    c.impulse = FromBt(impulse);
  };

  bool erased = false;
  for (TouchRecord& rec : touches) {
    Phase phase;
    if (rec.stamp == stepStamp) {
      phase = rec.fresh ? Phase::Enter : Phase::Stay;
      rec.fresh = false;
      // Resting pairs whose bodies all sleep go quiet until something wakes them, and so does a
      // touch held for a body woken during the step until its pairs are back.
      if (phase == Phase::Stay && ((!Awake(*rec.a) && !Awake(*rec.b)) || (rec.points.empty() && HeldForRest(rec))))
        continue;
    } else {
      phase = Phase::Exit;
    }
    side(rec, true, phase);
    side(rec, false, phase);
    if (phase == Phase::Exit) {
      rec.a = rec.b = nullptr;
      erased = true;
    }
  }
  if (erased) CompactTouches();

  // Callbacks may disable, deactivate or destroy anything; every target is looked up again.
  const bool outer = !delivering;
  delivering = true;
  std::vector<Handle<Component>> targets;
  for (int pass = 0; pass < 2; ++pass) {
    const bool triggers = pass == 0;  // trigger reports go out before collision reports
    for (size_t i = 0; i < count; ++i) {
      const ContactReport& r = list[i];
      if (r.trigger != triggers || !r.self || !r.other) continue;
      for (const Handle<GameObject>& h : r.objects) {
        GameObject* go = h.Get();
        if (!go) continue;
        targets.clear();
        const auto& comps = go->Components();
        for (size_t k = 1; k < comps.size(); ++k) targets.emplace_back(comps[k].get());
        for (const Handle<Component>& t : targets) {
          Collider* other = r.other.Get();
          Component* c = t.Get();
          if (!c || !other) continue;
          Notify(*c, r, other);
        }
      }
    }
  }
  if (outer) delivering = false;
}

}  // namespace bh
