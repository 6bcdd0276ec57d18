/*
 * Builds small environment hierarchies in code and checks which level object LevelBridge leaves
 * active, what it logs and which mode it records in MenuState. The bridge chooses when the built
 * root is activated, from the saved tutorial flag, mode and progress in DataController and from
 * the mode index in MenuState. Each test therefore sets those first, then builds, then reads the
 * results. The fixture's list of levels and its tutorial pointer are shared between building and
 * counting the shown objects.
 */
#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "game/core/LevelBridge.h"
#include "game/menu/MenuState.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

// An environment scene in code: a tutorial level and two missions of three and zero levels.
class LevelBridgeTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  std::vector<LogEntry> warnings;
  GameObject* tutorial = nullptr;
  // Build appends to this list, so a test that builds more than once clears it first. Otherwise
  // levels[0] would still be a level of the earlier environment.
  std::vector<GameObject*> levels;

  void SetUp() override {
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e);
    });
    // This saved mode equals neither mission name that Build uses ("Mission 1" and "Empty").
    // Progress is stored by mode and environment together, so a test that sets progress for this
    // mode must use this exact pair.
    DataController::SetSelectedMode("Desert Mission 1");
    DataController::SetSelectedEnvironment("Desert");
  }

  // Objects made for a build stay dormant until ActivateBuilt, which leaves time to fill in the
  // bridge's fields before it picks a level. With withTutorial false the tutorial pointer keeps
  // its earlier value, null on a first build.
  LevelBridge* Build(bool withTutorial = true) {
    GameObject* root = game.CreateGameObjectForBuild("Environment");
    if (withTutorial) tutorial = game.CreateGameObjectForBuild("Tutorial Level", root->GetTransform());
    Missions m1{"Mission 1", {}};
    for (int i = 0; i < 3; ++i) {
      levels.push_back(game.CreateGameObjectForBuild("Level " + std::to_string(i + 1), root->GetTransform()));
      m1.Levels.emplace_back(levels.back());
    }
    auto* bridge = root->AddComponent<LevelBridge>();
    bridge->TutorialLevel = tutorial;
    bridge->_mission = {m1, Missions{"Empty", {}}};
    game.ActivateBuilt(*root);
    return bridge;
  }
  int ShownCount() const {
    // Each object's own active flag is counted, whatever its parents' state, so a result of 1
    // means that all the other levels were switched off.
    int n = (tutorial && tutorial->ActiveSelf()) ? 1 : 0;
    for (auto* l : levels) n += l->ActiveSelf();
    return n;
  }
};

TEST_F(LevelBridgeTest, PendingTutorialShowsOnlyTheTutorialLevel) {
  // Progress 2 would pick the third level if no tutorial were pending, so the result shows that
  // the tutorial takes precedence over progress.
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 2);
  LevelBridge* bridge = Build();
  EXPECT_EQ(bridge->ShownLevel(), tutorial);
  EXPECT_EQ(ShownCount(), 1);
}

TEST_F(LevelBridgeTest, PendingTutorialWithoutTutorialLevelShowsNothing) {
  // A missing tutorial level does not fall back to a mission level, and the bridge logs no warning
  // about it.
  Build(false);
  EXPECT_EQ(ShownCount(), 0);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(LevelBridgeTest, GameStartedWithoutTheMenuTakesTheModesLevelCountFromTheMission) {
  Build();
  const MenuState& menu = game.State<MenuState>();
  EXPECT_EQ(menu.CurrentModeTotalLevels, 3) << "even while the tutorial level is shown";
  EXPECT_EQ(menu.CurrentModeName, "Mission 1");
}

TEST_F(LevelBridgeTest, ModeLevelCountSetByTheMenuStays) {
  // Seven differs from the three levels of the mission, so a value taken from the mission could
  // not pass for the one set here.
  game.State<MenuState>().CurrentModeTotalLevels = 7;
  Build();
  EXPECT_EQ(game.State<MenuState>().CurrentModeTotalLevels, 7);
}

TEST_F(LevelBridgeTest, GameStartedWithoutTheMenuPlaysTheMissionOfTheSavedMode) {
  DataController::SetTutorialMission(false);
  DataController::SetSelectedMode("Mission 1");
  // Progress 1 means the second of the mission's two levels, levels[1]. The level of the other
  // mission is kept out of the list.
  DataController::SetEnvironmentProgress("Mission 1", "Desert", 1);
  // The mission of the saved mode stands second here; the mode index is the first's.
  GameObject* root = game.CreateGameObjectForBuild("Environment");
  GameObject* other = game.CreateGameObjectForBuild("Other Level", root->GetTransform());
  Missions mission{"Mission 1", {}};
  for (int i = 0; i < 2; ++i) {
    levels.push_back(game.CreateGameObjectForBuild("Level " + std::to_string(i + 1), root->GetTransform()));
    mission.Levels.emplace_back(levels.back());
  }
  auto* bridge = root->AddComponent<LevelBridge>();
  bridge->_mission = {Missions{"Other", {Handle<GameObject>(other)}}, mission};
  game.ActivateBuilt(*root);
  EXPECT_EQ(bridge->ShownLevel(), levels[1]);
  EXPECT_EQ(game.State<MenuState>().CurrentModeIndex, 1);
  EXPECT_EQ(game.State<MenuState>().CurrentModeTotalLevels, 2);
}

TEST_F(LevelBridgeTest, TheModeTheMenuStartedIsPlayedWhateverTheMissionsAreNamed) {
  DataController::SetTutorialMission(false);
  MenuState& menu = game.State<MenuState>();
  // The name and the index disagree on purpose: "Mission 1" stands at index 0, while index 1 is
  // the empty mission. The index must win and stay as it is.
  menu.CurrentModeName = "Mission 1";
  menu.CurrentModeIndex = 1;
  warnings.clear();
  LevelBridge* bridge = Build();
  EXPECT_EQ(bridge->ShownLevel(), nullptr) << "the menu's index names the empty mission";
  EXPECT_EQ(menu.CurrentModeIndex, 1);
}

TEST_F(LevelBridgeTest, ProgressPicksTheLevelClampedBothWays) {
  DataController::SetTutorialMission(false);
  struct Case {
    int progress;
    int expectedLevel;
  };
  // Progress is a zero-based level index, held to 0..2 for three levels: 3 and 99 both give the
  // last level, and -4 gives the first.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{99, 2}, Case{-4, 0}}) {
    DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", c.progress);
    levels.clear();
    LevelBridge* bridge = Build(false);
    EXPECT_EQ(bridge->ShownLevel(), levels[c.expectedLevel]) << "progress " << c.progress;
    EXPECT_EQ(ShownCount(), 1) << "progress " << c.progress;
  }
}

TEST_F(LevelBridgeTest, InvalidModeIndexOrEmptyMissionShowsNothingWithAWarning) {
  DataController::SetTutorialMission(false);
  struct Case {
    int modeIndex;
    const char* warning;
  };
  // With two missions the valid indices are 0 and 1, so -1 and 2 lie just outside on either side.
  // Index 1 is valid but names the mission without levels, which has a warning of its own.
  for (Case c : {Case{-1, "Invalid mission index in LevelBridge"}, Case{2, "Invalid mission index in LevelBridge"},
                 Case{1, "No levels found in selected mission/environment"}}) {
    game.State<MenuState>().CurrentModeIndex = c.modeIndex;
    // The log subscription gathers warnings over the whole test, so clearing them here lets each
    // case expect exactly one.
    warnings.clear();
    levels.clear();
    LevelBridge* bridge = Build();
    EXPECT_EQ(bridge->ShownLevel(), nullptr);
    EXPECT_EQ(ShownCount(), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, c.warning);
  }
}

}  // namespace
}  // namespace bh::test
