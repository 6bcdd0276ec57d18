/*
 * Tries out a content folder the way the game would use it and gathers the problems. One game
 * without console log installs the content and checks the prefabs, the controller clips and the
 * start scenes; then each scene is loaded into a further new game and put to the game's own rule,
 * if there is one. The scene names are copied out of the first game, since its runtime ends with
 * it. If that first install fails, the later checks have no runtime to work on, and only install
 * problems come back.
 */
#include "content/ContentCheck.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimationClipParser.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"

namespace bh {

namespace {

std::unique_ptr<Game> FreshGame() {
  GameOptions o;
  o.consoleLog = false;
  return std::make_unique<Game>(std::move(o));
}

// The scenes a fresh start needs: enough of the build list, and the default environment,
// marked as an environment; no build-list scene may pose as one.
void CheckStartScenes(ContentRuntime& rt, const RuntimeOptions& options, std::vector<ContentError>& problems) {
  const std::string buildFile = rt.library.Find(ContentKind::Settings, "build").value_or("settings/build.json");
  // The cast keeps the comparison signed. With three scenes required and two listed this adds one
  // problem, and the checks below still run.
  if (static_cast<int>(rt.buildList.size()) < options.requiredBuildScenes)
    problems.push_back({buildFile, "scenes",
                        fmt::format("the build list names {} scenes; the game needs {} (0 splash, 1 menu, 2 gameplay)",
                                    rt.buildList.size(), options.requiredBuildScenes)});
  for (size_t i = 0; i < rt.buildList.size(); ++i)
    if (rt.IsEnvironmentScene(rt.buildList[i]))
      problems.push_back(
          {buildFile, fmt::format("scenes[{}]", i),
           fmt::format("'{}' is marked as an environment, which a build-list scene cannot be", rt.buildList[i])});
  const std::string& env = options.defaultEnvironment;
  if (env.empty()) return;
  // Missing and unmarked are separate branches, since IsEnvironmentScene is false for an unknown
  // name too and would otherwise report a missing scene as unmarked.
  if (!rt.library.Find(ContentKind::Scene, env))
    problems.push_back({rt.library.Root(), fmt::format("scenes/{}.json", env),
                        fmt::format("missing: the environment scene '{}' that a fresh save plays", env)});
  else if (!rt.IsEnvironmentScene(env))
    problems.push_back(
        {rt.library.Find(ContentKind::Scene, env).value(), "environment",
         fmt::format("'{}' is the environment a fresh save plays and must be marked \"environment\": true", env)});
}

// Every clip a controller's state plays must be shipped: the game shows no pose for a missing one.
void CheckControllerClipsExist(Game& game, ContentRuntime& rt, std::vector<ContentError>& problems) {
  const AnimatorControllerLibrary& controllers = AnimatorControllers(game);
  for (const std::string& name : controllers.Names()) {
    // The path only labels the errors; the controllers themselves were loaded by InstallContent.
    const std::string file =
        rt.library.Find(ContentKind::Animator, name)
            .value_or(rt.library.Root() + "/" + ContentLibrary::FolderOf(ContentKind::Animator) + "/" + name + ".json");
    for (const AnimatorControllerError& e : CheckControllerClips(*controllers.Find(name), AnimationClips(game), file))
      problems.push_back({e.file, e.path, e.message});
  }
}

// Installing stops at the first problem of the first bad clip; the checker lists them all.
std::vector<ContentError> ClipFileProblems(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<ContentError> problems;
  // With an error code passed, a folder that cannot be opened yields no files instead of an
  // exception.
  std::error_code ec;
  const fs::path folder = fs::path(root) / ContentLibrary::FolderOf(ContentKind::Animation);
  if (!fs::is_directory(folder, ec)) return problems;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
  // Directory order is unspecified, so sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files)
    for (const AnimatorControllerError& e : LoadAnimationClipFile(file).errors)
      problems.push_back({e.file, e.path, e.message});
  return problems;
}

}  // namespace

std::vector<ContentError> CheckContent(const RuntimeOptions& options, int* filesChecked) {
  std::vector<ContentError> problems;
  int checked = 0;
  std::vector<std::string> scenes;
  {
    auto game = FreshGame();
    ContentError e;
    if (!InstallContent(*game, options, &e)) {
      problems = ClipFileProblems(options.contentRoot);
      // The install error is added only when the clip files show no problem: it then comes from
      // another step, such as the layers or the build list.
      if (problems.empty()) problems.push_back(e);
      if (filesChecked) *filesChecked = 0;
      return problems;
    }
    // Content is not null here, because a successful InstallContent ends by storing the runtime.
    ContentRuntime& rt = *Content(*game);
    for (const std::string& name : rt.library.Names(ContentKind::Prefab)) {
      ++checked;
      ContentError pe;
      // Getting the prefab from the loader is the check; a bad one does not stop the rest.
      if (!rt.loader->Prefab(name, &pe)) problems.push_back(pe);
    }
    checked += static_cast<int>(rt.library.Names(ContentKind::Settings).size() +
                                rt.library.Names(ContentKind::Animator).size() +
                                rt.library.Names(ContentKind::Animation).size());
    CheckControllerClipsExist(*game, rt, problems);
    CheckStartScenes(rt, options, problems);
    scenes = rt.library.Names(ContentKind::Scene);
  }
  // Each scene loads into a game of its own, so one scene's objects cannot mask another's errors.
  for (const std::string& name : scenes) {
    ++checked;
    auto game = FreshGame();
    ContentError e;
    if (!InstallContent(*game, options, &e)) {
      problems.push_back(e);
      continue;
    }
    Scene& scene = game->CreateScene(name);
    if (!LoadSceneForPlay(*game, name, scene, &e)) {
      problems.push_back(e);
      continue;
    }
    // Calling an empty std::function would throw, so without a rule the scene's check ends here.
    if (!options.sceneRule) continue;
    ContentError rule = options.sceneRule(*game, scene, Content(*game)->IsEnvironmentScene(name));
    if (!rule.Empty()) problems.push_back(rule);
  }
  if (filesChecked) *filesChecked = checked;
  return problems;
}

}  // namespace bh
