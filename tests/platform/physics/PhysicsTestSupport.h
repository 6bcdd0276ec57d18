/*
 * Gives the physics tests a game whose clock advances by one physics step per frame, so Step(n) is
 * n steps of simulated time. The PhysicsTest fixture owns that game and refers to its physics
 * world; its builders create an object, place it, then add components and return raw pointers to
 * what the game holds. A ContactRecorder put on the same object as a collider or body counts the
 * callbacks it gets while the game steps.
 */
#pragma once
// A game stepping exactly one physics step per frame, builders for bodies and colliders, and a
// component that records the contact and trigger reports it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace bh::test {

// Has to equal the world's own step length; otherwise a frame would run no step or several, and
// the times and speeds worked out in the tests would be off.
inline constexpr float kStep = 0.02f;

inline GameOptions OneStepPerFrame() {
  GameOptions o;
  o.clock = std::make_unique<FixedClock>(kStep);
  o.consoleLog = false;
  return o;
}

/// Counts every report and keeps the last collision.
class ContactRecorder : public Component {
  BH_COMPONENT(ContactRecorder, Component)

 public:
  int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  Collision lastCollision;
  // Set on entering only, and not cleared on exit.
  Collider* lastTrigger = nullptr;
  // Enters and exits in the order they came; stays are left out because they repeat.
  std::vector<std::string> order;

  void OnCollisionEnter(const Collision& c) override {
    ++collisionEnter;
    lastCollision = c;
    order.push_back("CollisionEnter");
  }
  void OnCollisionStay(const Collision& c) override {
    ++collisionStay;
    lastCollision = c;
  }
  // Leaves lastCollision alone, so the last touching contact can still be read after the exit.
  void OnCollisionExit(const Collision& c) override {
    ++collisionExit;
    order.push_back("CollisionExit");
  }
  void OnTriggerEnter(Collider* other) override {
    ++triggerEnter;
    lastTrigger = other;
    order.push_back("TriggerEnter");
  }
  void OnTriggerStay(Collider* other) override { ++triggerStay; }
  void OnTriggerExit(Collider* other) override {
    ++triggerExit;
    order.push_back("TriggerExit");
  }
  int Total() const {
    return collisionEnter + collisionStay + collisionExit + triggerEnter + triggerStay + triggerExit;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Declared before world, which is initialised from it.
  Game game{OneStepPerFrame()};
  PhysicsWorld& world = PhysicsWorld::Of(game);

  void LoadProjectLayers() {
    std::string error;
    ASSERT_TRUE(game.State<PhysicsLayers>().LoadFile(
        std::string(BRASSHOLD_SOURCE_DIR) + "/content/settings/layers.json", &error))
        << error;
  }
  int Layer(const char* name) {
    int layer = game.State<PhysicsLayers>().NameToLayer(name);
    // A function that returns a value cannot use ASSERT, so an unknown name fails the test but -1
    // is still handed on.
    EXPECT_GE(layer, 0) << name;
    return layer;
  }

  GameObject* Object(const std::string& name, Vector3 position, int layer = 0) {
    GameObject* go = game.CreateGameObject(name);
    // Position and layer are set before the caller adds a collider, so the collider starts out in
    // the right place.
    go->GetTransform()->SetPosition(position);
    go->SetLayer(layer);
    return go;
  }
  BoxCollider* Box(const std::string& name, Vector3 position, Vector3 size, int layer = 0) {
    auto* box = Object(name, position, layer)->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  SphereCollider* Sphere(const std::string& name, Vector3 position, float radius, int layer = 0) {
    auto* s = Object(name, position, layer)->AddComponent<SphereCollider>();
    s->radius = radius;
    return s;
  }
  /// A large static floor whose top face is at y = 0.
  BoxCollider* Ground(int layer = 0) { return Box("ground", {0, -0.5f, 0}, {100, 1, 100}, layer); }
  Rigidbody* Body(Component* on, float mass = 1.0f, bool gravity = true) {
    auto* rb = on->GetGameObject()->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = gravity;
    return rb;
  }
  ContactRecorder* Record(Component* on) { return on->GetGameObject()->AddComponent<ContactRecorder>(); }
};

// Each axis is checked by itself, so the tolerance is per component and not a distance.
inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace bh::test
