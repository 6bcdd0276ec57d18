#include "content/ContentCheck.h"

#include "platform/core/Game.h"

namespace bh {

std::vector<ContentError> CheckContent(const RuntimeOptions& options, int* filesChecked) {
  std::vector<ContentError> problems;
  int checked = 0;
  auto freshGame = [] {
    GameOptions o;
    o.consoleLog = false;
    return std::make_unique<Game>(std::move(o));
  };
  {
    auto game = freshGame();
    ContentError e;
    if (!InstallContent(*game, options, &e)) {
      problems.push_back(e);
      if (filesChecked) *filesChecked = 0;
      return problems;
    }
    ContentRuntime& rt = *Content(*game);
    for (const std::string& name : rt.library.Names(ContentKind::Prefab)) {
      ++checked;
      ContentError pe;
      if (!rt.loader->Prefab(name, &pe)) problems.push_back(pe);
    }
    checked += static_cast<int>(rt.library.Names(ContentKind::Settings).size() + rt.library.Names(ContentKind::Animator).size());
  }
  // Each scene loads into a game of its own, so one scene's objects cannot mask another's errors.
  std::vector<std::string> scenes;
  {
    ContentLibrary library;
    ContentError e;
    if (library.Open(options.contentRoot, &e)) scenes = library.Names(ContentKind::Scene);
  }
  for (const std::string& name : scenes) {
    ++checked;
    auto game = freshGame();
    ContentError e;
    if (!InstallContent(*game, options, &e)) {
      problems.push_back(e);
      continue;
    }
    Scene& scene = game->CreateScene(name);
    if (!Content(*game)->loader->LoadScene(name, scene, &e)) problems.push_back(e);
  }
  if (filesChecked) *filesChecked = checked;
  return problems;
}

}  // namespace bh
