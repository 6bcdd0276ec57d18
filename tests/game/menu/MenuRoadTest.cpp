// The shipped menu and levels together: a mission chosen in the menu is the one the gameplay
// scene plays, and the level flow's report on return decides what the menu shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelBridge.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuState.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// The weapons of the shop's catalogue.
constexpr int kWeaponsOnSale = 9;

// Fixture that plays the whole game through touches and stepped time. SetUp records gameplay
// events into one list, and the tests wait on counts in that list instead of fixed delays.
// Progress is written before a scene loads, because the menu and the level flow take the mission
// and level from it. Tap and Slide work by object path, so renaming a UI object breaks them.
class MenuRoadTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  // Grows for the whole test and is not cleared between scenes, so counts add up: the second time
  // the menu appears is a count of 2, not 1.
  std::vector<GameplayEvent> events;

  // The subscription comes before any scene is loaded, so the first "menu_shown" is counted too.
  // Both tutorial flags are turned off so that each test starts from the ordinary menu and
  // missions.
  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    Events(game()).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
    DataController::SetTutorial(false);
    DataController::SetTutorialMission(false);
  }
  Game& game() { return session->GetGame(); }

  // With an empty key only the name has to match. Otherwise the field must equal the value, and an
  // event without that field reads as an empty string.
  int Count(const std::string& name, const std::string& key = "", const std::string& value = "") const {
    int n = 0;
    for (const GameplayEvent& e : events)
      if (e.name == name && (key.empty() || e.fields.value(key, std::string()) == value)) ++n;
    return n;
  }
  // Steps until 'done' holds, at most 'seconds' of game time.
  template <class Fn>
  bool StepUntil(Fn done, double seconds) {
    // The condition is checked before each step, so no time passes if it already holds. A load
    // failure ends the wait early. A limit of 5 seconds is about 100 steps.
    for (double t = 0; t < seconds && !done() && !session->LoadFailure(); t += 0.05) session->StepSeconds(0.05);
    return done();
  }
  void Tap(const std::string& path) {
    auto* rect = session->FindComponent<RectTransform>(path);
    ASSERT_NE(rect, nullptr) << path;
    const auto c = rect->GetWorldCorners();
    // Opposite corners 0 and 2 give the centre: (100, 50) and (300, 90) make (200, 70).
    const Vector2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    session->TouchBegin(0, at);
    // The frame between begin and end lets the UI see the press before the release.
    session->StepFrames(1);
    session->TouchEnd(0, at);
    session->StepFrames(1);
  }
  MenuManager* Menu() { return session->FindComponent<MenuManager>("Menu:Menu"); }
  // Takes the knob of the slider at 'path' and drags it to 'to' (0 the slider's left end, 1 its
  // right end).
  void Slide(const std::string& path, float to) {
    auto* rect = session->FindComponent<RectTransform>(path);
    auto* knob = session->FindComponent<RectTransform>(path + "/Handle Area/Handle");
    ASSERT_NE(rect, nullptr) << path;
    ASSERT_NE(knob, nullptr) << path;
    const auto c = rect->GetWorldCorners();
    const auto k = knob->GetWorldCorners();
    const Vector2 from{(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
    // The target moves along x only and keeps the knob's own height. A slider from x 100 to 500
    // with 'to' at 0.25 ends at 200.
    const Vector2 end{c[0].x + (c[2].x - c[0].x) * to, from.y};
    session->TouchBegin(0, from);
    session->StepFrames(1);
    // Four moves at 25, 50, 75 and 100 percent of the way, a frame each, so the drag has already
    // reached its end when the finger lifts.
    for (int step = 1; step <= 4; ++step) {
      session->TouchMove(0, from + (end - from) * (step / 4.0f));
      session->StepFrames(1);
    }
    session->TouchEnd(0, end);
    session->StepFrames(1);
  }
};

// Desert at 3 counts as finished, so the menu preselects mission index 1. Forest at 1 means one
// level done, so level 2 is the one that must start.
TEST_F(MenuRoadTest, TheChosenMissionsNextLevelPlaysInItsEnvironmentAndHomeComesBackToIt) {
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 3);
  DataController::SetEnvironmentProgress("Forest Mission 2", "Forest", 1);
  session->LoadScene(1);
  ASSERT_TRUE(StepUntil([&] { return Count("menu_shown") == 1; }, 5));
  ASSERT_EQ(game().State<MenuState>().selectedMissionIndex, 1) << "the first unfinished mission";
  Tap("Menu:Canvas/Panels/Home/Play");
  ASSERT_TRUE(StepUntil([&] { return Count("level_started") == 1; }, 10));

  EXPECT_EQ(DataController::SelectedMode(), "Forest Mission 2");
  EXPECT_EQ(DataController::SelectedEnvironment(), "Forest");
  ASSERT_NE(game().FindScene("Forest"), nullptr);
  EXPECT_EQ(game().FindScene("Desert"), nullptr);
  auto* bridge = session->FindComponent<LevelBridge>("Forest:Level Bridge");
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(bridge->ShownLevel(), nullptr);
  EXPECT_EQ(bridge->ShownLevel()->GetName(), "Forest Level 2");
  EXPECT_EQ(Count("level_started", "level", "Forest Level 2"), 1);
  // The state belongs to the game and not to a scene, so this reference is read again after the
  // return to the menu.
  const MenuState& state = game().State<MenuState>();
  EXPECT_EQ(state.CurrentModeIndex, 1);
  EXPECT_EQ(state.CurrentModeTotalLevels, 3);
  EXPECT_EQ(state.NextModeName, "Completed!");
  EXPECT_FLOAT_EQ(DataController::NormalEnemyHealth(), 175.0f);
  EXPECT_FLOAT_EQ(DataController::SpecialEnemyHealth(), 240.0f);

  // Calls the handler by name, as a button would, without the test needing the component's type.
  session->Find("Gameplay:Game Manager")->SendMessage("Home");
  ASSERT_TRUE(StepUntil([&] { return Count("menu_shown") == 2; }, 10));
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->currentPanelIndex, MenuManager::kHomePanel);
  EXPECT_EQ(state.selectedMissionIndex, 1);
}

// Progress 2 makes Level 3 the next one, and winning it raises the progress to 3, which completes
// the Desert and unlocks the Forest.
TEST_F(MenuRoadTest, WinningAMissionsLastLevelOpensTheMissionsWithTheNextOneUnlocked) {
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 2);
  // Every weapon owned already: with the level's pay the bot would otherwise go HOME to shop
  // instead of NEXT.
  for (int w = 0; w < kWeaponsOnSale; ++w) DataController::SetWeaponUnlocked(w, 1);
  AutoplayBot::Install(game());
  session->LoadScene(1);
  // The first "menu_shown" is the initial load and the second is the return after the win. The bot
  // both starts the mission and fights it, hence the long limit.
  ASSERT_TRUE(StepUntil([&] { return Count("menu_shown") == 2; }, 300)) << "the bot won the Desert's last level";
  EXPECT_EQ(Count("level_started", "level", "Level 3"), 1);
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"), 3);
  MenuManager* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->currentPanelIndex, MenuManager::kMissionsPanel);
  EXPECT_EQ(game().State<MenuState>().selectedMissionIndex, 1);
  EXPECT_TRUE(session->Find("Menu:Canvas/Panels/Missions/Mission Strip/Content/Desert/Complete")->ActiveSelf());
  EXPECT_FALSE(session->Find("Menu:Canvas/Panels/Missions/Mission Strip/Content/Forest/Lock")->ActiveSelf());
  EXPECT_EQ(session->FindComponent<Text>("Menu:Canvas/Panels/Missions/Environment Name")->text, "Forest");
}

// The mode and environment are saved directly, since no menu is there to choose them. The Forest
// has no progress here, so its Level 1 must start.
TEST_F(MenuRoadTest, AGameStartedFromTheSaveWithoutTheMenuPlaysTheSavedMission) {
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 3);
  DataController::SetSelectedMode("Forest Mission 2");
  DataController::SetSelectedEnvironment("Forest");
  session->StartFromSave();
  ASSERT_TRUE(StepUntil([&] { return Count("level_started") == 1; }, 10));
  EXPECT_EQ(Count("level_started", "level", "Forest Level 1"), 1);
  EXPECT_EQ(game().State<MenuState>().CurrentModeTotalLevels, 3);
}

TEST_F(MenuRoadTest, TheSoldiersOfTheChosenEnvironmentStartWithItsEnemyHealth) {
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 3);
  AutoplayBot::Install(game());
  session->LoadScene(1);
  // The Forest's first level has a rifleman in its third wave.
  ASSERT_TRUE(StepUntil([&] { return Count("group_shown") == 3; }, 200));
  session->StepFrames(1);  // a soldier shown on a frame starts on the next
  auto* rifleman = session->FindComponent<SoldierCoverShootingAI>("Forest:Forest Level 1/Wave 3/Rifleman 1");
  ASSERT_NE(rifleman, nullptr);
  EXPECT_FLOAT_EQ(rifleman->maxHealth, 175.0f);
}

TEST_F(MenuRoadTest, TheSettingsSlidersSetTheSavedVolumesAndTheirLabels) {
  session->LoadScene(1);
  ASSERT_TRUE(StepUntil([&] { return Count("menu_shown") == 1; }, 5));
  Tap("Menu:Canvas/Panels/Home/Settings");
  ASSERT_EQ(Menu()->currentPanelIndex, 4);
  const std::string card = "Menu:Canvas/Panels/Settings/Card/";
  Slide(card + "Music Slider", 0.0f);
  Slide(card + "Effects Slider", 0.25f);
  EXPECT_NEAR(DataController::MusicVolume(), 0.0f, 0.01f);
  // A drag lands on the value only roughly, so the tolerance is wide here, and below the label is
  // only required to have left "100%".
  EXPECT_NEAR(DataController::SfxVolume(), 0.25f, 0.03f);
  EXPECT_EQ(session->FindComponent<Text>(card + "Music Value")->text, "0%");
  EXPECT_NE(session->FindComponent<Text>(card + "Effects Value")->text, "100%");

  // The menu scene is rebuilt on every return: the sliders show what was saved.
  session->LoadScene(1);
  ASSERT_TRUE(StepUntil([&] { return Count("menu_shown") == 2; }, 5));
  // Compared with the saved volume and not with 0.25, so the drag's inaccuracy drops out and the
  // tolerance can be tight.
  EXPECT_NEAR(session->FindComponent<Slider>(card + "Effects Slider")->GetValue(), DataController::SfxVolume(), 1e-4f);
}

}  // namespace
}  // namespace bh::test
