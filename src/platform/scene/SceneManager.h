#pragma once
// Which scenes exist and which are loaded. Scenes are registered by name, with a build index for
// the numbered ones (0 the splash, 1 the menu, 2 the gameplay scene in this game) or -1 for
// those reached by name only (the environments), each with a builder that fills an empty scene
// (the content loader registers builders that read scene files).
//
// Loads and unloads are queued and carried out at the end of the frame, after drawing:
//   Single   - every loaded scene except the persistent one (DontDestroyOnLoad) is unloaded, with
//              OnDisable/OnDestroy, then the new scene is built, woken and made active;
//   Additive - the new scene is built and woken beside the others; the active scene stays.
// While a scene is built it is the active scene, so objects made then (also in Awake) belong to
// it. sceneLoaded listeners run after the new scene's Awake/OnEnable and before its Start.
// An unknown name or build index is reported with a warning and loads nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/SceneRef.h"

namespace bh {

class Game;
class Scene;

enum class LoadSceneMode { Single = 0, Additive = 1 };

/// Fills 'scene' with its objects; false (with a reason in 'error') when it cannot. Build with
/// Game::CreateGameObjectForBuild(name, parent, &scene); the manager wakes every root afterwards.
using SceneBuilder = std::function<bool(Game& game, Scene& scene, std::string* error)>;

class SceneManager final : public GameSystem {
 public:
  using SubscriptionId = uint64_t;
  using LoadedListener = std::function<void(SceneRef scene, LoadSceneMode mode)>;
  using UnloadedListener = std::function<void(SceneRef scene)>;

  explicit SceneManager(Game& game) : game_(game) {}
  /// The game's scene manager, added on first use.
  static SceneManager& Of(Game& game);

  // ---- the scenes that can be loaded ----
  /// Registers a scene [Limits: buildIndex >= -1; names and build indices >= 0 unique; an empty
  /// builder makes an empty scene]. Refused with a warning otherwise.
  bool RegisterScene(std::string name, int buildIndex, SceneBuilder build);
  bool IsRegistered(std::string_view name) const { return FindEntry(name) != nullptr; }
  /// Build index of a registered scene; -1 for by-name scenes and unknown names.
  int BuildIndexOf(std::string_view name) const;
  /// Name of the scene at a build index; empty when there is none.
  std::string NameOfBuildIndex(int buildIndex) const;
  /// Scenes registered with a build index.
  int SceneCountInBuildList() const;

  // ---- loading (carried out at the end of the frame) ----
  void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Never null; an unknown scene gives an operation that is already done and failed.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Unloads a loaded scene at the end of the frame; the last loaded scene cannot be unloaded.
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(const SceneRef& scene);
  std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
  /// Carries out the queued loads and unloads now. The frame does this at its end; a front end
  /// may call it before the first frame. Never from inside a component's hooks.
  void ProcessPending();
  /// Loads and unloads still queued.
  int PendingCount() const { return static_cast<int>(pending_.size()); }

  // ---- loaded scenes ----
  /// The scene new objects go to (invalid when no scene is loaded).
  SceneRef GetActiveScene() const;
  /// Makes a loaded scene the active one; an unloaded or invalid scene is refused with a warning.
  bool SetActiveScene(const SceneRef& scene);
  /// The first loaded scene of that name; invalid when none is loaded.
  SceneRef GetSceneByName(std::string_view name) const;
  SceneRef GetSceneByBuildIndex(int buildIndex) const;
  /// Loaded scenes, not counting the persistent one.
  int SceneCount() const;
  SceneRef GetSceneAt(int index) const;

  // ---- notifications ----
  /// 'listener' runs once per completed load. With an owner it is dropped once the owner is destroyed.
  SubscriptionId SubscribeSceneLoaded(LoadedListener listener, const Object* owner = nullptr);
  /// 'listener' runs once per unloaded scene (the scene already reads as invalid).
  SubscriptionId SubscribeSceneUnloaded(UnloadedListener listener, const Object* owner = nullptr);
  void Unsubscribe(SubscriptionId id);

  void EndFrame() override;
  void OnSceneUnloaded(Scene& scene) override;
  /// Last at the end of the frame: the frame that asked for a load is drawn with the old scenes.
  int Order() const override { return 1000; }

 private:
  struct Entry {
    std::string name;
    int buildIndex = -1;
    SceneBuilder build;
  };
  struct Request {
    bool unload = false;
    const Entry* entry = nullptr;  // loads
    SceneRef scene;                // unloads
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<AsyncOperation> op;
  };
  template <class Fn>
  struct Listener {
    SubscriptionId id = 0;
    Fn fn;
    Handle<Object> owner;
    bool owned = false;
    bool Alive() const { return !owned || static_cast<bool>(owner); }
  };

  const Entry* FindEntry(std::string_view name) const;
  const Entry* FindEntry(int buildIndex) const;
  std::shared_ptr<AsyncOperation> Queue(const Entry* entry, LoadSceneMode mode, const std::string& what);
  void Load(const Entry& entry, LoadSceneMode mode, AsyncOperation& op);
  void Unload(const SceneRef& scene, AsyncOperation& op);
  bool IsPersistent(const Scene& scene) const;
  void NotifyLoaded(const SceneRef& scene, LoadSceneMode mode);

  Game& game_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<Request> pending_;
  std::vector<Listener<LoadedListener>> loadedListeners_;
  std::vector<Listener<UnloadedListener>> unloadedListeners_;
  std::unordered_set<int> silentUnloads_;  // handles of half-built scenes removed after a failed build
  SubscriptionId nextSubscription_ = 1;
  bool processing_ = false;
};

/// The scene manager of a game (of the game running on this thread by default).
SceneManager& Scenes(Game& game);
SceneManager& Scenes();

}  // namespace bh
