#pragma once
// One running game: its objects and scenes, clock, scheduled calls, routines, random numbers,
// log, preference store, engine services and process-wide state. Several games can live in one
// process (one per thread at a time); nothing of a game is kept in C++ statics.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"
#include "platform/core/RoleList.h"
#include "platform/core/Scene.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/routine/RoutineRunner.h"
#include "platform/save/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "platform/time/GameTime.h"
#include "platform/time/Scheduler.h"

namespace bh {

struct GameOptions {
  /// Preference store; an in-memory one when empty.
  std::unique_ptr<PreferenceStore> prefs;
  /// Frame clock; a fixed 60 frames-a-second clock when empty.
  std::unique_ptr<Clock> clock;
  uint32_t seed = 0;
  bool consoleLog = true;
};

class Game {
 public:
  explicit Game(GameOptions options = {});
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  /// The game whose frame or set-up is running on this thread. Throws std::logic_error when
  /// the thread has none (no game was made or the last one was destroyed).
  static Game& Current();
  /// As Current, or null when the thread has no game.
  static Game* TryCurrent();
  /// Makes this the current game of the calling thread (the constructor and Frame do so too).
  /// When a game is destroyed, its thread's current game goes back to the one made current
  /// before it that is still alive, or to none.
  void MakeCurrent();

  // ---- frames ----
  /// Runs one frame with the clock's time.
  void Frame();
  void Step(int frames);
  /// Runs frames until at least 'seconds' of real (clock) time have passed.
  void StepSeconds(double seconds);

  GameTime& Time() { return time_; }
  const GameTime& Time() const { return time_; }
  Clock& GetClock() { return *clock_; }
  Scheduler& GetScheduler() { return scheduler_; }
  RoutineRunner& Routines() { return routines_; }
  Random& GetRandom() { return random_; }
  Log& GetLog() { return log_; }
  PreferenceStore& Prefs() { return *prefs_; }
  ObjectTable& Objects() { return objects_; }

  // ---- process-wide state ----
  /// The state object of type T, default-constructed on first use, owned by this game.
  template <class T>
  T& State() {
    // Read from hot paths every frame: indexed by the type's slot rather than hashed.
    const size_t id = TypeSlot<std::remove_cv_t<T>>();
    if (id >= state_.size()) state_.resize(id + 1);
    auto& slot = state_[id];
    if (!slot) slot = std::make_unique<StateHolder<T>>();
    return static_cast<StateHolder<T>*>(slot.get())->value;
  }

  // ---- registries ----
  /// The members of a role (read them through Registry<T>, platform/core/Registry.h).
  RoleList& Roles(RoleId role) {
    if (role >= roleLists_.size()) roleLists_.resize(role + 1);
    if (!roleLists_[role]) roleLists_[role] = std::make_unique<RoleList>();
    return *roleLists_[role];
  }

  // ---- engine services ----
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    const size_t id = TypeSlot<std::remove_cv_t<T>>();
    if (id >= systemsByType_.size()) systemsByType_.resize(id + 1, nullptr);
    systemsByType_[id] = raw;
    systems_.push_back(std::move(system));
    SortSystems();
    return raw;
  }
  template <class T>
  T* FindSystem() const {
    const size_t id = TypeSlot<std::remove_cv_t<T>>();
    return id < systemsByType_.size() ? static_cast<T*>(systemsByType_[id]) : nullptr;
  }

  // ---- scenes ----
  Scene& CreateScene(std::string name, int buildIndex = -1);
  /// Destroys every object of the scene now and removes it.
  void UnloadScene(Scene& scene);
  Scene* FindScene(std::string_view name) const;
  Scene* FindSceneByBuildIndex(int buildIndex) const;
  Scene* GetActiveScene() const { return activeScene_; }
  /// New objects go to the active scene. Refuses scenes that are not loaded.
  bool SetActiveScene(Scene& scene);
  /// The scene of objects that survive scene changes.
  Scene& PersistentScene();
  std::vector<Scene*> LoadedScenes() const;
  /// The scene that holds prefab templates: never among the loaded scenes, its objects never wake.
  Scene& TemplateScene();
  /// Moves a root object into the persistent scene.
  void DontDestroyOnLoad(GameObject& object);

  // ---- objects ----
  /// Creates an active object under 'parent' (or at the root of the active scene); its
  /// components' Awake and OnEnable run as they are added.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  /// Creates an object whose lifecycle waits for ActivateBuilt: for building whole trees
  /// (loading, spawning) before any Awake runs.
  GameObject* CreateGameObjectForBuild(std::string name, Transform* parent = nullptr, Scene* scene = nullptr);
  /// Runs Awake/OnEnable through a tree made with CreateGameObjectForBuild.
  void ActivateBuilt(GameObject& root);
  /// A deep copy of 'original' (children, components, fields; references inside the copied tree
  /// point into the copy) placed under 'parent' (null: scene root) with the given local pose.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  /// As Instantiate, keeping the name and without running any lifecycle: finish with ActivateBuilt.
  GameObject* CloneForBuild(const GameObject& original, Transform* parent, Scene* scene);

  /// Destroys at the end of the frame (or after 'delay' seconds of game time).
  void Destroy(GameObject* object, float delay = 0.0f);
  void Destroy(Component* component, float delay = 0.0f);
  /// Destroys now; for loaders and tests, not for gameplay.
  void DestroyImmediate(GameObject* object);
  void DestroyImmediate(Component* component);

  // The searches below walk every object of the loaded scenes. Actors find each other through
  // registries (Registry<T>) instead; these are for tools, tests and one-off look-ups.

  /// First object with that name among the loaded scenes' active objects.
  GameObject* Find(std::string_view name) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  /// First active-and-enabled component of type T in the loaded scenes (all when asked).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Scene* s : LoadedScenes())
      for (GameObject* root : s->GetRootGameObjects())
        for (T* t : root->GetComponentsInChildren<T>(includeInactive))
          if (includeInactive || t->IsActiveAndEnabled()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Scene* s : LoadedScenes())
      for (GameObject* root : s->GetRootGameObjects())
        for (T* t : root->GetComponentsInChildren<T>(includeInactive))
          if (includeInactive || t->IsActiveAndEnabled()) out.push_back(t);
    return out;
  }

  /// Sends OnApplicationPause to every active component.
  void SetApplicationPaused(bool paused);

  // Used by GameObject, Component and Transform.
  void OnComponentAdded(GameObject& object, Component& component);
  void SetComponentEnabled(Component& component, bool enabled);
  void OnActiveChanged(GameObject& object);
  /// Relinks 'object' under 'parent' (null: its scene's root) and updates scene and activation.
  void OnParentChanged(GameObject& object, Transform* parent);
  void OnLayerChanged() { ++layerRevision_; }
  /// Changes whenever an object's layer changes, so systems that follow layers need not read them
  /// all while it holds.
  uint32_t LayerRevision() const { return layerRevision_; }

 private:
  uint32_t layerRevision_ = 0;
  struct StateBase {
    virtual ~StateBase() = default;
  };
  /// A small number of its own for each type that has a state or a system, the same in every
  /// game of the process: the index of the type's slot in state_ and systemsByType_.
  template <class T>
  static size_t TypeSlot() {
    static const size_t slot = NextTypeSlot();
    return slot;
  }
  static size_t NextTypeSlot();
  template <class T>
  struct StateHolder final : StateBase {
    T value{};
  };
  enum Phase { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2 };

  struct ThreadGames;
  void LeaveThread();
  void JoinRoles(Component& c);
  void LeaveRoles(Component& c);
  void ActivateTree(GameObject& object);
  void DeactivateTree(GameObject& object);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void AddToPhases(Component& c);
  void RemoveFromPhases(Component& c);
  void RunPhase(Phase phase);
  void RunPendingStarts();
  void RunFixedSteps();
  void ProcessDestroys();
  void DestroyTree(GameObject& object);
  void FreeObject(GameObject& object);
  void FreeComponent(Component& c);
  void SetSceneRecursive(GameObject& object, Scene* scene);
  void SortSystems();
  GameObject* CloneTree(const GameObject& src, Transform* parent, Scene* scene,
                        std::unordered_map<const Object*, Object*>& map);
  void RemapReferences(const std::unordered_map<const Object*, Object*>& map, const std::vector<Component*>& clones);
  void Compact(Phase phase);

  GameTime time_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<PreferenceStore> prefs_;
  Log log_;
  Random random_;
  ObjectTable objects_;
  Scheduler scheduler_;
  RoutineRunner routines_;
  double fixedAccumulator_ = 0.0;

  std::vector<std::unique_ptr<GameObject>> ownedObjects_;
  std::unordered_map<const GameObject*, size_t> ownedIndex_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  Scene* persistentScene_ = nullptr;
  Scene* templateScene_ = nullptr;
  int nextSceneHandle_ = 1;

  std::vector<Component*> phases_[3];
  bool phaseHasHoles_[3] = {false, false, false};
  std::vector<Handle<Component>> pendingStarts_;
  std::vector<Handle<GameObject>> destroyObjects_;
  std::vector<Handle<Component>> destroyComponents_;

  std::vector<std::unique_ptr<GameSystem>> systems_;
  std::vector<GameSystem*> sortedSystems_;
  std::vector<std::vector<GameSystem*>> retiredSystemLists_;  // replaced while a hook loop may walk them
  std::vector<GameSystem*> systemsByType_;
  std::vector<std::unique_ptr<StateBase>> state_;
  std::vector<std::unique_ptr<RoleList>> roleLists_;  // by role id; kept in place while walked
  ThreadGames* thread_ = nullptr;                     // the thread this game was last made current on
  static thread_local ThreadGames threadGames_;
};

}  // namespace bh
