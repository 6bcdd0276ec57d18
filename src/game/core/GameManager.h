#pragma once
// The in-level manager of the gameplay scene: fills the HUD at start, pauses and resumes, pulses
// the health button, opens the victory panel (pays the level's cash and gold, advances the saved
// progress, paces the interstitial) and the defeat panel, reveals the rewards with a count-up, and
// changes scene behind the loading bar (restart, next level, menu).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/core/LevelRoles.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bh {

class LevelManagerBrasshold;

class GameManager : public LevelHud {
  BH_COMPONENT(GameManager, LevelHud)

 public:
  // ---- HUD ----
  /// Ability stocks, or "AD" when a stock is empty.
  Handle<Text> HealthCount;
  Handle<Text> GrenadeCount;
  Handle<Text> playerDroneCount;
  Handle<Text> airStrikeAbilityCount;
  Handle<Text> rpgAbilityCount;
  /// "LEVEL " and the level number.
  Handle<Text> LevelNumGameplay;
  Handle<Button> HealthBtn;

  // ---- this level's earnings (a fresh scene starts them at 0) ----
  /// Headshot cash (+20 per headshot kill).
  int HeadShotCount = 0;
  int GoldCount = 0;
  /// Kill cash (+40 per kill).
  int EnemiesKillReward = 0;
  /// Cash paid at victory: headshot cash + kill cash + the level's cash.
  int TotalCashReward = 0;

  // ---- victory panel ----
  Handle<GameObject> WinPanel;
  Handle<GameObject> HeadshotCash;
  Handle<GameObject> EnemiesKillCash;
  Handle<GameObject> StageCompleteCash;
  Handle<GameObject> GoldReward;
  Handle<GameObject> TotalCashRewardObj;
  Handle<GameObject> DoubleRewardObj;
  Handle<GameObject> ClaimButtonObj;
  Handle<Text> WinHeadshotText;
  Handle<Text> killEnemyCashText;
  Handle<Text> GoldText;
  Handle<Text> WinCashRewardText;
  Handle<Text> TotalCashRewardText;

  // ---- defeat, pause, loading ----
  Handle<GameObject> LosePanel;
  Handle<Text> LoseCashReward;
  Handle<Text> LoseHeadshot;
  Handle<GameObject> pausePanel;
  Handle<GameObject> LoadingPanel;
  Handle<Image> fillImage;
  /// Seconds of real time the loading bar takes to fill [Limits: >= 0].
  float fillDuration = 1.0f;
  /// The health button's pulse (or its shrink once stopped).
  Tween healthBtnTween;

  // ---- the level just won ----
  /// 1-based mode number.
  int completedMission = 0;
  /// 1-based level number.
  int completedLevel = 0;
  /// The level just won was the last of its environment.
  bool isMissionCompleted = false;
  /// The weapon whose level-progress reward became claimable.
  std::optional<RewardWeapon> pendingRewardWeapon;
  /// Interstitial levels per mode, for ad variant 2.
  std::vector<ChapterAdConfig> adConfigs;
  /// A rewarded ad was watched for a task in this level: no interstitial at victory.
  bool IsRewarded = false;

  /// The manager of the loaded scenes, searched for on every access; null when there is none.
  static GameManager* Instance();

  void Start() override;

  // ---- HUD and panel buttons ----
  void pause();
  void Resume();
  /// Asks the gun in the hands to reload.
  void ReloadWeapon();
  void Restart();
  void Next();
  void Home();

  // ---- called by the level flow, the player and the actors ----
  void VictoryPanel() override;
  void LevelLose() override;
  void ShowHealthBtnPopup() override;
  void StopHealthBtnPopup() override;
  /// After 1 s of real time: the physics step 0.02 s and, unless the pause or the defeat panel
  /// holds time still, time scale 1 (the end of a slow motion).
  void RestoreTimeScale();

  // ---- reward reveal ----
  /// Shows the panel's reward lines one by one (lines with nothing earned stay hidden), then
  /// counts the total up and shows the multiplier buttons. Waits in real time.
  Routine PlayAllRewardEffects(Handle<Text> EnemiesKillText, Handle<Text> HeadshotsText, Handle<Text> GoldTextLine,
                               Handle<Text> LevelRewardText);
  /// Counts 'rewardText' up from 0 to 'targetReward' over 1 s of real time, a "Number" sound per
  /// change, then holds 0.5 s.
  Routine PlayRewardEffect(Handle<Text> rewardText, int targetReward);

  /// The thousands-separated form of a number: 1240 -> "1,240".
  static std::string FormatThousands(int value);

  static void DescribeFields(FieldBuilder<GameManager>& f);
  static void RegisterMethods(MethodTableBuilder<GameManager>& m);

 private:
  bool ShouldShowVictoryInterstitial() const;
  void RequireWeaponUnlock(const LevelManagerBrasshold& level);
  void CountLevelComplete();
  /// Shows the loading panel, fills its bar in real time and then runs 'action'.
  void ShowLoadingThen(std::function<void()> action);
  void LoadScene(int buildIndex, const char* action);
  void ShowInterstitial();
  void ShowBanner();
  static void WriteStock(const Handle<Text>& text, int stock);
  bool TimeHeldByPanel() const { return paused_ || defeatShown_; }

  bool paused_ = false;
  bool defeatShown_ = false;
};

}  // namespace bh
