/*
 * Runs the main menu: it switches panels, draws mission and level progress, starts the selected
 * mission and pays rewards for watched ads. Progress is read from DataController and unlocking is
 * worked out from it on each call, while the selected mission and the start panel live in
 * MenuState, outside the component. Mission choices go through SelectMissionAt, which stores the
 * index and then redraws everything that depends on it. Panel changes go through
 * SwitchPanel_Internal, which sets currentPanelIndex and fills panelHistory; Back pops that
 * history. StartGame stores the choice in DataController and MenuState before it brings up the
 * loading panel.
 */
#include "game/menu/MenuManager.h"

#include <algorithm>

#include "game/ads/roles/LevelAds.h"
#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/menu/MenuState.h"
#include "game/tutorial/roles/LevelGuidedTutorial.h"
#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/display/Application.h"
#include "platform/tween/TransformTweens.h"

namespace bh {

namespace {

const Color kWhite(1, 1, 1, 1);
const Color kBlack(0, 0, 0, 1);
const Color kOrange(1, 0.6470588f, 0, 1);
constexpr int kFreeRewardCash = 100;
constexpr float kMarkerScale = 1.15f;
constexpr float kMarkerPulseSeconds = 0.45f;
constexpr float kStartPanelResetDelay = 0.1f;
constexpr float kNoAdNoticeSeconds = 2.0f;

// Takes null, so a part that ButtonPart did not find can be passed straight in.
void SetShownObject(GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The parts of a level button: its container, the current-level marker and the connector.
Transform* ButtonPart(GameObject* button, int index) {
  // Parts are looked up by position inside the button's first child. A missing button, an empty
  // one or too few parts give null, which callers test for.
  if (!button || button->GetTransform()->GetChildCount() == 0) return nullptr;
  Transform* container = button->GetTransform()->GetChild(0);
  return index < container->GetChildCount() ? container->GetChild(index) : nullptr;
}
// Child positions inside the container; they must match the order in which the content lays out
// the parts.
constexpr int kMarker = 0;
constexpr int kConnector = 4;

void SetText(const Handle<Text>& text, const std::string& value, Color color) {
  if (Text* t = text.Get()) {
    t->text = value;
    t->color = color;
  }
}

void SetSprite(const Handle<Image>& image, const std::string& sprite) {
  if (Image* i = image.Get()) i->sprite = sprite;
}

void SetFill(const Handle<Image>& image, float amount) {
  if (Image* i = image.Get()) i->SetFillAmount(amount);
}

}  // namespace

// A member rather than a free function: clang 14 cannot assemble a free coroutine under its
// undefined-behaviour sanitizer's function-type checks (the fuzz build).
Routine MenuManager::ScrollAfterTwoFrames(Handle<ScrollRect> scroll, bool horizontal, float position) {
  co_await NextFrame();
  co_await NextFrame();
  // The scroll view may be gone after two frames, so the handle is resolved only now.
  if (ScrollRect* s = scroll.Get()) {
    if (horizontal)
      s->SetHorizontalNormalizedPosition(position);
    else
      s->SetVerticalNormalizedPosition(position);
  }
}

void MenuManager::DescribeFields(FieldBuilder<MenuManager>& f) {
  f("modes", &MenuManager::modes)("panels", &MenuManager::panels)("Uperbar", &MenuManager::Uperbar)(
      "CashText", &MenuManager::CashText)("GoldText", &MenuManager::GoldText)("BackButton", &MenuManager::BackButton)(
      "BackButtonSprites", &MenuManager::BackButtonSprites)("leftArrow", &MenuManager::leftArrow)(
      "rightArrow", &MenuManager::rightArrow)("selectedEnvironmentNameText", &MenuManager::selectedEnvironmentNameText);
  f("missionBtns", &MenuManager::missionBtns)("missionScrollRect", &MenuManager::missionScrollRect)(
      "manualMissionScrollValues", &MenuManager::manualMissionScrollValues)("levelBtns", &MenuManager::levelBtns)(
      "levelScrollRect", &MenuManager::levelScrollRect)("levelManualScrollValues",
                                                        &MenuManager::levelManualScrollValues);
  f("unselectedLevelNameBarSprite", &MenuManager::unselectedLevelNameBarSprite)(
      "selectedLevelNameBarSprite", &MenuManager::selectedLevelNameBarSprite)(
      "unselectedLevelSprite", &MenuManager::unselectedLevelSprite)("FreeRewardPanel", &MenuManager::FreeRewardPanel)(
      "noAdNotice", &MenuManager::noAdNotice)("weaponShop", &MenuManager::weaponShop)(
      "weaponDisplayAnchor", &MenuManager::weaponDisplayAnchor)("moreGamesAddress", &MenuManager::moreGamesAddress)(
      "moreGamesButton", &MenuManager::moreGamesButton);
}

void MenuManager::RegisterMethods(MethodTableBuilder<MenuManager>& m) {
  m.Add("SwitchPanel", &MenuManager::SwitchPanel);
  m.Add("Back", &MenuManager::Back);
  m.Add("OnModeBtnClick", &MenuManager::OnModeBtnClick);
  m.Add("SelectMission", &MenuManager::SelectMission);
  m.Add("StartGame", &MenuManager::StartGame);
  m.Add("OnLevelBtnClick", &MenuManager::OnLevelBtnClick);
  m.Add("FreeReward", &MenuManager::FreeReward);
  m.Add("FreeStoreCashReward", &MenuManager::FreeStoreCashReward);
  m.Add("FreeStoreGoldReward", &MenuManager::FreeStoreGoldReward);
  m.Add("CustomAnalytics", &MenuManager::CustomAnalytics);
  m.Add("CloseApplication", &MenuManager::CloseApplication);
  m.Add("Moregames", &MenuManager::Moregames);
  m.Add("ShowInterstitalAd", &MenuManager::ShowInterstitalAd);
  m.Add("ShowFreeRewardPanel", &MenuManager::ShowFreeRewardPanel);
  m.Add("HideFreeRewardPanel", &MenuManager::HideFreeRewardPanel);
}

MenuState& MenuManager::State() const { return GetGame().State<MenuState>(); }

MenuManager* MenuManager::Instance(Game& game) { return Singleton::Registered<MenuManager>(game); }

void MenuManager::Awake() { Singleton::RegisterLast(*this); }

void MenuManager::OnDestroy() { Singleton::Unregister(*this); }

void MenuManager::Start() {
  MenuState& state = State();
  // The opening panel stays out of the history, so pressing Back on it finds nothing to return to
  // and leads to the quit panel.
  SwitchPanel_Internal(state.OnStartPanelIndex, false);
  RefreshCounters();
  SetShownObject(moreGamesButton.Get(), !moreGamesAddress.empty());
  if (DataController::IsWeaponTutorial()) {
    if (LevelGuidedTutorial* tutorial = RoleActor<LevelGuidedTutorial>(GetGame()))
      tutorial->StartTutorial(std::to_string(DataController::WeaponTutorialSequenceID()));
  } else {
    // Only the first menu start after a finished mission opens on the missions.
    Game& game = GetGame();
    // The panel has already been opened from the stored index, so changing that index later
    // affects only the next menu start. The callback reaches the state through the game and does
    // not touch this component.
    game.GetScheduler().After(
        kStartPanelResetDelay, TimeKind::Game,
        [&game] {
          MenuState& s = game.State<MenuState>();
          if (s.OnStartPanelIndex == kMissionsPanel) s.OnStartPanelIndex = kHomePanel;
        },
        this);
  }
  // Replaces whatever selection MenuState still held from an earlier menu with the first
  // unfinished mission.
  SelectMissionAt(DefaultMission());
  // state refers to the same object that SelectMissionAt has just written, so this reads the new
  // selection. Without missions it is 0, which the event below guards against.
  const int mission = state.selectedMissionIndex;
  Events(GetGame()).Emit(GetGame(), "menu_shown",
                         {{"panel", currentPanelIndex},
                          {"mission", mission < static_cast<int>(modes.size()) ? modes[mission].modeName : ""},
                          {"level", CurrentLevel(mission) + 1},
                          {"all_complete", AllMissionsComplete()}});
}

// ---- progress ----

int MenuManager::LevelCount(const ModeData& mode) {
  int n = 0;
  for (const EnvironmentData& e : mode.environments) n += static_cast<int>(e.Levels.size());
  return n;
}

// Each environment is clamped separately: a stored progress of 7 in an environment of 5 levels
// counts as 5, so a surplus cannot make up for unfinished levels elsewhere.
int MenuManager::DoneCount(const ModeData& mode) {
  int done = 0;
  for (const EnvironmentData& e : mode.environments)
    done += std::clamp(DataController::GetEnvironmentProgress(mode.modeName, e.environmentName), 0,
                       static_cast<int>(e.Levels.size()));
  return done;
}

// A mission without levels does not count as complete, so the mission after it stays locked.
bool MenuManager::IsComplete(const ModeData& mode) {
  const int levels = LevelCount(mode);
  return levels > 0 && DoneCount(mode) >= levels;
}

// Looks only at the mission directly before. The first one is open from the start, and an index
// past the number of missions is locked.
bool MenuManager::IsUnlocked(int missionIndex) const {
  if (missionIndex <= 0) return true;
  return missionIndex <= static_cast<int>(modes.size()) && IsComplete(modes[missionIndex - 1]);
}

// With 5 of 5, 2 of 5 and 0 of 5 levels done, this gives index 1. Once all are finished it stays
// on the last mission, and an empty list gives 0.
int MenuManager::DefaultMission() const {
  for (size_t i = 0; i < modes.size(); ++i)
    if (DoneCount(modes[i]) < LevelCount(modes[i])) return static_cast<int>(i);
  return modes.empty() ? 0 : static_cast<int>(modes.size()) - 1;
}

bool MenuManager::AllMissionsComplete() const {
  // all_of is true for an empty list, so a menu without missions has to be ruled out first.
  if (modes.empty()) return false;
  return std::all_of(modes.begin(), modes.end(), [](const ModeData& m) { return IsComplete(m); });
}

// The pointer leads into modes, so it must not be kept across a change to that list. Null stands
// for an index out of range, and callers have to test for it.
const EnvironmentData* MenuManager::Environment(int missionIndex, int environmentIndex) const {
  if (missionIndex < 0 || missionIndex >= static_cast<int>(modes.size())) return nullptr;
  const std::vector<EnvironmentData>& envs = modes[missionIndex].environments;
  if (environmentIndex < 0 || environmentIndex >= static_cast<int>(envs.size())) return nullptr;
  return &envs[environmentIndex];
}

// Progress counts finished levels, so it is also the index of the next one. With 5 levels,
// progress 3 gives index 3, the fourth level; progress 5 is clamped to 4, so the last level stays
// playable.
int MenuManager::CurrentLevel(int missionIndex) const {
  const EnvironmentData* env = Environment(missionIndex, envIndex);
  if (!env || env->Levels.empty()) return 0;
  const int p = DataController::GetEnvironmentProgress(modes[missionIndex].modeName, env->environmentName);
  return std::clamp(p, 0, static_cast<int>(env->Levels.size()) - 1);
}

// ---- panels ----

void MenuManager::SwitchPanel_Internal(int index, bool addToHistory) {
  if (index < 0 || index >= static_cast<int>(panels.size())) {
    LogWarning("Invalid panel index: " + std::to_string(index));
    return;
  }
  // This method only hides the bar. Callers moving to another panel have to show it again
  // themselves, as SwitchPanel and Back do.
  if (index == kMissionsPanel) SetShown(Uperbar, false);
  // Records the panel being left. Opening the current panel again adds nothing, so Back does not
  // have to be pressed twice to leave it.
  if (addToHistory && index != currentPanelIndex && currentPanelIndex >= 0) panelHistory.push_back(currentPanelIndex);
  for (size_t i = 0; i < panels.size(); ++i) SetShown(panels[i], static_cast<int>(i) == index);
  // Has to be worked out before currentPanelIndex is overwritten. The first panel shown is not a
  // move and sends no event here.
  const bool moved = currentPanelIndex >= 0 && index != currentPanelIndex;
  currentPanelIndex = index;
  if (moved) Events(GetGame()).Emit(GetGame(), "menu_panel", {{"panel", index}});
}

void MenuManager::ShowShopAnchor(bool shown) {
  // The shop is told the equipped weapon before the anchor appears.
  if (shown)
    if (GameObject* shop = weaponShop.Get())
      shop->SendMessage("SelectWeapon", DataController::EquippedWeaponIndexSlot1());
  SetShown(weaponDisplayAnchor, shown);
}

void MenuManager::TellAchievementsPanel(const char* method) {
  if (kAchievementsPanel >= static_cast<int>(panels.size())) return;
  // Only an active panel gets the message. That fixes the order for callers: the closing message
  // goes out before the switch, and ActiveAll after it.
  if (GameObject* panel = panels[kAchievementsPanel].Get(); panel && panel->ActiveSelf()) panel->SendMessage(method);
}

void MenuManager::SwitchPanel(int indexToShow) {
  if (indexToShow < 0 || indexToShow >= static_cast<int>(panels.size())) {
    SwitchPanel_Internal(indexToShow, true);  // refused with its warning
    return;
  }
  // Must come before the switch, because afterwards the achievements panel is inactive and would
  // miss the message.
  TellAchievementsPanel("OnCloseAchievementPanel");
  SwitchPanel_Internal(indexToShow, true);
  ShowShopAnchor(indexToShow == kShopPanel);
  // The quit panel has the first back button sprite and the other panels the second, when the list
  // has one.
  if (indexToShow == kQuitPanel) {
    SetSprite(BackButton, BackButtonSprites.empty() ? "" : BackButtonSprites[0]);
    SetShown(Uperbar, true);
    return;
  }
  if (BackButtonSprites.size() > 1) SetSprite(BackButton, BackButtonSprites[1]);
  // The missions panel keeps the bar hidden, as SwitchPanel_Internal left it, and scrolls to the
  // selected mission instead.
  if (indexToShow == kMissionsPanel)
    ScrollMissionsLater();
  else
    SetShown(Uperbar, true);
}

void MenuManager::Back() {
  // With an empty history, Back opens the quit panel and records the current one. From the home
  // panel, the first press shows quit with home in the history, and the second returns home and
  // empties it.
  if (panelHistory.empty()) {
    SwitchPanel_Internal(kQuitPanel, true);
    if (!BackButtonSprites.empty()) SetSprite(BackButton, BackButtonSprites[0]);
    SetShown(Uperbar, true);
    return;
  }
  const int target = panelHistory.back();
  panelHistory.pop_back();
  // Tests the panel being left, so it has to run before the switch changes currentPanelIndex.
  if (currentPanelIndex == kQuitPanel || currentPanelIndex == kStorePanel) ShowInterstitalAd();
  TellAchievementsPanel("OnCloseAchievementPanel");
  // The panel being left is not recorded; otherwise repeated presses would swap the same two
  // panels for ever.
  SwitchPanel_Internal(target, false);
  ShowShopAnchor(target == kShopPanel);
  if (target == kQuitPanel) {
    if (!BackButtonSprites.empty()) SetSprite(BackButton, BackButtonSprites[0]);
    SetShown(Uperbar, true);
    return;
  }
  if (BackButtonSprites.size() > 1) SetSprite(BackButton, BackButtonSprites[1]);
  // Returns before the bar is shown, since the missions panel goes without it.
  if (target == kMissionsPanel) return;
  SetShown(Uperbar, true);
  if (target == kAchievementsPanel) TellAchievementsPanel("ActiveAll");
}

// ---- missions and levels ----

void MenuManager::SelectMissionAt(int index) {
  MenuState& state = State();
  // Stored first, because the mission list, the arrows, the environment name and the scrolling all
  // read the selection from MenuState and not from a parameter.
  state.selectedMissionIndex = index;
  envIndex = 0;
  // This clears the previous highlight. It skips locked missions before reaching their highlight,
  // which is why the selection is painted again afterwards.
  UpdateAllModes();
  if (index >= 0 && index < static_cast<int>(modes.size())) {
    // Shown selected even when it is locked, so the player sees which one they browse.
    SetShown(modes[index].SelectedImage, true);
    if (Text* heading = modes[index].missionHeadingText.Get()) heading->color = kOrange;
  }
  SelectedLevel(index, envIndex);
  UpdateMissionArrowState();
  UpdateEnvironmentUI();
  ScrollMissionsLater();
}

void MenuManager::SelectMission(int direction) {
  // Without this test the upper bound below would be -1, and clamp is undefined when its upper
  // bound lies under its lower one.
  if (modes.empty()) return;
  // Stops at both ends and does not wrap: with 3 missions, a step of 1 from index 2 stays at 2.
  SelectMissionAt(std::clamp(State().selectedMissionIndex + direction, 0, static_cast<int>(modes.size()) - 1));
}

void MenuManager::OnModeBtnClick(int index) {
  // An unknown index is dropped here, because SelectMissionAt would store it unchecked.
  if (index < 0 || index >= static_cast<int>(modes.size())) return;
  SelectMissionAt(index);
}

void MenuManager::UpdateAllModes() {
  const int selected = State().selectedMissionIndex;
  for (size_t i = 0; i < modes.size(); ++i) {
    ModeData& mode = modes[i];
    SetShown(mode.SelectedImage, false);
    SetShown(mode.CompleteCheck, false);
    if (Text* heading = mode.missionHeadingText.Get()) heading->color = kWhite;
    // A locked mission shows its lock and neither the check mark nor the highlight from this loop.
    if (!IsUnlocked(static_cast<int>(i))) {
      SetShown(mode.lockIcon, true);
      continue;
    }
    SetShown(mode.lockIcon, false);
    if (IsComplete(mode)) SetShown(mode.CompleteCheck, true);
    if (static_cast<int>(i) == selected) {
      SetShown(mode.SelectedImage, true);
      if (Text* heading = mode.missionHeadingText.Get()) heading->color = kOrange;
    }
  }
}

// Draws in layers: first all levels as locked, then the finished ones, then the current one on
// top. The later layers set only what differs, so the order matters. An environment without levels
// leaves the buttons as they were.
void MenuManager::SelectedLevel(int missionIndex, int environmentIndex) {
  const EnvironmentData* envData = Environment(missionIndex, environmentIndex);
  if (!envData || envData->Levels.empty()) return;
  const std::vector<LevelsData>& levels = envData->Levels;
  const int n = static_cast<int>(levels.size());
  // The mission shown before may have had more levels, so all buttons are hidden before the needed
  // ones come back.
  for (const Handle<GameObject>& b : levelBtns) SetShown(b, false);
  // The pulse repeats without end and would go on scaling the old marker after the loop below has
  // reset it.
  markerPulse_.Kill();
  for (int k = 0; k < n; ++k) {
    // There may be more levels than buttons. The extra levels still get their own images and texts
    // reset, and the button parts are skipped.
    GameObject* button = k < static_cast<int>(levelBtns.size()) ? levelBtns[k].Get() : nullptr;
    SetShownObject(button, true);
    // The connector leads to the next level, so the last one has none.
    if (Transform* connector = ButtonPart(button, kConnector)) connector->GetGameObject()->SetActive(k < n - 1);
    const LevelsData& level = levels[k];
    SetShown(level.lockIcon, true);
    SetFill(level.fillProgressBar1, 0.0f);
    SetFill(level.fillProgressBar2, 0.0f);
    SetSprite(level.LevelImage, unselectedLevelSprite);
    SetSprite(level.nameBar, unselectedLevelNameBarSprite);
    SetText(level.levelNameText, "LEVEL" + std::to_string(k + 1), kWhite);
    SetSprite(level.levelIcon, level.levelIconSprite);
    if (Transform* marker = ButtonPart(button, kMarker)) {
      DOKill(marker);
      marker->GetGameObject()->SetActive(false);
      marker->SetLocalScale(Vector3::one());
    }
  }
  // A locked mission can be browsed but keeps all its levels drawn as locked, with no marker and
  // no scrolling.
  if (!IsUnlocked(missionIndex)) return;
  const int p = DataController::GetEnvironmentProgress(modes[missionIndex].modeName, envData->environmentName);
  // Bounded by the number of levels, so a stored progress beyond the list cannot run past its end;
  // a negative one marks nothing.
  for (int k = 0; k < std::min(n, p); ++k) {
    const LevelsData& level = levels[k];
    SetShown(level.lockIcon, false);
    SetFill(level.fillProgressBar1, 1.0f);
    SetFill(level.fillProgressBar2, 1.0f);
    SetSprite(level.nameBar, selectedLevelNameBarSprite);
    SetText(level.levelNameText, "COMPLETED", kBlack);
  }
  // With 5 levels and progress 2, the first two read COMPLETED and index 2 becomes the current
  // one. With progress 5, index 4 is both finished and current.
  const int c = std::clamp(p, 0, n - 1);
  const LevelsData& current = levels[c];
  SetShown(current.lockIcon, false);
  SetSprite(current.nameBar, selectedLevelNameBarSprite);
  // Only the colour changes: an unfinished level keeps its LEVEL text, and a finished last level
  // keeps COMPLETED.
  if (Text* t = current.levelNameText.Get()) t->color = kBlack;
  GameObject* button = c < static_cast<int>(levelBtns.size()) ? levelBtns[c].Get() : nullptr;
  if (Transform* marker = ButtonPart(button, kMarker)) {
    marker->GetGameObject()->SetActive(true);
    marker->SetLocalScale(Vector3::one());
    // Swings between scale 1 and 1.15, 0.45 s each way, until killed. The handle is kept so that
    // the next redraw can stop it.
    markerPulse_ =
        DOScale(marker, kMarkerScale, kMarkerPulseSeconds).SetEase(Ease::OutQuad).SetLoops(-1, LoopType::Yoyo);
  }
  ScrollLevelsLater(c);
}

void MenuManager::ScrollLevelsLater(int level) {
  if (!levelScrollRect || level < 0 || level >= static_cast<int>(levelBtns.size())) return;
  GameObject* button = levelBtns[level].Get();
  if (!button || !button->ActiveSelf()) return;
  // Scroll positions are set by hand per level; a level beyond that list uses 1.
  const float position =
      level < static_cast<int>(levelManualScrollValues.size()) ? levelManualScrollValues[level] : 1.0f;
  StartRoutine(ScrollAfterTwoFrames(levelScrollRect, false, position));
}

void MenuManager::ScrollMissionsLater() {
  const int mission = State().selectedMissionIndex;
  // The button list and the mission list are separate, so a selected mission without a button is
  // simply not scrolled to.
  if (!missionScrollRect || mission < 0 || mission >= static_cast<int>(missionBtns.size())) return;
  GameObject* button = missionBtns[mission].Get();
  if (!button || !button->ActiveSelf()) return;
  // The same fallback as for levels: a mission without its own scroll value uses 1.
  const float position =
      mission < static_cast<int>(manualMissionScrollValues.size()) ? manualMissionScrollValues[mission] : 1.0f;
  StartRoutine(ScrollAfterTwoFrames(missionScrollRect, true, position));
}

void MenuManager::UpdateMissionArrowState() {
  const int selected = State().selectedMissionIndex;
  if (Button* left = leftArrow.Get()) left->interactable = selected > 0;
  // The cast comes before the subtraction: with no missions the limit is -1 and the arrow is off,
  // whereas the unsigned size minus one would wrap to a huge number.
  if (Button* right = rightArrow.Get()) right->interactable = selected < static_cast<int>(modes.size()) - 1;
}

void MenuManager::UpdateEnvironmentUI() {
  const EnvironmentData* env = Environment(State().selectedMissionIndex, envIndex);
  // Without a valid environment the text keeps the name it had.
  if (Text* t = selectedEnvironmentNameText.Get(); t && env) t->text = env->environmentName;
}

// ---- starting a level ----

void MenuManager::StartGame() {
  MenuState& state = State();
  const int m = state.selectedMissionIndex;
  if (m < 0 || m >= static_cast<int>(modes.size())) return;
  // Selecting a locked mission is allowed for browsing, so the lock has to be enforced here.
  if (!IsUnlocked(m)) {
    LogWarning("Mission still locked");
    return;
  }
  const ModeData& mode = modes[m];
  const EnvironmentData* env = Environment(m, envIndex);
  if (!env) {
    LogWarning("Mission '" + mode.modeName + "' has no environment to play");
    return;
  }
  DataController::SetSelectedMode(mode.modeName);
  DataController::SetSelectedEnvironment(env->environmentName);
  state.CurrentModeTotalLevels = static_cast<int>(env->Levels.size());
  // This is the number the mission carries in its own data, not its position m in the list.
  state.CurrentModeIndex = mode.missionIndex;
  state.TotalModes = static_cast<int>(modes.size());
  DataController::SetNormalEnemyHealth(env->normalEnemyHealth);
  DataController::SetSpecialEnemyHealth(env->specialEnemyHealth);
  // Starting a level ends the weapon tutorial in the menu and hands over to the weapon slot
  // tutorial in gameplay. Both flags change together, so a later menu start does not run the first
  // one again.
  if (DataController::IsWeaponTutorial()) {
    DataController::SetIsWeaponTutorial(false);
    DataController::SetIsGameplayWeaponSlotTutorial(true);
  }
  state.CurrentModeName = mode.modeName;
  // The last mission has no successor, so a closing word takes the place of a name.
  state.NextModeName = m + 1 < static_cast<int>(modes.size()) ? modes[m + 1].modeName : "Completed!";
  Events(GetGame()).Emit(
      GetGame(), "menu_start_game",
      {{"mode", mode.modeName}, {"environment", env->environmentName}, {"level", CurrentLevel(m) + 1}});
  SwitchPanel_Internal(kLoadingPanel, true);
}

void MenuManager::OnLevelBtnClick(int level) {
  const int mission = State().selectedMissionIndex;
  // Only the current level can be started; the buttons of finished and later levels do nothing.
  // With 3 of 5 levels done, just index 3 passes. StartGame takes no level, so letting another
  // index through would still start the current one.
  if (level != CurrentLevel(mission)) return;
  StartGame();
}

// ---- rewards and other buttons ----

void MenuManager::RefreshCounters() {
  // The texts are not bound to the balances, so this has to be called after each change of cash or
  // gold.
  if (Text* t = CashText.Get()) t->text = std::to_string(DataController::Cash());
  if (Text* t = GoldText.Get()) t->text = std::to_string(DataController::Gold());
}

void MenuManager::ShowFreeRewardPanel() { SetShown(FreeRewardPanel, true); }

void MenuManager::HideFreeRewardPanel() { SetShown(FreeRewardPanel, false); }

void MenuManager::ShowNoAdNotice() {
  SetShown(noAdNotice, true);
  Handle<GameObject> notice = noAdNotice;
  // Runs on real time, so the notice goes away even while game time is slowed or stopped. The
  // callback holds its own copy of the handle and does not need the menu.
  GetGame().GetScheduler().After(
      kNoAdNoticeSeconds, TimeKind::Real, [notice] { SetShown(notice, false); }, this);
}

void MenuManager::OfferRewardedAd(std::function<void(MenuManager&)> onReward) {
  Game& game = GetGame();
  // Without a source of rewarded ads the player sees the notice and gets nothing, so the callers
  // need no check of their own.
  if (!Singleton::FindAndKeep<RewardedAds>(game)) {
    ShowNoAdNotice();
    return;
  }
  // The ad may end after the menu has been destroyed. The handle detects that, and the reward
  // callback then does not run, since it needs a live menu.
  Handle<MenuManager> self(this);
  ShowRewardedAd(game, [self, onReward = std::move(onReward)] {
    if (MenuManager* menu = self.Get()) onReward(*menu);
  });
}

void MenuManager::FreeReward() {
  OfferRewardedAd([](MenuManager& menu) {
    // The balance is read when the ad pays out, not when it was requested, so cash changed in
    // between is kept.
    DataController::SetCash(DataController::Cash() + kFreeRewardCash);
    menu.RefreshCounters();
    menu.HideFreeRewardPanel();
    menu.CustomAnalytics("CashRewardedFromMainMenu");
  });
}

void MenuManager::FreeStoreCashReward(int CashReward) {
  // The amount is captured by value, because the callback can run after this method has returned.
  // The menu arrives as an argument and is not captured.
  OfferRewardedAd([CashReward](MenuManager& menu) {
    DataController::SetCash(DataController::Cash() + CashReward);
    menu.RefreshCounters();
    menu.CustomAnalytics("CashRewardedFromStore");
  });
}

void MenuManager::FreeStoreGoldReward(int GoldReward) {
  OfferRewardedAd([GoldReward](MenuManager& menu) {
    // As with cash, the balance is stored first and the counters are refreshed after it; the other
    // way round they would show the old amount.
    DataController::SetGold(DataController::Gold() + GoldReward);
    menu.RefreshCounters();
    menu.CustomAnalytics("GoldRewardedFromStore");
  });
}

void MenuManager::CustomAnalytics(const std::string& analy) {
  // Without an analytics object in the game the event is dropped silently, so reward callbacks can
  // call this unconditionally.
  if (LevelAnalytics* analytics = RoleActor<LevelAnalytics>(GetGame())) analytics->AnalyticsCustomEvent(analy);
}

void MenuManager::CloseApplication() { GetGame().State<Application>().Quit(); }

void MenuManager::Moregames() {
  // Start hides the button when there is no address; this check covers calls that arrive another
  // way.
  if (!moreGamesAddress.empty()) GetGame().State<Application>().OpenURL(moreGamesAddress);
}

void MenuManager::ShowInterstitalAd() {
  // Without an ads object this does nothing, and Back carries on with its panel switch either way.
  if (LevelAds* ads = RoleActor<LevelAds>(GetGame())) ads->Show_InterstitialAd();
}

}  // namespace bh
