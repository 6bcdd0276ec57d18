#include "game/core/LevelBridge.h"

#include <algorithm>

#include "game/core/DataController.h"
#include "game/menu/MenuState.h"
#include "platform/core/Game.h"

namespace bh {

void LevelBridge::Awake() { SelectLevel(); }

void LevelBridge::SelectLevel() {
  shown_.Reset();
  if (GameObject* t = TutorialLevel.Get()) t->SetActive(false);
  for (auto& mission : _mission)
    for (auto& level : mission.Levels)
      if (GameObject* l = level.Get()) l->SetActive(false);

  TakeModeFromTheSave();
  FillModeLevelCount();
  if (DataController::TutorialMission()) {
    if (GameObject* t = TutorialLevel.Get()) {
      t->SetActive(true);
      shown_ = t;
    }
    return;
  }
  const int i = GetGame().State<MenuState>().CurrentModeIndex;
  if (i < 0 || i >= static_cast<int>(_mission.size())) {
    LogWarning("Invalid mission index in LevelBridge");
    return;
  }
  const std::vector<Handle<GameObject>>& levels = _mission[i].Levels;
  if (levels.empty()) {
    LogWarning("No levels found in selected mission/environment");
    return;
  }
  const int p =
      DataController::GetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment());
  const int index = std::clamp(p, 0, static_cast<int>(levels.size()) - 1);
  if (GameObject* level = levels[index].Get()) {
    level->SetActive(true);
    shown_ = level;
  }
}

void LevelBridge::TakeModeFromTheSave() {
  // The menu names the mode it starts; a game started straight from the save (no menu on the
  // way, so no mode index of its own) plays the mission named like the saved mode, when there is
  // one: an environment scene lists the missions of every mode at their indices.
  MenuState& menu = GetGame().State<MenuState>();
  if (!menu.CurrentModeName.empty()) return;
  const std::string mode = DataController::SelectedMode();
  for (size_t i = 0; i < _mission.size(); ++i)
    if (_mission[i].MissionName == mode && !_mission[i].Levels.empty()) {
      menu.CurrentModeIndex = static_cast<int>(i);
      return;
    }
}

void LevelBridge::FillModeLevelCount() {
  // The menu sets the mode's level count when it starts a game; a game started straight from the
  // save, with no menu on the way, takes it from the mission this bridge plays.
  MenuState& menu = GetGame().State<MenuState>();
  const int i = menu.CurrentModeIndex;
  if (menu.CurrentModeTotalLevels > 0 || i < 0 || i >= static_cast<int>(_mission.size())) return;
  menu.CurrentModeTotalLevels = static_cast<int>(_mission[i].Levels.size());
  if (menu.CurrentModeName.empty()) menu.CurrentModeName = _mission[i].MissionName;
}

}  // namespace bh
