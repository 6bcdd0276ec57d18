/*
 * Builds a playable fight without content files and records what happens in it. SetUp makes the
 * services, the recorders, the player, the bullet template and the navigation mesh; a test then
 * makes its wave groups, puts soldiers in them, hands the groups to BuildLevel and calls
 * StartLevel. OpenFire gives the soldiers leave to shoot, and StepUntil runs frames until a
 * condition holds. Objects are assembled first and activated last, so components wake with their
 * fields already set. Events and log entries gather in two lists that Count and Logged search.
 */
#pragma once
// A small fight built in code: a floor with its navigation mesh, the player's recorder with a
// body that enemy projectiles hit and an aim point, a level flow whose waves hold the soldiers,
// and soldiers assembled like the authored ones (fixture animator whose shooting state raises
// ShootBullet, navigation agent, aim IK, rifle or shotgun launching real projectiles, head and body
// hit boxes with kinematic bodies, health bar, crosshair aim point).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DamageTestSupport.h"
#include "game/core/DataController.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/roles/LevelKillBadge.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/enemies/WeaponAI.h"
#include "game/player/roles/LevelCrosshair.h"
#include "game/presentation/roles/LevelKillFeedback.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/RectTransform.h"

namespace bh::test {

// Stands in for the crosshair and keeps the name of each dead target it is told to leave, in call
// order, or "none" when it gets a null transform.
class RecCrosshair : public LevelCrosshair {
  BH_COMPONENT(RecCrosshair, LevelCrosshair)
 public:
  std::vector<std::string> switched;
  void StickToTarget() override {}
  void SwitchTarget(Transform* dead) override { switched.push_back(dead ? dead->GetName() : "none"); }
};

// Keeps one entry for each badge shown, true for a head kill, so a test can check both the number
// of kills and their kind.
class RecBadge : public LevelKillBadge {
  BH_COMPONENT(RecBadge, LevelKillBadge)
 public:
  std::vector<bool> badges;
  void KillBadgeEffect(bool isHead) override { badges.push_back(isHead); }
};

// Keeps the feedback texts in order. The experience is not stored but checked on the spot.
class RecFeedback : public LevelKillFeedback {
  BH_COMPONENT(RecFeedback, LevelKillFeedback)
 public:
  std::vector<std::string> texts;
  void ShowKillFeedback(int xp, const std::string& text) override {
    // Checked in the recorder itself, so any test that causes a kill also proves that the amount
    // lies in 10 to 99.
    EXPECT_GE(xp, 10);
    EXPECT_LT(xp, 100);
    texts.push_back(text);
  }
};

/// How a soldier of the test is put together.
struct SoldierRecipe {
  std::string name = "Soldier";
  Vector3 at{0, 0, 12};
  EnemyType type = EnemyType::Soldier;
  /// Where its cover point is; none without.
  std::optional<Vector3> cover;
  // Chooses the gun's object name as well, and a shotgun also gets five pellet locators.
  WeaponAI::WeaponType weapon = WeaponAI::WeaponType::Rifle;
  int maxAmmo = 10;
  DeathType death = DeathType::Ragdoll;
  // When false, no navigation agent is added, for tests of a soldier that cannot walk.
  bool agent = true;
};

class SoldierWorld : public ::testing::Test {
 protected:
  Game game{PhysicsStepPerFrame()};
  std::vector<GameplayEvent> events;
  std::vector<LogEntry> logs;
  RecSound* sound = nullptr;
  RecPlayer* player = nullptr;
  Transform* aimPoint = nullptr;
  RecCrosshair* crosshair = nullptr;
  RecBadge* badge = nullptr;
  RecFeedback* feedback = nullptr;
  GameManager* manager = nullptr;
  LevelManagerBrasshold* level = nullptr;
  GameObject* levelRoot = nullptr;
  GameObject* bulletTemplate = nullptr;

  void SetUp() override {
    InstallEngineServices(game);
    PhysicsLayers& layers = game.State<PhysicsLayers>();
    // The same number goes on the player's body and into the bullet's layer mask below; changing
    // one alone would let bullets miss the player.
    layers.names[13] = "Player";
    layers.names[kEnemyLayer] = "enemy";
    // Each load error becomes its own test failure, and the set-up goes on, so all of them are
    // reported together.
    for (const auto& e : AnimatorControllers(game).LoadFile(std::string(BRASSHOLD_SOURCE_DIR) +
                                                            "/tests/fixtures/animation/soldier.json"))
      ADD_FAILURE() << e.ToString();
    // Subscribed before any object exists, so events raised while objects wake are kept too.
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
    game.GetLog().Subscribe([this](const LogEntry& e) { logs.push_back(e); });
    DataController::SetTutorial(false);

    GameObject* ground = game.CreateGameObject("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    // One unit thick and centred at -0.5, which puts its top at height 0, where the player and
    // soldiers stand.
    ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
    sound = game.CreateGameObject("SoundManager")->AddComponent<RecSound>();
    crosshair = game.CreateGameObject("Crosshair")->AddComponent<RecCrosshair>();
    badge = game.CreateGameObject("Badge")->AddComponent<RecBadge>();
    feedback = game.CreateGameObject("KillFeedback")->AddComponent<RecFeedback>();
    manager = game.CreateGameObject("GameManager")->AddComponent<GameManager>();
    BuildPlayer();
    BuildBullet();
    // Comes after the ground the mesh is made from, and before a test adds soldiers, whose agents
    // need a mesh to stand on.
    Navigation(game)->BuildForLoadedScenes();
  }

  // The box is 1.8 high and centred at 0.9, so it reaches from the floor to 1.8. The aim point at
  // 1.4 lies inside it, so a straight shot at that point strikes the box.
  void BuildPlayer() {
    GameObject* body = game.CreateGameObjectForBuild("Player");
    body->SetLayer(13);
    auto* box = body->AddComponent<BoxCollider>();
    box->center = {0, 0.9f, 0};
    box->size = {0.8f, 1.8f, 0.8f};
    aimPoint = game.CreateGameObjectForBuild("AiTarget", body->GetTransform())->GetTransform();
    aimPoint->SetLocalPosition({0, 1.4f, 0});
    player = body->AddComponent<RecPlayer>();
    player->AiTarget = aimPoint;
    game.ActivateBuilt(*body);
  }

  // Must run before MakeSoldier, which copies the template's pointer into each weapon.
  void BuildBullet() {
    bulletTemplate = Template("Enemy Bullet");
    bulletTemplate->SetLayer(kEnemyLayer);
    auto* body = bulletTemplate->AddComponent<Rigidbody>();
    body->useGravity = false;
    // A ball of radius 0.04 at bullet speed could be in front of the 0.8 deep player box at one
    // physics step and behind it at the next; swept detection catches the hit between them.
    body->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
    bulletTemplate->AddComponent<SphereCollider>()->radius = 0.04f;
    auto* projectile = bulletTemplate->AddComponent<ECExplodingProjectile>();
    projectile->damage = 10.0f;
    // Bit 0 is the default layer, which the ground keeps, and bit 13 is the player's layer.
    projectile->layer = LayerMask(1 << 0 | 1 << 13);
    projectile->explodeOnTimer = true;
    projectile->explosionTimer = 3.0f;
  }

  // Created in the template scene, apart from the fight, and not activated here: it is a source
  // for weapons to spawn from, not an object that takes part.
  GameObject* Template(const std::string& name) {
    return game.CreateGameObjectForBuild(name, nullptr, &game.TemplateScene());
  }

  /// A level flow with waves of the given groups (the player already stands at each shelter).
  void BuildLevel(const std::vector<GameObject*>& groups, bool task = false) {
    // The waves follow the order of 'groups', and 'task' applies to all of them alike. The list is
    // filled before the activation at the end, so the level flow does not wake with no waves.
    levelRoot = game.CreateGameObjectForBuild("Level 1");
    level = levelRoot->AddComponent<LevelManagerBrasshold>();
    for (GameObject* group : groups) {
      EnemyPatch p;
      p.enemyPatch = group;
      p.istask = task;
      level->Patches.push_back(p);
    }
    game.ActivateBuilt(*levelRoot);
  }

  /// A hidden wave group the level flow shows.
  GameObject* Group(const std::string& name) {
    GameObject* g = game.CreateGameObjectForBuild(name);
    // Hidden before it is activated, so soldiers built under it stay asleep until the level shows
    // the group.
    g->SetActive(false);
    game.ActivateBuilt(*g);
    return g;
  }

  // Takes a world position and is live at once, unlike Child, which takes a position local to its
  // parent and leaves the part to be activated with the whole.
  Transform* Point(const std::string& name, Vector3 at, Transform* parent = nullptr) {
    GameObject* go = game.CreateGameObject(name, parent);
    go->GetTransform()->SetPosition(at);
    return go->GetTransform();
  }

  Transform* Child(const std::string& name, Transform* parent, Vector3 local = Vector3::zero()) {
    GameObject* go = game.CreateGameObjectForBuild(name, parent);
    go->GetTransform()->SetLocalPosition(local);
    return go->GetTransform();
  }

  /// A kinematic hit box body part on the enemy layer.
  Rigidbody* HitBox(const std::string& name, Transform* parent, Vector3 local, float radius) {
    Transform* part = Child(name, parent, local);
    part->GetGameObject()->SetTag("HitBox");
    part->GetGameObject()->SetLayer(kEnemyLayer);
    part->GetGameObject()->AddComponent<SphereCollider>()->radius = radius;
    auto* body = part->GetGameObject()->AddComponent<Rigidbody>();
    body->useGravity = false;
    return body;
  }

  /// A soldier built and set up facing the player (it wakes when 'group' is shown, or at once).
  SoldierCoverShootingAI* MakeSoldier(const SoldierRecipe& s, GameObject* group = nullptr) {
    GameObject* go = game.CreateGameObjectForBuild(s.name, group ? group->GetTransform() : nullptr);
    go->SetLayer(kEnemyLayer);
    go->SetTag("Enemy");
    // Half a turn around the vertical makes it look down negative z, from its default place at z
    // 12 towards the player at the origin.
    go->GetTransform()->SetPositionAndRotation(s.at, Quaternion::Euler(0, 180, 0));
    auto* animator = go->AddComponent<Animator>();
    animator->controller = "Soldier";
    if (s.agent) {
      auto* agent = go->AddComponent<NavMeshAgent>();
      agent->speed = 4.0f;
      agent->acceleration = 40.0f;
      agent->radius = 0.3f;
    }
    auto* voice = go->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    Transform* spine = Child("mixamorig:Spine2", go->GetTransform(), {0, 1.2f, 0});
    auto* ik = go->AddComponent<AimIK>();
    ik->solver.bones = {AimIKBone{spine, 1.0f}};
    // Starts without influence, so the spine follows the clips until something raises the weight.
    ik->solver.IKPositionWeight = 0.0f;
    HitBox("mixamorig:Head", go->GetTransform(), {0, 1.62f, 0}, 0.14f);
    HitBox("Hit Box", go->GetTransform(), {0, 0.9f, 0}, 0.3f);
    // No field of the soldier is set to this child; it is there under its name alone.
    Transform* shootTarget = Child("ShootTarget", go->GetTransform(), {0, 1.3f, 0});
    (void)shootTarget;
    Transform* bar = Child("Health Bar", go->GetTransform(), {0, 2.2f, 0});
    bar->GetGameObject()->SetActive(false);
    Transform* fill = Child("Fill", bar);
    fill->GetGameObject()->AddComponent<RectTransform>();
    Transform* arrow = Child("Arrow", go->GetTransform(), {0, 2.5f, 0});

    Transform* gun =
        Child(s.weapon == WeaponAI::WeaponType::Shotgun ? "Shotgun" : "Rifle", go->GetTransform(), {0.2f, 1.35f, 0.4f});
    auto* weapon = gun->GetGameObject()->AddComponent<WeaponAI>();
    weapon->weaponType = s.weapon;
    weapon->maxAmmo = s.maxAmmo;
    weapon->bullet = bulletTemplate;
    weapon->firePoint = Child("Muzzle", gun, {0, 0, 0.5f});
    // The offsets are 0.05 * (k - 2), giving -0.1, -0.05, 0, 0.05 and 0.1: a row centred on the
    // muzzle.
    if (s.weapon == WeaponAI::WeaponType::Shotgun)
      for (int k = 0; k < 5; ++k) weapon->shotgunLocator.push_back(Child("Locator", gun, {0.05f * (k - 2), 0, 0.5f}));

    auto* ai = go->AddComponent<SoldierCoverShootingAI>();
    ai->enemyType = s.type;
    ai->deathType = s.death;
    ai->weapon = weapon;
    ai->healthFillBar = fill->GetGameObject()->AddComponent<Image>();
    ai->Arrow = arrow->GetGameObject();
    // Made without a parent, so the cover stays where it is while the soldier runs to it.
    if (s.cover) ai->coverPoint = Point(s.name + " Cover", *s.cover);
    // Comes last, so the soldier finds its weapon, bar, arrow and cover when it wakes. Under a
    // hidden group it still waits for the group.
    game.ActivateBuilt(*go);
    return ai;
  }

  /// Shows the level object: the level flow starts its first wave, whose group appears at once.
  void StartLevel() { game.Step(2); }

  void OpenFire() { player->isAiStartFire = true; }

  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }
  // Needs the whole message to match, not just a part of it.
  bool Logged(LogType type, const std::string& message) const {
    for (const auto& e : logs)
      if (e.type == type && e.message == message) return true;
    return false;
  }
  /// Steps until 'done' holds; false when it did not within 'seconds' of game time.
  template <class Pred>
  bool StepUntil(Pred done, double seconds = 10.0) {
    // The limit is on game time, so slow motion stretches the number of frames allowed. The
    // condition is tested before the clock, so one that comes true on the last frame still counts.
    const double end = game.Time().time + seconds;
    while (!done()) {
      if (game.Time().time > end) return false;
      game.Frame();
    }
    return true;
  }
  float Yaw(const Component* c) const { return c->GetTransform()->GetEulerAngles().y; }
};

}  // namespace bh::test
