#pragma once
// Sets a game up to run authored content: the component types files may name, the content index,
// the loader, the physics layers, the animator controllers, and every scene file registered with
// the scene manager (the build list from settings/build.json, the rest by name). Kept in the
// game's state.
#include <functional>
#include <memory>
#include <string>

#include "content/ComponentRegistry.h"
#include "content/ContentError.h"
#include "content/ContentLibrary.h"
#include "content/SceneLoader.h"

namespace bh {

struct RuntimeOptions {
  std::string contentRoot = ContentLibrary::DefaultRoot();
  /// Adds the game's own component types to the registry.
  std::function<void(ComponentRegistry&)> registerGameComponents;
};

class ContentRuntime {
 public:
  ComponentRegistry registry;
  ContentLibrary library;
  std::unique_ptr<SceneLoader> loader;
  /// Scene names of the build list, by build index.
  std::vector<std::string> buildList;
};

/// Installs the runtime into 'game'; false with the first content error when the content
/// folder, its settings or its animator controllers are bad.
bool InstallContent(Game& game, const RuntimeOptions& options, ContentError* error);
/// The runtime installed in 'game', or null.
ContentRuntime* Content(Game& game);

}  // namespace bh
