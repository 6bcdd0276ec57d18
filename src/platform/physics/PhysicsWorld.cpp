// The physics world's public face: settings, filtering switches, registration and the frame hooks.
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <mutex>

#include "platform/core/Game.h"
#include "platform/physics/PhysicsInternal.h"

namespace bh {

namespace {

// Bullet calls this for a pair of shapes when a compound is involved, passing bare shapes and no
// world. Each child's user pointer leads to its ColliderProxy and from there to the world whose
// rules apply. This is where layers and ignored pairs get applied to the colliders inside a body,
// since ObjectsMayTouch judges a body's compound as a whole.
bool ChildShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderProxy*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderProxy*>(s1->getUserPointer());
  // A shape without a proxy, or two proxies from different worlds, leaves no rule to consult, so
  // the pair is let through.
  if (!a || !b || a->world != b->world) return true;
  return a->world->PairAllowed(*a, *b);
}

// Bullet's child shape callbacks are process-wide globals, so they are set once however many
// worlds are created, even from several threads.
std::once_flag g_callbacksInstalled;

}  // namespace

// False both for a collider without a body and for one on a kinematic body.
bool ColliderProxy::IsDynamic() const { return body && !body->kinematic; }

// ================================================================ filters

void FilteringDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                       const btDispatcherInfo& info) {
  auto& self = static_cast<FilteringDispatcher&>(dispatcher);
  self.pair_ = &pair;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  self.pair_ = nullptr;
}

void FilteringDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                                    btDispatcher* dispatcher) {
  if (info.m_deterministicOverlappingPairs || getNearCallback() != &NearCallback) {
    btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, dispatcher);
    return;
  }
  // A pair the filters refused (a body against scenery or bodies on layers it passes through)
  // keeps that answer in its stamp until a filter changes: it is passed over here without a call
  // through the near callback and the dispatcher's filter, and without reading its two objects,
  // which are seldom in cache. The others go through Bullet's own pair processing as before.
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  const int refused = impl_->filterRevision << 1;
  for (int i = 0; i < pairs.size(); ++i) {
    btBroadphasePair& pair = pairs[i];
    if (pair.m_internalTmpValue == refused) continue;
    pair_ = &pair;
    defaultNearCallback(pair, *this, info);
  }
  pair_ = nullptr;
}

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  // Whether the two may touch changes only with the filters, so each pair keeps its answer in
  // the pair's spare word (zero when the broadphase makes the pair): revision * 2 + answer.
  btBroadphasePair* pair = pair_;
  if (!pair) return impl_->ObjectsMayTouch(a, b);
  const int stamp = pair->m_internalTmpValue;
  if ((stamp >> 1) == impl_->filterRevision) return (stamp & 1) != 0;
  const bool may = impl_->ObjectsMayTouch(a, b);
  pair->m_internalTmpValue = (impl_->filterRevision << 1) | (may ? 1 : 0);
  return may;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  return impl->ObjectsMayPair(a, b) && !impl->RestingPairNeverTouches(a, b);
}

bool PhysicsWorldImpl::RestingPairNeverTouches(const btCollisionObject* a, const btCollisionObject* b) const {
  const BodyProxy* ba = BodyOf(a);
  const BodyProxy* bb = BodyOf(b);
  if (!ba || !bb) return false;
  const bool restingA = a->getUserIndex() == kOwnerBody && ba->resting;
  const bool restingB = b->getUserIndex() == kOwnerBody && bb->resting;
  if (!((restingA && bb->kinematic) || (restingB && ba->kinematic))) return false;
  return !ObjectsMayTouch(a, b);
}

// The user index says which type the user pointer has, so it must be checked before the cast. A
// collider with its own collision object, such as a trigger, can still belong to a body.
BodyProxy* PhysicsWorldImpl::BodyOf(const btCollisionObject* obj) const {
  switch (obj->getUserIndex()) {
    case kOwnerBody:
      return static_cast<BodyProxy*>(obj->getUserPointer());
    case kOwnerCollider:
      return static_cast<ColliderProxy*>(obj->getUserPointer())->body;
    default:
      return nullptr;
  }
}

// childIndex matters only for a body, where it picks the collider out of the compound. An index
// outside the compound, such as -1, gives null, as does a body whose shape is not a compound.
ColliderProxy* PhysicsWorldImpl::ProxyOf(const btCollisionObject* obj, int childIndex) const {
  if (obj->getUserIndex() == kOwnerCollider) return static_cast<ColliderProxy*>(obj->getUserPointer());
  if (obj->getUserIndex() != kOwnerBody) return nullptr;
  const btCollisionShape* shape = obj->getCollisionShape();
  if (!shape->isCompound()) return nullptr;
  auto* compound = static_cast<const btCompoundShape*>(shape);
  if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderProxy*>(compound->getChildShape(childIndex)->getUserPointer());
}

bool PhysicsWorldImpl::ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const {
  if (a->getUserIndex() == kOwnerNone || b->getUserIndex() == kOwnerNone) return true;
  BodyProxy* ba = BodyOf(a);
  BodyProxy* bb = BodyOf(b);
  if (!ba && !bb) return false;
  if (ba && ba == bb) return false;
  if (a->getCollisionShape() == &emptyShape || b->getCollisionShape() == &emptyShape) return false;
  // A kinematic body touches neither the scenery nor another kinematic body. Both sides keep
  // what they are until they are inserted again (a body that turns kinematic or back is), so the
  // broadphase need not keep these pairs at all.
  const bool kinematicA = a->getUserIndex() == kOwnerBody && ba->kinematic;
  const bool kinematicB = b->getUserIndex() == kOwnerBody && bb->kinematic;
  if (kinematicA || kinematicB) {
    auto staticOrKinematic = [](const btCollisionObject* o, const BodyProxy* body, bool kinematic) {
      if (o->getUserIndex() == kOwnerBody) return kinematic;
      return !static_cast<const ColliderProxy*>(o->getUserPointer())->isTrigger && !body;
    };
    if (staticOrKinematic(a, ba, kinematicA) && staticOrKinematic(b, bb, kinematicB)) return false;
  }
  // Nor does a resting body touch the scenery or another resting body until it wakes.
  auto resting = [](const btCollisionObject* o, const BodyProxy* body) {
    return o->getUserIndex() == kOwnerBody ? body->resting : !body;
  };
  if (resting(a, ba) && resting(b, bb)) return false;
  return true;
}

bool PhysicsWorldImpl::ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  if (!ObjectsMayPair(a, b)) return false;
  const ColliderProxy* ca =
      a->getUserIndex() == kOwnerCollider ? static_cast<const ColliderProxy*>(a->getUserPointer()) : nullptr;
  const ColliderProxy* cb =
      b->getUserIndex() == kOwnerCollider ? static_cast<const ColliderProxy*>(b->getUserPointer()) : nullptr;
  if (ca && cb) return PairAllowed(*ca, *cb);
  if (ca || cb) {
    // A body's compound against a collider with an object of its own (a static collider or a
    // trigger); layers and collider pairs are checked per child shape.
    const ColliderProxy* single = ca ? ca : cb;
    const btCollisionObject* other = ca ? b : a;
    const BodyProxy* body = BodyOf(other);
    if (single->isTrigger) return true;
    if (body->kinematic && !single->IsDynamic()) return false;
    return AnyChildMayTouch(other, [&](const ColliderProxy& child) { return PairAllowed(child, *single); });
  }
  if (BodyOf(a)->kinematic && BodyOf(b)->kinematic) return false;
  return AnyChildMayTouch(a, [&](const ColliderProxy& childA) {
    return AnyChildMayTouch(b, [&](const ColliderProxy& childB) { return PairAllowed(childA, childB); });
  });
}

// Bullet filters the child shapes of two touching objects one pair at a time, and only after it
// has walked the compounds' trees. A pair whose children may none of them touch (ragdoll parts on
// layers that ignore each other, a body against scenery its layer passes through) is left out
// here whole: it makes no contact either way, and Bullet keeps nothing for it.
template <typename Test>
bool PhysicsWorldImpl::AnyChildMayTouch(const btCollisionObject* obj, const Test& test) const {
  const btCollisionShape* shape = obj->getCollisionShape();
  if (obj->getUserIndex() != kOwnerBody || !shape->isCompound()) return true;
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const auto* child = static_cast<const ColliderProxy*>(compound->getChildShape(i)->getUserPointer());
    if (!child || child->world != this || test(*child)) return true;
  }
  return false;
}

bool PhysicsWorldImpl::PairAllowed(const ColliderProxy& a, const ColliderProxy& b) const {
  if (a.body && a.body == b.body) return false;
  if (!layers.Collide(a.layer, b.layer)) return false;
  if (!a.ignored.empty() && !b.ignored.empty()) {
    // Each side lists the colliders it ignores; the shorter list is searched (the player's
    // colliders gather an entry for every collider of each fallen enemy).
    const bool aShorter = a.ignored.size() <= b.ignored.size();
    const std::vector<uint32_t>& list = aShorter ? a.ignored : b.ignored;
    const uint32_t other = aShorter ? b.id : a.id;
    if (std::find(list.begin(), list.end(), other) != list.end()) return false;
  }
  if (a.isTrigger || b.isTrigger) return a.body || b.body;
  return a.IsDynamic() || b.IsDynamic();
}

bool PhysicsWorldImpl::SeesTriggers(QueryTriggerInteraction q) const {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && owner.queriesHitTriggers);
}

// ================================================================ construction

PhysicsWorldImpl::PhysicsWorldImpl(Game& g, PhysicsWorld& o)
    : game(g),
      owner(o),
      layers(g.State<PhysicsLayers>()),
      dispatcher(&config, this),
      world(&dispatcher, &broadphase, &solver, &config) {
  std::call_once(g_callbacksInstalled, [] {
    gCompoundChildShapePairCallback = &ChildShapesMayTouch;
    gCompoundCompoundChildShapePairCallback = &ChildShapesMayTouch;
  });
  // The filter needs its back pointer before Bullet can call it, so it is set ahead of the
  // installation.
  pairFilter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&pairFilter);
  world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  // Static colliders keep their boxes until we move them; only moving objects are refreshed.
  world.setForceUpdateAllAabbs(false);
  layersRevision = layers.revision;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Joints go first because their constraints refer to the bodies removed below. Components can
  // outlive the world, so each one still present has its proxy cleared and does not keep a
  // dangling pointer.
  for (auto& j : joints) {
    if (j->constraint) world.removeConstraint(j->constraint.get());
    if (j->joint) j->joint->SetProxy(nullptr);
  }
  for (auto& p : colliders) {
    // Slots in the collider list can be empty.
    if (!p) continue;
    // Bullet gives an object a broadphase handle while it is in the world, so a null handle means
    // there is nothing to remove.
    if (p->object && p->object->getBroadphaseHandle()) world.removeCollisionObject(p->object.get());
    if (p->collider) p->collider->SetProxy(nullptr);
  }
  for (auto& b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->body.get());
    if (b->rb) b->rb->SetProxy(nullptr);
  }
}

void PhysicsWorldImpl::WarnOnce(const std::string& key, const std::string& message) {
  // insert reports true just for a new key, so later messages under the same key are dropped, even
  // if their text differs.
  if (warnedOnce.insert(key).second) game.GetLog().Warning(message);
}

// ================================================================ PhysicsWorld

PhysicsWorld::PhysicsWorld(Game& game) : impl_(std::make_unique<PhysicsWorldImpl>(game, *this)) {}

PhysicsWorld::~PhysicsWorld() = default;

// Creates the world on first use and hands it to the game, which owns it.
PhysicsWorld& PhysicsWorld::Of(Game& game) {
  if (auto* w = game.FindSystem<PhysicsWorld>()) return *w;
  return *game.AddSystem(std::make_unique<PhysicsWorld>(game));
}

Vector3 PhysicsWorld::GetGravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vector3 gravity) {
  impl_->world.setGravity(ToBt(gravity));
  // A sleeping body is not simulated and would stay put under the new gravity, so bodies that feel
  // gravity are woken.
  for (auto& b : impl_->bodies)
    if (b->built && b->inWorld && !b->kinematic && b->gravity) b->body->activate(true);
}

void PhysicsWorld::SyncTransforms() { impl_->SyncPoses(); }

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (!impl_->layers.SetIgnore(layer1, layer2, ignore))
    impl_->game.GetLog().Warning(fmt::format("IgnoreLayerCollision: layers {} and {} must be 0..31", layer1, layer2));
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  return !impl_->layers.Collide(layer1, layer2);
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  PhysicsWorldImpl& w = *impl_;
  if (!a || !b || !a->Proxy() || !b->Proxy()) {
    w.game.GetLog().Warning("IgnoreCollision needs two enabled colliders on active objects");
    return;
  }
  if (a == b) return;
  ColliderProxy* pa = a->Proxy();
  ColliderProxy* pb = b->Proxy();
  const uint64_t key = PhysicsWorldImpl::PairKey(pa->id, pb->id);
  auto drop = [](std::vector<uint32_t>& list, uint32_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
  };
  if (ignore) {
    if (!w.ignoredPairs.insert(key).second) return;
    pa->ignored.push_back(pb->id);
    pb->ignored.push_back(pa->id);
  } else {
    if (!w.ignoredPairs.erase(key)) return;
    drop(pa->ignored, pb->id);
    drop(pb->ignored, pa->id);
    w.restingStale = true;  // a resting side may have left the pair the two may now make
  }
  for (ColliderProxy* p : {pa, pb})
    w.CleanPairs(p->object ? p->object.get() : (p->body && p->body->inWorld ? p->body->body.get() : nullptr));
}

bool PhysicsWorld::GetIgnoreCollision(Collider* a, Collider* b) const {
  // Unregistered colliders count as not ignored, without a warning.
  if (!a || !b || !a->Proxy() || !b->Proxy()) return false;
  return impl_->ignoredPairs.count(PhysicsWorldImpl::PairKey(a->Proxy()->id, b->Proxy()->id)) != 0;
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::ColliderCount() const { return impl_->colliderCount; }
int PhysicsWorld::TouchingPairCount() const { return static_cast<int>(impl_->touches.size()); }
uint32_t PhysicsWorld::WakeRevision() const { return impl_->wakeRevision; }

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }

// Must run while the object is still whole: once the derived destructor has finished, dynamic_cast
// no longer recognises the type. Objects without a proxy, for example already unregistered ones,
// are passed over.
void PhysicsWorld::OnObjectDestroyed(Object& object) {
  if (auto* c = dynamic_cast<Collider*>(&object)) {
    if (c->Proxy()) impl_->RemoveCollider(c->Proxy());
  } else if (auto* rb = dynamic_cast<Rigidbody*>(&object)) {
    if (rb->Proxy()) impl_->RemoveBody(rb->Proxy());
  } else if (auto* j = dynamic_cast<Joint*>(&object)) {
    if (j->Proxy()) impl_->RemoveJoint(j->Proxy());
  }
}

void PhysicsWorld::Register(Collider& collider) {
  // An existing proxy means the collider is already registered, so a second call has no effect.
  if (!collider.Proxy()) impl_->AddCollider(collider);
}

void PhysicsWorld::Unregister(Collider& collider) {
  if (ColliderProxy* p = collider.Proxy()) impl_->RemoveCollider(p);
}

void PhysicsWorld::Register(Joint& joint) {
  if (!joint.Proxy()) impl_->AddJoint(joint);
}

void PhysicsWorld::Unregister(Joint& joint) {
  if (JointProxy* p = joint.Proxy()) impl_->RemoveJoint(p);
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (!body.Proxy()) impl_->AddBody(body);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (BodyProxy* p = body.Proxy()) impl_->RemoveBody(p);
}

// ================================================================ results

Transform* RaycastHit::GetTransform() const {
  // The body wins over the collider, so a hit on a collider in a child object resolves to the
  // object that moves.
  if (Rigidbody* rb = rigidbody.Get()) return rb->GetTransform();
  if (Collider* c = collider.Get()) return c->GetTransform();
  return nullptr;
}

GameObject* RaycastHit::GetGameObject() const {
  Transform* t = GetTransform();
  return t ? t->GetGameObject() : nullptr;
}

Transform* Collision::GetTransform() const {
  // gameObject already names the body's object where there is one, so no choice between body and
  // collider is needed here.
  GameObject* go = gameObject.Get();
  return go ? go->GetTransform() : nullptr;
}

}  // namespace bh
