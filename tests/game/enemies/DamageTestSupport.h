#pragma once
// A physics world stepped once per frame, recording actors in every damage role, and builders for
// projectiles, targets and effect templates.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/core/GameplayEvents.h"
#include "game/enemies/DamageReceivers.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/presentation/roles/LevelSound.h"
#include "platform/EngineServices.h"
#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/time/Clock.h"

namespace bh::test {

inline constexpr float kPhysicsStep = 0.02f;

// ---- recording actors, one per role ----

class RecPlayer : public LevelPlayer, public DamageReceiver {
  BH_COMPONENT(RecPlayer, LevelPlayer)
 public:
  std::vector<float> damages;
  void ReceiveDamage(const DamageInfo& info) override { TakeDamage(info.amount); }
  void MoveToCover(Transform*) override {}
  void StopShootingAndTakeShelter() override {}
  void ShowWeapon() override {}
  void EnableNavigation(bool) override {}
  void SetAnimatorBool(const std::string&, bool) override {}
  void TakeDamage(float damage) override { damages.push_back(damage); }
};

struct SoldierHit {
  float damage = 0;
  Vector3 direction;
  Rigidbody* body = nullptr;
  bool headshot = false;
  bool slowmo = false;
};

class RecSoldier : public SoldierDamageable {
  BH_COMPONENT(RecSoldier, SoldierDamageable)
 public:
  bool shootingTarget = false;
  float health = 100;
  std::vector<SoldierHit> hits;
  /// Shared by several recorders when the order of damage matters.
  std::vector<std::string>* order = nullptr;
  void TakeDamage(float damage, Vector3 hitDir, Rigidbody* hitRb) override {
    hits.push_back({damage, hitDir, hitRb, isHeadshot, isSlowmoDeath});
    health -= damage;
    if (order) order->push_back(GetName());
  }
  bool IsShootingTarget() const override { return shootingTarget; }
  float WaveHealth() const override { return health; }
};

// The roles that take a plain amount record it under their kind.
#define BH_AMOUNT_RECORDER(Name, Role)                                    \
  class Name : public Role {                                              \
    BH_COMPONENT(Name, Role)                                              \
   public:                                                                \
    std::vector<float> damages;                                           \
    void TakeDamage(float damage) override { damages.push_back(damage); } \
    float WaveHealth() const override { return 100; }                     \
  };
BH_AMOUNT_RECORDER(RecCar, CarDamageable)
BH_AMOUNT_RECORDER(RecHelicopter, HelicopterDamageable)
BH_AMOUNT_RECORDER(RecPathHelicopter, PathHelicopterDamageable)
BH_AMOUNT_RECORDER(RecDrone, DroneDamageable)
BH_AMOUNT_RECORDER(RecTarget, TargetDamageable)
#undef BH_AMOUNT_RECORDER

class RecHostage : public HostageHittable {
  BH_COMPONENT(RecHostage, HostageHittable)
 public:
  int hits = 0;
  void TakeHit() override { ++hits; }
};

class RecBarrel : public BarrelHittable {
  BH_COMPONENT(RecBarrel, BarrelHittable)
 public:
  int leaks = 0;
  void Leakage() override { ++leaks; }
};

/// Anything on a hit object that answers the generic "Damage" message.
class DamageListener : public Component {
  BH_COMPONENT(DamageListener, Component)
 public:
  std::vector<float> damages;
  void Damage(float amount) { damages.push_back(amount); }
  static void RegisterMethods(MethodTableBuilder<DamageListener>& m) { m.Add("Damage", &DamageListener::Damage); }
};

class RecSound : public LevelSound {
  BH_COMPONENT(RecSound, LevelSound)
 public:
  std::vector<std::string> played;
  void PlaySFX(const std::string& name) override { played.push_back(name); }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& p : played) n += p == name;
    return n;
  }
};

/// The damage each kind of receiver under 'root' (inactive ones included) took, by the names the
/// "projectile_hit" event uses; a hostage's or barrel's reaction counts 1 a time. Kinds that took
/// nothing are left out.
inline std::map<std::string, float> Received(GameObject& root) {
  std::map<std::string, float> out;
  auto sum = [](const std::vector<float>& v) {
    float total = 0;
    for (float d : v) total += d;
    return total;
  };
  auto add = [&out](const char* kind, float amount) {
    if (amount != 0) out[kind] += amount;
  };
  for (Component* c : root.GetComponentsInChildren<Component>(true)) {
    if (auto* r = dynamic_cast<RecPlayer*>(c)) add("player", sum(r->damages));
    if (auto* r = dynamic_cast<RecSoldier*>(c))
      for (const SoldierHit& h : r->hits) add("soldier", h.damage);
    if (auto* r = dynamic_cast<RecCar*>(c)) add("car", sum(r->damages));
    if (auto* r = dynamic_cast<RecHostage*>(c)) add("hostage", static_cast<float>(r->hits));
    if (auto* r = dynamic_cast<RecBarrel*>(c)) add("barrel", static_cast<float>(r->leaks));
    if (auto* r = dynamic_cast<EnemyIdleDeathAI*>(c)) add("idle_enemy", r->maxHealth - r->health);
    if (auto* r = dynamic_cast<RecHelicopter*>(c)) add("helicopter", sum(r->damages));
    if (auto* r = dynamic_cast<RecPathHelicopter*>(c)) add("path_helicopter", sum(r->damages));
    if (auto* r = dynamic_cast<RecDrone*>(c)) add("drone", sum(r->damages));
    if (auto* r = dynamic_cast<RecTarget*>(c)) add("target", sum(r->damages));
  }
  return out;
}

/// Names a parameterised case after its 'name' field, in test names and in failure messages.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& c) {
  return c.param.name;
}
template <class Case>
requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// ---- the world ----

inline GameOptions PhysicsStepPerFrame() {
  GameOptions o;
  o.clock = std::make_unique<FixedClock>(kPhysicsStep);
  o.consoleLog = false;
  o.seed = 7;
  return o;
}

class DamageWorld : public ::testing::Test {
 protected:
  Game game{PhysicsStepPerFrame()};
  std::vector<GameplayEvent> events;
  RecSound* sound = nullptr;

  void SetUp() override {
    InstallEngineServices(game);
    PhysicsWorld::Of(game).SetGravity(Vector3::zero());
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
    sound = game.CreateGameObject("SoundManager")->AddComponent<RecSound>();
  }

  std::vector<GameplayEvent> EventsNamed(const std::string& name) const {
    std::vector<GameplayEvent> out;
    for (auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }

  GameObject* Object(const std::string& name, Vector3 position, Transform* parent = nullptr, int layer = 0) {
    GameObject* go = game.CreateGameObject(name, parent);
    go->GetTransform()->SetPosition(position);
    go->SetLayer(layer);
    return go;
  }
  /// A static box collider on a new object.
  GameObject* Box(const std::string& name, Vector3 position, Vector3 size, Transform* parent = nullptr, int layer = 0) {
    GameObject* go = Object(name, position, parent, layer);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  /// A template object (never alive itself) that spawning copies.
  GameObject* Template(const std::string& name) {
    return game.CreateGameObjectForBuild(name, nullptr, &game.TemplateScene());
  }

  /// Live objects whose name starts with 'prefix' (spawned copies carry "(Clone)").
  std::vector<GameObject*> Spawned(const std::string& prefix) const {
    std::vector<GameObject*> out;
    for (Scene* s : game.LoadedScenes())
      for (GameObject* root : s->GetRootGameObjects())
        if (root->GetName().rfind(prefix, 0) == 0 && !root->IsDestroyQueued()) out.push_back(root);
    return out;
  }
  int ImpulseCount() { return CameraSystem::Of(game).ImpulseCount(); }

  /// Steps until 'object' is gone, at most 'frames' frames; whether it went.
  bool StepUntilGone(const Handle<GameObject>& object, int frames = 200) {
    for (int i = 0; i < frames && object; ++i) game.Frame();
    return !object;
  }
};

}  // namespace bh::test
