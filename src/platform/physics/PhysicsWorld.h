#pragma once
// The physics world of a game (Bullet underneath): steps bodies once per fixed step, reports
// contacts and triggers, answers ray casts, sphere casts and overlaps, and filters collisions by
// layer pair and collider pair.
//
// Frame protocol. FixedStep(dt), after the components' FixedUpdate:
//   1. colliders, bodies and joints enabled, disabled, reparented or edited since the last step are
//      applied; static colliders, kinematic bodies and any body whose Transform was moved by code
//      take their Transform's pose (a dynamic body moved by code keeps its velocity);
//   2. the simulation advances by exactly dt, in one step; bodies in a continuous detection mode
//      are then stopped at the first surface their motion crossed;
//   3. dynamic bodies write their pose to their Transforms (parents before children);
//   4. contact and trigger reports go out: OnTriggerEnter/Stay/Exit, then OnCollisionEnter/Stay/Exit,
//      to every component (disabled ones too) of the collider's object and, when the collider sits
//      on a child of its body, of the body's object. Enter and Exit come exactly once per touch;
//      Stay comes every step while touching, except while every body of the pair sleeps.
// Rules of who touches whom: collision reports need a dynamic body on one side; trigger reports
// need a trigger on one side and a body (kinematic is enough) on one side; colliders of one body
// never touch each other. A collider that is disabled, deactivated or destroyed while touching
// leaves silently (no Exit), and loses the collider pairs it was told to ignore.
// Queries see the world as of the last step plus colliders added since (autoSyncTransforms
// makes them first take the current Transforms, at a cost).
// Layer names and the starting collision matrix come from Game::State<PhysicsLayers>(), which the
// game loads from content/settings/layers.json at start-up.
#include <memory>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/math/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsTypes.h"

namespace bh {

class Game;
class Collider;
class Joint;
class Rigidbody;
struct PhysicsWorldImpl;

class PhysicsWorld final : public GameSystem {
 public:
  explicit PhysicsWorld(Game& game);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The game's world, added on first use.
  static PhysicsWorld& Of(Game& game);

  // ---- settings ----
  /// Gravity in m/s^2, (0, -9.81, 0) at first.
  Vector3 GetGravity() const;
  void SetGravity(Vector3 gravity);
  /// Whether queries with QueryTriggerInteraction::UseGlobal report trigger colliders (default true).
  bool queriesHitTriggers = true;
  /// Whether every query first takes the current Transforms of all colliders (default false).
  bool autoSyncTransforms = false;
  /// Makes the world take the current Transforms of all colliders and bodies now.
  void SyncTransforms();

  // ---- ray casts; maxDistance in metres, 'direction' need not be unit length ----
  // A ray that starts inside a collider does not report that collider.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
               int layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// The nearest hit.
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
               int layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
               int layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity, int layerMask = kDefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Every collider along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                     int layerMask = kDefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                     int layerMask = kDefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Ray from 'start' to 'end'.
  bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = kDefaultRaycastLayers,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // ---- sphere casts: a sphere of 'radius' swept along the ray ----
  // Colliders the sphere already overlaps at the origin are not reported.
  bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                  int layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                  int layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool SphereCast(const Ray& ray, float radius, float maxDistance = Mathf::Infinity,
                  int layerMask = kDefaultRaycastLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  std::vector<RaycastHit> SphereCastAll(const Ray& ray, float radius, float maxDistance = Mathf::Infinity,
                                        int layerMask = kDefaultRaycastLayers,
                                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // ---- overlaps ----
  /// Colliders touching or inside the sphere, each once. The pointers are valid until the next
  /// destruction of objects.
  std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(Vector3 position, float radius, int layerMask = kDefaultRaycastLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // ---- collision filtering ----
  /// Switches collisions and trigger reports between two layers off (ignore) or back on, for the
  /// rest of the game; touching pairs of those layers end (with Exit reports) at the next step.
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;
  /// Switches collisions between two colliders off or on. Both must be enabled colliders on active
  /// objects; the setting lasts while both stay so.
  void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  bool GetIgnoreCollision(Collider* a, Collider* b) const;

  // ---- statistics ----
  int BodyCount() const;
  int ColliderCount() const;
  /// Collider pairs touching after the last step.
  int TouchingPairCount() const;
  /// Moves on whenever a body that slept through a step is found awake (pushed, hit, moved or
  /// woken by code). While it holds, no body asleep at the last step has woken since, except
  /// one woken after the last step, which moves it on at the next one.
  uint32_t WakeRevision() const;

  // ---- game system ----
  void FixedStep(float dt) override;
  void OnObjectDestroyed(Object& object) override;

  // ---- used by the components ----
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Rigidbody& body);
  void Unregister(Rigidbody& body);
  void Register(Joint& joint);
  void Unregister(Joint& joint);
  PhysicsWorldImpl& Impl() { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

/// The game's physics world, added on first use.
inline PhysicsWorld* Physics(Game& game) { return &PhysicsWorld::Of(game); }

}  // namespace bh
