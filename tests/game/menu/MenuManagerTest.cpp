/*
 * Builds a small menu from plain objects, drives it through its public methods and checks what the
 * player would see and what is saved. Saved progress, ads and the start panel are put in place
 * first, because Build activates the menu and runs its start, which reads them. After that a test
 * presses buttons by calling the menu, then looks at which objects are active, at texts and
 * colours, at DataController's saved values and at the MenuState kept by the game. The
 * parametrised suites run one body over a table of cases.
 */
#include "game/menu/MenuManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/ads/roles/LevelAds.h"
#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/menu/MenuState.h"
#include "platform/EngineServices.h"
#include "platform/core/Game.h"
#include "support/RoleDoubles.h"

namespace bh::test {
namespace {

// Counts full-screen ads, so the panel tests can tell which way out of a panel shows one. Banners
// are accepted and ignored.
class CountingAds : public LevelAds {
  BH_COMPONENT(CountingAds, LevelAds)
 public:
  int interstitials = 0;
  void Show_InterstitialAd() override { ++interstitials; }
  void ShowBanner() override {}
};

// The parts of one level button, as the menu's level records name them.
struct LevelButton {
  // These pointers, like those of MissionButton, only refer to objects that the game owns.
  GameObject* button = nullptr;
  Transform* marker = nullptr;
  GameObject* connector = nullptr;
  Text* name = nullptr;
  Image* nameBar = nullptr;
  Image* icon = nullptr;
  Image* fill1 = nullptr;
  Image* fill2 = nullptr;
  GameObject* lock = nullptr;
};

struct MissionButton {
  GameObject* selected = nullptr;
  Text* heading = nullptr;
  GameObject* complete = nullptr;
  GameObject* lock = nullptr;
};

// The three tables run in parallel: entry m of each describes mission m.
constexpr const char* kModes[] = {"Alpha Mission", "Bravo Mission", "Charlie Mission"};
constexpr const char* kEnvironments[] = {"Dunes", "Woods", "Docks"};
// Missions of 3, 2 and 3 levels; the menu has 4 level buttons.
constexpr int kLevels[] = {3, 2, 3};
// One more than the longest mission has levels, so at least one button is left over and must be
// hidden.
constexpr int kButtons = 4;
// The heading colour of the selected mission; the others are white. The green part is 165/255.
const Color kOrange(1, 0.6470588f, 0, 1);

// A menu built in code: ten panels, a top bar, three missions and four level buttons.
class MenuManagerTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  MenuManager* menu = nullptr;
  GameObject* upperBar = nullptr;
  std::vector<GameObject*> panels;
  std::vector<LevelButton> buttons;
  std::vector<MissionButton> missions;
  Button* left = nullptr;
  Button* right = nullptr;
  Text* cash = nullptr;
  Text* gold = nullptr;
  Text* environmentName = nullptr;
  GameObject* freeRewardPanel = nullptr;
  GameObject* moreGames = nullptr;
  std::string moreGamesAddress;
  std::vector<std::string> warnings;
  std::vector<GameplayEvent> events;

  void SetUp() override {
    InstallEngineServices(game);
    // Only warnings are kept. Tests compare the whole list, so an unexpected extra warning fails
    // them too.
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
  }

  // The object stays unawakened until Build activates the root, and the new component is returned
  // for the test to look at.
  template <class T>
  T* Make(const std::string& name, Transform* parent) {
    return game.CreateGameObjectForBuild(name, parent)->AddComponent<T>();
  }
  GameObject* MakeObject(const std::string& name, Transform* parent) {
    return game.CreateGameObjectForBuild(name, parent);
  }

  // Must be called before Build, since the menu works out locks and selection when it starts.
  // Entry m is the number of finished levels of mission m, and at most three entries fit the
  // tables.
  void SetProgress(std::vector<int> progress) {
    for (size_t m = 0; m < progress.size(); ++m)
      DataController::SetEnvironmentProgress(kModes[m], kEnvironments[m], progress[m]);
  }

  // Builds the menu and runs its first frame (its start).
  void Build() {
    GameObject* root = game.CreateGameObjectForBuild("Menu");
    Transform* r = root->GetTransform();
    menu = root->AddComponent<MenuManager>();
    // A panel's place in this list is its index, so 0 to 9 are valid and -1 and 10 are the nearest
    // wrong ones.
    for (int i = 0; i < 10; ++i) {
      panels.push_back(MakeObject("Panel " + std::to_string(i), r));
      menu->panels.emplace_back(panels.back());
    }
    upperBar = MakeObject("Upper Bar", r);
    menu->Uperbar = upperBar;
    cash = Make<Text>("Cash", upperBar->GetTransform());
    gold = Make<Text>("Gold", upperBar->GetTransform());
    menu->CashText = cash;
    menu->GoldText = gold;
    left = Make<Button>("Left", r);
    right = Make<Button>("Right", r);
    menu->leftArrow = left;
    menu->rightArrow = right;
    environmentName = Make<Text>("Environment", r);
    menu->selectedEnvironmentNameText = environmentName;
    freeRewardPanel = MakeObject("Free Reward", r);
    menu->FreeRewardPanel = freeRewardPanel;
    moreGames = MakeObject("More Games", r);
    menu->moreGamesButton = moreGames;
    // Empty unless the test sets the member before calling Build.
    menu->moreGamesAddress = moreGamesAddress;
    menu->unselectedLevelSprite = "plain";
    menu->unselectedLevelNameBarSprite = "bar";
    menu->selectedLevelNameBarSprite = "bar lit";
    // Buttons come before missions because BuildMission copies their parts into its level records.
    for (int k = 0; k < kButtons; ++k) BuildLevelButton(r, k);
    for (int m = 0; m < 3; ++m) BuildMission(r, m);
    // Activated only when each field is filled; the single step after it runs the menu's start.
    game.ActivateBuilt(*root);
    game.Step(1);
  }

  // Name and name bar share one object, and so do the two fill images; the rest have objects of
  // their own. The parts are kept in 'buttons' for the missions and the checks.
  void BuildLevelButton(Transform* parent, int k) {
    LevelButton b;
    b.button = MakeObject("Level " + std::to_string(k + 1), parent);
    Transform* container = MakeObject("Container", b.button->GetTransform())->GetTransform();
    b.marker = MakeObject("Marker", container)->GetTransform();
    b.name = Make<Text>("Name", container);
    b.nameBar = b.name->GetGameObject()->AddComponent<Image>();
    b.icon = Make<Image>("Icon", container);
    b.fill1 = Make<Image>("Fill 1", container);
    b.fill2 = b.fill1->GetGameObject()->AddComponent<Image>();
    b.connector = MakeObject("Connector", container);
    b.lock = MakeObject("Lock", container);
    buttons.push_back(b);
    menu->levelBtns.emplace_back(b.button);
  }

  void BuildMission(Transform* parent, int m) {
    MissionButton mb;
    GameObject* button = MakeObject(kModes[m], parent);
    mb.selected = MakeObject("Selected", button->GetTransform());
    mb.heading = Make<Text>("Heading", button->GetTransform());
    mb.complete = MakeObject("Complete", button->GetTransform());
    mb.lock = MakeObject("Lock", button->GetTransform());
    missions.push_back(mb);
    ModeData mode;
    mode.modeName = kModes[m];
    mode.missionIndex = m;
    mode.SelectedImage = mb.selected;
    mode.missionHeadingText = mb.heading;
    mode.CompleteCheck = mb.complete;
    mode.lockIcon = mb.lock;
    EnvironmentData env;
    env.environmentName = kEnvironments[m];
    // Different for each mission, so a test can tell whose values were handed over: mission 1
    // gives 110 and 310.
    env.normalEnemyHealth = 100.0f + 10.0f * m;
    env.specialEnemyHealth = 300.0f + 10.0f * m;
    for (int k = 0; k < kLevels[m]; ++k) {
      // Each mission starts again from the first button, so the missions share the same buttons.
      // Showing another mission therefore has to rewrite texts, locks and icons, and hide the
      // buttons it does not need.
      const LevelButton& b = buttons[k];
      LevelsData level;
      level.levelName = "Level " + std::to_string(k + 1);
      level.levelNameText = b.name;
      level.nameBar = b.nameBar;
      level.levelIcon = b.icon;
      level.levelIconSprite = "icon " + std::to_string(k);
      level.fillProgressBar1 = b.fill1;
      level.fillProgressBar2 = b.fill2;
      level.lockIcon = b.lock;
      env.Levels.push_back(level);
    }
    mode.environments.push_back(env);
    menu->modes.push_back(mode);
  }

  int Selected() { return game.State<MenuState>().selectedMissionIndex; }
  // Goes through all the panels instead of stopping at the first active one, so two panels shown
  // at once are reported as a failure. Returns -1 when none is shown.
  int ShownPanel() const {
    int shown = -1;
    for (size_t i = 0; i < panels.size(); ++i)
      if (panels[i]->ActiveSelf()) {
        EXPECT_EQ(shown, -1) << "two panels shown";
        shown = static_cast<int>(i);
      }
    return shown;
  }
};

// ---- missions: lock, completion and the default selection, from saved progress ----

struct MissionCase {
  // 'progress' holds finished levels per mission; 'locked' and 'complete' are what each mission
  // should then show, in the same order.
  const char* name;
  std::vector<int> progress;
  int selected;
  std::vector<bool> locked;
  std::vector<bool> complete;
};

class MissionStates : public MenuManagerTest, public ::testing::WithParamInterface<MissionCase> {};

TEST_P(MissionStates, LockCompletionAndSelectionFollowTheSavedProgress) {
  const MissionCase& c = GetParam();
  SetProgress(c.progress);
  Build();
  EXPECT_EQ(Selected(), c.selected);
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(kModes[m]);
    EXPECT_EQ(missions[m].lock->ActiveSelf(), c.locked[m]);
    EXPECT_EQ(missions[m].complete->ActiveSelf(), c.complete[m]);
    EXPECT_EQ(missions[m].selected->ActiveSelf(), m == c.selected);
    EXPECT_EQ(missions[m].heading->color, m == c.selected ? kOrange : Color(1, 1, 1, 1));
    // The menu's own answer must agree with the lock icon, so the two cannot drift apart.
    EXPECT_EQ(menu->IsUnlocked(m), !c.locked[m]);
  }
  const bool allComplete = c.complete == std::vector<bool>{true, true, true};
  EXPECT_EQ(menu->AllMissionsComplete(), allComplete);
}

// The missions have 3, 2 and 3 levels. With {2, 0, 0} the first is one short, so the second stays
// locked; with {3, 0, 0} it is complete, opens the second and hands it the selection. With {0, 2,
// 0} the third opens, but the selection stays on the first, which is unfinished. When all are done
// the last one is selected.
INSTANTIATE_TEST_SUITE_P(
    Menu, MissionStates,
    ::testing::Values(MissionCase{"fresh", {0, 0, 0}, 0, {false, true, true}, {false, false, false}},
                      MissionCase{"midway", {2, 0, 0}, 0, {false, true, true}, {false, false, false}},
                      MissionCase{"first_done", {3, 0, 0}, 1, {false, false, true}, {true, false, false}},
                      // Progress past the level count counts as the level count, no more.
                      MissionCase{"overshoot", {7, 1, 0}, 1, {false, false, true}, {true, false, false}},
                      MissionCase{"negative", {-4, 0, 0}, 0, {false, true, true}, {false, false, false}},
                      // Each mission opens on the one before it alone; a locked one shows no tick.
                      MissionCase{"second_only", {0, 2, 0}, 0, {false, true, false}, {false, false, false}},
                      MissionCase{"all_done", {3, 2, 3}, 2, {false, false, false}, {true, true, true}}),
    [](const ::testing::TestParamInfo<MissionCase>& p) { return std::string(p.param.name); });

// ---- level buttons ----

struct LevelCase {
  // 'current' is the index of the level to play next, except when all are won: then it stays on
  // the last level.
  const char* name;
  int progress;  // of the first mission
  int current;   // the button with the marker
};

class LevelButtons : public MenuManagerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelButtons, FinishedLevelsAreFilledTheCurrentOnePulsesTheRestAreLocked) {
  const LevelCase& c = GetParam();
  SetProgress({c.progress, 0, 0});
  Build();
  menu->OnModeBtnClick(0);  // a finished first mission is not the default one
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("level " + std::to_string(k + 1));
    const LevelButton& b = buttons[k];
    // Progress counts finished levels from the start, so with progress 1 level 0 is finished,
    // level 1 is current and level 2 is locked.
    const bool finished = k < c.progress;
    EXPECT_TRUE(b.button->ActiveSelf());
    // A level is locked only if it is neither finished nor current. With all three won the last
    // one is both, and shows no lock.
    EXPECT_EQ(b.lock->ActiveSelf(), !finished && k != c.current);
    EXPECT_EQ(b.fill1->GetFillAmount(), finished ? 1.0f : 0.0f);
    EXPECT_EQ(b.fill2->GetFillAmount(), finished ? 1.0f : 0.0f);
    EXPECT_EQ(b.name->text, finished ? std::string("COMPLETED") : "LEVEL" + std::to_string(k + 1));
    EXPECT_EQ(b.name->color, finished || k == c.current ? Color(0, 0, 0, 1) : Color(1, 1, 1, 1));
    EXPECT_EQ(b.nameBar->sprite, finished || k == c.current ? "bar lit" : "bar");
    EXPECT_EQ(b.icon->sprite, "icon " + std::to_string(k));
    EXPECT_EQ(b.marker->GetGameObject()->ActiveSelf(), k == c.current);
    EXPECT_EQ(b.connector->ActiveSelf(), k < 2) << "the last level has no connector";
  }
  EXPECT_FALSE(buttons[3].button->ActiveSelf()) << "a button beyond the environment's levels";
  // The current level's marker grows towards 1.15 and comes back.
  game.StepSeconds(0.3);
  // Sampled 0.3 s and then 0.75 s after the click. The second value has to be smaller than the
  // first, which a marker that only grew, or stood still at its largest, would fail.
  const float growing = buttons[c.current].marker->GetLocalScale().x;
  EXPECT_GT(growing, 1.05f);
  EXPECT_LE(growing, 1.15f + 1e-4f);
  game.StepSeconds(0.45);
  EXPECT_LT(buttons[c.current].marker->GetLocalScale().x, growing);
}

// In the last case progress is 3 but the marker is expected at index 2, since there is no fourth
// level to move it to.
INSTANTIATE_TEST_SUITE_P(Menu, LevelButtons,
                         ::testing::Values(LevelCase{"fresh", 0, 0}, LevelCase{"one_won", 1, 1},
                                           LevelCase{"last_to_play", 2, 2}, LevelCase{"all_won", 3, 2}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

TEST_F(MenuManagerTest, BrowsingToALockedMissionShowsItSelectedWithEveryLevelLocked) {
  SetProgress({1, 0, 0});
  Build();
  // Browsing may land on a locked mission; only starting it is refused.
  menu->SelectMission(+1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_TRUE(missions[1].selected->ActiveSelf());
  EXPECT_EQ(missions[1].heading->color, kOrange);
  EXPECT_TRUE(missions[1].lock->ActiveSelf());
  EXPECT_FALSE(missions[0].selected->ActiveSelf());
  // With the mission locked, even its first level gets a lock and no marker, unlike the first
  // level of an open mission.
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(buttons[k].lock->ActiveSelf());
    EXPECT_FALSE(buttons[k].marker->GetGameObject()->ActiveSelf());
    EXPECT_EQ(buttons[k].name->text, "LEVEL" + std::to_string(k + 1));
  }
  EXPECT_FALSE(buttons[2].button->ActiveSelf()) << "the second mission has two levels";
  EXPECT_EQ(environmentName->text, "Woods");

  // Remembered so that the refused start can be shown to leave the player on the same panel.
  const int panel = menu->currentPanelIndex;
  menu->StartGame();
  EXPECT_EQ(warnings, std::vector<std::string>{"Mission still locked"});
  EXPECT_EQ(menu->currentPanelIndex, panel);
  // The saved mode still has its default, so the refusal comes before anything is written.
  EXPECT_EQ(DataController::SelectedMode(), std::string(SaveKeys::SelectedModeDefault));
}

// Run on fresh progress, so the arrows also pass over missions that are locked.
TEST_F(MenuManagerTest, ArrowsStopAtTheEndsOfTheMissionList) {
  Build();
  EXPECT_FALSE(left->interactable);
  EXPECT_TRUE(right->interactable);
  menu->SelectMission(+1);
  menu->SelectMission(+1);
  EXPECT_TRUE(left->interactable);
  EXPECT_FALSE(right->interactable);
  // Already at index 2, the last; one more step must neither wrap to the first nor run past the
  // end.
  menu->SelectMission(+1);
  EXPECT_EQ(Selected(), 2) << "clamped at the last mission";
  menu->OnModeBtnClick(0);
  EXPECT_EQ(Selected(), 0);
  EXPECT_FALSE(left->interactable);
}

// ---- panels and the back-stack ----

TEST_F(MenuManagerTest, BackWalksTheHistoryAndLeavingTheFirstPanelShowsAnInterstitial) {
  // Created before Build, so the ads object is there when the menu starts.
  auto* ads = game.CreateGameObject("Ads")->AddComponent<CountingAds>();
  Build();
  EXPECT_EQ(ShownPanel(), 1);
  EXPECT_TRUE(menu->panelHistory.empty());

  menu->Back();  // empty history: to panel 0, remembering panel 1
  EXPECT_EQ(ShownPanel(), 0);
  EXPECT_EQ(menu->panelHistory, std::vector<int>{1});
  EXPECT_EQ(ads->interstitials, 0);
  // Takes panel 1 off the history. Going back does not add the panel it leaves, or the two would
  // send the player back and forth for ever.
  menu->Back();  // leaving panel 0
  EXPECT_EQ(ShownPanel(), 1);
  EXPECT_EQ(ads->interstitials, 1);
  EXPECT_TRUE(menu->panelHistory.empty());

  menu->SwitchPanel(2);
  EXPECT_FALSE(upperBar->ActiveSelf()) << "the missions panel hides the top bar";
  // Leaves panel 2, so the history grows from {1} to {1, 2}, and the top bar returns because panel
  // 4 is not the missions panel.
  menu->SwitchPanel(4);
  EXPECT_TRUE(upperBar->ActiveSelf());
  menu->SwitchPanel(4);  // the shown panel is not remembered twice
  EXPECT_EQ(menu->panelHistory, (std::vector<int>{1, 2}));
  menu->Back();
  EXPECT_EQ(ShownPanel(), 2);
  EXPECT_FALSE(upperBar->ActiveSelf()) << "back onto the missions keeps the top bar hidden";
  menu->Back();
  EXPECT_EQ(ShownPanel(), 1);
  EXPECT_TRUE(upperBar->ActiveSelf());

  menu->SwitchPanel(3);
  menu->Back();  // leaving the store
  // Only one more than before: going back from panels 4 and 2 showed no ad, leaving panel 3 did.
  EXPECT_EQ(ads->interstitials, 2);
}

TEST_F(MenuManagerTest, AnUnknownPanelIsRefusedWithAWarning) {
  Build();
  // Starts from the missions panel because its hidden top bar and its history of {1} differ from
  // the first state, so a refused switch that had altered either would be noticed.
  menu->SwitchPanel(2);
  for (int index : {-1, 10}) {
    // Emptied on each pass, so each wrong index has to produce its own single warning.
    warnings.clear();
    menu->SwitchPanel(index);
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid panel index: " + std::to_string(index)});
    EXPECT_EQ(ShownPanel(), 2);
    EXPECT_EQ(menu->panelHistory, std::vector<int>{1});
    EXPECT_FALSE(upperBar->ActiveSelf());
  }
}

TEST_F(MenuManagerTest, AReturnAfterAFinishedMissionOpensOnTheMissionsOnce) {
  // Set before the menu exists. The value lives in the game's state and not in the menu, so it
  // carries over from one menu to the next.
  game.State<MenuState>().OnStartPanelIndex = 2;
  Build();
  EXPECT_EQ(ShownPanel(), 2);
  EXPECT_FALSE(upperBar->ActiveSelf());
  // The start panel is looked at again after a short wait, when it should have been used up and
  // put back to 1.
  game.StepSeconds(0.2);
  EXPECT_EQ(game.State<MenuState>().OnStartPanelIndex, 1) << "the next menu start opens on the home panel";
}

// ---- starting a level ----

TEST_F(MenuManagerTest, StartGameHandsTheChosenMissionToTheLevel) {
  SetProgress({3, 1, 0});
  Build();
  // Three of three levels are done in the first mission, so the second is the default. The rest
  // makes sense only for that mission, so a wrong selection ends the test here.
  ASSERT_EQ(Selected(), 1);
  menu->StartGame();
  const MenuState& state = game.State<MenuState>();
  EXPECT_EQ(DataController::SelectedMode(), "Bravo Mission");
  EXPECT_EQ(DataController::SelectedEnvironment(), "Woods");
  EXPECT_EQ(state.CurrentModeIndex, 1);
  EXPECT_EQ(state.CurrentModeTotalLevels, 2);
  EXPECT_EQ(state.TotalModes, 3);
  EXPECT_EQ(state.CurrentModeName, "Bravo Mission");
  EXPECT_EQ(state.NextModeName, "Charlie Mission");
  // 100 + 10 * 1 and 300 + 10 * 1, the values BuildMission gave the second mission.
  EXPECT_FLOAT_EQ(DataController::NormalEnemyHealth(), 110.0f);
  EXPECT_FLOAT_EQ(DataController::SpecialEnemyHealth(), 310.0f);
  EXPECT_EQ(ShownPanel(), MenuManager::kLoadingPanel);
  // The loading panel is opened like any other, so the home panel is remembered behind it.
  EXPECT_EQ(menu->panelHistory, std::vector<int>{1});
}

TEST_F(MenuManagerTest, TheLastMissionIsFollowedByCompletedAndADueWeaponTutorialMovesIntoTheLevel) {
  // The first two missions are complete, so the third is selected without browsing and StartGame
  // begins the last one.
  SetProgress({3, 2, 1});
  DataController::SetIsWeaponTutorial(true);
  Build();
  menu->StartGame();
  EXPECT_EQ(game.State<MenuState>().NextModeName, "Completed!");
  // Both flags are checked because the tutorial is moved, not dropped: one is cleared and the
  // other raised.
  EXPECT_FALSE(DataController::IsWeaponTutorial());
  EXPECT_TRUE(DataController::IsGameplayWeaponSlotTutorial());
}

TEST_F(MenuManagerTest, OnlyTheCurrentLevelsButtonStartsIt) {
  SetProgress({1, 0, 0});
  Build();
  // With one level won, index 0 is finished and index 2 still locked; neither click may change the
  // panel.
  for (int k : {0, 2}) menu->OnLevelBtnClick(k);
  EXPECT_EQ(ShownPanel(), 1) << "a finished or a locked level does not start";
  menu->OnLevelBtnClick(1);
  EXPECT_EQ(ShownPanel(), MenuManager::kLoadingPanel);
}

// ---- free rewards ----

struct RewardCase {
  // 'press' is the call that a reward button makes, so one test body serves all the offers. 'cash'
  // and 'gold' are the totals expected afterwards, not the amounts paid.
  const char* name;
  std::function<void(MenuManager&)> press;
  bool watched;
  int cash;
  int gold;
  std::vector<std::string> events;
};

class FreeRewards : public MenuManagerTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(FreeRewards, AWatchedAdPaysAndAnAdClosedEarlyPaysNothing) {
  const RewardCase& c = GetParam();
  DataController::SetCash(50);
  DataController::SetGold(7);
  auto* ads = game.CreateGameObject("Ads")->AddComponent<ScriptedAds>();
  // When false the ad is shown but not watched to the end, so it still counts as shown while
  // nothing is paid and no event is sent.
  ads->completes = c.watched;
  auto* analytics = game.CreateGameObject("Analytics")->AddComponent<RecordingAnalytics>();
  Build();
  menu->ShowFreeRewardPanel();
  c.press(*menu);
  EXPECT_EQ(ads->shown, 1);
  EXPECT_EQ(DataController::Cash(), c.cash);
  EXPECT_EQ(DataController::Gold(), c.gold);
  // The top bar must show the new totals at once, without another panel switch.
  EXPECT_EQ(cash->text, std::to_string(c.cash));
  EXPECT_EQ(gold->text, std::to_string(c.gold));
  EXPECT_EQ(analytics->events, c.events);
}

// From 50 cash and 7 gold, the menu offer adds 100 to make 150, the store's cash offer adds 250 to
// make 300, and its gold offer adds 5 to make 12. Each offer leaves the other currency alone.
INSTANTIATE_TEST_SUITE_P(
    Menu, FreeRewards,
    ::testing::Values(
        RewardCase{"menu_cash", [](MenuManager& m) { m.FreeReward(); }, true, 150, 7, {"CashRewardedFromMainMenu"}},
        RewardCase{
            "store_cash", [](MenuManager& m) { m.FreeStoreCashReward(250); }, true, 300, 7, {"CashRewardedFromStore"}},
        RewardCase{
            "store_gold", [](MenuManager& m) { m.FreeStoreGoldReward(5); }, true, 50, 12, {"GoldRewardedFromStore"}},
        RewardCase{"closed_early", [](MenuManager& m) { m.FreeReward(); }, false, 50, 7, {}}),
    [](const ::testing::TestParamInfo<RewardCase>& p) { return std::string(p.param.name); });

// No ads object is created here, so there is nothing that could show an ad.
TEST_F(MenuManagerTest, WithoutAnAdToShowTheRewardButtonsSaySoForAMomentAndPayNothing) {
  DataController::SetCash(50);
  Build();
  GameObject* notice = game.CreateGameObject("No Ad");
  notice->SetActive(false);
  // Set after the start, so the menu has to look at this field when a button is pressed.
  menu->noAdNotice = notice;
  menu->FreeStoreCashReward(250);
  EXPECT_TRUE(notice->ActiveSelf());
  EXPECT_EQ(DataController::Cash(), 50);
  // The notice must still be up right after the press and be gone by 2.1 s.
  game.StepSeconds(2.1);
  EXPECT_FALSE(notice->ActiveSelf());
}

class MoreGamesButtonTest : public MenuManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MoreGamesButtonTest, IsShownOnlyWithAnAddressToOpen) {
  // Set before Build, which copies it into the menu ahead of the start that decides whether the
  // button shows.
  moreGamesAddress = GetParam();
  Build();
  EXPECT_EQ(moreGames->ActiveSelf(), !moreGamesAddress.empty());
}

// One empty and one filled address cover both outcomes; nothing is opened.
INSTANTIATE_TEST_SUITE_P(Addresses, MoreGamesButtonTest, ::testing::Values("", "https://games.example/brasshold"));

TEST_F(MenuManagerTest, TheFreeCashOfferClosesOnceItPaid) {
  // The outcome is left at its default, so this test counts on that default being an ad watched to
  // the end.
  game.CreateGameObject("Ads")->AddComponent<ScriptedAds>();
  Build();
  menu->ShowFreeRewardPanel();
  // Asserted first, since a panel that never opened would also pass the final check.
  ASSERT_TRUE(freeRewardPanel->ActiveSelf());
  menu->FreeReward();
  EXPECT_FALSE(freeRewardPanel->ActiveSelf());
}

}  // namespace
}  // namespace bh::test
