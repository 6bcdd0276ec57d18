#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "support/HumanSkeleton.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace bh::test {
namespace {

std::string Show(Vector3 v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }

constexpr int kGround = 8, kRagdoll = 11, kEnemy = 14;

// A game of one physics step per frame at 50 frames a second, with the game's layers and a floor.
std::unique_ptr<Game> MakeRagdollGame() {
  GameOptions o;
  o.consoleLog = false;
  o.clock = std::make_unique<FixedClock>(0.02);
  auto game = std::make_unique<Game>(std::move(o));
  Animations(*game);
  PhysicsLayers& layers = game->State<PhysicsLayers>();
  layers.names[kGround] = "Ground";
  layers.names[kRagdoll] = "Ragdoll";
  layers.names[kEnemy] = "enemy";
  GameObject* floor = game->CreateGameObject("Floor");
  floor->SetLayer(kGround);
  floor->GetTransform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  return game;
}

struct Soldier {
  HumanSkeleton skeleton;
  Ragdoll* ragdoll = nullptr;
};

Soldier MakeSoldier(Game& game, Vector3 at = {}, const std::string& name = "Soldier") {
  Soldier s;
  s.skeleton = MakeHumanSkeleton(game, name, at);
  s.ragdoll = s.skeleton.root->AddComponent<Ragdoll>();
  if (!getenv("NOGUN")) s.ragdoll->weapon = s.skeleton.rifle;
  return s;
}

TEST(RagdollTest, Explore) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  game->Frame();
  for (const auto& p : s.ragdoll->Parts()) {
    auto* b = p.body.Get();
    fmt::print("{} at {} kin {} mass {}\n", p.name, Show(b->GetTransform()->GetPosition()), b->isKinematic, b->mass);
  }
  s.ragdoll->Activate();
  for (int i = 0; i < 250; ++i) {
    game->Frame();
    if (i % 25 == 0) {
      fmt::print("t={} hips {} head {} settled {}\n", i * 0.02, Show(s.skeleton.Bone("Hips")->GetPosition()),
                 Show(s.skeleton.Bone("Head")->GetPosition()), s.ragdoll->IsSettled());
    }
  }
  for (const auto& p : s.ragdoll->Parts())
    fmt::print("{} bone {} sleeping {} v {} w {}\n", p.name, Show(p.bone->GetPosition()), p.body->IsSleeping(),
               p.body->GetVelocity().Magnitude(), p.body->GetAngularVelocity().Magnitude());
  auto flex = [&](const char* a, const char* b, const char* c, Vector3 frontRef) {
    Vector3 pa = s.skeleton.Bone(a)->GetPosition(), pb = s.skeleton.Bone(b)->GetPosition(),
            pc = s.skeleton.Bone(c)->GetPosition();
    Vector3 u = pb - pa, f = pc - pb;
    // the parent's front in its own frame at rest is +Z; in world: parent body rotation * Z
    Vector3 front = s.ragdoll->BodyOf(std::string("mixamorig:") + a)->GetTransform()->GetRotation() * frontRef;
    fmt::print("{}: flex {:.1f} front-dot {:.3f}\n", b, Vector3::Angle(u, f), Vector3::Dot(f.Normalized(), front));
  };
  flex("LeftArm", "LeftForeArm", "LeftHand", {0, 0, 1});
  flex("RightArm", "RightForeArm", "RightHand", {0, 0, 1});
  flex("LeftUpLeg", "LeftLeg", "LeftFoot", {0, 0, 1});
  flex("RightUpLeg", "RightLeg", "RightFoot", {0, 0, 1});
  if (s.ragdoll->WeaponBody()) fmt::print("gun {}\n", Show(s.skeleton.rifle->GetPosition()));
}

}  // namespace
}  // namespace bh::test
namespace bh::test {
TEST(RagdollTest, ExploreCapsule) {
  auto game = MakeRagdollGame();
  GameObject* go = game->CreateGameObject("cap");
  go->GetTransform()->SetPosition({0, 0.5f, 0});
  go->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 90));
  auto* rb = go->AddComponent<Rigidbody>();
  rb->mass = 2;
  rb->angularDrag = 2;
  auto* c = go->AddComponent<CapsuleCollider>();
  c->radius = 0.05f;
  c->height = 0.3f;
  c->center = {0, 0.15f, 0};
  for (int i = 0; i < 250; ++i) {
    game->Frame();
    if (i % 25 == 0) fmt::print("{} v {} w {}\n", Show(rb->GetPosition()), rb->GetVelocity().Magnitude(), rb->GetAngularVelocity().Magnitude());
  }
}
}
namespace bh::test {
TEST(RagdollTest, ExploreZeroG) {
  auto game = MakeRagdollGame();
  PhysicsWorld::Of(*game).SetGravity({0, 0, 0});
  Soldier s = MakeSoldier(*game, {0, 3, 0});
  game->Frame();
  s.ragdoll->Activate();
  for (int i = 0; i < 150; ++i) game->Frame();
  for (const auto& p : s.ragdoll->Parts())
    fmt::print("{} v {} w {}\n", p.name, p.body->GetVelocity().Magnitude(), p.body->GetAngularVelocity().Magnitude());
}
}
namespace bh::test {
TEST(RagdollTest, ExploreSweep) {
  const Vector3 pushes[] = {{0, 0, 0}, {0, 0, 60}, {0, 0, -60}, {60, 0, 0}, {0, 30, 80}, {-40, 0, 40}};
  for (Vector3 push : pushes) {
    auto game = MakeRagdollGame();
    Soldier s = MakeSoldier(*game);
    game->Frame();
    s.ragdoll->Activate(push, s.skeleton.Bone("Spine2")->GetPosition());
    int settledAt = -1;
    for (int i = 0; i < 500 && settledAt < 0; ++i) {
      game->Frame();
      if (s.ragdoll->IsSettled()) settledAt = i;
    }
    fmt::print("push {} settled at {:.2f}s hips {}\n", Show(push), settledAt * 0.02, Show(s.skeleton.Bone("Hips")->GetPosition()));
  }
}
}
