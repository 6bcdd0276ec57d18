/*
 * Runs the HUD, the panels and the scene exits of one gameplay level. Start fills the HUD from
 * saved data, and pause and Resume freeze and free the clock. VictoryPanel and LevelLose are rival
 * endings: shared flags and the level's outcome decide which one may open. A victory first sums
 * the earnings, then PayOut saves them inside one transaction, and then a routine reveals the
 * amounts, which by that point are only displayed. Restart, Next and Home go through
 * ShowLoadingThen into LoadScene.
 */
#include "game/core/GameManager.h"

#include <algorithm>
#include <cmath>

#include "game/ads/roles/LevelAdVariants.h"
#include "game/ads/roles/LevelAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/menu/MenuState.h"
#include "game/missions/roles/LevelMissionProgress.h"
#include "game/player/roles/LevelGun.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/player/roles/LevelSupportDrone.h"
#include "game/presentation/SoundManager.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/math/Mathf.h"
#include "platform/save/SaveTransaction.h"
#include "platform/scene/SceneManager.h"
#include "platform/tween/TransformTweens.h"
#include "platform/ui/UITweens.h"

namespace bh {

namespace {

// Build indexes that end up in SceneManager's LoadScene, so a change to the scene order has to be
// mirrored here.
constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;
/// The menu panel that shows the missions.
constexpr int kMissionsPanel = 2;
// Seconds per physics step, 50 steps a second; RestoreTimeScale puts it back after a slow motion.
constexpr float kNormalFixedStep = 0.02f;

// Reads the save on each call, so the result changes once PayOut has stored the new progress.
// Callers must mind which side of that write they are on.
int SavedProgress() {
  return DataController::GetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment());
}

// An empty or dead handle is skipped silently, so a scene may leave a text unassigned.
void SetText(const Handle<Text>& text, const std::string& value) {
  if (Text* t = text.Get()) t->text = value;
}

}  // namespace

// Ties each field to a name string. The casts on the two flags are needed because a pointer to an
// inherited member has the type of the class that declares it, not of GameManager.
void GameManager::DescribeFields(FieldBuilder<GameManager>& f) {
  f("HealthCount", &GameManager::HealthCount)("GrenadeCount", &GameManager::GrenadeCount)(
      "playerDroneCount", &GameManager::playerDroneCount)("airStrikeAbilityCount", &GameManager::airStrikeAbilityCount)(
      "rpgAbilityCount", &GameManager::rpgAbilityCount)("LevelNumGameplay", &GameManager::LevelNumGameplay)(
      "HealthBtn", &GameManager::HealthBtn);
  f("HeadShotCount", &GameManager::HeadShotCount)("GoldCount", &GameManager::GoldCount)(
      "EnemiesKillReward", &GameManager::EnemiesKillReward)("TotalCashReward", &GameManager::TotalCashReward);
  f("WinPanel", &GameManager::WinPanel)("HeadshotCash", &GameManager::HeadshotCash)(
      "EnemiesKillCash", &GameManager::EnemiesKillCash)("StageCompleteCash", &GameManager::StageCompleteCash)(
      "GoldReward", &GameManager::GoldReward)("TotalCashRewardObj", &GameManager::TotalCashRewardObj)(
      "DoubleRewardObj", &GameManager::DoubleRewardObj)("ClaimButtonObj", &GameManager::ClaimButtonObj)(
      "WinHeadshotText", &GameManager::WinHeadshotText)("killEnemyCashText", &GameManager::killEnemyCashText)(
      "GoldText", &GameManager::GoldText)("WinCashRewardText", &GameManager::WinCashRewardText)(
      "TotalCashRewardText", &GameManager::TotalCashRewardText);
  f("LosePanel", &GameManager::LosePanel)("LoseCashReward", &GameManager::LoseCashReward)(
      "LoseHeadshot", &GameManager::LoseHeadshot)("pausePanel", &GameManager::pausePanel)(
      "LoadingPanel", &GameManager::LoadingPanel)("fillImage", &GameManager::fillImage)("fillDuration",
                                                                                        &GameManager::fillDuration);
  // The two flags live on the HUD role, which the player and the gun read.
  f("isGamePause", static_cast<bool GameManager::*>(&GameManager::isGamePause))(
      "isRpgAbility", static_cast<bool GameManager::*>(&GameManager::isRpgAbility));
  f("completedMission", &GameManager::completedMission)("completedLevel", &GameManager::completedLevel)(
      "isMissionCompleted", &GameManager::isMissionCompleted)("adConfigs", &GameManager::adConfigs)(
      "IsRewarded", &GameManager::IsRewarded);
}

// The strings are independent of the C++ names: renaming a method here does not change the name it
// is found by.
void GameManager::RegisterMethods(MethodTableBuilder<GameManager>& m) {
  m.Add("pause", &GameManager::pause);
  m.Add("Resume", &GameManager::Resume);
  m.Add("ReloadWeapon", &GameManager::ReloadWeapon);
  m.Add("Home", &GameManager::Home);
  m.Add("Restart", &GameManager::Restart);
  m.Add("Next", &GameManager::Next);
  m.Add("VictoryPanel", &GameManager::VictoryPanel);
  m.Add("LevelLose", &GameManager::LevelLose);
  m.Add("ShowHealthBtnPopup", &GameManager::ShowHealthBtnPopup);
  m.Add("StopHealthBtnPopup", &GameManager::StopHealthBtnPopup);
  m.Add("RestoreTimeScale", &GameManager::RestoreTimeScale);
}

GameManager* GameManager::Instance() { return Singleton::FirstRegistered<GameManager>(Game::Current()); }

// ---- small helpers ----

void GameManager::WriteStock(const Handle<Text>& text, int stock) {
  // A stock of 3 shows "3"; 0, and a negative value too, shows "AD".
  SetText(text, stock > 0 ? std::to_string(stock) : "AD");
}

void GameManager::ShowInterstitial() {
  if (LevelAds* ads = RoleActor<LevelAds>(GetGame())) ads->Show_InterstitialAd();
}

void GameManager::ShowBanner() {
  if (LevelAds* ads = RoleActor<LevelAds>(GetGame())) ads->ShowBanner();
}

std::string GameManager::FormatThousands(int value) {
  const bool negative = value < 0;
  // Widened before the sign is flipped, because negating the lowest int would overflow an int.
  std::string digits = std::to_string(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three. For 1240 that is
    // at i = 1 with three left, giving "1,240"; for 240 it would be at i = 0, which the first test
    // rules out.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

// ---- start ----

void GameManager::Start() {
  Game& game = GetGame();
  const int won = SavedProgress();
  // The save counts levels won, so the level being played is one higher: 4 won shows "LEVEL 5".
  SetText(LevelNumGameplay, "LEVEL " + std::to_string(Mathf::SaturatingAdd(won, 1)));
  WriteStock(GrenadeCount, DataController::PlayerGrenade());
  WriteStock(HealthCount, DataController::PlayerHealth());
  WriteStock(playerDroneCount, DataController::PlayerDrone());
  WriteStock(airStrikeAbilityCount, DataController::AirStrikeAbility());
  WriteStock(rpgAbilityCount, DataController::RpgAbility());
  if (LevelAnalytics* analytics = RoleActor<LevelAnalytics>(game)) {
    if (DataController::Tutorial()) {
      // The tutorial reports the plain count of levels won, while the other branch reports that
      // count plus one.
      analytics->LevelStart("Tutorial", won);
      analytics->AnalyticsCustomEvent("Game_Start");
    } else {
      analytics->LevelStart(DataController::SelectedMode(), Mathf::SaturatingAdd(won, 1));
    }
  }
  ShowBanner();
}

// ---- pause ----

void GameManager::pause() {
  Game& game = GetGame();
  game.Time().timeScale = 0.0f;
  // Separate from isGamePause, which pause leaves alone: this flag tells a pending
  // RestoreTimeScale not to start the clock again.
  paused_ = true;
  SetShown(pausePanel, true);
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopMusic();
    sound->PauseAllNonMusicAudio();
  }
  ShowInterstitial();
  Events(game).Emit(game, "paused");
}

void GameManager::Resume() {
  Game& game = GetGame();
  game.Time().timeScale = 1.0f;
  paused_ = false;
  SetShown(pausePanel, false);
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->PlayMusic();
    sound->ResumeAllNonMusicAudio();
  }
  Events(game).Emit(game, "resumed");
}

// ---- health button ----

void GameManager::ShowHealthBtnPopup() {
  Button* button = HealthBtn.Get();
  if (!button) return;
  button->GetGameObject()->SetActive(true);
  Transform* t = button->GetTransform();
  // The pulse starts from the current scale, so this sets its lower end: it swings between 0.9 and
  // 1.05, 0.6 s each way.
  t->SetLocalScale(Vector3::one() * 0.9f);
  // A pulse or shrink still running would fight the new one over the same scale.
  healthBtnTween.Kill();
  // A loop count of -1 repeats without end, so the pulse lasts until the handle is killed.
  healthBtnTween = DOScale(t, 1.05f, 0.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void GameManager::StopHealthBtnPopup() {
  // Done before the button is looked up, so the endless pulse ends even when the button is gone.
  healthBtnTween.Kill();
  Button* button = HealthBtn.Get();
  if (!button) return;
  // The completion callback runs later, when the transform may have been destroyed; a handle then
  // gives null where a raw pointer would dangle.
  Handle<Transform> t(button->GetTransform());
  // Kept in the same handle so a new pulse stops the shrink before it can reset the scale.
  healthBtnTween = DOScale(t.Get(), 0.0f, 0.25f).SetEase(Ease::InBack).OnComplete([t] {
    if (Transform* tr = t.Get()) tr->SetLocalScale(Vector3::one());
  });
}

// ---- victory ----

void GameManager::VictoryPanel() {
  if (defeatShown_) return;  // the soldier fell first: nothing is paid
  Game& game = GetGame();
  SetShown(VictoryAnim, false);
  // From here on LevelLose returns early, so no defeat panel opens over the victory.
  isGamePause = true;
  if (SoundManager* sound = SoundManager::Instance()) sound->StopMusic();
  PlaySfx(game, "Win");

  // The lines start hidden because PlayAllRewardEffects brings them in one at a time.
  for (const Handle<GameObject>* line : {&HeadshotCash, &EnemiesKillCash, &StageCompleteCash, &GoldReward,
                                         &TotalCashRewardObj, &DoubleRewardObj, &ClaimButtonObj})
    SetShown(*line, false);
  SetShown(WinPanel, true);

  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  // The level's gold joins the gold earned in play, so the payout, the reveal and the event all
  // use this one sum.
  GoldCount += level ? level->LevelGoldReward : 0;
  // For example, three kills with one headshot, on a level worth 500, give 20 + 120 + 500 = 640.
  // The saturating sums stop at the int limit instead of wrapping.
  TotalCashReward =
      Mathf::SaturatingAdd(Mathf::SaturatingAdd(HeadShotCount, EnemiesKillReward), level ? level->LevelCashReward : 0);
  {
    // Everything the victory saves (payout, progress, counters, flags) reaches the disk in one
    // commit, before the victory is announced: a game killed at any moment keeps all or none of it.
    SaveTransaction payout(game.Prefs());
    // Needs GoldCount and TotalCashReward in their final form, since it adds both to the saved
    // balances.
    PayOut(level);
    payout.Commit();
  }
  // All four parameters have the same type, so a swapped argument still compiles: kill text first,
  // then headshots, gold and level cash.
  StartRoutine(PlayAllRewardEffects(killEnemyCashText, WinHeadshotText, GoldText, WinCashRewardText));
  // Progress is read after the payout. With 4 levels won before, a normal win sends level 5 and
  // progress 5, while a tutorial mission sends level 5 and progress 4.
  Events(game).Emit(game, "victory_panel",
                    {{"cash", TotalCashReward},
                     {"gold", GoldCount},
                     {"level", completedLevel},
                     {"progress", SavedProgress()},
                     {"missionCompleted", isMissionCompleted}});
  if (LevelSupportDrone* drone = RoleActor<LevelSupportDrone>(game)) drone->GetGameObject()->SetActive(false);
}

// The victory's saved changes, in the order the panel makes them.
void GameManager::PayOut(LevelManagerBrasshold* level) {
  Game& game = GetGame();
  DataController::SetCash(Mathf::SaturatingAdd(DataController::Cash(), TotalCashReward));
  DataController::SetGold(Mathf::SaturatingAdd(DataController::Gold(), GoldCount));

  const MenuState& menu = game.State<MenuState>();
  // Must be read before SetEnvironmentProgress below raises the saved value; afterwards it would
  // come out one too high.
  completedLevel = Mathf::SaturatingAdd(SavedProgress(), 1);
  completedMission = menu.CurrentModeIndex + 1;
  // At or above the total, so replaying a finished mode counts as well: with 10 of 10 saved,
  // completedLevel is 11.
  isMissionCompleted = completedLevel >= menu.CurrentModeTotalLevels;

  if (LevelWeaponRewards* rewards = RoleActor<LevelWeaponRewards>(game)) {
    rewards->AddPlayedLevel();
    rewards->UpdateWeaponProgressUI();
    pendingRewardWeapon = rewards->GetCompletedWeaponData();
  }
  if (isMissionCompleted)
    DataController::SetLevelRewardWeaponCompleteIndex(
        Mathf::SaturatingAdd(DataController::LevelRewardWeaponCompleteIndex(), 1));
  // The choice depends on completedLevel, so it has to come after that is set.
  if (ShouldShowVictoryInterstitial()) ShowInterstitial();
  if (level) RequireWeaponUnlock(*level);
  ShowBanner();
  CountLevelComplete();

  LevelAnalytics* analytics = RoleActor<LevelAnalytics>(game);
  if (analytics) {
    // The tutorial flags are still set here and are cleared at the very end. Clearing them earlier
    // would log the tutorial as an ordinary level and let it advance the saved progress.
    if (DataController::Tutorial())
      analytics->LevelComplete("Tutorial", completedLevel);
    else
      analytics->LevelComplete(DataController::SelectedMode() + "_" + DataController::SelectedEnvironment(),
                               completedLevel);
  }
  // The tutorial level is played outside the mode's levels: it advances nothing.
  if (!DataController::TutorialMission()) {
    // Capped at the mode's total, so a replay of a finished mode that computes 11 of 10 still
    // saves 10.
    DataController::SetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment(),
                                           std::min(completedLevel, menu.CurrentModeTotalLevels));
    if (LevelMissionProgress* missions = RoleActor<LevelMissionProgress>(game)) missions->UpdateUI();
  }
  if (DataController::TutorialMission()) DataController::SetTutorialMission(false);
  if (DataController::Tutorial()) DataController::SetTutorial(false);
}

bool GameManager::ShouldShowVictoryInterstitial() const {
  // Takes precedence over every ad variant below.
  if (IsRewarded) return false;
  LevelAdVariants* variants = RoleActor<LevelAdVariants>(GetGame());
  // A missing variants role counts as variation 0, which falls to the default case and shows the
  // ad.
  switch (variants ? variants->GetCurrentVariation() : 0) {
    case 1:
      // Shows after levels 2, 4, 6 and so on.
      return completedLevel % 2 == 0;
    case 2: {
      const std::string mode = DataController::SelectedMode();
      // Needs an entry whose ChapterName equals the selected mode and whose AdLevels contains this
      // level; with no entries, no ad is shown.
      return std::any_of(adConfigs.begin(), adConfigs.end(), [&](const ChapterAdConfig& c) {
        return c.ChapterName == mode &&
               std::find(c.AdLevels.begin(), c.AdLevels.end(), completedLevel) != c.AdLevels.end();
      });
    }
    default:
      return true;
  }
}

// A level that hands out a weapon sends the player to equip it, unless it is equipped already.
void GameManager::RequireWeaponUnlock(const LevelManagerBrasshold& level) {
  if (!level.requireWeaponUnlock) return;
  if (DataController::EquippedWeaponIndexSlot1() == level.requiredWeaponIndex ||
      DataController::EquippedWeaponIndexSlot2() == level.requiredWeaponIndex)
    return;
  // Next checks this flag and goes to the menu instead of loading another level.
  DataController::SetIsWeaponTutorial(true);
  DataController::SetWeaponTutorialSlot(level.weaponSlot);
  DataController::SetWeaponTutorialSequenceID(level.weaponUITutorialID);
  GetGame().State<MenuState>().OnStartPanelIndex = kMissionsPanel;
}

// PayOut calls this ahead of its tutorial check, so a tutorial win counts towards the total
// although it advances no progress.
void GameManager::CountLevelComplete() {
  const int total = Mathf::SaturatingAdd(DataController::LevelComplete(), 1);
  DataController::SetLevelComplete(total);
  LevelAnalytics* analytics = RoleActor<LevelAnalytics>(GetGame());
  if (!analytics) return;
  // Tested for equality, so the event goes out on the win that brings the total to exactly 5, not
  // on later ones.
  if (total == 5) analytics->AnalyticsCustomEvent("Five_LevelComplete");
  if (total == 10) analytics->AnalyticsCustomEvent("Ten_LevelComplete");
}

// ---- defeat ----

void GameManager::LevelLose() {
  // A soldier who falls after the level is won does not take the victory away.
  if (defeatShown_ || isGamePause) return;
  // Covers the gap between the level being won and VictoryPanel opening, when isGamePause is not
  // set yet. Without a level manager the defeat goes ahead.
  if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
      level && level->GetOutcome() == LevelManagerBrasshold::Outcome::Won)
    return;
  // Makes a later VictoryPanel return before paying, and keeps RestoreTimeScale from restarting
  // the clock.
  defeatShown_ = true;
  Game& game = GetGame();
  game.Time().timeScale = 0.0f;
  SetShown(LosePanel, true);
  if (SoundManager* sound = SoundManager::Instance()) sound->StopMusic();
  PlaySfx(game, "Lose");
  // The empty last handle makes the routine hide the level cash line. PayOut is not called on this
  // path, so the amounts shown are not saved.
  StartRoutine(PlayAllRewardEffects(LoseCashReward, LoseHeadshot, WinCashRewardText, Handle<Text>()));
  ShowInterstitial();
  ShowBanner();
  Events(game).Emit(game, "defeat_panel");
}

// ---- scene changes ----

void GameManager::ShowLoadingThen(std::function<void()> action) {
  SetShown(LoadingPanel, true);
  Image* fill = fillImage.Get();
  if (!fill) {
    // With no bar to fill, the action still runs after the same delay, so the scene change does
    // not depend on the image.
    GetGame().GetScheduler().After(fillDuration, TimeKind::Real, std::move(action), this);
    return;
  }
  fill->SetFillAmount(0.0f);
  // SetUpdate(true) runs the tween on unscaled time. The pause and defeat panels leave the time
  // scale at 0, where a scaled tween would never finish and the scene would never change.
  DOFillAmount(fill, 1.0f, fillDuration).SetEase(Ease::Linear).SetUpdate(true).OnComplete(std::move(action));
}

void GameManager::LoadScene(int buildIndex, const char* action) {
  Game& game = GetGame();
  // A panel may have left time stopped, and the next scene would otherwise start frozen.
  game.Time().timeScale = 1.0f;
  Events(game).Emit(game, "scene_change", {{"to", buildIndex}, {"action", action}});
  SceneManager::Of(game).LoadScene(buildIndex);
}

void GameManager::Restart() {
  // Captures a handle because the manager may be destroyed while the bar fills; the load is then
  // dropped.
  ShowLoadingThen([h = Handle<GameManager>(this)] {
    if (GameManager* self = h.Get()) self->LoadScene(kGameplayScene, "Restart");
  });
}

void GameManager::Next() {
  // The weapon tutorial runs in the menu.
  if (DataController::IsWeaponTutorial()) {
    Home();
    return;
  }
  ShowLoadingThen([h = Handle<GameManager>(this)] {
    GameManager* self = h.Get();
    if (!self) return;
    MenuState& menu = self->GetGame().State<MenuState>();
    // The victory has already raised the progress: of 10 levels, 9 saved loads the last one, and
    // 10 saved opens the missions panel in the menu.
    if (SavedProgress() < menu.CurrentModeTotalLevels) {
      self->LoadScene(kGameplayScene, "Next");
    } else {
      menu.OnStartPanelIndex = kMissionsPanel;
      self->LoadScene(kMenuScene, "Next");
    }
  });
}

void GameManager::Home() {
  ShowLoadingThen([h = Handle<GameManager>(this)] {
    GameManager* self = h.Get();
    if (!self) return;
    // Undoes what pause did to the sound, for a player who leaves for the menu without resuming
    // first.
    if (SoundManager* sound = SoundManager::Instance()) {
      sound->PlayMusic();
      sound->ResumeAllNonMusicAudio();
    }
    self->LoadScene(kMenuScene, "Home");
  });
}

// ---- weapon and time ----

void GameManager::ReloadWeapon() {
  Game& game = GetGame();
  LevelGun* gun = nullptr;
  // The weapon object in the hands comes first; the player's slot gun is the fallback when there
  // is no such object or it carries no gun.
  if (GameObject* held = game.State<WeaponSlotValues>().EquippedWeaponObject.Get())
    gun = held->GetComponentInChildren<LevelGun>(true);
  if (!gun)
    if (LevelPlayer* player = RoleActor<LevelPlayer>(game)) gun = player->SlotGun();
  if (gun) gun->ReloadWeapon();
}

void GameManager::RestoreTimeScale() {
  // Counted in real time, since slow motion would stretch a scaled wait: at a time scale of 0.2,
  // one second would last five. The panels are checked when the second is up, so a pause made
  // meanwhile is respected.
  GetGame().GetScheduler().After(
      1.0f, TimeKind::Real,
      [h = Handle<GameManager>(this)] {
        GameManager* self = h.Get();
        if (!self) return;
        GameTime& time = self->GetGame().Time();
        time.fixedDeltaTime = kNormalFixedStep;
        // The slow motion is over either way; a pause or the defeat panel keeps time still.
        if (!self->TimeHeldByPanel()) time.timeScale = 1.0f;
      },
      this);
}

// ---- reward reveal ----

Routine GameManager::PlayAllRewardEffects(Handle<Text> EnemiesKillText, Handle<Text> HeadshotsText,
                                          Handle<Text> GoldTextLine, Handle<Text> LevelRewardText) {
  co_await WaitForSecondsRealtime(2.0f);
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  // Copied to an int so that no pointer to the level is kept across the waits below.
  const int levelCash = level ? level->LevelCashReward : 0;
  // The references stay valid across each co_await because the text handles are parameters taken
  // by value, which live in the coroutine's frame, and the rest are members. Taking those
  // parameters by reference would break this.
  struct Line {
    const Handle<Text>& text;
    int amount;
    const Handle<GameObject>& object;
  };
  const Line lines[] = {{HeadshotsText, HeadShotCount, HeadshotCash},
                        {EnemiesKillText, EnemiesKillReward, EnemiesKillCash},
                        {GoldTextLine, GoldCount, GoldReward},
                        {LevelRewardText, levelCash, StageCompleteCash}};
  for (const Line& line : lines) {
    // A line needs both a live text and a positive amount. One that fails is hidden and costs no
    // 0.25 s wait, so the remaining lines follow at once.
    if (line.text && line.amount > 0) {
      SetShown(line.object, true);
      SetText(line.text, std::to_string(line.amount));
      co_await WaitForSecondsRealtime(0.25f);
    } else {
      SetShown(line.object, false);
    }
  }
  SetShown(TotalCashRewardObj, true);
  // Awaited, so the double reward object appears only after the count and its closing hold, and
  // the claim button half a second later.
  co_await PlayRewardEffect(TotalCashRewardText, TotalCashReward);
  SetShown(DoubleRewardObj, true);
  co_await WaitForSecondsRealtime(0.5f);
  SetShown(ClaimButtonObj, true);
}

Routine GameManager::PlayRewardEffect(Handle<Text> rewardText, int targetReward) {
  constexpr float kCountSeconds = 1.0f;
  Game& game = GetGame();
  float elapsed = 0.0f;
  // Differs from the first value, 0, so the first pass writes the text.
  int lastWritten = -1;
  while (elapsed < kCountSeconds) {
    // A quarter of a second into a target of 1240 this gives 310.
    const int v =
        static_cast<int>(std::floor(Mathf::Clamp01(elapsed / kCountSeconds) * static_cast<float>(targetReward)));
    if (v != lastWritten) {
      SetText(rewardText, FormatThousands(v));
      PlaySfx(GetGame(), "Number");
      lastWritten = v;
    }
    // Unscaled, so the count also advances while the defeat panel holds the time scale at 0.
    elapsed += game.Time().unscaledDeltaTime;
    co_await NextFrame();
  }
  // The loop ends before it draws the full fraction, and a float cannot hold every large int
  // exactly, so the true total is written here.
  SetText(rewardText, FormatThousands(targetReward));
  co_await WaitForSecondsRealtime(0.5f);
}

}  // namespace bh
