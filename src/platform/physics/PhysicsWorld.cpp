#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/Game.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"

namespace bh {

namespace {

// Surfaces closer than this count as touching for collision reports (triggers need overlap).
constexpr float kContactOffset = 0.01f;
// Bullet multiplies the frictions of the two sides; this gives the usual 0.6 for two default surfaces.
constexpr float kFriction = 0.7745967f;
// Rounding of hull shapes (kept inside their vertices), and of flat hulls that cannot be shrunk.
constexpr float kHullMargin = 0.01f;
constexpr float kFlatHullMargin = 0.001f;
// Queries never run further than this past the farthest object.
constexpr float kQuerySlack = 1.0f;

bool ChildShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderProxy*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderProxy*>(s1->getUserPointer());
  if (!a || !b || a->world != b->world) return true;
  return a->world->PairAllowed(*a, *b);
}

std::once_flag g_callbacksInstalled;

btTransform Translation(const btVector3& v) { return btTransform(btQuaternion::getIdentity(), v); }

bool NearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
  return std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-7f;
}

int Depth(const Transform* t) {
  int d = 0;
  for (t = t->GetParent(); t; t = t->GetParent()) ++d;
  return d;
}

Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  // Region tests on the triangle's Voronoi regions.
  Vector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vector3 bp = p - b;
  float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vector3 cp = p - c;
  float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

bool ColliderProxy::IsDynamic() const { return body && !body->kinematic; }

// ================================================================ filters

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  return btCollisionDispatcher::needsCollision(a, b) && impl_->ObjectsMayTouch(a, b);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return impl->ObjectsMayPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                              static_cast<const btCollisionObject*>(p1->m_clientObject));
}

BodyProxy* PhysicsWorldImpl::BodyOf(const btCollisionObject* obj) const {
  switch (obj->getUserIndex()) {
    case kOwnerBody: return static_cast<BodyProxy*>(obj->getUserPointer());
    case kOwnerCollider: return static_cast<ColliderProxy*>(obj->getUserPointer())->body;
    default: return nullptr;
  }
}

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
  return true;
}

bool PhysicsWorldImpl::ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const {
  if (!ObjectsMayPair(a, b)) return false;
  const ColliderProxy* ca = a->getUserIndex() == kOwnerCollider ? static_cast<const ColliderProxy*>(a->getUserPointer()) : nullptr;
  const ColliderProxy* cb = b->getUserIndex() == kOwnerCollider ? static_cast<const ColliderProxy*>(b->getUserPointer()) : nullptr;
  if (ca && cb) return PairAllowed(*ca, *cb);
  if (ca || cb) {
    // One compound body against a collider of its own; layers are checked per child shape.
    const ColliderProxy* single = ca ? ca : cb;
    const BodyProxy* body = BodyOf(ca ? b : a);
    if (single->isTrigger) return true;
    return !body->kinematic || single->IsDynamic();
  }
  return !BodyOf(a)->kinematic || !BodyOf(b)->kinematic;
}

bool PhysicsWorldImpl::PairAllowed(const ColliderProxy& a, const ColliderProxy& b) const {
  if (a.body && a.body == b.body) return false;
  if (!layers.Collide(a.layer, b.layer)) return false;
  if (!ignoredPairs.empty() && ignoredPairs.count(PairKey(a.id, b.id))) return false;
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
  pairFilter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&pairFilter);
  world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  // Static colliders keep their boxes until we move them; only moving objects are refreshed.
  world.setForceUpdateAllAabbs(false);
  layersRevision = layers.revision;
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  for (auto& p : colliders) {
    if (!p) continue;
    if (p->object && p->object->getBroadphaseHandle()) world.removeCollisionObject(p->object.get());
    if (p->collider) p->collider->SetProxy(nullptr);
  }
  for (auto& b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->body.get());
    if (b->rb) b->rb->SetProxy(nullptr);
  }
}

void PhysicsWorldImpl::WarnOnce(const std::string& key, const std::string& message) {
  if (warnedOnce.insert(key).second) game.GetLog().Warning(message);
}

// ================================================================ registration

ColliderProxy* PhysicsWorldImpl::AddCollider(Collider& c) {
  uint32_t id;
  if (!freeIds.empty()) {
    id = freeIds.back();
    freeIds.pop_back();
  } else {
    id = static_cast<uint32_t>(colliders.size());
    colliders.emplace_back();
  }
  auto owned = std::make_unique<ColliderProxy>();
  ColliderProxy* p = owned.get();
  p->world = this;
  p->collider = &c;
  p->handle.Reset(&c);
  p->id = id;
  p->layer = c.GetGameObject()->GetLayer();
  p->isTrigger = c.isTrigger;
  colliders[id] = std::move(owned);
  ++colliderCount;
  c.SetProxy(p);
  pendingResolve.push_back(p);
  structureDirty = true;
  return p;
}

void PhysicsWorldImpl::RemoveCollider(ColliderProxy* p) {
  Detach(p);
  pendingResolve.erase(std::remove(pendingResolve.begin(), pendingResolve.end(), p), pendingResolve.end());
  ForgetTouches(p);
  for (uint32_t other : p->ignored) {
    ignoredPairs.erase(PairKey(p->id, other));
    if (other < colliders.size() && colliders[other]) {
      auto& list = colliders[other]->ignored;
      list.erase(std::remove(list.begin(), list.end(), p->id), list.end());
    }
  }
  if (p->collider) p->collider->SetProxy(nullptr);
  const uint32_t id = p->id;
  colliders[id].reset();
  freeIds.push_back(id);
  --colliderCount;
}

void PhysicsWorldImpl::Detach(ColliderProxy* p) {
  if (p->object) {
    if (p->object->getBroadphaseHandle()) world.removeCollisionObject(p->object.get());
    p->object.reset();
  }
  if (BodyProxy* b = p->body) {
    p->body = nullptr;
    auto solid = std::find(b->solids.begin(), b->solids.end(), p);
    if (solid != b->solids.end()) {
      b->solids.erase(solid);
      if (b->compound && p->shape) b->compound->removeChildShape(p->shape.get());
      // The compound must never keep a shape that is about to go, nor be empty in the world.
      RebuildBody(b);
    }
    b->triggers.erase(std::remove(b->triggers.begin(), b->triggers.end(), p), b->triggers.end());
  }
  if (p->resolved) {
    p->resolved = false;
    pendingResolve.push_back(p);
    structureDirty = true;
  }
}

BodyProxy* PhysicsWorldImpl::AddBody(Rigidbody& rb) {
  auto owned = std::make_unique<BodyProxy>();
  BodyProxy* b = owned.get();
  b->world = this;
  b->rb = &rb;
  b->handle.Reset(&rb);
  bodies.push_back(std::move(owned));
  rb.SetProxy(b);
  // Colliders below the new body may have belonged to an ancestor's body or been static.
  for (Collider* c : rb.GetComponentsInChildren<Collider>(false))
    if (ColliderProxy* p = c->Proxy()) Detach(p);
  structureDirty = true;
  return b;
}

void PhysicsWorldImpl::RemoveBody(BodyProxy* b) {
  if (b->inWorld) world.removeRigidBody(b->body.get());
  b->inWorld = false;
  std::vector<ColliderProxy*> members = b->solids;
  members.insert(members.end(), b->triggers.begin(), b->triggers.end());
  b->solids.clear();
  b->triggers.clear();
  for (ColliderProxy* p : members) {
    p->body = nullptr;
    if (p->object) {
      if (p->object->getBroadphaseHandle()) world.removeCollisionObject(p->object.get());
      p->object.reset();
    }
    p->resolved = false;
    pendingResolve.push_back(p);
  }
  if (b->rb) b->rb->SetProxy(nullptr);
  structureDirty = true;
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& o) { return o.get() == b; });
  if (it != bodies.end()) bodies.erase(it);
}

// ================================================================ building

btTransform PhysicsWorldImpl::ColliderObjectPose(const Collider& c) const {
  const Transform* t = c.GetTransform();
  return ToBt(t->GetPosition(), t->GetRotation());
}

btTransform PhysicsWorldImpl::ShapeWorldTransform(const ColliderProxy& p) const {
  if (p.object) return p.object->getWorldTransform();
  if (p.body && p.body->built) return p.body->ObjectPose() * p.localToBody;
  return ColliderObjectPose(*p.collider) * p.shapeOffset;
}

ShapePose PhysicsWorldImpl::DescriptionPose(const ColliderProxy& p) const {
  btTransform frame = ShapeWorldTransform(p) * Translation(-p.hullCentroid);
  return {FromBt(frame.getOrigin()), FromBt(frame.getRotation())};
}

void PhysicsWorldImpl::Flush() {
  if (!structureDirty) return;
  structureDirty = false;
  for (int round = 0; round < 8 && !pendingResolve.empty(); ++round) {
    std::vector<ColliderProxy*> list;
    list.swap(pendingResolve);
    for (ColliderProxy* p : list)
      if (!p->resolved) Resolve(p);
  }
  for (auto& b : bodies)
    if (b->needsRebuild) RebuildBody(b.get());
}

void PhysicsWorldImpl::Resolve(ColliderProxy* p) {
  Collider& c = *p->collider;
  BodyProxy* body = nullptr;
  p->chain.clear();
  for (Transform* t = c.GetTransform(); t && !body; t = t->GetParent()) {
    if (t != c.GetTransform()) p->chain.push_back(t);
    for (auto& comp : t->GetGameObject()->Components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->Proxy()) {
        body = rb->Proxy();
        break;
      }
  }
  p->layer = c.GetGameObject()->GetLayer();
  p->isTrigger = c.isTrigger;
  p->body = body;
  p->resolved = true;
  if (!BuildShape(p)) {
    p->body = nullptr;  // inert until its fields make a valid shape
    return;
  }
  if (body && !p->isTrigger) {
    body->solids.push_back(p);
    body->needsRebuild = true;
  } else {
    if (body) body->triggers.push_back(p);
    InsertObject(p);
  }
}

bool PhysicsWorldImpl::BuildShape(ColliderProxy* p) {
  Collider& c = *p->collider;
  p->shape.reset();
  p->meshArray.reset();
  p->desc = c.GetShape();
  p->hullCentroid = btVector3(0, 0, 0);
  if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
    p->meshRevision = mesh->MeshRevision();
    p->builtScale = c.GetTransform()->GetLossyScale();
    p->builtVertexCount = mesh->vertices.size();
    p->builtTriangleCount = mesh->triangles.size();
    p->builtConvexFlag = mesh->convex;
  }
  ColliderShape& d = p->desc;
  const std::string& name = c.GetName();

  if (d.kind == ColliderShape::Kind::TriangleMesh) {
    bool valid = d.triangles.size() % 3 == 0;
    for (int i : d.triangles) valid = valid && i >= 0 && static_cast<size_t>(i) < d.points.size();
    if (!valid) {
      WarnOnce("mesh:" + std::to_string(c.GetInstanceID()),
               fmt::format("MeshCollider on '{}' has triangle indices outside its {} vertices (or not three per "
                           "triangle); using the convex hull",
                           name, d.points.size()));
      d.kind = ColliderShape::Kind::ConvexMesh;
    } else if (p->body) {
      if (!p->body->rb->isKinematic)
        WarnOnce("meshbody:" + std::to_string(c.GetInstanceID()),
                 fmt::format("MeshCollider on '{}' is not convex but belongs to a moving body; using its convex hull",
                             name));
      d.kind = ColliderShape::Kind::ConvexMesh;
    }
  }

  std::unique_ptr<btCollisionShape> shape;
  switch (d.kind) {
    case ColliderShape::Kind::Box: {
      btVector3 h = ToBt(d.halfExtents);
      h.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
      shape = std::make_unique<btBoxShape>(h);
      break;
    }
    case ColliderShape::Kind::Sphere: shape = std::make_unique<btSphereShape>(std::max(d.radius, 1e-4f)); break;
    case ColliderShape::Kind::Capsule: {
      const float r = std::max(d.radius, 1e-4f);
      const float straight = d.height - 2.0f * r;
      if (straight <= 1e-5f) shape = std::make_unique<btSphereShape>(r);
      else if (d.direction == 0) shape = std::make_unique<btCapsuleShapeX>(r, straight);
      else if (d.direction == 2) shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      else shape = std::make_unique<btCapsuleShape>(r, straight);
      break;
    }
    case ColliderShape::Kind::ConvexMesh: {
      if (d.points.empty()) {
        WarnOnce("empty:" + std::to_string(c.GetInstanceID()),
                 fmt::format("MeshCollider on '{}' has no vertices; it takes no part in physics", name));
        return false;
      }
      Bounds box(d.points[0], Vector3::zero());
      for (const Vector3& v : d.points) box.Encapsulate(v);
      p->hullCentroid = ToBt(box.center);
      // Bullet rounds hulls by their margin; shrink the faces by it so the surface stays on the vertices.
      std::vector<float> coords;
      for (const Vector3& v : d.points) {
        const btVector3 q = ToBt(v) - p->hullCentroid;
        coords.insert(coords.end(), {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z())});
      }
      btConvexHullComputer computer;
      const btScalar shrunk = computer.compute(coords.data(), static_cast<int>(3 * sizeof(float)),
                                               static_cast<int>(d.points.size()), kHullMargin, 0.25f);
      auto hull = std::make_unique<btConvexHullShape>();
      if (shrunk > 0.0f && computer.vertices.size() > 0) {
        for (int i = 0; i < computer.vertices.size(); ++i) hull->addPoint(computer.vertices[i], false);
        hull->setMargin(shrunk);
      } else {
        for (size_t i = 0; i + 2 < coords.size(); i += 3) hull->addPoint(btVector3(coords[i], coords[i + 1], coords[i + 2]), false);
        hull->setMargin(kFlatHullMargin);
      }
      hull->recalcLocalAabb();
      shape = std::move(hull);
      break;
    }
    case ColliderShape::Kind::TriangleMesh: {
      p->meshVertices.clear();
      for (const Vector3& v : d.points) {
        p->meshVertices.push_back(v.x);
        p->meshVertices.push_back(v.y);
        p->meshVertices.push_back(v.z);
      }
      p->meshIndices = d.triangles;
      p->meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(p->meshIndices.size() / 3), p->meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(d.points.size()), p->meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      shape = std::make_unique<btBvhTriangleMeshShape>(p->meshArray.get(), true, true);
      break;
    }
  }
  shape->setUserPointer(p);
  p->shape = std::move(shape);
  p->shapeOffset = Translation(ToBt(d.center) + p->hullCentroid);
  p->volume = ShapeVolume(d);
  return true;
}

void PhysicsWorldImpl::InsertObject(ColliderProxy* p) {
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(p->shape.get());
  obj->setUserPointer(p);
  obj->setUserIndex(kOwnerCollider);
  obj->setFriction(kFriction);
  obj->setRestitution(0.0f);
  int flags = p->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (p->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  const Transform* t = p->collider->GetTransform();
  const btTransform pose = ToBt(t->GetPosition(), t->GetRotation());
  obj->setWorldTransform(pose * p->shapeOffset);
  obj->setInterpolationWorldTransform(pose * p->shapeOffset);
  obj->forceActivationState(p->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  if (p->body) {
    const Transform* bt = p->body->rb->GetTransform();
    p->localToBody = ToBt(bt->GetPosition(), bt->GetRotation()).inverse() * pose * p->shapeOffset;
  }
  p->appliedPose.Set(t->GetPosition(), t->GetRotation());
  world.addCollisionObject(obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  p->object = std::move(obj);
}

void PhysicsWorldImpl::RebuildBody(BodyProxy* b) {
  Rigidbody& rb = *b->rb;
  b->needsRebuild = false;
  const Transform* t = rb.GetTransform();
  const btTransform transformPose = ToBt(t->GetPosition(), t->GetRotation());
  btTransform objectPose = transformPose;
  btVector3 linear = ToBt(rb.link_.pendingVelocity), angular = ToBt(rb.link_.pendingAngularVelocity);
  if (b->built) {
    objectPose = b->ObjectPose();
    linear = b->body->getLinearVelocity();
    angular = b->body->getAngularVelocity();
  }
  if (b->inWorld) {
    world.removeRigidBody(b->body.get());
    b->inWorld = false;
  }

  // The compound of the solid colliders, centred on the centre of mass along the principal axes.
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderProxy*> used;
  for (ColliderProxy* p : b->solids)
    if (p->shape) used.push_back(p);
  btTransform principal = btTransform::getIdentity();
  btVector3 inertia(1, 1, 1);
  if (!used.empty()) {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(used.size()));
    float total = 0.0f;
    for (ColliderProxy* p : used) total += p->volume;
    std::vector<btScalar> masses;
    for (ColliderProxy* p : used) {
      p->localToBody = transformPose.inverse() * ColliderObjectPose(*p->collider) * p->shapeOffset;
      compound->addChildShape(p->localToBody, p->shape.get());
      masses.push_back(total > 0.0f ? p->volume / total : 1.0f / static_cast<float>(used.size()));
    }
    compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    const btTransform toPrincipal = principal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, toPrincipal * used[static_cast<size_t>(i)]->localToBody, false);
    compound->recalculateLocalAabb();
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], btScalar(1e-6f));
  }
  b->principal = principal;
  b->unitInertia = inertia;

  btCollisionShape* shape = compound ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape;
  if (!b->built) {
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-7f), nullptr, shape, inertia * rb.mass);
    info.m_friction = kFriction;
    info.m_restitution = 0.0f;
    info.m_linearSleepingThreshold = 0.1f;
    info.m_angularSleepingThreshold = 0.1f;
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kOwnerBody);
    b->built = true;
    b->syncedPose.Set(t->GetPosition(), t->GetRotation());
    rb.link_.pendingVelocity = rb.link_.pendingAngularVelocity = Vector3::zero();
  }
  b->body->setCollisionShape(shape);
  b->compound = std::move(compound);  // the old compound goes only now that nothing refers to it
  b->body->setCenterOfMassTransform(objectPose * principal);
  b->body->setLinearVelocity(linear);
  b->body->setAngularVelocity(angular);
  InsertBody(b);
  b->depth = Depth(t);
  PlaceAttachedTriggers(b);
}

void PhysicsWorldImpl::InsertBody(BodyProxy* b) {
  Rigidbody& rb = *b->rb;
  btRigidBody& body = *b->body;
  b->kinematic = rb.isKinematic;
  b->mass = std::max(rb.mass, 1e-7f);
  if (b->kinematic) {
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    // Bullet marks mass-less bodies static; a kinematic one must stay among the moving objects.
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    body.setCollisionFlags(body.getCollisionFlags() &
                           ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    body.setMassProps(b->mass, b->unitInertia * b->mass);
  }
  body.updateInertiaTensor();
  world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b->inWorld = true;
  body.forceActivationState(b->kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.setDeactivationTime(0.0f);
  ApplySettings(b, true);
}

void PhysicsWorldImpl::ApplySettings(BodyProxy* b, bool force) {
  Rigidbody& rb = *b->rb;
  btRigidBody& body = *b->body;
  if (!b->inWorld) return;
  if (rb.isKinematic != b->kinematic) {
    world.removeRigidBody(&body);
    b->inWorld = false;
    if (!rb.isKinematic) {
      // A body let go by its animation starts from rest (its derived velocity is not physical).
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    }
    InsertBody(b);  // applies everything else
    return;
  }
  const float mass = std::max(rb.mass, 1e-7f);
  if (!b->kinematic && mass != b->mass) {
    b->mass = mass;
    body.setMassProps(mass, b->unitInertia * mass);
    body.updateInertiaTensor();
  }
  const bool gravity = rb.useGravity && !b->kinematic;
  if (force || gravity != b->gravity) {
    b->gravity = gravity;
    if (gravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world.getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    body.activate(true);
  }
  if (force || rb.constraints != b->constraints) {
    b->constraints = rb.constraints;
    auto free = [&](RigidbodyConstraints f) { return HasConstraint(rb.constraints, f) ? 0.0f : 1.0f; };
    body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX), free(RigidbodyConstraints::FreezePositionY),
                                   free(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX), free(RigidbodyConstraints::FreezeRotationY),
                                    free(RigidbodyConstraints::FreezeRotationZ)));
  }
  if (force || rb.collisionDetectionMode != b->detection) {
    b->detection = rb.collisionDetectionMode;
    float smallest = 0.0f;
    for (ColliderProxy* p : b->solids) {
      const ColliderShape& d = p->desc;
      float r = 0.0f;
      switch (d.kind) {
        case ColliderShape::Kind::Box: r = std::min(d.halfExtents.x, std::min(d.halfExtents.y, d.halfExtents.z)); break;
        case ColliderShape::Kind::Sphere:
        case ColliderShape::Kind::Capsule: r = d.radius; break;
        default: {
          btVector3 mn, mx;
          if (p->shape) p->shape->getAabb(btTransform::getIdentity(), mn, mx);
          btVector3 e = (mx - mn) * 0.5f;
          r = std::min(e.x(), std::min(e.y(), e.z()));
        }
      }
      if (r > 0.0f && (smallest == 0.0f || r < smallest)) smallest = r;
    }
    if (b->detection != CollisionDetectionMode::Discrete && smallest > 0.0f) {
      // Sweep a sphere inside the body whenever it moves more than half its thinnest size in a step.
      b->sweepThreshold = smallest * 0.5f;
      b->sweepRadius = smallest * 0.8f;
    } else {
      b->sweepThreshold = b->sweepRadius = 0.0f;
    }
  }
}

void PhysicsWorldImpl::CleanPairs(btCollisionObject* obj) {
  if (obj && obj->getBroadphaseHandle())
    world.getPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), &dispatcher);
}

void PhysicsWorldImpl::CleanAllPairs() {
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) world.getPairCache()->cleanOverlappingPair(pairs[i], &dispatcher);
}

void PhysicsWorldImpl::ForgetTouches(ColliderProxy* p) {
  bool any = false;
  for (auto& t : touches)
    if (t.a == p || t.b == p) {
      t.a = t.b = nullptr;
      any = true;
    }
  if (!any) return;
  touches.erase(std::remove_if(touches.begin(), touches.end(), [](const TouchRecord& t) { return !t.a; }), touches.end());
  touchIndex.clear();
  for (size_t i = 0; i < touches.size(); ++i) touchIndex[PairKey(touches[i].a->id, touches[i].b->id)] = i;
}

// ================================================================ poses

void PhysicsWorldImpl::CheckHierarchy() {
  for (auto& owned : colliders) {
    ColliderProxy* p = owned.get();
    if (!p || !p->resolved) continue;
    bool moved = p->collider->isTrigger != p->isTrigger;
    const Transform* t = p->collider->GetTransform();
    for (Transform* expected : p->chain) {
      if (moved) break;
      if (t->GetParent() != expected) moved = true;
      t = expected;
    }
    if (!moved && !p->body && t->GetParent()) moved = true;  // a static collider's tree got a new root
    if (moved) Detach(p);
  }
}

void PhysicsWorldImpl::SyncPoses() {
  CheckHierarchy();
  Flush();
  if (layers.revision != layersRevision) {
    layersRevision = layers.revision;
    CleanAllPairs();
  }
  for (auto& owned : colliders) {
    ColliderProxy* p = owned.get();
    if (!p || !p->resolved || !p->shape) continue;
    Collider& c = *p->collider;
    const int layer = c.GetGameObject()->GetLayer();
    if (layer != p->layer) {
      p->layer = layer;
      CleanPairs(p->object ? p->object.get() : (p->body && p->body->inWorld ? p->body->body.get() : nullptr));
    }
    // Edited fields rebuild the shape.
    bool changed;
    if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
      Vector3 s = c.GetTransform()->GetLossyScale();
      changed = mesh->MeshRevision() != p->meshRevision || !(s == p->builtScale) ||
                mesh->vertices.size() != p->builtVertexCount || mesh->triangles.size() != p->builtTriangleCount ||
                mesh->convex != p->builtConvexFlag;
    } else {
      ColliderShape now = c.GetShape();
      changed = now.kind != p->desc.kind || !(now.center == p->desc.center) || !(now.halfExtents == p->desc.halfExtents) ||
                std::fabs(now.radius - p->desc.radius) > 1e-6f || std::fabs(now.height - p->desc.height) > 1e-6f ||
                now.direction != p->desc.direction;
    }
    if (changed) {
      Detach(p);
      continue;
    }
    const Transform* t = c.GetTransform();
    const Vector3 pos = t->GetPosition();
    const Quaternion rot = t->GetRotation();
    if (!p->body) {
      if (!p->appliedPose.Same(pos, rot)) {
        const btTransform w = ToBt(pos, rot) * p->shapeOffset;
        p->object->setWorldTransform(w);
        p->object->setInterpolationWorldTransform(w);
        world.updateSingleAabb(p->object.get());
        p->appliedPose.Set(pos, rot);
      }
    } else {
      const Transform* bt = p->body->rb->GetTransform();
      const btTransform rel = ToBt(bt->GetPosition(), bt->GetRotation()).inverse() * ToBt(pos, rot) * p->shapeOffset;
      if (!NearlySame(rel, p->localToBody)) {
        if (p->object) p->localToBody = rel;  // a trigger just follows at its new place
        else p->body->needsRebuild = true;
      }
    }
  }
  structureDirty = true;
  Flush();
  for (auto& b : bodies) {
    if (!b->built || !b->inWorld) continue;
    ApplySettings(b.get());
    SyncBodyPose(b.get());
    PlaceAttachedTriggers(b.get());
  }
}

void PhysicsWorldImpl::SyncBodyPose(BodyProxy* b) {
  const Transform* t = b->rb->GetTransform();
  const Vector3 pos = t->GetPosition();
  const Quaternion rot = t->GetRotation();
  btRigidBody& body = *b->body;
  if (b->hasMovePosition || b->hasMoveRotation) {
    btTransform current = b->ObjectPose();
    btTransform target(b->hasMoveRotation ? ToBt(b->moveRotation) : current.getRotation(),
                       b->hasMovePosition ? ToBt(b->movePosition) : current.getOrigin());
    b->hasMovePosition = b->hasMoveRotation = false;
    if (b->kinematic) {
      // Only the end pose: Bullet derives the velocity that carries the body there in this step.
      body.setWorldTransform(target * b->principal);
    } else {
      body.setCenterOfMassTransform(target * b->principal);
      body.activate(true);
    }
    world.updateSingleAabb(&body);
    b->syncedPose.valid = false;  // written back after the step
    return;
  }
  if (b->syncedPose.Same(pos, rot)) return;
  // Moved by code (or by a moving parent): the body is placed there; a dynamic body keeps its velocity.
  const btTransform w = ToBt(pos, rot) * b->principal;
  body.setCenterOfMassTransform(w);
  if (b->kinematic) {
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.activate(true);
  }
  world.updateSingleAabb(&body);
  b->syncedPose.Set(pos, rot);
}

void PhysicsWorldImpl::PlaceAttachedTriggers(BodyProxy* b) {
  if (b->triggers.empty() || !b->built) return;
  const btTransform objectPose = b->ObjectPose();
  for (ColliderProxy* p : b->triggers) {
    if (!p->object) continue;
    const btTransform w = objectPose * p->localToBody;
    p->object->setWorldTransform(w);
    p->object->setInterpolationWorldTransform(w);
    if (p->object->getBroadphaseHandle()) world.updateSingleAabb(p->object.get());
  }
}

void PhysicsWorldImpl::WriteBackPoses() {
  std::vector<BodyProxy*> moved;
  for (auto& b : bodies) {
    if (!b->built || !b->inWorld) continue;
    const bool movedByStep = b->body->isActive() || b->activeAtStepStart;
    if (b->kinematic ? !b->syncedPose.valid : (movedByStep || !b->syncedPose.valid)) moved.push_back(b.get());
  }
  for (BodyProxy* b : moved) b->depth = Depth(b->rb->GetTransform());
  // Parents first, so a child body's world pose is not shifted by its parent afterwards.
  std::stable_sort(moved.begin(), moved.end(), [](BodyProxy* x, BodyProxy* y) { return x->depth < y->depth; });
  for (BodyProxy* b : moved) {
    const btTransform pose = b->ObjectPose();
    b->rb->GetTransform()->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).Normalized());
  }
  for (BodyProxy* b : moved) {
    const Transform* t = b->rb->GetTransform();
    b->syncedPose.Set(t->GetPosition(), t->GetRotation());
    PlaceAttachedTriggers(b);
  }
}

// ================================================================ stepping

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
}

namespace {

// First solid surface a body's swept sphere meets, among the colliders its own colliders may touch.
struct BodySweep final : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorldImpl& impl;
  const BodyProxy& body;
  btVector3 motion;
  bool hit = false;

  BodySweep(const PhysicsWorldImpl& i, const BodyProxy& b, btVector3 m) : impl(i), body(b), motion(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (impl.BodyOf(obj) == &body || !obj->hasContactResponse()) return false;
    return obj->getUserIndex() != kOwnerBody || obj->getCollisionShape() != &impl.emptyShape;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    const ColliderProxy* other = impl.ProxyOf(r.m_hitCollisionObject, index);
    if (!other || other->isTrigger) return m_closestHitFraction;
    bool allowed = false;
    for (const ColliderProxy* own : body.solids) allowed = allowed || impl.PairAllowed(*own, *other);
    if (!allowed) return m_closestHitFraction;
    const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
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
    if (!b->built || !b->inWorld || b->kinematic || b->sweepThreshold <= 0.0f) continue;
    btRigidBody& body = *b->body;
    const btVector3 from = b->stepStartOrigin;
    const btVector3 to = body.getWorldTransform().getOrigin();
    if ((to - from).length2() <= b->sweepThreshold * b->sweepThreshold) continue;
    btSphereShape sphere(b->sweepRadius);
    BodySweep sweep(*this, *b, to - from);
    world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                          sweep, 0.0f);
    if (!sweep.hit) continue;
    // Held where the sphere touches; the next step's contact stops it and reports the collision.
    btTransform t = body.getWorldTransform();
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
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderProxy* ca = ProxyOf(o0, pt.m_index0);
      ColliderProxy* cb = ProxyOf(o1, pt.m_index1);
      if (!ca || !cb || ca == cb) continue;
      const bool trigger = ca->isTrigger || cb->isTrigger;
      if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
      if (!PairAllowed(*ca, *cb)) continue;  // a filter changed since the manifold was made
      const uint64_t key = PairKey(ca->id, cb->id);
      auto it = touchIndex.find(key);
      if (it == touchIndex.end()) {
        TouchRecord rec;
        rec.a = ca->id < cb->id ? ca : cb;
        rec.b = ca->id < cb->id ? cb : ca;
        rec.trigger = trigger;
        it = touchIndex.emplace(key, touches.size()).first;
        touches.push_back(std::move(rec));
      }
      TouchRecord& rec = touches[it->second];
      rec.stamp = stepStamp;
      if (trigger) continue;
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
}

namespace {

enum class Phase { Enter, Stay, Exit };

struct Report {
  bool trigger = false;
  Phase phase = Phase::Enter;
  Handle<Collider> self;
  Handle<Collider> other;
  Handle<GameObject> objects[2];
  Collision collision;
};

void Notify(Component& c, const Report& r, Collider* other) {
  if (r.trigger) {
    switch (r.phase) {
      case Phase::Enter: c.OnTriggerEnter(other); break;
      case Phase::Stay: c.OnTriggerStay(other); break;
      case Phase::Exit: c.OnTriggerExit(other); break;
    }
  } else {
    switch (r.phase) {
      case Phase::Enter: c.OnCollisionEnter(r.collision); break;
      case Phase::Stay: c.OnCollisionStay(r.collision); break;
      case Phase::Exit: c.OnCollisionExit(r.collision); break;
    }
  }
}

}  // namespace

void PhysicsWorldImpl::DeliverReports() {
  std::vector<Report> reports;
  auto side = [&](const TouchRecord& rec, bool fromA, Phase phase) {
    const ColliderProxy& self = fromA ? *rec.a : *rec.b;
    const ColliderProxy& other = fromA ? *rec.b : *rec.a;
    Report r;
    r.trigger = rec.trigger;
    r.phase = phase;
    r.self = self.handle;
    r.other = other.handle;
    GameObject* own = self.collider->GetGameObject();
    r.objects[0].Reset(own);
    if (self.body && self.body->rb->GetGameObject() != own) r.objects[1].Reset(self.body->rb->GetGameObject());
    if (!rec.trigger) {
      Collision& c = r.collision;
      c.collider = other.handle;
      if (other.body) c.rigidbody = other.body->handle;
      c.gameObject.Reset(other.body ? other.body->rb->GetGameObject() : other.collider->GetGameObject());
      c.thisCollider = self.handle;
      const btVector3 vSelf = self.body ? self.body->stepStartVelocity : btVector3(0, 0, 0);
      const btVector3 vOther = other.body ? other.body->stepStartVelocity : btVector3(0, 0, 0);
      c.relativeVelocity = FromBt(vOther - vSelf);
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
    }
    reports.push_back(std::move(r));
  };

  bool erased = false;
  for (TouchRecord& rec : touches) {
    Phase phase;
    if (rec.stamp == stepStamp) {
      phase = rec.fresh ? Phase::Enter : Phase::Stay;
      rec.fresh = false;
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
  if (erased) {
    touches.erase(std::remove_if(touches.begin(), touches.end(), [](const TouchRecord& t) { return !t.a; }), touches.end());
    touchIndex.clear();
    for (size_t i = 0; i < touches.size(); ++i) touchIndex[PairKey(touches[i].a->id, touches[i].b->id)] = i;
  }

  // Callbacks may disable, deactivate or destroy anything; every target is looked up again.
  std::vector<Handle<Component>> targets;
  for (int pass = 0; pass < 2; ++pass) {
    const bool triggers = pass == 0;
    for (const Report& r : reports) {
      if (r.trigger != triggers) continue;
      Collider* other = r.other.Get();
      if (!other || !r.self) continue;
      for (const Handle<GameObject>& h : r.objects) {
        GameObject* go = h.Get();
        if (!go) continue;
        targets.clear();
        const auto& comps = go->Components();
        for (size_t i = 1; i < comps.size(); ++i) targets.emplace_back(comps[i].get());
        for (const Handle<Component>& t : targets) {
          Component* c = t.Get();
          if (!c || !r.other) continue;
          Notify(*c, r, r.other.Get());
        }
      }
    }
  }
}

// ================================================================ geometry on Bullet poses

bool PhysicsWorldImpl::ContainsPoint(const ColliderProxy& p, const btVector3& point) const {
  if (!p.shape) return false;
  const btTransform frame = ShapeWorldTransform(p);
  const btVector3 local = frame.invXform(point);
  const ColliderShape& d = p.desc;
  constexpr float kInside = 1e-5f;
  switch (d.kind) {
    case ColliderShape::Kind::Box:
      return std::fabs(local.x()) < d.halfExtents.x - kInside && std::fabs(local.y()) < d.halfExtents.y - kInside &&
             std::fabs(local.z()) < d.halfExtents.z - kInside;
    case ColliderShape::Kind::Sphere: return local.length() < d.radius - kInside;
    case ColliderShape::Kind::Capsule: {
      const int axis = d.direction;
      const float a = std::max(0.0f, d.height * 0.5f - d.radius);
      btVector3 q(0, 0, 0);
      q[axis] = std::clamp(static_cast<float>(local[axis]), -a, a);
      return (local - q).length() < d.radius - kInside;
    }
    case ColliderShape::Kind::ConvexMesh: {
      btGjkEpaSolver2::sResults r;
      return btGjkEpaSolver2::SignedDistance(point, 0.0f, static_cast<const btConvexShape*>(p.shape.get()), frame, r) < -kInside;
    }
    case ColliderShape::Kind::TriangleMesh: return false;
  }
  return false;
}

btVector3 PhysicsWorldImpl::ClosestPoint(const ColliderProxy& p, const btVector3& point) const {
  if (!p.shape) return point;
  if (p.desc.kind == ColliderShape::Kind::ConvexMesh) {
    const btTransform frame = ShapeWorldTransform(p);
    btGjkEpaSolver2::sResults r;
    btScalar d = btGjkEpaSolver2::SignedDistance(point, 0.0f, static_cast<const btConvexShape*>(p.shape.get()), frame, r);
    return d > 0.0f ? r.witnesses[0] : point;
  }
  if (p.desc.kind == ColliderShape::Kind::TriangleMesh) {
    // Nearest point over the triangles (the mesh has no inside).
    const btTransform frame = ShapeWorldTransform(p);
    const Vector3 local = FromBt(frame.invXform(point));
    const auto& v = p.desc.points;
    const auto& tri = p.desc.triangles;
    Vector3 best = local;
    float bestD = Mathf::Infinity;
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
    return (mask >> p->layer & 1) != 0 && (triggers || !p->isTrigger);
  }
  return obj->getUserIndex() == kOwnerBody && obj->getCollisionShape() != &impl.emptyShape;
}

// The nearest entry of a ray into one collider's shape, in world space. Rays that start inside a
// solid shape do not enter it. 'dir' is unit length; hits beyond 'maxT' are ignored.
struct ShapeRayHit {
  float t = 0.0f;
  btVector3 normal{0, 0, 0};
  int triangle = -1;
};

struct SingleShapeRay final : btCollisionWorld::RayResultCallback {
  btVector3 normal{0, 0, 0};
  int triangle = -1;
  SingleShapeRay() { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

bool RayEntersShape(const PhysicsWorldImpl& impl, const ColliderProxy& p, const btVector3& from, const btVector3& dir,
                    float maxT, ShapeRayHit& out) {
  if (!p.shape) return false;
  const btTransform frame = impl.ShapeWorldTransform(p);
  const btVector3 o = frame.invXform(from);
  const btVector3 d = frame.getBasis().transpose() * dir;
  const ColliderShape& s = p.desc;
  switch (s.kind) {
    case ColliderShape::Kind::Box: {
      const btVector3 h = ToBt(s.halfExtents);
      float enter = -Mathf::Infinity, exit = Mathf::Infinity;
      int axis = -1;
      bool inside = true;
      for (int i = 0; i < 3; ++i) {
        inside = inside && std::fabs(o[i]) < h[i];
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
      if (inside || axis < 0 || enter < 0.0f || enter > maxT) return false;
      btVector3 n(0, 0, 0);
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
        if (abab <= 0) return a;
        return a + ab * std::clamp(static_cast<float>((q - a).dot(ab) / abab), 0.0f, 1.0f);
      };
      if ((o - closestOnSegment(o)).length2() < r * r) return false;  // starts inside
      float best = Mathf::Infinity;
      auto sphereAt = [&](const btVector3& c) {
        const btVector3 oc = o - c;
        const float bb = oc.dot(d), cc = oc.dot(oc) - r * r;
        const float disc = bb * bb - cc;
        if (disc < 0) return;
        const float t = -bb - std::sqrt(disc);
        if (t >= 0 && t < best) best = t;
      };
      sphereAt(a);
      if (abab > 0) {
        sphereAt(b);
        // The side: |(o + t d - a) x ab|^2 = r^2 |ab|^2 with the foot inside the segment.
        const btVector3 oa = o - a;
        const float abd = ab.dot(d), aboa = ab.dot(oa);
        const float qa = abab - abd * abd;
        const float qb = abab * oa.dot(d) - aboa * abd;
        const float qc = abab * oa.dot(oa) - aboa * aboa - r * r * abab;
        const float disc = qb * qb - qa * qc;
        if (qa > 1e-12f && disc >= 0) {
          const float t = (-qb - std::sqrt(disc)) / qa;
          const float y = aboa + t * abd;
          if (t >= 0 && y > 0 && y < abab && t < best) best = t;
        }
      }
      if (best > maxT) return false;
      const btVector3 hitLocal = o + d * best;
      btVector3 n = hitLocal - closestOnSegment(hitLocal);
      if (n.length2() > 0) n.normalize();
      out.t = best;
      out.normal = frame.getBasis() * n;
      return true;
    }
    case ColliderShape::Kind::ConvexMesh:
    case ColliderShape::Kind::TriangleMesh: {
      if (s.kind == ColliderShape::Kind::ConvexMesh && impl.ContainsPoint(p, from)) return false;
      const btVector3 to = from + dir * maxT;
      SingleShapeRay cb;
      btCollisionObject probe;  // stands for the collider in Bullet's single-shape test
      probe.setCollisionShape(p.shape.get());
      probe.setWorldTransform(frame);
      btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                      &probe, p.shape.get(), frame, cb);
      if (!cb.hasHit()) return false;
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
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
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
    if (!RayEntersShape(impl, *p, from, dir, all ? length : best, h)) return;
    if (!all) best = h.t;
    hits.push_back(RawHit{h.t / length, p, from + dir * h.t, h.normal, h.triangle});
  };
  for (const btCollisionObject* obj : candidates.objects) {
    if (obj->getUserIndex() == kOwnerCollider) test(static_cast<ColliderProxy*>(obj->getUserPointer()));
    else if (obj->getUserIndex() == kOwnerBody)
      for (ColliderProxy* p : static_cast<BodyProxy*>(obj->getUserPointer())->solids) test(p);
  }
  return hits;
}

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
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderProxy* p = impl.ProxyOf(r.m_hitCollisionObject, index);
    if (!p || (mask >> p->layer & 1) == 0 || (!triggers && p->isTrigger)) return m_closestHitFraction;
    // A sphere that already overlaps a collider at its origin does not report it.
    if ((impl.ClosestPoint(*p, from) - from).length() < radius - 1e-5f) return m_closestHitFraction;
    btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (normal.length2() > 0) normal.normalize();
    hits.push_back(RawHit{static_cast<float>(r.m_hitFraction), p, r.m_hitPointLocal, normal,
                          p->desc.kind == ColliderShape::Kind::TriangleMesh ? index : -1});
    if (all) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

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

// ================================================================ PhysicsWorld

PhysicsWorld::PhysicsWorld(Game& game) : impl_(std::make_unique<PhysicsWorldImpl>(game, *this)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Game& game) {
  if (auto* w = game.FindSystem<PhysicsWorld>()) return *w;
  return *game.AddSystem(std::make_unique<PhysicsWorld>(game));
}

Vector3 PhysicsWorld::GetGravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(Vector3 gravity) {
  impl_->world.setGravity(ToBt(gravity));
  for (auto& b : impl_->bodies)
    if (b->built && b->inWorld && !b->kinematic && b->gravity) b->body->activate(true);
}

void PhysicsWorld::SyncTransforms() { impl_->SyncPoses(); }

namespace {

// How far a query may usefully run: to just past the farthest object of the world.
float QueryLength(PhysicsWorldImpl& impl, const btVector3& origin, float maxDistance) {
  if (maxDistance <= 1e4f) return maxDistance;
  btVector3 mn, mx;
  impl.broadphase.getBroadphaseAabb(mn, mx);
  if (mn.x() > mx.x()) return 0.0f;
  float far = 0.0f;
  for (int i = 0; i < 8; ++i) {
    btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
    far = std::max(far, static_cast<float>((corner - origin).length()));
  }
  return std::min(maxDistance, far + kQuerySlack);
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  if (!(maxDistance > 0.0f) || direction.SqrMagnitude() < 1e-12f) return false;
  const Vector3 dir = direction.Normalized();
  const btVector3 from = ToBt(origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return false;
  std::vector<RawHit> hits = CastRay(w, from, ToBt(dir), length, layerMask, w.SeesTriggers(q), false);
  if (hits.empty()) return false;
  auto best = std::min_element(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  hit = ToHit(*best, length);
  return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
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
  std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.fraction < b.fraction; });
  for (const RawHit& h : hits) out.push_back(ToHit(h, length));
  return out;
}

bool PhysicsWorld::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction q) {
  const Vector3 d = end - start;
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
  auto best = std::min_element(cb.hits.begin(), cb.hits.end(), [](auto& x, auto& y) { return x.fraction < y.fraction; });
  hit = ToHit(*best, length);
  return true;
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                              QueryTriggerInteraction q) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::SphereCast(const Ray& ray, float radius, float maxDistance, int layerMask, QueryTriggerInteraction q) {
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

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  PhysicsWorldImpl& w = *impl_;
  if (autoSyncTransforms) w.SyncPoses();
  w.Flush();
  std::vector<Collider*> out;
  if (!(radius >= 0.0f)) return out;
  const btVector3 c = ToBt(position);
  const btVector3 r(radius, radius, radius);
  AabbCollector found;
  w.broadphase.aabbTest(c - r, c + r, found);
  const bool triggers = w.SeesTriggers(q);
  auto test = [&](ColliderProxy* p) {
    if (!p || !p->shape || (layerMask >> p->layer & 1) == 0 || (!triggers && p->isTrigger)) return;
    if ((w.ClosestPoint(*p, c) - c).length2() <= radius * radius + 1e-8f) out.push_back(p->collider);
  };
  for (const btCollisionObject* obj : found.objects) {
    if (obj->getUserIndex() == kOwnerCollider) test(static_cast<ColliderProxy*>(obj->getUserPointer()));
    else if (obj->getUserIndex() == kOwnerBody)
      for (ColliderProxy* p : static_cast<BodyProxy*>(obj->getUserPointer())->solids) test(p);
  }
  return out;
}

bool PhysicsWorld::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  return !OverlapSphere(position, radius, layerMask, q).empty();
}

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (!impl_->layers.SetIgnore(layer1, layer2, ignore))
    impl_->game.GetLog().Warning(fmt::format("IgnoreLayerCollision: layers {} and {} must be 0..31", layer1, layer2));
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const { return !impl_->layers.Collide(layer1, layer2); }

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
  auto drop = [](std::vector<uint32_t>& list, uint32_t id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); };
  if (ignore) {
    if (!w.ignoredPairs.insert(key).second) return;
    pa->ignored.push_back(pb->id);
    pb->ignored.push_back(pa->id);
  } else {
    if (!w.ignoredPairs.erase(key)) return;
    drop(pa->ignored, pb->id);
    drop(pb->ignored, pa->id);
  }
  for (ColliderProxy* p : {pa, pb})
    w.CleanPairs(p->object ? p->object.get() : (p->body && p->body->inWorld ? p->body->body.get() : nullptr));
}

bool PhysicsWorld::GetIgnoreCollision(Collider* a, Collider* b) const {
  if (!a || !b || !a->Proxy() || !b->Proxy()) return false;
  return impl_->ignoredPairs.count(PhysicsWorldImpl::PairKey(a->Proxy()->id, b->Proxy()->id)) != 0;
}

int PhysicsWorld::BodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::ColliderCount() const { return impl_->colliderCount; }
int PhysicsWorld::TouchingPairCount() const { return static_cast<int>(impl_->touches.size()); }

void PhysicsWorld::FixedStep(float dt) { impl_->Step(dt); }

void PhysicsWorld::OnObjectDestroyed(Object& object) {
  if (auto* c = dynamic_cast<Collider*>(&object)) {
    if (c->Proxy()) impl_->RemoveCollider(c->Proxy());
  } else if (auto* rb = dynamic_cast<Rigidbody*>(&object)) {
    if (rb->Proxy()) impl_->RemoveBody(rb->Proxy());
  }
}

void PhysicsWorld::Register(Collider& collider) {
  if (!collider.Proxy()) impl_->AddCollider(collider);
}

void PhysicsWorld::Unregister(Collider& collider) {
  if (ColliderProxy* p = collider.Proxy()) impl_->RemoveCollider(p);
}

void PhysicsWorld::Register(Rigidbody& body) {
  if (!body.Proxy()) impl_->AddBody(body);
}

void PhysicsWorld::Unregister(Rigidbody& body) {
  if (BodyProxy* p = body.Proxy()) impl_->RemoveBody(p);
}

// ================================================================ results and single-collider casts

Transform* RaycastHit::GetTransform() const {
  if (Rigidbody* rb = rigidbody.Get()) return rb->GetTransform();
  if (Collider* c = collider.Get()) return c->GetTransform();
  return nullptr;
}

GameObject* RaycastHit::GetGameObject() const {
  Transform* t = GetTransform();
  return t ? t->GetGameObject() : nullptr;
}

Transform* Collision::GetTransform() const {
  GameObject* go = gameObject.Get();
  return go ? go->GetTransform() : nullptr;
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  ColliderProxy* p = link_.proxy;
  if (!p) return false;
  p->world->Flush();
  p = link_.proxy;
  if (!p || !p->resolved || !p->shape || !(maxDistance > 0.0f)) return false;
  PhysicsWorldImpl& w = *p->world;
  const btVector3 from = ToBt(ray.origin);
  const float length = QueryLength(w, from, maxDistance);
  if (length <= 0.0f) return false;
  ShapeRayHit h;
  const btVector3 dir = ToBt(ray.direction.Normalized());
  if (!RayEntersShape(w, *p, from, dir, length, h)) return false;
  hit = ToHit(RawHit{h.t / length, p, from + dir * h.t, h.normal, h.triangle}, length);
  return true;
}

}  // namespace bh
