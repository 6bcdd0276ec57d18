/*
 * Checks a loaded scene against what the game's code relies on, and hooks that check into
 * RuntimeOptions together with the component registration and build defaults. CheckScene is the
 * entry: it compares weapon lists first, then applies either the environment rule or the menu and
 * gameplay rules. The checks stop at the first problem and return it; an empty ContentError means
 * the scene passed. The menu rule also loads the environment scenes that the menu names, and the
 * weapon rule may load prefabs, so a check can bring further content into the game.
 */
#include "game/GameContentRules.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/GameComponents.h"
#include "game/core/DataController.h"
#include "game/core/LevelBridge.h"
#include "game/core/LoadAditiveSceneController.h"
#include "game/menu/MenuManager.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/weapons/WeaponListCheck.h"
#include "game/weapons/WeaponSelectionManager.h"

namespace bh {

namespace {

// Counted from zero, so this is the third scene of the build list.
constexpr int kGameplayBuildIndex = 2;

// Goes through the roots in order and returns the first match, or null when the scene has none.
template <class T>
T* FindInScene(Scene& scene) {
  for (GameObject* root : scene.GetRootGameObjects())
    if (auto found = root->GetComponentsInChildren<T>(true); !found.empty()) return found[0];
  return nullptr;
}

// The bridge is required of each environment scene; the tutorial and mission rules apply to the
// default environment alone, the one a fresh save starts in.
ContentError CheckEnvironment(Scene& scene, const std::string& file) {
  LevelBridge* bridge = FindInScene<LevelBridge>(scene);
  if (!bridge) return {file, "", "an environment scene needs a LevelBridge, which shows its levels"};
  if (scene.GetName() != SaveKeys::SelectedEnvironmentDefault) return {};
  if (!bridge->TutorialLevel)
    return {file, "",
            fmt::format("the LevelBridge of '{}' needs its TutorialLevel: a fresh save plays it", scene.GetName())};
  // The first mission with the default name decides. If its level list is empty, the loop ends and
  // the error below is returned.
  for (const Missions& mission : bridge->_mission)
    if (mission.MissionName == SaveKeys::SelectedModeDefault) {
      if (mission.Levels.empty()) break;
      return {};
    }
  return {file, "",
          fmt::format("the LevelBridge of '{}' needs the mission \"{}\" with its levels: a fresh save selects it",
                      scene.GetName(), SaveKeys::SelectedModeDefault)};
}

// The environment scene a menu's mode plays, loaded beside the menu to compare its levels.
LevelBridge* LoadBridge(Game& game, const std::string& environment, ContentError& error) {
  ContentRuntime& rt = *Content(game);
  // Null with an empty error means the name is no environment scene, or its scene has no bridge; a
  // failed load fills the error. CheckMenu relies on this difference to choose its message.
  if (!rt.library.Find(ContentKind::Scene, environment) || !rt.IsEnvironmentScene(environment)) return nullptr;
  // The returned bridge belongs to this scene, so the scene is left in the game on return.
  Scene& scene = game.CreateScene(environment);
  if (!LoadSceneForPlay(game, environment, scene, &error)) return nullptr;
  return FindInScene<LevelBridge>(scene);
}

// Every mode's environment is an environment scene whose level bridge holds, at the mode's
// mission index, exactly the levels the menu shows; no two modes share a progress key.
ContentError CheckMenu(Game& game, const MenuManager& menu, const std::string& file) {
  std::vector<std::string> keys;
  for (size_t m = 0; m < menu.modes.size(); ++m) {
    const ModeData& mode = menu.modes[m];
    for (size_t e = 0; e < mode.environments.size(); ++e) {
      const EnvironmentData& env = mode.environments[e];
      const std::string path = fmt::format("modes[{}].environments[{}]", m, e);
      // The key is made from both names, and the list spans the whole menu, so two environments of
      // one mode can clash as well as two modes.
      const std::string key = SaveKeys::EnvironmentProgress(mode.modeName, env.environmentName);
      if (std::find(keys.begin(), keys.end(), key) != keys.end())
        return {file, path,
                fmt::format("'{}' and '{}' give a progress key another mode already uses", mode.modeName,
                            env.environmentName)};
      keys.push_back(key);
      // Fewer levels than buttons is fine: 8 levels pass with 10 buttons, 12 do not.
      if (static_cast<int>(env.Levels.size()) > static_cast<int>(menu.levelBtns.size()))
        return {
            file, path + ".Levels",
            fmt::format("{} levels, but the menu has only {} level buttons", env.Levels.size(), menu.levelBtns.size())};
      ContentError loadError;
      LevelBridge* bridge = LoadBridge(game, env.environmentName, loadError);
      // Tested before the null bridge, so a scene that failed to load reports its own error and
      // not the general one below.
      if (!loadError.Empty()) return loadError;
      if (!bridge)
        return {file, path + ".environmentName",
                fmt::format("'{}' is not an environment scene with a LevelBridge", env.environmentName)};
      // One index serves all environments of the mode, so it has to fit each of their bridges.
      // With 3 missions, 0 to 2 are accepted; the test also guards the indexing that follows.
      const int index = mode.missionIndex;
      if (index < 0 || index >= static_cast<int>(bridge->_mission.size()))
        return {file, fmt::format("modes[{}].missionIndex", m),
                fmt::format("{} names no mission of the LevelBridge of '{}'", index, env.environmentName)};
      const size_t levels = bridge->_mission[index].Levels.size();
      if (levels != env.Levels.size())
        return {file, path + ".Levels",
                fmt::format("{} level buttons, but mission {} of '{}' has {} levels", env.Levels.size(), index,
                            env.environmentName, levels)};
    }
  }
  return {};
}

template <class T>
std::vector<T*> FindAllInScene(Scene& scene) {
  std::vector<T*> all;
  for (GameObject* root : scene.GetRootGameObjects())
    for (T* found : root->GetComponentsInChildren<T>(true)) all.push_back(found);
  return all;
}

// A prefab that fails to load is skipped without an error here. Loaded templates stay in the
// loader's cache, so later calls search them without reading the files again.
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
  // Prefabs are searched inside the outer loop, so a scene with neither a shop nor a soldier loads
  // none. An empty text from CompareWeaponLists means the two lists agree.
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
  // A scene without a file in the library is named in errors by its own name.
  const std::string file = rt.library.Find(ContentKind::Scene, scene.GetName()).value_or(scene.GetName());
  if (ContentError weapons = CheckWeaponLists(rt, scene, file); !weapons.Empty()) return weapons;
  if (environment) return CheckEnvironment(scene, file);
  if (const MenuManager* menu = FindInScene<MenuManager>(scene))
    if (ContentError e = CheckMenu(game, *menu, file); !e.Empty()) return e;
  // The size is tested before the element is read: a list of 2 scenes has no index 2, so no scene
  // counts as the gameplay scene.
  const bool gameplay = static_cast<int>(rt.buildList.size()) > kGameplayBuildIndex &&
                        rt.buildList[kGameplayBuildIndex] == scene.GetName();
  if (gameplay && !FindInScene<LoadAditiveSceneController>(scene))
    return {file, "", "the gameplay scene (build index 2) needs a LoadAditiveSceneController to load the environment"};
  return {};
}

}  // namespace

// Sets four options and leaves the others as the caller had them.
void AddGameContentRules(RuntimeOptions& options) {
  options.registerGameComponents = RegisterGameComponents;
  options.defaultEnvironment = std::string(SaveKeys::SelectedEnvironmentDefault);
  // Gives 3, the shortest build list in which the gameplay index exists.
  options.requiredBuildScenes = kGameplayBuildIndex + 1;
  options.sceneRule = CheckScene;
}

}  // namespace bh
