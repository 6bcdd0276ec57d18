// Keeping the Bullet world in step with the components: registering colliders, bodies and joints,
// attaching colliders to their bodies, building shapes and compounds, and following Transforms.
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCollider.h"

namespace bh {

namespace {

// Rounding of hull shapes (kept inside their vertices), and of flat hulls that cannot be shrunk.
constexpr float kHullMargin = 0.01f;
constexpr float kFlatHullMargin = 0.001f;

// Positions may differ by up to 1e-5 units (1e-10 is the squared distance) and rotations by
// roughly a thousandth of a radian. The absolute value is needed because q and -q are the same
// rotation, with a dot product of -1.
bool NearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
  return std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-7f;
}

}  // namespace

// ================================================================ registration

ColliderProxy* PhysicsWorldImpl::AddCollider(Collider& c) {
  // The id is the slot in colliders, and RemoveCollider hands it back for reuse. With slots 0 to 4
  // filled and slot 2 freed, the next collider gets 2; with none free it gets 5.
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
  // The kind is settled once here. TakeFields and FieldsChanged cast by this tag without checking
  // again, so it must match the real class.
  if (dynamic_cast<BoxCollider*>(&c))
    p->type = ColliderProxy::Type::Box;
  else if (dynamic_cast<SphereCollider*>(&c))
    p->type = ColliderProxy::Type::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(&c))
    p->type = ColliderProxy::Type::Capsule;
  else if (dynamic_cast<MeshCollider*>(&c))
    p->type = ColliderProxy::Type::Mesh;
  colliders[id] = std::move(owned);
  ++colliderCount;
  c.SetProxy(p);
  // No shape or Bullet object exists yet: the next Flush resolves the queue, and it returns at
  // once unless structureDirty is set.
  pendingResolve.push_back(p);
  structureDirty = true;
  return p;
}

// Detach goes first because it queues a resolved proxy again; erasing from pendingResolve
// afterwards leaves no pointer to the proxy there. Touch records hold raw pointers too, so they
// are dropped before the slot is reset.
void PhysicsWorldImpl::RemoveCollider(ColliderProxy* p) {
  Detach(p);
  pendingResolve.erase(std::remove(pendingResolve.begin(), pendingResolve.end(), p), pendingResolve.end());
  ForgetTouches(p);
  // An ignored pair is noted in ignoredPairs and in the lists of both colliders. All three are
  // cleared, or a later collider given this id would inherit the ignored pairs.
  for (uint32_t other : p->ignored) {
    ignoredPairs.erase(PairKey(p->id, other));
    if (other < colliders.size() && colliders[other]) {
      auto& list = colliders[other]->ignored;
      list.erase(std::remove(list.begin(), list.end(), p->id), list.end());
    }
  }
  if (p->collider) p->collider->SetProxy(nullptr);
  // The id is copied out because resetting the slot destroys p.
  const uint32_t id = p->id;
  colliders[id].reset();
  freeIds.push_back(id);
  --colliderCount;
}

// Undoes Resolve: takes the collider out of the Bullet world and off its body, then queues it to
// be resolved afresh. The proxy, its id and its shape stay; the shape is replaced when BuildShape
// next runs.
void PhysicsWorldImpl::Detach(ColliderProxy* p) {
  FiltersChanged();
  if (p->object) {
    // The world keeps a plain pointer to the object, so it has to leave the world before it is
    // destroyed.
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
  // An unresolved proxy is already waiting in the queue, so the check keeps it from being queued
  // twice.
  if (p->resolved) {
    p->resolved = false;
    pendingResolve.push_back(p);
    structureDirty = true;
  }
}

// Makes the proxy alone; the btRigidBody comes with the first RebuildBody, and until then built is
// what other methods test. The detached colliders find the new body when Flush resolves them,
// since Resolve looks for a Rigidbody that has a proxy.
BodyProxy* PhysicsWorldImpl::AddBody(Rigidbody& rb) {
  auto owned = std::make_unique<BodyProxy>();
  BodyProxy* b = owned.get();
  b->world = this;
  b->rb = &rb;
  b->transform = rb.GetTransform();
  b->handle.Reset(&rb);
  bodies.push_back(std::move(owned));
  rb.SetProxy(b);
  // Colliders below the new body may have belonged to an ancestor's body or been static.
  for (Collider* c : rb.GetComponentsInChildren<Collider>(false))
    if (ColliderProxy* p = c->Proxy()) Detach(p);
  // Set here as well as in Detach: a body with no colliders below it detaches nothing, and Flush
  // would otherwise return early without looking at it.
  structureDirty = true;
  return b;
}

// Constraints go before the body because they refer to its btRigidBody. The colliders outlive the
// body: they are queued again, and Resolve gives them to a body further up the tree or makes them
// static.
void PhysicsWorldImpl::RemoveBody(BodyProxy* b) {
  FiltersChanged();
  DropJointsOf(b);
  if (b->inWorld) world.removeRigidBody(b->body.get());
  b->inWorld = false;
  // Copied because the body's own lists are emptied before the members are walked.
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
  // Erasing the owning pointer destroys b, so this has to be the last use of it.
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& o) { return o.get() == b; });
  if (it != bodies.end()) bodies.erase(it);
}

// ================================================================ building

btTransform PhysicsWorldImpl::ColliderObjectPose(const Collider& c) const {
  // Position and rotation without scale. A change of scale reaches physics as a newly built shape
  // instead, see SyncPoses.
  const Transform* t = c.GetTransform();
  return ToBt(t->GetPosition(), t->GetRotation());
}

// Asks the physics side first: the collider's own object, then its built body, and the Transform
// when neither exists. localToBody already contains shapeOffset, which is why the body case does
// not multiply by it again.
btTransform PhysicsWorldImpl::ShapeWorldTransform(const ColliderProxy& p) const {
  if (p.object) return p.object->getWorldTransform();
  if (p.body && p.body->built) return p.body->ObjectPose() * p.localToBody;
  return ColliderObjectPose(*p.collider) * p.shapeOffset;
}

// Hull points are stored relative to hullCentroid, while the points in the description are not.
// Taking the centroid off again gives the frame in which the description's own points are right;
// for other shapes it is zero and changes nothing.
ShapePose PhysicsWorldImpl::DescriptionPose(const ColliderProxy& p) const {
  btTransform frame = ShapeWorldTransform(p) * Translation(-p.hullCentroid);
  return {FromBt(frame.getOrigin()), FromBt(frame.getRotation())};
}

// Colliders are resolved first, then bodies rebuilt, then joints built, since each stage needs the
// result of the one before. Resolve merely marks a body, so five new colliders on one body cost a
// single compound.
void PhysicsWorldImpl::Flush() {
  if (!structureDirty) return;
  structureDirty = false;
  FiltersChanged();
  for (int round = 0; round < 8 && !pendingResolve.empty(); ++round) {
    // Swapped out before the walk, so a proxy queued meanwhile lands in the next round instead of
    // growing the list under the loop. Eight rounds bound the work.
    std::vector<ColliderProxy*> list;
    list.swap(pendingResolve);
    for (ColliderProxy* p : list)
      if (!p->resolved) Resolve(p);
  }
  for (auto& b : bodies)
    if (b->needsRebuild) RebuildBody(b.get());
  BuildJoints();
}

// Climbs from the collider's own object to the nearest Rigidbody that has a proxy, noting the
// ancestors passed. For a collider on a hand, under an arm, under a torso with the body, chain
// holds arm and torso; with the body on the hand itself it stays empty. CheckHierarchy later
// compares the tree with this chain.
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
  // Set even if the shape then fails, so an inert collider is not tried again at each Flush.
  // SyncPoses detaches it once its fields change.
  p->resolved = true;
  if (!BuildShape(p)) {
    p->body = nullptr;  // inert until its fields make a valid shape
    return;
  }
  // A solid on a body becomes a child of the body's compound and has no object of its own.
  // Triggers need an object apart, because the no-response flag belongs to a whole object and
  // would make the body's solids passable too. Colliders without a body get a static object.
  if (body && !p->isTrigger) {
    body->solids.push_back(p);
    body->needsRebuild = true;
  } else {
    if (body) body->triggers.push_back(p);
    InsertObject(p);
  }
}

// Builds the Bullet shape and records the fields, matrix and scale it was built from, which
// CheckHierarchy and SyncPoses compare against later. The Bullet world must no longer refer to the
// old shape when this runs. False means there is no shape, and Resolve leaves the collider inert.
bool PhysicsWorldImpl::BuildShape(ColliderProxy* p) {
  Collider& c = *p->collider;
  // The triangle shape points into meshArray, so it is destroyed first.
  p->shape.reset();
  p->meshArray.reset();
  p->desc = c.GetShape();
  p->hullCentroid = btVector3(0, 0, 0);
  TakeFields(*p);
  p->transform = c.GetTransform();
  // The matrix is read before the revision on purpose: reading brings a stale pose up to date, and
  // later changes count in the revision only after that.
  p->seenMatrix = p->transform->LocalToWorldMatrix();
  p->seenRevision = p->transform->PoseRevision();
  p->seenRevisionValid = true;
  // A mesh remembers its scale so that SyncPoses can tell a rescale without having the whole point
  // list described again.
  if (p->type == ColliderProxy::Type::Mesh) p->builtScale = c.GetTransform()->GetLossyScale();
  ColliderShape& d = p->desc;
  const std::string& name = c.GetName();

  if (d.kind == ColliderShape::Kind::TriangleMesh) {
    // An index beyond the points would make Bullet read outside meshVertices. With 4 points the
    // indices 0 to 3 pass and 4 fails; a list of 7 indices fails because it is not whole
    // triangles.
    bool valid = d.triangles.size() % 3 == 0;
    for (int i : d.triangles) valid = valid && i >= 0 && static_cast<size_t>(i) < d.points.size();
    if (!valid) {
      WarnOnce("mesh:" + std::to_string(c.GetInstanceID()),
               fmt::format("MeshCollider on '{}' has triangle indices outside its {} vertices (or not three per "
                           "triangle); using the convex hull",
                           name, d.points.size()));
      d.kind = ColliderShape::Kind::ConvexMesh;
    } else if (p->body) {
      // Bullet's triangle mesh shape is meant for objects that do not move, so a kinematic body
      // gets the hull as well, just without the warning.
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
      // A box may be flat in its description. Half extents of (1, 0, 1) become (1, 0.0001, 1), so
      // the shape keeps some thickness and some volume.
      btVector3 h = ToBt(d.halfExtents);
      h.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
      shape = std::make_unique<btBoxShape>(h);
      break;
    }
    case ColliderShape::Kind::Sphere:
      shape = std::make_unique<btSphereShape>(std::max(d.radius, 1e-4f));
      break;
    case ColliderShape::Kind::Capsule: {
      // The described height includes both round ends, while Bullet wants the length between the
      // centres of the end spheres. Height 2 with radius 0.5 gives 1; height 1 with radius 0.5
      // gives 0 and becomes a plain sphere.
      const float r = std::max(d.radius, 1e-4f);
      const float straight = d.height - 2.0f * r;
      if (straight <= 1e-5f)
        shape = std::make_unique<btSphereShape>(r);
      else if (d.direction == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, straight);
      else if (d.direction == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, straight);
      else
        shape = std::make_unique<btCapsuleShape>(r, straight);
      break;
    }
    case ColliderShape::Kind::ConvexMesh: {
      if (d.points.empty()) {
        WarnOnce("empty:" + std::to_string(c.GetInstanceID()),
                 fmt::format("MeshCollider on '{}' has no vertices; it takes no part in physics", name));
        return false;
      }
      // The centre of the bounding box, not the centre of mass. Points with x from 2 to 4 give 3
      // and are stored as -1 to 1; shapeOffset puts the 3 back.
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
      // The shrink is limited to a quarter of the hull's inner radius, so the margin must be the
      // amount returned, not the one asked for. A cube of half size 0.5 shrinks by the full 0.01,
      // while a plate of half thickness 0.02 shrinks by 0.005.
      const btScalar shrunk = computer.compute(coords.data(), static_cast<int>(3 * sizeof(float)),
                                               static_cast<int>(d.points.size()), kHullMargin, 0.25f);
      auto hull = std::make_unique<btConvexHullShape>();
      if (shrunk > 0.0f && computer.vertices.size() > 0) {
        for (int i = 0; i < computer.vertices.size(); ++i) hull->addPoint(computer.vertices[i], false);
        hull->setMargin(shrunk);
      } else {
        // Nothing could be shrunk, as with points in one plane: the points are used as they are,
        // and the surface lies the small margin outside them.
        for (size_t i = 0; i + 2 < coords.size(); i += 3)
          hull->addPoint(btVector3(coords[i], coords[i + 1], coords[i + 2]), false);
        hull->setMargin(kFlatHullMargin);
      }
      // The points were added without updating the bounds, so these are computed once here, after
      // the margin that counts in them is set.
      hull->recalcLocalAabb();
      shape = std::move(hull);
      break;
    }
    case ColliderShape::Kind::TriangleMesh: {
      // The vertex array keeps pointers and copies nothing, so vertices and indices live in the
      // proxy. Neither vector may be changed while the shape exists, as growing could move its
      // storage.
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

// Makes the object for a collider that is not part of a compound: a static solid, a static trigger
// or a trigger carried by a body.
void PhysicsWorldImpl::InsertObject(ColliderProxy* p) {
  FiltersChanged();
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(p->shape.get());
  obj->setUserPointer(p);
  obj->setUserIndex(kOwnerCollider);
  obj->setFriction(kFriction);
  obj->setRestitution(0.0f);
  // A carried trigger is kinematic because PlaceAttachedTriggers keeps moving it; without a body
  // the object counts as scenery.
  int flags = p->body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (p->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  obj->setCollisionFlags(flags);
  const Transform* t = p->collider->GetTransform();
  const btTransform pose = ToBt(t->GetPosition(), t->GetRotation());
  obj->setWorldTransform(pose * p->shapeOffset);
  obj->setInterpolationWorldTransform(pose * p->shapeOffset);
  // Scenery starts out asleep, so GatherTouches sees a pair with it as asleep once the body
  // sleeps. A carried trigger stays active and keeps noticing what it meets while its body sleeps.
  obj->forceActivationState(p->body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  if (p->body) {
    const Transform* bt = p->body->rb->GetTransform();
    // Both poses come from Transforms read at the same moment, so the offset is right even where
    // the body's physics pose differs from its Transform. PlaceAttachedTriggers applies it to the
    // physics pose.
    p->localToBody = ToBt(bt->GetPosition(), bt->GetRotation()).inverse() * pose * p->shapeOffset;
  }
  p->appliedPose.Set(t->GetPosition(), t->GetRotation());
  world.addCollisionObject(obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  p->object = std::move(obj);
}

// Builds the compound, mass properties and frames from the current solids and puts the body back
// into the world. A body built before keeps its physics pose and velocities; a new one starts from
// its Transform and the velocities set before it existed.
void PhysicsWorldImpl::RebuildBody(BodyProxy* b) {
  FiltersChanged();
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
    // Let go by its animation in the same breath as its colliders changed: from rest, as below.
    if (b->kinematic && !rb.isKinematic) linear = angular = btVector3(0, 0, 0);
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
  // For a body without solids: one unit of inertia per unit of mass about each axis, so with mass
  // 2 it can still turn as if its inertia were (2, 2, 2).
  btVector3 inertia(1, 1, 1);
  if (!used.empty()) {
    compound = std::make_unique<btCompoundShape>(true, static_cast<int>(used.size()));
    float total = 0.0f;
    // Mass is shared out by volume: volumes 1 and 3 give 0.25 and 0.75. The shares add up to 1, so
    // the inertia is per unit of mass and a new mass merely scales it. If the volumes are all
    // zero, the shares are equal.
    for (ColliderProxy* p : used) total += p->volume;
    std::vector<btScalar> masses;
    for (ColliderProxy* p : used) {
      p->localToBody = transformPose.inverse() * ColliderObjectPose(*p->collider) * p->shapeOffset;
      compound->addChildShape(p->localToBody, p->shape.get());
      masses.push_back(total > 0.0f ? p->volume / total : 1.0f / static_cast<float>(used.size()));
    }
    compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // Bullet turns a body about its shape's origin, so the children move until the centre of mass
    // lies there. With equal children at x 0 and 2, principal sits at 1 and they go to -1 and 1.
    // localToBody itself stays relative to the Transform.
    const btTransform toPrincipal = principal.inverse();
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      compound->updateChildTransform(i, toPrincipal * used[static_cast<size_t>(i)]->localToBody, false);
    compound->recalculateLocalAabb();
    // Bullet treats zero inertia as unable to turn about that axis, so a tiny value takes its
    // place.
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], btScalar(1e-6f));
  }
  b->principal = principal;
  b->unitInertia = inertia;

  btCollisionShape* shape = compound ? static_cast<btCollisionShape*>(compound.get()) : &emptyShape;
  // The btRigidBody is made once and kept through later rebuilds, so constraints that refer to it
  // stay valid; shape, mass and pose are replaced around it.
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
    // Records that body and Transform agree, so SyncBodyPose does not take the new body for one
    // moved by code.
    b->syncedPose.Set(t->GetPosition(), t->GetRotation());
    rb.link_.pendingVelocity = rb.link_.pendingAngularVelocity = Vector3::zero();
  }
  b->body->setCollisionShape(shape);
  b->compound = std::move(compound);  // the old compound goes only now that nothing refers to it
  // Bullet's pose is that of the centre of mass, hence the object's pose times principal.
  b->body->setCenterOfMassTransform(objectPose * principal);
  b->body->setLinearVelocity(linear);
  b->body->setAngularVelocity(angular);
  InsertBody(b);
  b->depth = Depth(t);
  // Triggers and joint frames come after the new principal and pose are in place. Joint frames are
  // measured from the centre of mass, which a changed compound may have shifted.
  PlaceAttachedTriggers(b);
  RefreshJointFrames(b);
}

// Mass and flags are set before the body is added, because Bullet sorts it among the static or
// moving bodies by its flags at that moment. The body must be out of the world when this is
// called.
void PhysicsWorldImpl::InsertBody(BodyProxy* b) {
  FiltersChanged();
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
  b->resting = false;  // pairs with everything it may touch, found as it is inserted
  world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b->inWorld = true;
  // Forced because a plain change of state is refused while deactivation is disabled: a body that
  // was kinematic would otherwise stay unable to sleep.
  body.forceActivationState(b->kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.setDeactivationTime(0.0f);
  // Forced because the remembered settings may equal the fields while the solids, and so the sweep
  // sizes, have changed.
  ApplySettings(b, true);
}

// Carries the Rigidbody's fields over to Bullet. SyncPoses calls it for each body in the world, so
// fields are compared with the remembered values and unchanged ones cost little.
void PhysicsWorldImpl::ApplySettings(BodyProxy* b, bool force) {
  Rigidbody& rb = *b->rb;
  btRigidBody& body = *b->body;
  if (!b->inWorld) return;
  // Changing between kinematic and dynamic needs a removal and a new insertion, as Bullet files
  // the body by its flags when it is added. InsertBody updates kinematic first, so its own call of
  // this method does not come back here.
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
      // The flag stops Bullet from giving the body the world's gravity again when it is added
      // anew; the zero removes what it has now.
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    // A sleeping body would not notice the change: one resting in mid-air without gravity must
    // wake to fall.
    body.activate(true);
  }
  if (force || rb.constraints != b->constraints) {
    b->constraints = rb.constraints;
    // Bullet multiplies motion by these factors, so 0 freezes an axis and 1 leaves it free.
    // Freezing position Y alone gives (1, 0, 1).
    auto free = [&](RigidbodyConstraints f) { return HasConstraint(rb.constraints, f) ? 0.0f : 1.0f; };
    body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                   free(RigidbodyConstraints::FreezePositionY),
                                   free(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                    free(RigidbodyConstraints::FreezeRotationY),
                                    free(RigidbodyConstraints::FreezeRotationZ)));
  }
  if (force || rb.collisionDetectionMode != b->detection) {
    b->detection = rb.collisionDetectionMode;
    // The smallest radius among the solids, with zero meaning none found yet. A box with half
    // extents (1, 0.2, 1) and a sphere of radius 0.5 give 0.2, hence a threshold of 0.1 and a
    // sweep radius of 0.16.
    float smallest = 0.0f;
    for (ColliderProxy* p : b->solids) {
      const ColliderShape& d = p->desc;
      float r = 0.0f;
      switch (d.kind) {
        case ColliderShape::Kind::Box:
          r = std::min(d.halfExtents.x, std::min(d.halfExtents.y, d.halfExtents.z));
          break;
        case ColliderShape::Kind::Sphere:
        case ColliderShape::Kind::Capsule:
          r = d.radius;
          break;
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
      // SweepFastBodies skips a body whose threshold is zero.
      b->sweepThreshold = b->sweepRadius = 0.0f;
    }
  }
}

// The pairs stay in the cache but lose their collision algorithm and with it the old contact
// points, so contacts made under the former layers do not linger.
void PhysicsWorldImpl::CleanPairs(btCollisionObject* obj) {
  FiltersChanged();
  if (obj && obj->getBroadphaseHandle())
    world.getPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), &dispatcher);
}

void PhysicsWorldImpl::CleanAllPairs() {
  FiltersChanged();
  // Sleeping bodies have no pairs with what they lie on, so cleaning pairs does not reach those.
  // The flag makes UpdateResting renew their broadphase entries.
  restingStale = true;
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) world.getPairCache()->cleanOverlappingPair(pairs[i], &dispatcher);
}

// Ends the collider's touches without an Exit report. The records hold plain pointers, so this
// must happen before a proxy is destroyed.
void PhysicsWorldImpl::ForgetTouches(ColliderProxy* p) {
  bool any = false;
  for (auto& t : touches)
    if (t.a == p || t.b == p) {
      t.a = t.b = nullptr;
      any = true;
    }
  if (any) CompactTouches();
}

// Drops the records whose a was set to null. Erasing shifts the rest, so the index is filled anew:
// with record 1 of 0, 1 and 2 gone, record 2 moves to 1 and its key must point there.
void PhysicsWorldImpl::CompactTouches() {
  touches.erase(std::remove_if(touches.begin(), touches.end(), [](const TouchRecord& t) { return !t.a; }),
                touches.end());
  touchIndex.Clear();
  for (size_t i = 0; i < touches.size(); ++i)
    touchIndex.Insert(PairKey(touches[i].a->id, touches[i].b->id), static_cast<uint32_t>(i));
}

// ================================================================ joints

JointProxy* PhysicsWorldImpl::AddJoint(Joint& j) {
  // The constraint is made by BuildJoints in a later Flush, when the bodies it needs are built and
  // in the world.
  auto owned = std::make_unique<JointProxy>();
  JointProxy* p = owned.get();
  p->world = this;
  p->joint = &j;
  joints.push_back(std::move(owned));
  j.SetProxy(p);
  structureDirty = true;
  return p;
}

void PhysicsWorldImpl::RemoveJoint(JointProxy* p) {
  // The world holds a plain pointer to the constraint, so it is taken out before the proxy that
  // owns it goes.
  if (p->constraint) world.removeConstraint(p->constraint.get());
  if (p->joint) p->joint->SetProxy(nullptr);
  joints.erase(std::find_if(joints.begin(), joints.end(), [p](auto& o) { return o.get() == p; }));
}

// The joint proxies stay, with the frames they took, so a joint built again later holds its bodies
// in the relation it first had.
void PhysicsWorldImpl::DropJointsOf(BodyProxy* b) {
  for (auto& j : joints) {
    if (j->own != b && j->other != b) continue;
    if (j->constraint) world.removeConstraint(j->constraint.get());
    j->constraint.reset();
    j->own = j->other = nullptr;
  }
}

namespace {

// The joint's frame in world space: origin at the anchor, x along the axis, y along the swing axis.
btTransform JointWorldFrame(const Joint& j) {
  const Transform* t = j.GetTransform();
  // x is the twist axis and falls back to the world's x when the axis is zero. y then loses its
  // part along x, which makes the two perpendicular even if the given axes are not.
  btVector3 x = ToBt(t->TransformDirection(j.axis));
  if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 y = btVector3(0, 1, 0);
  if (auto* cj = dynamic_cast<const CharacterJoint*>(&j)) y = ToBt(t->TransformDirection(cj->swingAxis));
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) {
    // Both axes were parallel, so another perpendicular is taken. For an x of (0, 1, 0) the cross
    // product with (1, 0, 0) gives (0, 0, -1). The test at 0.9 avoids crossing x with an axis
    // almost equal to itself.
    y = x.cross(std::fabs(x.x()) < 0.9f ? btVector3(1, 0, 0) : btVector3(0, 1, 0));
  }
  y.normalize();
  const btVector3 z = x.cross(y);
  // The constructor takes rows, so the three axes are passed as columns.
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  return btTransform(basis, ToBt(t->TransformPoint(j.anchor)));
}

}  // namespace

// Builds the joints that have no constraint yet. One whose bodies are not ready is passed over and
// looked at again in a later Flush.
void PhysicsWorldImpl::BuildJoints() {
  for (auto& owned : joints) {
    JointProxy* p = owned.get();
    if (p->constraint) continue;
    Joint& j = *p->joint;
    Rigidbody* rb = j.GetComponent<Rigidbody>();
    BodyProxy* own = rb ? rb->Proxy() : nullptr;
    if (!own || !own->built || !own->inWorld) {
      if (!rb)
        WarnOnce("joint:" + std::to_string(j.GetInstanceID()),
                 fmt::format("{} on '{}' needs a Rigidbody on its object", j.GetTypeName(), j.GetName()));
      continue;
    }
    // Stays null for a joint that names no partner, which then ties its body to a fixed point in
    // the world.
    BodyProxy* other = nullptr;
    if (j.connectedBody.IsDestroyed()) continue;  // its partner is gone: the joint holds no more
    if (Rigidbody* connected = j.connectedBody.Get()) {
      other = connected->Proxy();
      if (!other || !other->built || !other->inWorld || other == own) continue;  // waits for it to be active
    }
    // Taken from the Transforms at the first build and kept. Taking them again at a later build
    // would make whatever pose the bodies then have the joint's new rest pose.
    if (!p->framesTaken) {
      const btTransform frame = JointWorldFrame(j);
      const Transform* ta = rb->GetTransform();
      p->inObjectA = ToBt(ta->GetPosition(), ta->GetRotation()).inverse() * frame;
      if (other) {
        const Transform* tb = other->rb->GetTransform();
        p->inObjectB = ToBt(tb->GetPosition(), tb->GetRotation()).inverse() * frame;
      } else {
        p->inObjectB = frame;
      }
      p->framesTaken = true;
    }
    p->own = own;
    p->other = other;
    // Bullet wants frames relative to the centre of mass. The body's pose is object times
    // principal, so the inverse cancels principal and the anchor stays where it was on the object.
    const btTransform frameA = own->principal.inverse() * p->inObjectA;
    const btTransform frameB = other ? other->principal.inverse() * p->inObjectB : p->inObjectB;
    btRigidBody& bodyB = other ? *other->body : btTypedConstraint::getFixedBody();
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*own->body, bodyB, frameA, frameB, RO_XYZ);
    // Equal lower and upper limits lock an axis, so the two anchors are held together.
    c->setLinearLowerLimit(btVector3(0, 0, 0));
    c->setLinearUpperLimit(btVector3(0, 0, 0));
    if (auto* cj = dynamic_cast<CharacterJoint*>(&j)) {
      // Sorted because Bullet reads a lower limit above the upper one as a free axis. Limits given
      // as 20 and -70 become -70 to 20.
      const float low = std::min(cj->lowTwistLimit.limit, cj->highTwistLimit.limit);
      const float high = std::max(cj->lowTwistLimit.limit, cj->highTwistLimit.limit);
      // This is the middle angle of the XYZ order, which covers just -90 to 90 degrees, so it is
      // kept short of the ends. A swing of 120 becomes 85, and -30 counts as 30.
      const float s1 = std::clamp(std::fabs(cj->swing1Limit.limit), 0.0f, 85.0f);
      const float s2 = std::clamp(std::fabs(cj->swing2Limit.limit), 0.0f, 180.0f);
      c->setAngularLowerLimit(btVector3(low * Mathf::Deg2Rad, -s1 * Mathf::Deg2Rad, -s2 * Mathf::Deg2Rad));
      c->setAngularUpperLimit(btVector3(high * Mathf::Deg2Rad, s1 * Mathf::Deg2Rad, s2 * Mathf::Deg2Rad));
    } else {
      c->setAngularLowerLimit(btVector3(0, 0, 0));
      c->setAngularUpperLimit(btVector3(0, 0, 0));
    }
    // Bullet's flag switches collisions between the joined bodies off, hence the negation.
    world.addConstraint(c.get(), !j.enableCollision);
    p->constraint = std::move(c);
    own->body->activate(true);
    if (other) other->body->activate(true);
  }
}

// Called when a rebuild may have moved b's centre of mass. The frames on the objects are
// unchanged; they are converted again with the new principal. The cast relies on BuildJoints
// making this one kind of constraint.
void PhysicsWorldImpl::RefreshJointFrames(BodyProxy* b) {
  for (auto& p : joints) {
    if (!p->constraint || (p->own != b && p->other != b)) continue;
    const btTransform frameA = p->own->principal.inverse() * p->inObjectA;
    const btTransform frameB = p->other ? p->other->principal.inverse() * p->inObjectB : p->inObjectB;
    static_cast<btGeneric6DofSpring2Constraint*>(p->constraint.get())->setFrames(frameA, frameB);
  }
}

// ================================================================ poses

void PhysicsWorldImpl::TakeFields(ColliderProxy& p) const {
  // Remembers the fields the shape depends on. FieldsChanged compares the same set, so a new field
  // that affects a shape has to be added to both.
  switch (p.type) {
    case ColliderProxy::Type::Box: {
      auto& b = static_cast<const BoxCollider&>(*p.collider);
      p.fieldCenter = b.center;
      p.fieldSize = b.size;
      break;
    }
    case ColliderProxy::Type::Sphere: {
      auto& sp = static_cast<const SphereCollider&>(*p.collider);
      p.fieldCenter = sp.center;
      p.fieldRadius = sp.radius;
      break;
    }
    case ColliderProxy::Type::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(*p.collider);
      p.fieldCenter = cc.center;
      p.fieldRadius = cc.radius;
      p.fieldHeight = cc.height;
      p.fieldDirection = cc.direction;
      break;
    }
    case ColliderProxy::Type::Mesh: {
      auto& m = static_cast<const MeshCollider&>(*p.collider);
      // Vertices are not copied for comparison: an edit that leaves both counts and the convex
      // flag as they were is noticed through the revision alone.
      p.meshRevision = m.MeshRevision();
      p.builtVertexCount = m.vertices.size();
      p.builtTriangleCount = m.triangles.size();
      p.builtConvexFlag = m.convex;
      break;
    }
    case ColliderProxy::Type::Other:
      break;
  }
}

bool PhysicsWorldImpl::FieldsChanged(const ColliderProxy& p) const {
  // Compared exactly, since the remembered values are plain copies and differ only if a field was
  // written.
  auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  switch (p.type) {
    case ColliderProxy::Type::Box: {
      auto& b = static_cast<const BoxCollider&>(*p.collider);
      return !same(b.center, p.fieldCenter) || !same(b.size, p.fieldSize);
    }
    case ColliderProxy::Type::Sphere: {
      auto& sp = static_cast<const SphereCollider&>(*p.collider);
      return !same(sp.center, p.fieldCenter) || sp.radius != p.fieldRadius;
    }
    case ColliderProxy::Type::Capsule: {
      auto& cc = static_cast<const CapsuleCollider&>(*p.collider);
      return !same(cc.center, p.fieldCenter) || cc.radius != p.fieldRadius || cc.height != p.fieldHeight ||
             cc.direction != p.fieldDirection;
    }
    case ColliderProxy::Type::Mesh: {
      auto& m = static_cast<const MeshCollider&>(*p.collider);
      return m.MeshRevision() != p.meshRevision || m.vertices.size() != p.builtVertexCount ||
             m.triangles.size() != p.builtTriangleCount || m.convex != p.builtConvexFlag;
    }
    case ColliderProxy::Type::Other: {
      // A collider kind of its own: compare its whole description.
      ColliderShape now = p.collider->GetShape();
      return now.kind != p.desc.kind || !(now.center == p.desc.center) || !(now.halfExtents == p.desc.halfExtents) ||
             now.radius != p.desc.radius || now.height != p.desc.height || now.direction != p.desc.direction ||
             now.points.size() != p.desc.points.size();
    }
  }
  return false;
}

void PhysicsWorldImpl::CheckHierarchy(bool objectLayersChanged) {
  // One entry per collider slot; 1 lets the pose pass of SyncPoses skip that collider. An inert
  // collider is not marked, because its fields must still be watched.
  quiet.assign(colliders.size(), 0);
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderProxy* p = colliders[i].get();
    if (!p || !p->resolved) continue;
    bool moved = p->collider->isTrigger != p->isTrigger;
    if (moved) ForgetTouches(p);  // its touches change kind: the old ones end silently, new ones begin
    if (!moved && p->seenRevisionValid && p->transform->PoseRevision() == p->seenRevision) {
      // Nothing the pose pass looks at changed either: it skips the collider without reading it.
      quiet[i] = p->shape && !objectLayersChanged && !FieldsChanged(*p);
      continue;
    }
    const Transform* t = p->collider->GetTransform();
    // Follows the parents and compares them with the chain Resolve noted: for arm and torso, the
    // hand's parent must be the arm and the arm's parent the torso. One difference is enough to
    // detach, and Flush then looks for the right body.
    for (Transform* expected : p->chain) {
      if (moved) break;
      if (t->GetParent() != expected) moved = true;
      t = expected;
    }
    if (!moved && !p->body && t->GetParent()) moved = true;  // a static collider's tree got a new root
    if (moved) Detach(p);
  }
}

// Changes in the tree come first, so Flush can attach the colliders before their poses are read.
// The pass over colliders may detach some again, which the second Flush settles before the bodies
// are set up and placed.
void PhysicsWorldImpl::SyncPoses() {
  const bool objectLayersChanged = !objectLayersSeenValid || game.LayerRevision() != objectLayersSeen;
  objectLayersSeen = game.LayerRevision();
  objectLayersSeenValid = true;
  CheckHierarchy(objectLayersChanged);
  Flush();
  if (layers.revision != layersRevision) {
    layersRevision = layers.revision;
    CleanAllPairs();
  }
  bool rebuild = false;
  for (size_t i = 0; i < colliders.size(); ++i) {
    if (i < quiet.size() && quiet[i]) continue;
    ColliderProxy* p = colliders[i].get();
    if (!p || !p->resolved) continue;
    Collider& c = *p->collider;
    if (!p->shape) {
      // Inert until its fields make a shape: a mesh given vertices after it was enabled.
      if (FieldsChanged(*p)) Detach(p);
      continue;
    }
    if (objectLayersChanged && c.GetGameObject()->GetLayer() != p->layer) {
      p->layer = c.GetGameObject()->GetLayer();
      restingStale = true;
      // A solid on a body has no object of its own, so the pairs of the whole body are cleaned,
      // those of its other colliders among them.
      CleanPairs(p->object ? p->object.get() : (p->body && p->body->inWorld ? p->body->body.get() : nullptr));
    }
    if (FieldsChanged(*p)) {
      Detach(p);
      continue;
    }
    if (p->seenRevisionValid && p->transform->PoseRevision() == p->seenRevision) continue;  // not moved
    const Matrix4x4& matrix = p->transform->LocalToWorldMatrix();
    p->seenRevision = p->transform->PoseRevision();
    p->seenRevisionValid = true;
    // The revision also moves when a Transform is written with the values it had. Comparing the
    // sixteen floats bit by bit keeps that from costing any further work.
    if (std::memcmp(matrix.Data(), p->seenMatrix.Data(), sizeof(float) * 16) == 0) continue;  // not moved
    p->seenMatrix = matrix;
    // Moved; a new scale rebuilds the shape.
    bool rescaled;
    if (p->type == ColliderProxy::Type::Mesh) {
      rescaled = !(c.GetTransform()->GetLossyScale() == p->builtScale);
    } else {
      // Scale shows in the described sizes, so the new description is compared with the one the
      // shape was built from. The small tolerance on radius and height lets rounding pass without
      // a rebuild.
      ColliderShape now = c.GetShape();
      rescaled = !(now.center == p->desc.center) || !(now.halfExtents == p->desc.halfExtents) ||
                 std::fabs(now.radius - p->desc.radius) > 1e-6f || std::fabs(now.height - p->desc.height) > 1e-6f;
    }
    if (rescaled) {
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
    } else if (const Transform* bt = p->body->rb->GetTransform(); bt != t) {
      // (A collider on the body's own object moves with it by definition; comparing the two
      // poses would only see rounding, and a needless rebuild wakes the body.)
      const btTransform rel = ToBt(bt->GetPosition(), bt->GetRotation()).inverse() * ToBt(pos, rot) * p->shapeOffset;
      // The offset is recomputed from world poses and picks up rounding as the body moves, hence
      // the tolerance. A solid that really moved changes the compound and with it the centre of
      // mass, so the body is rebuilt.
      if (!NearlySame(rel, p->localToBody)) {
        if (p->object) {
          p->localToBody = rel;  // a trigger just follows at its new place
          p->body->triggersStale = true;
        } else
          rebuild = p->body->needsRebuild = true;
      }
    }
  }
  // Only a collider that moved on its body makes work here: a world with nothing to build (the
  // joints of living characters' ragdolls waiting outside it, say) is not searched every step.
  if (rebuild) structureDirty = true;
  Flush();
  for (auto& b : bodies) {
    if (!b->built || !b->inWorld) continue;
    // Settings go first: whether the body is kinematic decides how SyncBodyPose places it.
    ApplySettings(b.get());
    SyncBodyPose(b.get());
    if (b->triggersStale) PlaceAttachedTriggers(b.get());
  }
}

namespace {
// The revision is noted with the world pose brought up to date: a Transform whose pose is stale
// notes later changes in its revision only once it has been read through.
void NoteSeenRevision(BodyProxy& b, const Transform& t) {
  (void)t.LocalToWorldMatrix();
  b.seenRevision = t.PoseRevision();
}
}  // namespace

// Brings the body to where code wants it before the step. A requested move wins over a changed
// Transform. syncedPose is the Transform's pose when both last agreed, so a difference from it
// means something other than the step moved it.
void PhysicsWorldImpl::SyncBodyPose(BodyProxy* b) {
  const Transform* t = b->transform;
  if (!b->hasMovePosition && !b->hasMoveRotation && b->syncedPose.valid && t->PoseRevision() == b->seenRevision)
    return;  // neither it nor an ancestor was touched since the body was last found in place
  const Vector3 pos = t->GetPosition();
  const Quaternion rot = t->GetRotation();
  btRigidBody& body = *b->body;
  if (b->hasMovePosition || b->hasMoveRotation) {
    // A request may set just one of the two: with a position alone, the body keeps its current
    // rotation.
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
    b->triggersStale = true;
    return;
  }
  if (b->syncedPose.Same(pos, rot)) {
    // Touched, but back at the same pose: noting the new revision lets the next call leave by the
    // short way above.
    NoteSeenRevision(*b, *t);
    return;
  }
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
  NoteSeenRevision(*b, *t);
  b->triggersStale = true;
}

// Bullet does not carry these triggers along, as they are objects apart from the body. They are
// set from its pose after a rebuild, a move by code or the step's write-back.
void PhysicsWorldImpl::PlaceAttachedTriggers(BodyProxy* b) {
  b->triggersStale = false;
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
    // A body that fell asleep during this step may still have moved in it, so having been active
    // at the start counts too.
    const bool movedByStep = b->body->isActive() || b->activeAtStepStart;
    // A kinematic body is written back just after a requested move, which leaves syncedPose
    // invalid; otherwise its Transform leads and the body follows.
    if (b->kinematic ? !b->syncedPose.valid : (movedByStep || !b->syncedPose.valid)) moved.push_back(b.get());
  }
  // Worked out anew because the tree may have changed since the body was last rebuilt.
  for (BodyProxy* b : moved) b->depth = Depth(b->rb->GetTransform());
  // Parents first, so a child body's world pose is not shifted by its parent afterwards.
  std::stable_sort(moved.begin(), moved.end(), [](BodyProxy* x, BodyProxy* y) { return x->depth < y->depth; });
  for (BodyProxy* b : moved) {
    const btTransform pose = b->ObjectPose();
    b->rb->GetTransform()->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).Normalized());
  }
  // A second pass, after the poses are written, so no later write to a parent can shift what is
  // noted. The pose is read back rather than taken from Bullet, so SyncBodyPose finds it equal and
  // does not take the step's own write for a move by code.
  for (BodyProxy* b : moved) {
    const Transform* t = b->rb->GetTransform();
    b->syncedPose.Set(t->GetPosition(), t->GetRotation());
    NoteSeenRevision(*b, *t);
    PlaceAttachedTriggers(b);
  }
}

}  // namespace bh
