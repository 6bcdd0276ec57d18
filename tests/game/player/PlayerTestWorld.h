/*
 * Builds a small level in memory and hands tests plain pointers into it. The PlayerWorld
 * constructor installs the services and log listeners, then builds ground, cameras, soldier,
 * actors and level, and navigation last; later steps use pointers set by earlier ones, so the
 * order matters. The level object stays hidden until StartLevel or StartInCover shows it. From
 * then on a test drives the game with Press, Release and the stepping helpers, and reads the
 * outcome from collected events, warnings, recorded calls and the objects themselves.
 */
#pragma once
// A small level for the soldier and gun tests, built in code: a navigation floor, a level flow of
// two waves with their shelters, the soldier (animator from a fixture controller, navigation
// agent, voice, aim IK, arms) holding an automatic rifle that launches real projectiles, the
// normal and four aiming cameras under the main camera's brain, the trackpad, and recording
// actors in the roles of the in-level manager, the sound, the tutorials, the weapon slots, the
// grenade launcher and the rocket camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/roles/LevelHud.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/TrackpadChecker.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/tutorial/roles/LevelGuidedTutorial.h"
#include "game/tutorial/roles/LevelTutorials.h"
#include "game/weapons/roles/LevelGrenadeLauncher.h"
#include "game/weapons/roles/LevelRocketCam.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/EngineServices.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/core/Game.h"
#include "platform/input/Input.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace bh::test {

// ---- recording actors in the roles the soldier and the gun call ----

class TestHud : public LevelHud {
  BH_COMPONENT(TestHud, LevelHud)
 public:
  // One entry per call in order of arrival, so a test can check the sequence as well as the number
  // of calls.
  std::vector<std::string> calls;
  // Stays at -1 until the loss is reported, a value the game clock does not take; a second report
  // overwrites the time of the first.
  double levelLoseAt = -1;
  void VictoryPanel() override { calls.push_back("VictoryPanel"); }
  void ShowHealthBtnPopup() override { calls.push_back("ShowHealthBtnPopup"); }
  void StopHealthBtnPopup() override { calls.push_back("StopHealthBtnPopup"); }
  void LevelLose() override {
    calls.push_back("LevelLose");
    levelLoseAt = GetGame().Time().time;
  }
};

class TestSound : public LevelSound {
  BH_COMPONENT(TestSound, LevelSound)
 public:
  std::vector<std::string> played;
  // Only the name is kept and nothing is played, so a name without any registered clip is recorded
  // like the others.
  void PlaySFX(const std::string& name) override { played.push_back(name); }
  int Count(const std::string& name) const { return static_cast<int>(std::count(played.begin(), played.end(), name)); }
};

class TestTutorials : public LevelTutorials {
  BH_COMPONENT(TestTutorials, LevelTutorials)
 public:
  std::vector<std::string> calls;
  // Set by the test alone: the recorded show and hide calls leave it as it is, so a test that
  // needs a tutorial to count as active must say so.
  bool active = false;
  void HideAllTutorials() override { calls.push_back("HideAll"); }
  // The id becomes part of the entry, so ShowTutorial("aim") is found as "Show aim" and not as
  // "Show".
  void ShowTutorial(const std::string& id) override { calls.push_back("Show " + id); }
  bool HasActiveTutorial() const override { return active; }
  void HideCurrentTutorial() override { calls.push_back("HideCurrent"); }
  void ShowLastTutorial() override { calls.push_back("ShowLast"); }
};

class TestGuidedTutorial : public LevelGuidedTutorial {
  BH_COMPONENT(TestGuidedTutorial, LevelGuidedTutorial)
 public:
  std::vector<std::string> started;
  void StartTutorial(const std::string& sequence) override { started.push_back(sequence); }
};

class TestWeaponSlots : public LevelWeaponSlots {
  BH_COMPONENT(TestWeaponSlots, LevelWeaponSlots)
 public:
  std::vector<std::string> calls;
  void SwitchToPreviousWeapon() override { calls.push_back("SwitchToPreviousWeapon"); }
  void RestorePreviousWeapon() override { calls.push_back("RestorePreviousWeapon"); }
  void HideAllWeaponsToBack() override { calls.push_back("HideAllWeaponsToBack"); }
  void UpdateSlotHighlight() override { calls.push_back("UpdateSlotHighlight"); }
};

class TestGrenadeLauncher : public LevelGrenadeLauncher {
  BH_COMPONENT(TestGrenadeLauncher, LevelGrenadeLauncher)
 public:
  std::vector<std::string> calls;
  void OnFireButtonDown() override { calls.push_back("Down"); }
  void OnFireButton() override { calls.push_back("Hold"); }
  void OnFireButtonUp() override { calls.push_back("Up"); }
  void ActivateGrenade() override { calls.push_back("Activate"); }
};

class TestRocketCam : public LevelRocketCam {
  BH_COMPONENT(TestRocketCam, LevelRocketCam)
 public:
  int launches = 0;
  // The target and position are dropped; a test can tell only how often a launch was asked for.
  void LaunchRocket(Vector3, Transform*) override { ++launches; }
};

// Counts exact matches in the call list of a recording actor; a name that was not recorded gives
// 0.
inline int CountOf(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

// ---- the world ----

struct PlayerWorld {
  /// Where the trackpad is touched (screen pixels).
  static constexpr Vector2 kPadPoint{1000.0f, 300.0f};

  Game game{GameOptions{.consoleLog = false}};
  // The audio system owns the backend; this pointer is for reading what was played.
  RecordingAudioBackend* audio = nullptr;
  std::vector<GameplayEvent> events;
  std::vector<std::string> warnings;

  // The game owns everything these pointers refer to. They are set once in the constructor and are
  // not cleared when a test destroys the object behind one.
  PlayerControllerBrasshold* player = nullptr;
  GunController* gun = nullptr;
  Animator* animator = nullptr;
  NavMeshAgent* agent = nullptr;
  AudioSource* voice = nullptr;
  AimIK* aimIK = nullptr;
  LimbIK* leftArm = nullptr;
  LimbIK* rightArm = nullptr;
  Transform* rig = nullptr;
  GameObject* bulletTemplate = nullptr;

  CameraBrain* brain = nullptr;
  VirtualCamera* normal = nullptr;
  VirtualCamera* standRight = nullptr;
  VirtualCamera* sitRight = nullptr;
  VirtualCamera* standLeft = nullptr;
  VirtualCamera* sitLeft = nullptr;

  TrackpadChecker* pad = nullptr;
  TestHud* hud = nullptr;
  TestSound* sound = nullptr;
  TestTutorials* tutorials = nullptr;
  TestGuidedTutorial* guided = nullptr;
  TestWeaponSlots* slots = nullptr;
  TestGrenadeLauncher* launcher = nullptr;
  LevelManagerBrasshold* level = nullptr;
  std::vector<Transform*> shelters;

  PlayerWorld() {
    // Must come first: the audio, animation and navigation calls below all look up services of
    // this game.
    InstallEngineServices(game);
    // The downcast holds because the backend being installed is the recording one made in the same
    // call.
    audio = static_cast<RecordingAudioBackend*>(
        AudioSystem::Of(game).SetBackend(std::make_unique<RecordingAudioBackend>()));
    // The clips have a length but no sound data. Their names must match the ones BuildSoldier
    // gives to the gun and to the run sound.
    for (const char* clip : {"run_loop", "rifle_a", "rifle_b", "rifle_reload"})
      AudioClips(game).Register(AudioClip::WithLength(clip, 0.4f));
    // Loaded before the soldier is built, because the animator refers to its controller by name.
    // Each load error is reported as a test failure, but construction goes on.
    for (const auto& e : AnimatorControllers(game).LoadFile(std::string(BRASSHOLD_SOURCE_DIR) +
                                                            "/tests/fixtures/animation/player.json"))
      ADD_FAILURE() << e.ToString();
    // Subscribed before anything is built, so events and warnings raised during construction are
    // collected too. A test that cares only about later ones should compare counts or clear the
    // list.
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
    // Both tutorial flags are cleared before the soldier and the level exist, so whatever reads
    // them while starting finds them off.
    DataController::SetTutorialMission(false);
    DataController::SetTutorial(false);

    GameObject* ground = game.CreateGameObject("Ground");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, the height at which the
    // shelters stand. It reaches 40 to each side of the origin.
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {80, 1, 80};
    BuildCameras();
    BuildSoldier();
    BuildActors();
    BuildLevel();
    // Needs the ground collider to be there already. The shelters are bare transforms and add no
    // geometry of their own.
    Navigation(game)->BuildForLoadedScenes();
  }

  // ---- building ----

  VirtualCamera* MakeVcam(const char* name, int priority, bool shown) {
    GameObject* go = game.CreateGameObject(name);
    // Hidden before the camera component is added, so an aiming camera does not count as shown
    // even for a moment while it is built.
    go->SetActive(shown);
    auto* cam = go->AddComponent<VirtualCamera>();
    cam->priority = priority;
    return cam;
  }

  void BuildCameras() {
    GameObject* main = game.CreateGameObject("Main Camera");
    main->SetTag("MainCamera");
    main->AddComponent<Camera>();
    brain = main->AddComponent<CameraBrain>();
    brain->defaultBlend = 0.25f;
    // The normal camera stays shown at priority 10 and each aiming camera has 20, so showing one
    // of those outranks it and hiding it again falls back to the normal view.
    normal = MakeVcam("NormalCam", 10, true);
    normal->shoulderOffset = {0.5f, -0.4f, 0};
    standRight = MakeVcam("ShootStandRight", 20, false);
    sitRight = MakeVcam("ShootSitRight", 20, false);
    standLeft = MakeVcam("ShootStandLeft", 20, false);
    sitLeft = MakeVcam("ShootSitLeft", 20, false);
  }

  // Makes a named child at an offset from its parent. It belongs to a tree still under
  // construction, so it comes alive together with the root passed to ActivateBuilt.
  Transform* Child(const char* name, Transform* parent, Vector3 local = Vector3::zero()) {
    GameObject* go = game.CreateGameObjectForBuild(name, parent);
    go->GetTransform()->SetLocalPosition(local);
    return go->GetTransform();
  }

  // Builds a shoulder, elbow and hand chain and points its solver at a grip. The segments are
  // about 0.32 and 0.27 long, a reach of roughly 0.59; the right grip lies about 0.32 from its
  // shoulder. The two segments are not quite in line, which gives the elbow a bend to start from.
  LimbIK* Arm(GameObject* soldier, const char* side, float x, Transform* grip) {
    Transform* upper = Child(side, soldier->GetTransform(), {x, 1.4f, 0});
    Transform* fore = Child("Fore", upper, {0, -0.3f, 0.1f});
    Transform* hand = Child("Hand", fore, {0, -0.25f, 0.1f});
    auto* ik = soldier->AddComponent<LimbIK>();
    ik->solver.bone1 = upper;
    ik->solver.bone2 = fore;
    ik->solver.bone3 = hand;
    ik->solver.target = grip;
    return ik;
  }

  void BuildSoldier() {
    // The aim target is a root object, not a child of the soldier, so a turning soldier does not
    // drag it along. It is made first because both the aim IK and the player take it.
    rig = game.CreateGameObject("AimTarget")->GetTransform();
    rig->SetPosition({0, 1.4f, 10});
    GameObject* soldier = game.CreateGameObjectForBuild("Player");
    agent = soldier->AddComponent<NavMeshAgent>();
    // At these settings full speed is reached after 8 / 60 = 0.13 s, so walking the 6 m to the
    // first shelter fits easily within the default limit of StepUntil.
    agent->speed = 8.0f;
    agent->acceleration = 60.0f;
    agent->angularSpeed = 720.0f;
    voice = soldier->AddComponent<AudioSource>();
    voice->playOnAwake = false;
    animator = soldier->AddComponent<Animator>();
    // A name, not a pointer: it has to be the one given inside the fixture loaded by the
    // constructor.
    animator->controller = "Player";
    Transform* spine = Child("Spine", soldier->GetTransform(), {0, 1.2f, 0});
    Transform* aimBone = Child("AimBone", spine, {0.2f, 0.2f, 0.3f});
    aimIK = soldier->AddComponent<AimIK>();
    aimIK->solver.target = rig;
    aimIK->solver.bones = {AimIKBone{spine, 1.0f}};
    // The aim IK starts without any influence on the spine, so a test can see it being raised from
    // zero.
    aimIK->solver.IKPositionWeight = 0.0f;

    // The rifle hangs under the soldier, so it moves with him and is activated in the same step.
    // With the soldier at the origin the muzzle is at (0.2, 1.35, 1.0).
    GameObject* rifle = game.CreateGameObjectForBuild("Rifle", soldier->GetTransform());
    rifle->GetTransform()->SetLocalPosition({0.2f, 1.3f, 0.4f});
    Transform* muzzle = Child("Muzzle", rifle->GetTransform(), {0, 0.05f, 0.6f});
    // The grips are children of the rifle, so the hands' targets follow wherever the weapon goes.
    leftArm = Arm(soldier, "LeftArm", -0.2f, Child("LeftGrip", rifle->GetTransform(), {0, 0, 0.3f}));
    rightArm = Arm(soldier, "RightArm", 0.2f, Child("RightGrip", rifle->GetTransform(), {0, 0, -0.1f}));

    // Kept in the template scene, away from the level, as the pattern for the gun's shots. It is
    // not passed to ActivateBuilt here.
    bulletTemplate = game.CreateGameObjectForBuild("Bullet", nullptr, &game.TemplateScene());
    bulletTemplate->SetLayer(2);  // "Ignore Raycast": the aim ray must not find the bullets in flight
    auto* body = bulletTemplate->AddComponent<Rigidbody>();
    // Without gravity a shot keeps a straight line, so its direction can be compared directly with
    // the aim.
    body->useGravity = false;
    bulletTemplate->AddComponent<SphereCollider>()->radius = 0.05f;
    bulletTemplate->AddComponent<ECExplodingProjectile>();

    gun = rifle->AddComponent<GunController>();
    gun->weaponType = WeaponType::Rifle;
    gun->isAutomatic = true;
    // A small magazine lets a short hold empty it, which brings a test to the reload quickly.
    gun->maxAmmo = 5;
    gun->damage = 25.0f;
    // Zero spread keeps the shots on the aimed line; any spread would make direction checks depend
    // on chance.
    gun->pelletsSpreadRange = 0.0f;
    gun->firePoint = muzzle;
    gun->bulletPrefab = bulletTemplate;
    gun->audioSource = rifle->AddComponent<AudioSource>();
    gun->audioSource->playOnAwake = false;
    gun->shootSound = {"rifle_a", "rifle_b"};
    gun->reloadSound = "rifle_reload";
    // This bone sits under the spine, the one bone the aim IK turns, so it swings with the aim.
    gun->dynamicAimBone = aimBone;
    gun->aimIK = aimIK;
    gun->LeftArmIk = leftArm;
    gun->RightArmIk = rightArm;

    // Added after the agent, the animator, the voice source and the IK components. None of these
    // is assigned to it here, so they must already be on the object when it comes alive.
    player = soldier->AddComponent<PlayerControllerBrasshold>();
    player->health = 500.0f;
    player->maxHealth = 500.0f;
    player->runSound = "run_loop";
    player->rigTarget = rig;
    player->NormalVirtualCamera = normal;
    player->ShootStandRightVirtualCamera = standRight;
    player->ShootSitRightVirtualCamera = sitRight;
    player->ShootStandLeftVirtualCamera = standLeft;
    player->ShootSitLeftVirtualCamera = sitLeft;
    // A reference, so the lines below write into the player's own settings. The four cover cases
    // all have different values, so a camera set up for the wrong case shows: right standing is
    // (1, 0.3, 0), right sitting (1, -0.5, 0) and left standing (-1, 0.3, 0).
    CameraSetting& c = player->cameraSetting;
    c.DefaultVectorShoulderOffset = {1, 0, 0};
    c.DefaultVectorTrackedObjectOffset = {0, 1, 0};
    c.LeftSittingShoulderOffset = {-1, -0.5f, 0};
    c.LeftSittingTrackedObjectOffset = {-0.2f, 0.5f, 0};
    c.RightSittingShoulderOffset = {1, -0.5f, 0};
    c.RightSittingTrackedObjectOffset = {0.2f, 0.5f, 0};
    c.LeftStandingShoulderOffset = {-1, 0.3f, 0};
    c.LeftStandingTrackedObjectOffset = {-0.2f, 1.2f, 0};
    c.RightStandingShoulderOffset = {1, 0.3f, 0};
    c.RightStandingTrackedObjectOffset = {0.2f, 1.2f, 0};
    // The cameras were made before the soldier existed, so their targets can be filled in only
    // here.
    normal->follow = soldier->GetTransform();
    normal->lookAt = soldier->GetTransform();
    for (VirtualCamera* cam : {standRight, sitRight, standLeft, sitLeft}) {
      cam->follow = soldier->GetTransform();
      cam->aim = CameraAim::None;  // over the shoulder, looking where the soldier looks
    }
    // The last step on purpose: the components start with all their fields wired. Activating
    // earlier would let them start with null cameras, gun parts or aim target.
    game.ActivateBuilt(*soldier);
  }

  template <class T>
  T* Actor(const char* name) {
    // These objects are live as soon as they are created, unlike the ones made for build, so
    // fields set afterwards must be in place before the first frame.
    return game.CreateGameObject(name)->AddComponent<T>();
  }

  Image* MakeImage(const char* name) {
    GameObject* go = game.CreateGameObject(name);
    go->AddComponent<RectTransform>();
    return go->AddComponent<Image>();
  }

  void BuildActors() {
    pad = Actor<TrackpadChecker>("Trackpad");
    hud = Actor<TestHud>("GameManager");
    hud->GameplayUI = game.CreateGameObject("GameplayUI");
    hud->brassholdPlayerHealthBar = MakeImage("HealthBar");
    hud->DamageImage = MakeImage("DamageImage");
    // The damage image and the reload display start hidden, so a test can see the game turn them
    // on.
    hud->DamageImage->GetGameObject()->SetActive(false);
    hud->Reloading = game.CreateGameObject("Reloading");
    hud->Reloading->SetActive(false);
    hud->ReloadingCircle = MakeImage("ReloadingCircle");
    sound = Actor<TestSound>("SoundManager");
    tutorials = Actor<TestTutorials>("TutorialManager");
    guided = Actor<TestGuidedTutorial>("UITutorialManager");
    slots = Actor<TestWeaponSlots>("WeaponSlotManager");
    launcher = Actor<TestGrenadeLauncher>("ProjectileLauncher");
  }

  // Two waves: the first shelter 6 m ahead (crouching, leaning left), the second further on
  // (standing, leaning right). The waves have no enemy groups: any death report clears them.
  void BuildLevel() {
    GameObject* root = game.CreateGameObjectForBuild("Level 1");
    // Switched off before activation, so the level does not begin yet and a test can still move
    // shelters or change waves.
    root->SetActive(false);
    GameObject* start = game.CreateGameObjectForBuild("Start", root->GetTransform());
    level = root->AddComponent<LevelManagerBrasshold>();
    // The start is not moved from the origin, and StartInCover relies on that when it puts the
    // first shelter there.
    level->playerPositionAndRotation = start->GetTransform();
    struct Shelter {
      Vector3 at;
      float yaw;
      ShelterType type;
      ShelterDirection side;
    };
    // Both yaws differ from zero and from each other, so a test can tell whether the soldier
    // really took over the shelter's facing.
    const Shelter layout[] = {{{0, 0, 6}, 90.0f, ShelterType::Sitting, ShelterDirection::Left},
                              {{4, 0, 12}, -45.0f, ShelterType::Standing, ShelterDirection::Right}};
    for (const Shelter& s : layout) {
      // The number is the list size before this shelter is added, so the names are "Shelter 0" and
      // "Shelter 1", matching the indexes in shelters.
      GameObject* shelter =
          game.CreateGameObjectForBuild("Shelter " + std::to_string(shelters.size()), root->GetTransform());
      shelter->GetTransform()->SetPositionAndRotation(s.at, Quaternion::Euler(0, s.yaw, 0));
      shelters.push_back(shelter->GetTransform());
      EnemyPatch p;
      p.PatchActiveDelay = 0.5f;
      // The wave keeps the transform and not a copied position, so moving a shelter later also
      // moves the place the soldier is sent to.
      p.playerPosition = shelter->GetTransform();
      p.shelterType = s.type;
      p.shelterDirection = s.side;
      level->Patches.push_back(p);
    }
    game.ActivateBuilt(*root);
  }

  // ---- driving ----

  /// Shows the level object: the level flow places the soldier and starts wave 0.
  void StartLevel() {
    level->GetGameObject()->SetActive(true);
    // One frame lets the level flow act on the activation before the test looks.
    game.Frame();
  }
  /// A level whose first shelter is where the soldier starts: it is in cover at once.
  void StartInCover() {
    // Has to happen before the level is shown, because showing it starts wave 0 towards this
    // shelter.
    shelters[0]->SetPosition(Vector3::zero());
    StartLevel();
  }
  /// Clears the current wave (it has no enemies), starting the next one; a wave is cleared only
  /// once its group has appeared, so this first waits out the group's delay.
  void ClearWave() {
    // The groups appear after 0.5 s, so 0.6 s leaves a margin of 0.1 s.
    game.StepSeconds(0.6);
    level->OnEnemyDeath();
  }

  void Press() {
    // This pad has no image or canvas for a touch to hit, so the flag is set by hand. The touch is
    // injected as well, for code that reads the finger itself. No frame is stepped here.
    pad->isPointerDown = true;
    Input::Of(game).InjectTouchBegin(0, kPadPoint);
  }
  void Release() {
    // Like Press, this only changes the input state; the game reacts in the next frame that is
    // stepped.
    Input::Of(game).InjectTouchEnd(0);
    pad->isPointerDown = false;
  }
  /// Presses, holds for 'seconds' and keeps holding.
  void Hold(double seconds) {
    Press();
    game.StepSeconds(seconds);
  }
  void Step(double seconds) { game.StepSeconds(seconds); }
  /// Steps until 'done' holds; false when it did not within 'seconds'.
  template <class Pred>
  bool StepUntil(Pred done, double seconds = 10.0) {
    // The limit is in game time, not real time. The condition is tested before the first frame, so
    // one that already holds returns true without stepping.
    const double end = game.Time().time + seconds;
    while (!done()) {
      if (game.Time().time > end) return false;
      game.Frame();
    }
    return true;
  }
  bool ArriveAtShelter() {
    // Events pile up over the whole test, so a new arrival is needed: with one already counted
    // this waits for the second. An arrival that happened before the call does not satisfy it.
    const int before = Count("shelter_reached");
    return StepUntil([&] { return Count("shelter_reached") > before; });
  }

  // ---- reading ----

  int Count(const std::string& name) const {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](const GameplayEvent& e) { return e.name == name; }));
  }
  std::vector<GameplayEvent> EventsNamed(const std::string& name) const {
    // Returns copies, so the result stays valid while later frames add more events.
    std::vector<GameplayEvent> out;
    for (const auto& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }
  bool Bool(const char* name) { return animator->GetBool(name); }
  // Returns a reference into the state the guns of this game share, so a test can set the flag as
  // well as read it.
  bool& IsFiring() { return GunController::Shared(game).isFiring; }
  // The pointers are good only until a projectile is destroyed, so ask again after stepping.
  std::vector<ECExplodingProjectile*> Projectiles() const { return game.FindObjectsOfType<ECExplodingProjectile>(); }
  /// Which aiming cameras are shown, as letters: R standing right, r sitting right, L, l.
  std::string ShownAimingCameras() const {
    // The letters come in the fixed order R, r, L, l. An empty string means no aiming camera is
    // shown, and "Rl" would mean two at once.
    std::string s;
    if (standRight->GetGameObject()->ActiveSelf()) s += "R";
    if (sitRight->GetGameObject()->ActiveSelf()) s += "r";
    if (standLeft->GetGameObject()->ActiveSelf()) s += "L";
    if (sitLeft->GetGameObject()->ActiveSelf()) s += "l";
    return s;
  }
};

// The tolerance applies to each axis separately, so the points may be up to about 1.73 times that
// far apart and still pass.
inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}  // namespace bh::test
