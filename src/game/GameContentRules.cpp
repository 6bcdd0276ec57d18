/*
 * Supplies the values and callbacks that tell RuntimeOptions what the game requires of its
 * content. CheckScene receives one built scene at a time and picks the rule by its role:
 * environment, gameplay or neither. Both rules search the scene's objects for a required
 * component, and an empty ContentError means that the scene passed.
 */
#include "game/GameContentRules.h"

#include <fmt/format.h>

#include "game/GameComponents.h"
#include "game/core/DataController.h"
#include "game/core/LevelBridge.h"
#include "game/core/LoadAditiveSceneController.h"

namespace bh {

namespace {

constexpr int kGameplayBuildIndex = 2;

template <class T>
T* FindInScene(Scene& scene) {
  for (GameObject* root : scene.GetRootGameObjects())
    if (auto found = root->GetComponentsInChildren<T>(true); !found.empty()) return found[0];
  return nullptr;
}

ContentError CheckEnvironment(Scene& scene, const std::string& file) {
  LevelBridge* bridge = FindInScene<LevelBridge>(scene);
  if (!bridge) return {file, "", "an environment scene needs a LevelBridge, which shows its levels"};
  if (scene.GetName() != SaveKeys::SelectedEnvironmentDefault) return {};
  if (!bridge->TutorialLevel)
    return {file, "",
            fmt::format("the LevelBridge of '{}' needs its TutorialLevel: a fresh save plays it", scene.GetName())};
  // The default mission passes only with at least one level. An empty one leaves the loop and gets
  // the same error as a missing mission.
  for (const Missions& mission : bridge->_mission)
    if (mission.MissionName == SaveKeys::SelectedModeDefault) {
      if (mission.Levels.empty()) break;
      return {};
    }
  return {file, "",
          fmt::format("the LevelBridge of '{}' needs the mission \"{}\" with its levels: a fresh save selects it",
                      scene.GetName(), SaveKeys::SelectedModeDefault)};
}

ContentError CheckScene(Game& game, Scene& scene, bool environment) {
  ContentRuntime& rt = *Content(game);
  const std::string file = rt.library.Find(ContentKind::Scene, scene.GetName()).value_or(scene.GetName());
  if (environment) return CheckEnvironment(scene, file);
  // The size is tested first, since with two entries index 2 would lie past the end of the build
  // list. Scenes that are neither environment nor gameplay pass without further checks.
  const bool gameplay = static_cast<int>(rt.buildList.size()) > kGameplayBuildIndex &&
                        rt.buildList[kGameplayBuildIndex] == scene.GetName();
  if (gameplay && !FindInScene<LoadAditiveSceneController>(scene))
    return {file, "", "the gameplay scene (build index 2) needs a LoadAditiveSceneController to load the environment"};
  return {};
}

}  // namespace

void AddGameContentRules(RuntimeOptions& options) {
  options.registerGameComponents = RegisterGameComponents;
  options.defaultEnvironment = std::string(SaveKeys::SelectedEnvironmentDefault);
  options.requiredBuildScenes = kGameplayBuildIndex + 1;
  options.sceneRule = CheckScene;
}

}  // namespace bh
