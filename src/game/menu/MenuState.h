#pragma once
// The menu's class-wide values: they outlive the menu scene and carry the player's choice into
// the level. Kept in the game's state (Game::State<MenuState>()).
#include <string>

namespace bh {

struct MenuState {
  int OnStartPanelIndex = 1;
  int selectedMissionIndex = 0;
  std::string CurrentModeName;
  std::string NextModeName;
  int CurrentModeTotalLevels = 0;
  /// The chosen mode's missionIndex: which entry of a level bridge's missions is played.
  int CurrentModeIndex = 0;
  int TotalModes = 0;
};

}  // namespace bh
