#pragma once
// Bullet-side records of the physics world, shared by the physics sources only. Nothing outside
// src/platform/physics includes this header.
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/Rigidbody.h"

namespace bh {

class Game;
class PhysicsWorld;
struct PhysicsWorldImpl;

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }
inline btTransform Translation(const btVector3& v) { return btTransform(btQuaternion::getIdentity(), v); }

/// Bullet multiplies the frictions of the two sides; this gives the usual 0.6 for two default surfaces.
inline constexpr float kFriction = 0.7745967f;

/// Number of ancestors of a Transform.
inline int Depth(const Transform* t) {
  int d = 0;
  for (t = t->GetParent(); t; t = t->GetParent()) ++d;
  return d;
}

/// What a Bullet object's user pointer refers to (stored in its user index).
enum OwnerKind : int { kOwnerNone = 0, kOwnerCollider = 1, kOwnerBody = 2 };

struct BodyProxy;

/// Exact pose as read from a Transform, compared bit for bit to notice moves made by code.
struct PoseStamp {
  Vector3 position;
  Quaternion rotation;
  bool valid = false;
  bool Same(Vector3 p, Quaternion q) const {
    return valid && p.x == position.x && p.y == position.y && p.z == position.z && q.x == rotation.x &&
           q.y == rotation.y && q.z == rotation.z && q.w == rotation.w;
  }
  void Set(Vector3 p, Quaternion q) {
    position = p;
    rotation = q;
    valid = true;
  }
};

/// A registered collider. It is in the Bullet world either as a child shape of its body's compound
/// (solid colliders of a body) or as an object of its own (static colliders, and triggers, which
/// follow their body when they have one). While 'resolved' is false it is in neither.
struct ColliderProxy {
  // What every step reads of every collider comes first, so that it shares a cache line or two.
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's own, fixed for its life
  BodyProxy* body = nullptr;
  /// The Transform's pose revision when seenMatrix and chain were last found current: while it
  /// holds, neither the pose nor the ancestors can have changed and a step skips both checks.
  uint32_t seenRevision = 0;
  bool seenRevisionValid = false;
  bool resolved = false;
  bool isTrigger = false;
  enum class Type { Box, Sphere, Capsule, Mesh, Other };
  Type type = Type::Other;
  int layer = 0;
  // Authored fields and Transform matrix the shape was built from or last checked against; when
  // neither changed a step skips the collider.
  Vector3 fieldCenter, fieldSize;
  float fieldRadius = 0.0f, fieldHeight = 0.0f;
  int fieldDirection = 0;
  std::unique_ptr<btCollisionShape> shape;

  PhysicsWorldImpl* world = nullptr;
  Handle<Collider> handle;
  uint32_t id = 0;
  // Shape as built.
  ColliderShape desc;
  Matrix4x4 seenMatrix;
  // Mesh fields the shape was built from (meshes are not compared vertex by vertex every step).
  int meshRevision = -1;
  Vector3 builtScale;
  size_t builtVertexCount = 0, builtTriangleCount = 0;
  bool builtConvexFlag = false;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  /// Shape frame relative to the collider object's (unscaled) pose: the scaled centre, plus for
  /// hulls the middle of their vertices (Bullet hulls are built around it).
  btTransform shapeOffset = btTransform::getIdentity();
  btVector3 hullCentroid{0, 0, 0};
  /// For colliders of a body: shape frame relative to the body object's pose.
  btTransform localToBody = btTransform::getIdentity();
  float volume = 0.0f;

  /// Own object: static colliders and triggers.
  std::unique_ptr<btCollisionObject> object;
  PoseStamp appliedPose;  // static colliders: the Transform pose last applied

  /// Ancestors of the collider's Transform up to its body's Transform (or the root): a change
  /// means it was moved in the hierarchy and must be attached again.
  std::vector<Transform*> chain;
  /// Ids of colliders it was told to ignore.
  std::vector<uint32_t> ignored;

  bool IsDynamic() const;
};

/// A registered Rigidbody: one Bullet rigid body whose shape is the compound of its solid colliders.
struct BodyProxy {
  // What every step reads or writes of every body comes first, so that it shares a line or two.
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;  // the body object's, fixed for its life
  std::unique_ptr<btRigidBody> body;
  /// The Transform's pose revision when the body was last found where its Transform is: while it
  /// holds, a step need not read the pose to know the body was not moved by code.
  uint32_t seenRevision = 0;
  bool built = false;
  bool inWorld = false;
  bool needsRebuild = true;
  /// The attached triggers are not where the body now is (it was placed, or a trigger moved on it).
  bool triggersStale = true;
  /// Asleep and without broadphase pairs against what cannot wake it (the scenery and other
  /// resting bodies). Those pairs make no contact while both sides rest, yet every step walks
  /// them (a level's settled ragdolls hold hundreds); the body gets them back when it wakes.
  bool resting = false;
  bool activeAtStepStart = false;
  bool hasMovePosition = false, hasMoveRotation = false;

  // Settings as applied to Bullet.
  bool kinematic = false;
  bool gravity = true;
  float mass = 1.0f;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  CollisionDetectionMode detection = CollisionDetectionMode::Discrete;
  float drag = -1.0f, angularDrag = -1.0f, dampedDt = -1.0f;
  // Continuous detection: sweep a sphere of 'sweepRadius' along any step longer than 'sweepThreshold'.
  float sweepThreshold = 0.0f;
  float sweepRadius = 0.0f;

  PoseStamp syncedPose;  // Transform pose last written or taken
  btVector3 pendingAngularAcceleration{0, 0, 0};
  btVector3 stepStartVelocity{0, 0, 0};
  btVector3 stepStartOrigin{0, 0, 0};

  PhysicsWorldImpl* world = nullptr;
  Handle<Rigidbody> handle;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderProxy*> solids;
  std::vector<ColliderProxy*> triggers;
  /// Centre-of-mass frame in the object's frame; the Bullet body sits at objectPose * principal.
  btTransform principal = btTransform::getIdentity();
  /// Principal moments for a mass of 1 kg.
  btVector3 unitInertia{1, 1, 1};
  Vector3 movePosition;
  Quaternion moveRotation;
  int depth = 0;

  btTransform ObjectPose() const { return body->getWorldTransform() * principal.inverse(); }
};

/// A registered joint: one Bullet constraint between its body and the connected body (or the world).
struct JointProxy {
  PhysicsWorldImpl* world = nullptr;
  Joint* joint = nullptr;
  BodyProxy* own = nullptr;
  BodyProxy* other = nullptr;  // null: held to the world
  std::unique_ptr<btTypedConstraint> constraint;
  /// The joint's frame in each body's object frame (B: in the world without a connected body),
  /// taken when the joint first holds, so that it keeps its rest pose when bodies are rebuilt.
  btTransform inObjectA = btTransform::getIdentity();
  btTransform inObjectB = btTransform::getIdentity();
  bool framesTaken = false;
};

/// One touching collider pair (ids ordered: 'a' has the lower id).
struct TouchRecord {
  ColliderProxy* a = nullptr;
  ColliderProxy* b = nullptr;
  bool trigger = false;
  bool fresh = true;   // not yet reported
  uint32_t stamp = 0;  // last step it was seen touching
  /// The filter revision at which the pair was last found allowed to touch.
  int allowedRevision = 0;
  // Contacts of the current step, seen from 'a'.
  struct Point {
    btVector3 onA, onB, normalOnA;  // normal pointing from b toward a
    float distance;
    float impulse;
  };
  std::vector<Point> points;
};

/// Where each touching pair's record is, by pair key: open addressing in one array, so that the
/// per-step look-ups stay in cache and rebuilding it after pairs end allocates nothing.
class TouchIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t Find(uint64_t key) const {
    if (slots_.empty()) return kNone;
    for (size_t i = Home(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.index == kNone || s.key == key) return s.index;
    }
  }
  /// Adds a key not yet present.
  void Insert(uint64_t key, uint32_t index) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(key, index);
    ++count_;
  }
  void Clear() {
    for (Slot& s : slots_) s.index = kNone;
    count_ = 0;
  }

 private:
  struct Slot {
    uint64_t key = 0;
    uint32_t index = kNone;
  };
  size_t Home(uint64_t key) const {
    // Fibonacci hashing: the pair keys' low bits alone would crowd a few slots.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (slots_.size() - 1);
  }
  void Place(uint64_t key, uint32_t index) {
    size_t i = Home(key);
    while (slots_[i].index != kNone) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{key, index};
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& s : old)
      if (s.index != kNone) Place(s.key, s.index);
  }
  std::vector<Slot> slots_;  // size a power of two, at most half full
  size_t count_ = 0;
};

/// One report to the components on one side of a touching pair, gathered before any is delivered.
struct ContactReport {
  enum class Phase { Enter, Stay, Exit };
  bool trigger = false;
  Phase phase = Phase::Enter;
  Handle<Collider> self;
  Handle<Collider> other;
  /// The collider's object and, when different, its body's object.
  Handle<GameObject> objects[2];
  Collision collision;
};

class FilteringDispatcher final : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, PhysicsWorldImpl* impl)
      : btCollisionDispatcher(config), impl_(impl) {
    setNearCallback(&NearCallback);
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
  /// Bullet's narrow phase over every broadphase pair, passing over those already known never
  /// to touch without reading their objects.
  void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  /// Bullet's pair processing, noting the pair whose objects needsCollision is asked about.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);

  PhysicsWorldImpl* impl_;
  btBroadphasePair* pair_ = nullptr;
};

/// Bullet's dynamics world without the per-step work it does for bodies that sleep.
class SteppingWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  /// Refreshes the boxes of awake dynamic bodies only. Kinematic bodies, triggers and static
  /// colliders move only when the world places them, which updates their boxes there and then.
  void updateAabbs() override;
  /// Derives the velocities of kinematic bodies moved since the last step; one that stayed put
  /// with no velocity would derive the same nothing again.
  void saveKinematicState(btScalar timeStep) override;

 protected:
  /// Damps and predicts the motion of awake bodies only: a sleeping body has no velocity, and
  /// most bodies of a level (the settled ragdolls of the dead, dropped guns) sleep.
  void predictUnconstraintMotion(btScalar timeStep) override;
};

struct PairFilter final : btOverlapFilterCallback {
  PhysicsWorldImpl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorldImpl {
  PhysicsWorldImpl(Game& game, PhysicsWorld& owner);
  ~PhysicsWorldImpl();

  Game& game;
  PhysicsWorld& owner;
  PhysicsLayers& layers;
  btDefaultCollisionConfiguration config;
  FilteringDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SteppingWorld world;
  PairFilter pairFilter;
  btEmptyShape emptyShape;

  std::vector<std::unique_ptr<ColliderProxy>> colliders;  // by id; null slots are free
  std::vector<uint32_t> freeIds;
  int colliderCount = 0;
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::vector<std::unique_ptr<JointProxy>> joints;
  std::vector<ColliderProxy*> pendingResolve;
  bool structureDirty = false;
  uint32_t layersRevision = 0;
  // The game's object layer revision when every collider's layer was last compared.
  uint32_t objectLayersSeen = 0;
  bool objectLayersSeenValid = false;
  std::vector<uint8_t> quiet;  // by collider id, from the last hierarchy check
  std::unordered_set<uint64_t> ignoredPairs;
  /// Moves on whenever anything that decides whether two objects may touch changes (colliders
  /// attached or detached, bodies rebuilt or re-inserted, layers, ignored pairs): a broadphase
  /// pair keeps its decision, stamped with this, until then.
  int filterRevision = 1;
  void FiltersChanged() { filterRevision = filterRevision >= (1 << 29) ? 1 : filterRevision + 1; }
  float lastDt = 0.02f;

  std::vector<TouchRecord> touches;
  TouchIndex touchIndex;
  /// Drops the records whose 'a' was cleared, keeping the others' order, and indexes the rest.
  void CompactTouches();
  uint32_t stepStamp = 0;
  // Reused from step to step so that steady contact does not allocate.
  std::vector<ContactReport> reports;
  bool delivering = false;
  std::unordered_set<std::string> warnedOnce;

  // ---- structure ----
  ColliderProxy* AddCollider(Collider& c);
  void RemoveCollider(ColliderProxy* p);
  BodyProxy* AddBody(Rigidbody& rb);
  void RemoveBody(BodyProxy* b);
  JointProxy* AddJoint(Joint& j);
  void RemoveJoint(JointProxy* j);
  /// Builds the constraints of joints whose bodies are now in the world.
  void BuildJoints();
  void DropJointsOf(BodyProxy* b);
  void RefreshJointFrames(BodyProxy* b);
  /// Takes a collider out of the Bullet world and its body, leaving it to be attached again.
  void Detach(ColliderProxy* p);
  void Flush();
  void Resolve(ColliderProxy* p);
  bool BuildShape(ColliderProxy* p);
  void RebuildBody(BodyProxy* b);
  void InsertBody(BodyProxy* b);
  /// Applies the component's changed fields to Bullet (all of them with 'force').
  void ApplySettings(BodyProxy* b, bool force = false);
  void InsertObject(ColliderProxy* p);
  void CleanPairs(btCollisionObject* obj);
  void CleanAllPairs();
  void ForgetTouches(ColliderProxy* p);
  /// Whether the collider's authored fields differ from those its shape was built from.
  bool FieldsChanged(const ColliderProxy& p) const;
  void TakeFields(ColliderProxy& p) const;
  void WarnOnce(const std::string& key, const std::string& message);

  // ---- poses ----
  /// Detaches colliders moved in the hierarchy or turned into (or out of) triggers, and marks in
  /// 'quiet' those with nothing for the pose pass to look at.
  void CheckHierarchy(bool objectLayersChanged);
  void SyncPoses();
  void SyncBodyPose(BodyProxy* b);
  void PlaceAttachedTriggers(BodyProxy* b);
  void WriteBackPoses();
  /// World transform of a collider's shape frame as Bullet has it.
  btTransform ShapeWorldTransform(const ColliderProxy& p) const;
  /// The same frame without the hull centring: the pose that goes with the description (centre
  /// already applied, so use the description with a zero centre).
  ShapePose DescriptionPose(const ColliderProxy& p) const;
  btTransform ColliderObjectPose(const Collider& c) const;

  // ---- filtering ----
  bool PairAllowed(const ColliderProxy& a, const ColliderProxy& b) const;
  bool ObjectsMayPair(const btCollisionObject* a, const btCollisionObject* b) const;
  bool ObjectsMayTouch(const btCollisionObject* a, const btCollisionObject* b) const;
  /// A resting body against a kinematic one that may not touch it (a dead character's ragdoll
  /// and his own hit boxes): the broadphase need not keep that pair while the body rests.
  bool RestingPairNeverTouches(const btCollisionObject* a, const btCollisionObject* b) const;
  /// Whether 'test' holds for any collider among a body object's child shapes (true for any
  /// other object, whose single collider is tested by the caller).
  template <typename Test>
  bool AnyChildMayTouch(const btCollisionObject* obj, const Test& test) const;
  ColliderProxy* ProxyOf(const btCollisionObject* obj, int childIndex) const;
  BodyProxy* BodyOf(const btCollisionObject* obj) const;
  bool SeesTriggers(QueryTriggerInteraction q) const;
  static uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (static_cast<uint64_t>(a) << 32 | b) : (static_cast<uint64_t>(b) << 32 | a);
  }

  // ---- stepping ----
  void Step(float dt);
  /// Stops continuous bodies at the first surface their step's motion crossed.
  void SweepFastBodies();
  /// Bodies fallen asleep leave their pairs with resting objects; woken ones get them back.
  void UpdateResting();
  /// Set when filters were loosened (layers, a pair no longer ignored): resting bodies pair anew.
  bool restingStale = false;
  uint32_t wakeRevision = 0;
  void SetResting(BodyProxy& b, bool resting);
  void GatherTouches();
  void DeliverReports();

  // ---- geometry on Bullet poses ----
  bool ContainsPoint(const ColliderProxy& p, const btVector3& point) const;
  btVector3 ClosestPoint(const ColliderProxy& p, const btVector3& point) const;
};

/// Volume of a shape description (m^3).
float ShapeVolume(const ColliderShape& s);

}  // namespace bh
