#pragma once
// The main menu: full-screen panels shown one at a time with a back-stack, the cash and gold
// counters of the top bar, the missions and their levels with their locked, completed and current
// states, and the start of the chosen mission's next level. The choice reaches the gameplay scene
// through the saved selection and the menu's class-wide values (MenuState), which the level flow
// writes back before it returns here.
#include <functional>
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/menu/roles/MenuPanelHost.h"
#include "platform/core/Component.h"
#include "platform/routine/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace bh {

struct MenuState;

class MenuManager : public MenuPanelHost {
  BH_COMPONENT(MenuManager, MenuPanelHost)

 public:
  // Panels with fixed roles.
  static constexpr int kQuitPanel = 0;
  static constexpr int kHomePanel = 1;
  static constexpr int kMissionsPanel = 2;
  static constexpr int kStorePanel = 3;
  static constexpr int kLoadingPanel = 7;
  static constexpr int kShopPanel = 8;
  static constexpr int kAchievementsPanel = 9;

  std::vector<ModeData> modes;
  std::vector<Handle<GameObject>> panels;
  Handle<GameObject> Uperbar;
  Handle<Text> CashText;
  Handle<Text> GoldText;
  /// The back button's image: BackButtonSprites[0] on panel 0, [1] elsewhere.
  Handle<Image> BackButton;
  std::vector<std::string> BackButtonSprites;
  Handle<Button> leftArrow;
  Handle<Button> rightArrow;
  Handle<Text> selectedEnvironmentNameText;
  std::vector<Handle<GameObject>> missionBtns;
  Handle<ScrollRect> missionScrollRect;
  std::vector<float> manualMissionScrollValues;
  /// Level k of the selected environment uses button k: child 0 is a container whose child 0
  /// is the current-level marker and whose child 4 the connector to the next button.
  std::vector<Handle<GameObject>> levelBtns;
  Handle<ScrollRect> levelScrollRect;
  std::vector<float> levelManualScrollValues;
  std::string unselectedLevelNameBarSprite;
  std::string selectedLevelNameBarSprite;
  std::string unselectedLevelSprite;
  Handle<GameObject> FreeRewardPanel;
  /// Shown for a moment when a reward button finds no ad to show.
  Handle<GameObject> noAdNotice;
  /// The weapon shop (told which weapon to show when its panel opens) and the stand its weapon
  /// model is shown on, hidden on the other panels.
  Handle<GameObject> weaponShop;
  Handle<GameObject> weaponDisplayAnchor;
  /// The maker's page, opened by Moregames; its button is shown only when the address is set.
  std::string moreGamesAddress;
  Handle<GameObject> moreGamesButton;

  /// Index of the shown panel.
  int currentPanelIndex = -1;
  /// Selected environment of the selected mission; always 0.
  int envIndex = 0;
  std::vector<int> panelHistory;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// The menu of the running game, or null.
  static MenuManager* Instance(Game& game);

  void SwitchPanel(int indexToShow);
  void Back();
  void OnModeBtnClick(int index);
  /// Pages the missions: -1 left, +1 right.
  void SelectMission(int direction);
  void StartGame();
  /// A level button: the selected mission's current level starts; a finished or locked one
  /// stays (the level flow plays the levels of an environment in order).
  void OnLevelBtnClick(int level);
  void FreeReward();
  void FreeStoreCashReward(int CashReward);
  void FreeStoreGoldReward(int GoldReward);
  void CustomAnalytics(const std::string& analy);
  void CloseApplication();
  void Moregames();
  void ShowInterstitalAd();
  void ShowFreeRewardPanel();
  void HideFreeRewardPanel();

  // ---- progress of a mission, from the saved environment progress ----
  /// Levels of all its environments.
  static int LevelCount(const ModeData& mode);
  /// Finished levels, each environment's progress clamped to its level count.
  static int DoneCount(const ModeData& mode);
  static bool IsComplete(const ModeData& mode);
  /// The first mission, or one whose previous mission is complete.
  bool IsUnlocked(int missionIndex) const;
  /// The first mission not yet done; the last one when all are (0 without missions).
  int DefaultMission() const;
  /// The level the selected environment of a mission plays next (its current level).
  int CurrentLevel(int missionIndex) const;
  /// Every mission is complete (and there is at least one level).
  bool AllMissionsComplete() const;

  /// The top bar's counters show the saved cash and gold.
  void RefreshCounters() override;
  void ShowNoAdNotice() override;
  void UpdateAllModes();
  void SelectedLevel(int missionIndex, int environmentIndex);
  void UpdateMissionArrowState();
  void UpdateEnvironmentUI();

  static void DescribeFields(FieldBuilder<MenuManager>& f);
  static void RegisterMethods(MethodTableBuilder<MenuManager>& m);

 private:
  Routine ScrollAfterTwoFrames(Handle<ScrollRect> scroll, bool horizontal, float position);
  void SwitchPanel_Internal(int index, bool addToHistory);
  void ShowShopAnchor(bool shown);
  void TellAchievementsPanel(const char* method);
  /// Shows a rewarded ad that runs 'onReward' when watched; the notice when there is none.
  void OfferRewardedAd(std::function<void(MenuManager&)> onReward);
  void SelectMissionAt(int index);
  void ScrollMissionsLater();
  void ScrollLevelsLater(int level);
  MenuState& State() const;
  const EnvironmentData* Environment(int missionIndex, int environmentIndex) const;

  TweenRef markerPulse_;
};

}  // namespace bh
