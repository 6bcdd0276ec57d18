#pragma once
// Sets a game up to run authored content: the component types files may name, the content index,
// the loader, the physics layers, the animator controllers, and every scene file registered with
// the scene manager (the build list from settings/build.json, the rest by name). Kept in the
// game's state.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/ComponentRegistry.h"
#include "content/ContentError.h"
#include "content/ContentLibrary.h"
#include "content/SceneLoader.h"

namespace bh {

/// Whether a freshly loaded scene has what the game needs of it; an empty error when it does.
using SceneRule = std::function<ContentError(Game& game, Scene& scene, bool environment)>;

struct RuntimeOptions {
  std::string contentRoot = ContentLibrary::DefaultRoot();
  /// Adds the game's own component types to the registry.
  std::function<void(ComponentRegistry&)> registerGameComponents;
  /// The environment scene a fresh start plays; the checker requires it. Empty: none required.
  std::string defaultEnvironment;
  /// Fewest scenes the build list must name for the game to start.
  int requiredBuildScenes = 1;
  /// The game's own requirements on each scene, applied by the checker.
  SceneRule sceneRule;
};

/// Widest horizontal span of a scene's static geometry (the navigation mesh's input), metres.
inline constexpr float kMaxLevelExtent = 2000.0f;

class ContentRuntime {
 public:
  ComponentRegistry registry;
  ContentLibrary library;
  std::unique_ptr<SceneLoader> loader;
  /// Scene names of the build list, by build index.
  std::vector<std::string> buildList;

  /// Whether the named scene file is marked as an environment ("environment": true), the kind
  /// of scene a saved environment name may select. False for unknown names and unreadable files.
  bool IsEnvironmentScene(std::string_view name);
  /// The first scene that failed to load while the game ran, if any.
  const std::optional<ContentError>& LoadFailure() const { return loadFailure_; }
  void RecordLoadFailure(const ContentError& error) {
    if (!loadFailure_) loadFailure_ = error;
  }

 private:
  std::map<std::string, bool, std::less<>> environments_;
  std::optional<ContentError> loadFailure_;
};

/// Reads the build list (settings/build.json): scene names by build index; false with the error
/// when it is missing, empty or names a scene that has no file.
bool ReadBuildList(const ContentLibrary& library, std::vector<std::string>& out, ContentError* error);
/// Installs the runtime into 'game'; false with the first content error when the content
/// folder, its settings or its animator controllers are bad.
bool InstallContent(Game& game, const RuntimeOptions& options, ContentError* error);
/// The runtime installed in 'game', or null.
ContentRuntime* Content(Game& game);
/// Loads a scene file as the game does: its objects, a bounded extent of its static geometry,
/// then the navigation mesh when it has navigation settings. Anything it built is left for the
/// caller to drop on failure.
bool LoadSceneForPlay(Game& game, std::string_view name, Scene& scene, ContentError* error);
/// False with an error naming 'file' when the static geometry of 'scene' spans more than
/// kMaxLevelExtent horizontally (or is not finite): the navigation mesh could not be built.
bool CheckLevelExtent(Scene& scene, const std::string& file, ContentError* error);

}  // namespace bh
