#include "game/GameContentRules.h"

#include <fmt/format.h>

#include "game/GameComponents.h"
#include "game/core/DataController.h"
#include "game/core/LevelBridge.h"
#include "game/core/LoadAditiveSceneController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/weapons/WeaponListCheck.h"
#include "game/weapons/WeaponSelectionManager.h"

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
  for (const Missions& mission : bridge->_mission)
    if (mission.MissionName == SaveKeys::SelectedModeDefault) {
      if (mission.Levels.empty()) break;
      return {};
    }
  return {file, "",
          fmt::format("the LevelBridge of '{}' needs the mission \"{}\" with its levels: a fresh save selects it",
                      scene.GetName(), SaveKeys::SelectedModeDefault)};
}

template <class T>
std::vector<T*> FindAllInScene(Scene& scene) {
  std::vector<T*> all;
  for (GameObject* root : scene.GetRootGameObjects())
    for (T* found : root->GetComponentsInChildren<T>(true)) all.push_back(found);
  return all;
}

template <class T>
std::vector<T*> FindInPrefabs(ContentRuntime& rt) {
  std::vector<T*> all;
  for (const std::string& name : rt.library.Names(ContentKind::Prefab))
    if (GameObject* prefab = rt.loader->Prefab(name, nullptr))
      for (T* found : prefab->GetComponentsInChildren<T>(true)) all.push_back(found);
  return all;
}

// A weapon index names the same weapon in the shop and in the level: every shop catalogue (in a
// scene) is held against every soldier's weapon list (in the prefabs), and every soldier in a
// scene against every catalogue in the prefabs.
ContentError CheckWeaponLists(ContentRuntime& rt, Scene& scene, const std::string& file) {
  for (WeaponSelectionManager* shop : FindAllInScene<WeaponSelectionManager>(scene))
    for (PlayerControllerBrasshold* soldier : FindInPrefabs<PlayerControllerBrasshold>(rt))
      if (std::string why = CompareWeaponLists(shop->weapons, soldier->allWeapons); !why.empty())
        return {file, shop->GetGameObject()->GetName() + ".WeaponSelectionManager.weapons", why};
  for (PlayerControllerBrasshold* soldier : FindAllInScene<PlayerControllerBrasshold>(scene))
    for (WeaponSelectionManager* shop : FindInPrefabs<WeaponSelectionManager>(rt))
      if (std::string why = CompareWeaponLists(shop->weapons, soldier->allWeapons); !why.empty())
        return {file, soldier->GetGameObject()->GetName() + ".PlayerControllerBrasshold.allWeapons", why};
  return {};
}

ContentError CheckScene(Game& game, Scene& scene, bool environment) {
  ContentRuntime& rt = *Content(game);
  const std::string file = rt.library.Find(ContentKind::Scene, scene.GetName()).value_or(scene.GetName());
  if (ContentError weapons = CheckWeaponLists(rt, scene, file); !weapons.Empty()) return weapons;
  if (environment) return CheckEnvironment(scene, file);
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
