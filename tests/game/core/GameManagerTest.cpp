/*
 * Exercises the in-level manager on a small level built in code and checks labels, panels, saved
 * values, recorded calls and gameplay events. The shared fixture builds everything without running
 * a frame, so a test can first set saved values and manager fields, then call Begin to run Start,
 * then act and step time. Reveals, count-ups, loading and time restoration are timed on the
 * unscaled clock, because the game may stand at time scale 0 while they run. The fixture's raw
 * pointers refer to objects of the starting scene, so after a scene change a test must rely on
 * events, load counters or a freshly found manager.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ads/roles/LevelAdVariants.h"
#include "game/ads/roles/LevelAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/DataController.h"
#include "game/core/GameManager.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/enemies/roles/WaveEnemy.h"
#include "game/menu/MenuState.h"
#include "game/missions/roles/LevelMissionProgress.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/roles/LevelSupportDrone.h"
#include "game/presentation/SoundManager.h"
#include "game/progression/roles/LevelWeaponRewards.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/EngineServices.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Game.h"
#include "platform/save/MemoryPreferenceStore.h"
#include "platform/scene/SceneManager.h"

namespace bh::test {
namespace {

// ---- recording actors in the roles the in-level manager calls ----

class RecordingAds : public LevelAds {
  // The counters only grow, so a test that checks after several actions sees the running total:
  // one banner from Start and one from the victory makes 2.
  BH_COMPONENT(RecordingAds, LevelAds)
 public:
  int interstitials = 0;
  int banners = 0;
  void Show_InterstitialAd() override { ++interstitials; }
  void ShowBanner() override { ++banners; }
};

// SetUp does not create this one. Without it the manager has no ad variant to ask, which is a case
// of its own in the pacing tests; UseVariant adds it.
class FixedAdVariant : public LevelAdVariants {
  BH_COMPONENT(FixedAdVariant, LevelAdVariants)
 public:
  int variation = 0;
  int GetCurrentVariation() const override { return variation; }
};

class RecordingAnalytics : public LevelAnalytics {
  BH_COMPONENT(RecordingAnalytics, LevelAnalytics)
 public:
  // Calls are kept in order as flat strings, so one vector comparison checks names, arguments,
  // order and the absence of extra calls.
  std::vector<std::string> calls;
  void LevelStart(const std::string& mode, int levelNo) override {
    // Mode "Desert Mission 1" with level 3 is recorded as "LevelStart Desert Mission 1 3"; the
    // last number is the level, not part of the mode.
    calls.push_back("LevelStart " + mode + " " + std::to_string(levelNo));
  }
  void LevelComplete(const std::string& mode, int levelNo) override {
    calls.push_back("LevelComplete " + mode + " " + std::to_string(levelNo));
  }
  void AnalyticsCustomEvent(const std::string& name) override { calls.push_back("Event " + name); }
};

class RecordingWeaponRewards : public LevelWeaponRewards {
  BH_COMPONENT(RecordingWeaponRewards, LevelWeaponRewards)
 public:
  // Shares one list among the three methods so that a test can check their order relative to each
  // other.
  std::vector<std::string> calls;
  // Empty by default, meaning no reward weapon has been completed. A test fills it before the
  // victory to see the manager take it over as its pending reward.
  std::optional<RewardWeapon> completed;
  void AddPlayedLevel() override { calls.push_back("AddPlayedLevel"); }
  void UpdateWeaponProgressUI() override { calls.push_back("UpdateWeaponProgressUI"); }
  std::optional<RewardWeapon> GetCompletedWeaponData() override {
    calls.push_back("GetCompletedWeaponData");
    return completed;
  }
};

class RecordingMissionProgress : public LevelMissionProgress {
  BH_COMPONENT(RecordingMissionProgress, LevelMissionProgress)
 public:
  int updates = 0;
  // Optional hook that runs in the middle of the manager's payout, at the moment the mission
  // display is refreshed. The commit test uses it to read the store while the transaction is still
  // open.
  std::function<void()> onUpdate;
  void UpdateUI() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
};

// Adds nothing to the role. It only marks its object as the support drone, so that the victory
// test can see that object being switched off.
class TestDrone : public LevelSupportDrone {
  BH_COMPONENT(TestDrone, LevelSupportDrone)
};

class WaveTarget : public WaveEnemy {
  BH_COMPONENT(WaveTarget, WaveEnemy)
 public:
  // Plain data that a test sets to 0 before calling OnEnemyDeath on the level. Reporting the death
  // alone would leave this target at 100 health.
  float health = 100;
  float WaveHealth() const override { return health; }
};

// Builds options with an in-memory store and hands the caller a second, non-owning pointer to it.
// The pointer is valid for as long as the game keeps the store.
GameOptions QuietOptions(MemoryPreferenceStore** store) {
  GameOptions options;
  auto memory = std::make_unique<MemoryPreferenceStore>();
  *store = memory.get();
  // Moving the unique_ptr transfers ownership but leaves the store at the same address, so the raw
  // pointer taken above still refers to it.
  options.prefs = std::move(memory);
  options.consoleLog = false;
  return options;
}

constexpr const char* kMode = "Desert Mission 1";
constexpr const char* kEnvironment = "Desert";
// Names parameterised cases after their 'name' field.
struct CaseNamer {
  // GoogleTest builds the test's full name from this string, so a case name must be unique within
  // its suite and hold only letters, digits or underscores.
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};
constexpr CaseNamer CaseName;
// Failure messages name the case instead of dumping its bytes.
template <class C>
requires requires(const C& c) { std::string(c.name); }
void PrintTo(const C& c, std::ostream* os) { *os << c.name; }

// A gameplay scene in code: a real sound manager, a level of one wave, the in-level manager with
// its HUD, and recording ads, analytics, weapon rewards, mission display and support drone. The
// menu (1) and gameplay (2) scenes are registered, the gameplay one with a fresh manager.
class GameManagerTest : public ::testing::Test {
 protected:
  // Must stay declared before the game. Members are initialised in declaration order, and creating
  // the game's options writes through this pointer; declared later, its own nullptr initialiser
  // would wipe the address just stored.
  MemoryPreferenceStore* store = nullptr;
  Game game{QuietOptions(&store)};
  RecordingAudioBackend* audio = nullptr;
  SoundManager* sound = nullptr;
  AudioSource* music = nullptr;
  AudioSource* sfx = nullptr;
  LevelManagerBrasshold* level = nullptr;
  WaveTarget* enemy = nullptr;
  GameManager* gm = nullptr;
  RecordingAds* ads = nullptr;
  FixedAdVariant* variant = nullptr;
  RecordingAnalytics* analytics = nullptr;
  RecordingWeaponRewards* rewards = nullptr;
  RecordingMissionProgress* missions = nullptr;
  // Points at the object rather than the drone component, because the check is whether the whole
  // object was switched off.
  GameObject* drone = nullptr;
  // Every gameplay event since SetUp, oldest first. Last and Count search this list, so a repeated
  // action adds to the counts instead of replacing them.
  std::vector<GameplayEvent> events;
  int menuLoads = 0;
  int gameplayLoads = 0;

  void SetUp() override {
    InstallEngineServices(game);
    // The cast is sound because the backend returned is the recording one passed in on the next
    // line; a different backend type there would need a different cast here.
    audio = static_cast<RecordingAudioBackend*>(
        AudioSystem::Of(game).SetBackend(std::make_unique<RecordingAudioBackend>()));
    // Each clip lasts 2 s, long enough for an effect started before a pause to be still sounding
    // when the pause is checked.
    for (const char* clip : {"win", "lose", "number", "music"})
      AudioClips(game).Register(AudioClip::WithLength(clip, 2.0f));
    // Subscribed before the manager exists, so events raised during its first frame are recorded
    // too.
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
    SceneManager& scenes = SceneManager::Of(game);
    // The index matters: 1 is what a scene_change event reports as its target for the menu, and 2
    // for gameplay. The load counters tell which of the two was really built.
    scenes.RegisterScene("Menu", 1, [this](Game& g, Scene& s, std::string*) {
      ++menuLoads;
      g.CreateGameObjectForBuild("MenuManager", nullptr, &s);
      return true;
    });
    scenes.RegisterScene("Gameplay", 2, [this](Game& g, Scene& s, std::string*) {
      ++gameplayLoads;
      // The new manager gets no HUD references here, so tests of the reloaded scene look only at
      // its plain counters and flags.
      g.CreateGameObjectForBuild("GameManager", nullptr, &s)->AddComponent<GameManager>();
      return true;
    });

    // Mode and environment together select the progress entry, so they are set before anything
    // reads or writes progress. SetProgress and Progress use the same two constants.
    DataController::SetSelectedMode(kMode);
    DataController::SetSelectedEnvironment(kEnvironment);
    DataController::SetTutorial(false);
    DataController::SetTutorialMission(false);
    MenuState& menu = game.State<MenuState>();
    // Five levels is the cap behind the last-level tests: winning level 5 completes the mission,
    // and stored progress does not rise above 5.
    menu.CurrentModeTotalLevels = 5;
    menu.CurrentModeIndex = 1;

    // No frame runs in SetUp. All objects therefore exist before the first Start, whatever order
    // they are built in, and each test can still change saved values that Start will read.
    BuildSound();
    BuildLevel();
    BuildManager();
    ads = game.CreateGameObject("AdsManager")->AddComponent<RecordingAds>();
    analytics = game.CreateGameObject("Analytics")->AddComponent<RecordingAnalytics>();
    rewards = game.CreateGameObject("WeaponClaimProgress")->AddComponent<RecordingWeaponRewards>();
    missions = game.CreateGameObject("MissionProgressUI")->AddComponent<RecordingMissionProgress>();
    drone = game.CreateGameObject("PlayerDrone");
    drone->AddComponent<TestDrone>();
  }

  // Builds the sound objects first and activates the root last, so the sources, flags and effect
  // list are in place when the manager becomes active.
  void BuildSound() {
    GameObject* go = game.CreateGameObjectForBuild("SoundManager");
    sfx = game.CreateGameObjectForBuild("Sfx", go->GetTransform())->AddComponent<AudioSource>();
    sfx->playOnAwake = false;
    music = game.CreateGameObjectForBuild("Music", go->GetTransform())->AddComponent<AudioSource>();
    music->clip = "music";
    music->playOnAwake = false;
    sound = go->AddComponent<SoundManager>();
    sound->isGameplay = true;
    sound->sfxSource = sfx;
    sound->GameplaymusicSource = music;
    // Effect names and clip names differ in case: playing "Win" starts the clip "win". Tests count
    // starts by the clip name.
    sound->soundEffects = {{"Win", {"win"}, 1.0f}, {"Lose", {"lose"}, 1.0f}, {"Number", {"number"}, 1.0f}};
    game.ActivateBuilt(*go);
  }

  // Builds a level with a single wave, so killing its one enemy is the last kill. Its gold is set
  // to 5, while its cash is left at the default of 120, which many expected sums depend on.
  void BuildLevel() {
    GameObject* root = game.CreateGameObjectForBuild("Level 1");
    level = root->AddComponent<LevelManagerBrasshold>();
    level->LevelGoldReward = 5;
    GameObject* group = game.CreateGameObjectForBuild("Wave 0", root->GetTransform());
    // The wave starts hidden and the level shows it after its 0.5 s delay. Tests step 0.6 s and
    // assert that it is active before they report a kill.
    group->SetActive(false);
    GameObject* e = game.CreateGameObjectForBuild("Enemy", group->GetTransform());
    enemy = e->AddComponent<WaveTarget>();
    game.CreateGameObjectForBuild("ShootTarget", e->GetTransform());
    EnemyPatch wave;
    wave.enemyPatch = group;
    wave.PatchActiveDelay = 0.5f;
    level->Patches.push_back(wave);
    game.ActivateBuilt(*root);
  }

  // Hidden unless asked otherwise, so a later check that a panel is shown proves that the manager
  // opened it.
  GameObject* Panel(const std::string& name, bool shown = false) {
    GameObject* go = game.CreateGameObject(name);
    go->SetActive(shown);
    return go;
  }
  Text* Label(const std::string& name) {
    Text* t = game.CreateGameObject(name)->AddComponent<Text>();
    // The dash is a marker for untouched text. A test that still finds "-" knows the manager wrote
    // nothing there, which an empty string or "0" would not show as clearly.
    t->text = "-";
    return t;
  }

  // Wires the fields by hand after the component is added. This works because Start, which fills
  // the labels, waits for the first frame.
  void BuildManager() {
    gm = game.CreateGameObject("GameManager")->AddComponent<GameManager>();
    gm->HealthCount = Label("HealthCount");
    gm->GrenadeCount = Label("GrenadeCount");
    gm->playerDroneCount = Label("playerDroneCount");
    gm->airStrikeAbilityCount = Label("airStrikeAbilityCount");
    gm->rpgAbilityCount = Label("rpgAbilityCount");
    gm->LevelNumGameplay = Label("LevelNumGameplay");
    gm->GameplayUI = Panel("GameplayUI", true);
    gm->VictoryAnim = Panel("VictoryAnim");
    gm->WinPanel = Panel("WinPanel");
    gm->HeadshotCash = Panel("HeadshotCash");
    gm->EnemiesKillCash = Panel("EnemiesKillCash");
    gm->StageCompleteCash = Panel("StageCompleteCash");
    gm->GoldReward = Panel("GoldReward");
    gm->TotalCashRewardObj = Panel("TotalCashRewardObj");
    gm->DoubleRewardObj = Panel("DoubleRewardObj");
    gm->ClaimButtonObj = Panel("ClaimButtonObj");
    gm->WinHeadshotText = Label("WinHeadshotText");
    gm->killEnemyCashText = Label("killEnemyCashText");
    gm->GoldText = Label("GoldText");
    gm->WinCashRewardText = Label("WinCashRewardText");
    gm->TotalCashRewardText = Label("TotalCashRewardText");
    gm->LosePanel = Panel("LosePanel");
    gm->LoseCashReward = Label("LoseCashReward");
    gm->LoseHeadshot = Label("LoseHeadshot");
    gm->pausePanel = Panel("pausePanel");
    gm->LoadingPanel = Panel("LoadingPanel");
    gm->fillImage = game.CreateGameObject("Fill")->AddComponent<Image>();
    gm->HealthBtn = Panel("HealthBtn")->AddComponent<Button>();
  }

  // Call before Begin or the victory, so that the variant is there when the manager decides about
  // an ad.
  void UseVariant(int v) {
    variant = game.CreateGameObject("AdVariationManager")->AddComponent<FixedAdVariant>();
    variant->variation = v;
  }
  // Takes the number of levels already won, not the level being played. With 2 won, the level in
  // play is 3, and winning it stores 3.
  void SetProgress(int levelsWon) { DataController::SetEnvironmentProgress(kMode, kEnvironment, levelsWon); }
  int Progress() { return DataController::GetEnvironmentProgress(kMode, kEnvironment); }
  /// Runs the first frame: every Start, the manager's included.
  void Begin() { game.Frame(); }
  /// Frames until 'seconds' of real time have passed since 'since'.
  void StepUntil(double since, double seconds) {
    while (game.Time().unscaledTime < since + seconds - 1e-9) game.Frame();
  }
  // Searches from the newest event and returns null when there is none. The pointer leads into the
  // events vector, so it may dangle once another event is recorded; use it before stepping the
  // game again.
  const GameplayEvent* Last(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  int Count(const std::string& name) const {
    int n = 0;
    // The comparison yields true or false, which adds 1 or 0.
    for (auto& e : events) n += e.name == name;
    return n;
  }
  // Looks at the object's own flag only. An object that is on under a hidden parent would still
  // count as shown.
  bool Shown(const Handle<GameObject>& h) const { return h->ActiveSelf(); }
  // Matches the whole recorded string, arguments included, so a call with the right name but a
  // different level does not count.
  bool Called(const std::string& call) const {
    return std::find(analytics->calls.begin(), analytics->calls.end(), call) != analytics->calls.end();
  }
};

// ---- start ----

struct StartCase {
  const char* name;
  bool tutorial;
  std::vector<std::string> analytics;
};

class GameManagerStartTest : public GameManagerTest, public ::testing::WithParamInterface<StartCase> {};

// Saved values are set before Begin because Start reads them in the first frame. The stocks cover
// negative, zero, one and two-digit amounts: 0 and -1 both show "AD", while 1, 3 and 12 show as
// numbers. The label reads "LEVEL 3" because 2 levels are won.
TEST_P(GameManagerStartTest, FillsTheHudAndReportsTheLevelStart) {
  const StartCase& c = GetParam();
  DataController::SetTutorial(c.tutorial);
  SetProgress(2);
  DataController::SetPlayerGrenade(0);
  DataController::SetPlayerHealth(3);
  DataController::SetPlayerDrone(-1);
  DataController::SetAirStrikeAbility(1);
  DataController::SetRpgAbility(12);
  Begin();
  EXPECT_EQ(gm->LevelNumGameplay->text, "LEVEL 3");
  EXPECT_EQ(gm->GrenadeCount->text, "AD");
  EXPECT_EQ(gm->HealthCount->text, "3");
  EXPECT_EQ(gm->playerDroneCount->text, "AD") << "a stock below 0 reads as empty";
  EXPECT_EQ(gm->airStrikeAbilityCount->text, "1");
  EXPECT_EQ(gm->rpgAbilityCount->text, "12");
  EXPECT_EQ(analytics->calls, c.analytics);
  EXPECT_EQ(ads->banners, 1);
  EXPECT_EQ(ads->interstitials, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GameManagerStartTest,
                         ::testing::Values(StartCase{"Mission", false, {"LevelStart Desert Mission 1 3"}},
                                           StartCase{"Tutorial", true, {"LevelStart Tutorial 2", "Event Game_Start"}}),
                         CaseName);

// Guards against caching: the same object must vanish from Instance while it is inactive and be
// found again once it is active.
TEST_F(GameManagerTest, InstanceIsSearchedForOnEveryAccess) {
  EXPECT_EQ(GameManager::Instance(), gm);
  gm->GetGameObject()->SetActive(false);
  EXPECT_EQ(GameManager::Instance(), nullptr) << "a hidden manager is not found";
  gm->GetGameObject()->SetActive(true);
  EXPECT_EQ(GameManager::Instance(), gm);
}

// ---- victory ----

TEST_F(GameManagerTest, VictoryPaysTheLevelAndAdvancesTheProgress) {
  SetProgress(2);
  DataController::SetCash(1000);
  DataController::SetGold(10);
  DataController::SetLevelComplete(7);
  rewards->completed = RewardWeapon{"Automatic Shot Gun", 4, 2};
  Begin();
  // Started on purpose, so that finding the music silent after the victory shows it was stopped
  // and not merely never begun.
  sound->PlayMusic();
  // These lines are switched on by hand first. Otherwise they would be hidden from the start, and
  // the later check that the victory hides them would pass without proving anything.
  for (auto* line : {&gm->HeadshotCash, &gm->EnemiesKillCash, &gm->StageCompleteCash, &gm->GoldReward,
                     &gm->TotalCashRewardObj, &gm->DoubleRewardObj, &gm->ClaimButtonObj})
    (*line)->SetActive(true);
  gm->VictoryAnim->SetActive(true);
  gm->HeadShotCount = 40;       // two headshots
  gm->EnemiesKillReward = 120;  // three kills
  gm->GoldCount = 2;            // a rewarded ad during the level

  gm->VictoryPanel();
  // Headshots 40, kills 120 and the level's default 120 make 280, which turns 1000 saved cash into
  // 1280. Gold is 2 collected plus 5 from the level, so 7 is earned and 10 becomes 17.
  EXPECT_EQ(gm->TotalCashReward, 40 + 120 + 120);
  EXPECT_EQ(gm->GoldCount, 2 + 5);
  EXPECT_EQ(DataController::Cash(), 1280);
  EXPECT_EQ(DataController::Gold(), 17);
  EXPECT_EQ(Progress(), 3);
  EXPECT_EQ(gm->completedLevel, 3);
  EXPECT_EQ(gm->completedMission, 2);
  EXPECT_FALSE(gm->isMissionCompleted);
  EXPECT_EQ(DataController::LevelRewardWeaponCompleteIndex(), 0);
  EXPECT_EQ(DataController::LevelComplete(), 8);
  EXPECT_TRUE(Called("LevelComplete Desert Mission 1_Desert 3"));

  EXPECT_TRUE(gm->isGamePause);
  EXPECT_FALSE(Shown(gm->VictoryAnim));
  EXPECT_TRUE(Shown(gm->WinPanel));
  for (auto* line : {&gm->HeadshotCash, &gm->EnemiesKillCash, &gm->StageCompleteCash, &gm->GoldReward,
                     &gm->TotalCashRewardObj, &gm->DoubleRewardObj, &gm->ClaimButtonObj})
    EXPECT_FALSE(Shown(*line)) << (*line)->GetName() << " waits for the reveal";
  EXPECT_FALSE(music->IsPlaying());
  game.Frame();
  EXPECT_EQ(audio->CountStarts("win"), 1);

  // Comparing the whole list also fixes the order: the level is counted and the display refreshed
  // before the manager asks for a completed weapon.
  EXPECT_EQ(rewards->calls,
            (std::vector<std::string>{"AddPlayedLevel", "UpdateWeaponProgressUI", "GetCompletedWeaponData"}));
  ASSERT_TRUE(gm->pendingRewardWeapon);
  EXPECT_EQ(gm->pendingRewardWeapon->weaponIndex, 4);
  EXPECT_EQ(missions->updates, 1);
  EXPECT_FALSE(drone->ActiveSelf()) << "the support drone leaves with the victory";
  EXPECT_EQ(ads->banners, 2);

  const GameplayEvent* e = Last("victory_panel");
  // Last returns null if no victory was announced, so the test stops here instead of dereferencing
  // it.
  ASSERT_TRUE(e);
  // The event carries what this level earned, 280 cash and 7 gold, not the balances of 1280 and
  // 17.
  EXPECT_EQ(e->fields,
            (nlohmann::json{{"cash", 280}, {"gold", 7}, {"level", 3}, {"progress", 3}, {"missionCompleted", false}}));
}

// Reaches the panel through the level's own flow instead of calling it directly: the wave appears,
// its enemy dies, and the panel must follow without further help.
TEST_F(GameManagerTest, TheLevelFlowsLastKillOpensThePanel) {
  SetProgress(0);
  Begin();
  game.StepSeconds(0.6);
  ASSERT_TRUE(level->Patches[0].enemyPatch->ActiveSelf());
  enemy->health = 0;
  level->OnEnemyDeath();
  // Steps 4.6 s, a small margin past the 4.5 s that the level's ending takes before the panel
  // opens.
  game.StepSeconds(2.5 + 2.0 + 0.1);
  ASSERT_EQ(Count("victory_panel"), 1);
  EXPECT_TRUE(Shown(gm->WinPanel));
  EXPECT_EQ(DataController::Cash(), 120) << "the level's default cash, nothing else earned";
  EXPECT_EQ(Progress(), 1);
}

// The stored count is the number of wins before this one, so 4 becomes 5 and reports the fifth,
// while 5 becomes 6 and reports nothing. The neighbours 5 and 10 show that a milestone is not
// reported again on the next win.
TEST_F(GameManagerTest, LifetimeWinsReportTheFifthAndTenth) {
  struct Case {
    int before;
    const char* event;
  };
  for (const Case& c :
       {Case{4, "Event Five_LevelComplete"}, Case{9, "Event Ten_LevelComplete"}, Case{5, nullptr}, Case{10, nullptr}}) {
    SCOPED_TRACE(c.before);
    // The same manager wins four times in this loop, so the calls of the previous round must go
    // first or its milestone would be counted again.
    analytics->calls.clear();
    DataController::SetLevelComplete(c.before);
    gm->VictoryPanel();
    int milestones = 0;
    // The leading underscore separates milestones from the ordinary report: "Event
    // Five_LevelComplete" contains it, "LevelComplete Desert Mission 1_Desert 1" does not.
    for (auto& call : analytics->calls) milestones += call.find("_LevelComplete") != std::string::npos;
    EXPECT_EQ(milestones, c.event ? 1 : 0);
    if (c.event) {
      EXPECT_TRUE(Called(c.event));
    }
  }
}

struct PacingCase {
  const char* name;
  std::optional<int> variant;  // none: no ad-variant component
  // The ad rules look at the level just won, which is this number plus one: 3 won before means
  // level 4, an even level.
  int levelsWonBefore;
  std::vector<ChapterAdConfig> configs;
  bool rewarded;
  int interstitials;
};

class GameManagerPacingTest : public GameManagerTest, public ::testing::WithParamInterface<PacingCase> {};

// Variant 1 shows an ad after even levels, variant 2 after the levels listed for the current mode,
// and another variant or none after every win. A rewarded flag suppresses the ad in all three.
TEST_P(GameManagerPacingTest, VictoryInterstitialFollowsTheAdVariant) {
  const PacingCase& c = GetParam();
  if (c.variant) UseVariant(*c.variant);
  SetProgress(c.levelsWonBefore);
  gm->adConfigs = c.configs;
  gm->IsRewarded = c.rewarded;
  Begin();
  gm->VictoryPanel();
  EXPECT_EQ(ads->interstitials, c.interstitials);
}

// Level 3 is listed only for the other mode. The unlisted case wins level 3 here, so it fails if
// the lookup ignores the mode name.
const std::vector<ChapterAdConfig> kDesertAds = {{"City Mission 1", {3}}, {kMode, {2, 4}}};

INSTANTIATE_TEST_SUITE_P(
    Variants, GameManagerPacingTest,
    ::testing::Values(PacingCase{"OddLevelUnderVariant1", 1, 2, {}, false, 0},
                      PacingCase{"EvenLevelUnderVariant1", 1, 3, {}, false, 1},
                      PacingCase{"ListedLevelUnderVariant2", 2, 3, kDesertAds, false, 1},
                      PacingCase{"UnlistedLevelUnderVariant2", 2, 2, kDesertAds, false, 0},
                      PacingCase{"OtherChaptersListUnderVariant2", 2, 2, {{"City Mission 1", {3}}}, false, 0},
                      PacingCase{"NoChapterEntryUnderVariant2", 2, 3, {}, false, 0},
                      PacingCase{"OtherVariantEveryWin", 5, 2, {}, false, 1},
                      PacingCase{"NoVariantComponentEveryWin", std::nullopt, 2, {}, false, 1},
                      PacingCase{"RewardedTaskSuppressesDefault", std::nullopt, 2, {}, true, 0},
                      PacingCase{"RewardedTaskSuppressesVariant1", 1, 3, {}, true, 0},
                      PacingCase{"RewardedTaskSuppressesVariant2", 2, 3, kDesertAds, true, 0}),
    CaseName);

// completedLevel and saved progress part ways at the end: with 5 of 5 already won, a replay gives
// completedLevel 6 while progress stays at 5.
struct LastLevelCase {
  const char* name;
  int levelsWonBefore;
  int completedLevel;
};

class GameManagerLastLevelTest : public GameManagerTest, public ::testing::WithParamInterface<LastLevelCase> {};

// Runs on from the victory to the Next button, since the button's target depends on the progress
// that the victory has just stored.
TEST_P(GameManagerLastLevelTest, CompletesTheMissionAndNextOpensTheMissionsPanel) {
  const LastLevelCase& c = GetParam();
  SetProgress(c.levelsWonBefore);
  Begin();
  gm->VictoryPanel();
  EXPECT_EQ(gm->completedLevel, c.completedLevel);
  EXPECT_EQ(Progress(), 5) << "never more than the mode's level count";
  EXPECT_TRUE(gm->isMissionCompleted);
  EXPECT_EQ(DataController::LevelRewardWeaponCompleteIndex(), 1);
  EXPECT_EQ(Last("victory_panel")->fields["progress"], 5);

  gm->Next();
  // Loading takes about 1 s, so 1.1 s is enough for the scene to change.
  game.StepSeconds(1.1);
  ASSERT_TRUE(Last("scene_change"));
  EXPECT_EQ(Last("scene_change")->fields, (nlohmann::json{{"to", 1}, {"action", "Next"}}));
  EXPECT_EQ(game.State<MenuState>().OnStartPanelIndex, 2);
  EXPECT_EQ(menuLoads, 1);
}

INSTANTIATE_TEST_SUITE_P(Progress, GameManagerLastLevelTest,
                         ::testing::Values(LastLevelCase{"LastLevel", 4, 5}, LastLevelCase{"ReplayPastTheEnd", 5, 6}),
                         CaseName);

TEST_F(GameManagerTest, TutorialLevelStoresNoProgressAndClearsBothFlags) {
  DataController::SetTutorial(true);
  DataController::SetTutorialMission(true);
  Begin();
  gm->VictoryPanel();
  // Asks for the key instead of the value, because reading a missing entry could look the same as
  // a stored 0.
  EXPECT_FALSE(store->HasKey(SaveKeys::EnvironmentProgress(kMode, kEnvironment)));
  EXPECT_EQ(missions->updates, 0);
  EXPECT_FALSE(DataController::Tutorial());
  EXPECT_FALSE(DataController::TutorialMission());
  EXPECT_TRUE(Called("LevelComplete Tutorial 1"));
  EXPECT_EQ(Last("victory_panel")->fields["progress"], 0);
}

// The required weapon 3 may sit in either slot. Only when neither holds it does the victory switch
// on the weapon tutorial, copy the level's slot and sequence number, and choose start panel 2.
TEST_F(GameManagerTest, WeaponLevelSendsThePlayerToEquipItUnlessEquipped) {
  struct Case {
    int slot1, slot2;
    bool tutorial;
  };
  level->requireWeaponUnlock = true;
  level->requiredWeaponIndex = 3;
  level->weaponSlot = 2;
  level->weaponUITutorialID = 7;
  for (const Case& c : {Case{3, -1, false}, Case{0, 3, false}, Case{0, -1, true}}) {
    SCOPED_TRACE(testing::Message() << c.slot1 << "/" << c.slot2);
    // Both values are reset for each case, since they are saved or shared state that an earlier
    // round could leave behind.
    DataController::SetIsWeaponTutorial(false);
    game.State<MenuState>().OnStartPanelIndex = 1;
    DataController::SetEquippedWeaponIndexSlot1(c.slot1);
    DataController::SetEquippedWeaponIndexSlot2(c.slot2);
    gm->VictoryPanel();
    EXPECT_EQ(DataController::IsWeaponTutorial(), c.tutorial);
    EXPECT_EQ(game.State<MenuState>().OnStartPanelIndex, c.tutorial ? 2 : 1);
    if (c.tutorial) {
      EXPECT_EQ(DataController::WeaponTutorialSlot(), 2);
      EXPECT_EQ(DataController::WeaponTutorialSequenceID(), 7);
    }
  }
}

// ---- defeat ----

TEST_F(GameManagerTest, DefeatPausesShowsTheLosePanelAndPaysNothing) {
  SetProgress(2);
  DataController::SetCash(1000);
  DataController::SetGold(10);
  DataController::SetLevelComplete(3);
  Begin();
  sound->PlayMusic();
  gm->HeadShotCount = 20;
  // Both clocks are noted before the defeat: the unscaled one to time the reveal, the scaled one
  // to prove at the end that it did not move.
  const double gameTime = game.Time().time;
  const double at = game.Time().unscaledTime;

  gm->LevelLose();
  EXPECT_EQ(game.Time().timeScale, 0.0f);
  EXPECT_TRUE(Shown(gm->LosePanel));
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(ads->interstitials, 1);
  EXPECT_EQ(ads->banners, 2);
  EXPECT_EQ(Count("defeat_panel"), 1);
  game.Frame();
  EXPECT_EQ(audio->CountStarts("lose"), 1);

  // The reveal runs in real time while the game stands still; the defeat panel has no level line.
  StepUntil(at, 2.1);
  // The first line appears about 2 s after the panel opens and each shown line takes 0.25 s. With
  // headshots as the only line, the total is due at about 2.25 s, so it is there by 2.4 s.
  EXPECT_TRUE(Shown(gm->HeadshotCash));
  EXPECT_EQ(gm->LoseHeadshot->text, "20");
  EXPECT_FALSE(Shown(gm->EnemiesKillCash));
  EXPECT_EQ(gm->LoseCashReward->text, "-");
  StepUntil(at, 2.4);
  EXPECT_FALSE(Shown(gm->GoldReward));
  EXPECT_FALSE(Shown(gm->StageCompleteCash)) << "no level-reward text, whatever the level's cash";
  EXPECT_TRUE(Shown(gm->TotalCashRewardObj));
  EXPECT_EQ(game.Time().time, gameTime);

  EXPECT_EQ(DataController::Cash(), 1000);
  EXPECT_EQ(DataController::Gold(), 10);
  EXPECT_EQ(Progress(), 2);
  EXPECT_EQ(DataController::LevelComplete(), 3);
  EXPECT_EQ(Count("victory_panel"), 0);
  EXPECT_FALSE(Called("LevelComplete Desert Mission 1_Desert 3"));
}

// The soldier falls near the last kill. The player reports its death to the level flow at once and
// calls LevelLose 2 s later; the first of the last kill and the death decides the level.
struct OutcomeCase {
  const char* name;
  bool diesFirst;
};

class GameManagerOutcomeTest : public GameManagerTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Both orders are played on the same timeline with a 1 s gap. If the soldier dies first, the kill
// comes at 1 s and LevelLose at 2 s; otherwise the death comes at 1 s and LevelLose at 3 s. Either
// way LevelLose follows the death by 2 s.
TEST_P(GameManagerOutcomeTest, FirstOfTheLastKillAndTheDeathDecidesTheLevel) {
  const bool diesFirst = GetParam().diesFirst;
  Begin();
  game.StepSeconds(0.6);
  ASSERT_TRUE(level->Patches[0].enemyPatch->ActiveSelf());
  auto lastKill = [&] {
    enemy->health = 0;
    level->OnEnemyDeath();
  };
  diesFirst ? level->OnPlayerDeath() : lastKill();
  game.StepSeconds(1.0);
  diesFirst ? lastKill() : level->OnPlayerDeath();
  game.StepSeconds(diesFirst ? 1.0 : 2.0);
  gm->LevelLose();
  // Longer than the level's whole ending of about 4.5 s, so a victory panel that is going to open
  // has opened by now.
  game.StepSeconds(5.0);

  EXPECT_EQ(Count("victory_panel"), diesFirst ? 0 : 1);
  EXPECT_EQ(Count("defeat_panel"), diesFirst ? 1 : 0);
  EXPECT_EQ(Shown(gm->WinPanel), !diesFirst);
  EXPECT_EQ(Shown(gm->LosePanel), diesFirst);
  EXPECT_EQ(Count("victory_sequence"), diesFirst ? 0 : 1) << "no banner for a lost level";
  // The defeat holds the game at scale 0, while a victory leaves it running, so the final scale
  // also tells which outcome took hold.
  EXPECT_EQ(game.Time().timeScale, diesFirst ? 0.0f : 1.0f);
  EXPECT_EQ(DataController::Cash(), diesFirst ? 0 : 120);
  EXPECT_EQ(Progress(), diesFirst ? 0 : 1);

  // However the other panel is reached later, it does not open over the first (nor pay).
  diesFirst ? gm->VictoryPanel() : gm->LevelLose();
  // Counts must be unchanged, not merely non-zero: a second event would mean the late call went
  // through and, for a victory, paid its cash.
  EXPECT_EQ(Count("victory_panel"), diesFirst ? 0 : 1);
  EXPECT_EQ(Count("defeat_panel"), diesFirst ? 1 : 0);
  EXPECT_EQ(DataController::Cash(), diesFirst ? 0 : 120);
}

INSTANTIATE_TEST_SUITE_P(GameManagerTest, GameManagerOutcomeTest,
                         ::testing::Values(OutcomeCase{"diesAfterTheLastKill", false},
                                           OutcomeCase{"diesBeforeTheLastKill", true}),
                         CaseName);

// ---- reward reveal ----

TEST_F(GameManagerTest, RevealSkipsEmptyLinesWithoutWaitingForThem) {
  level->LevelGoldReward = 0;
  Begin();
  gm->EnemiesKillReward = 80;
  const double at = game.Time().unscaledTime;
  gm->VictoryPanel();  // headshots 0 and gold 0: those lines stay hidden and cost no time

  StepUntil(at, 2.1);
  EXPECT_TRUE(Shown(gm->EnemiesKillCash));
  EXPECT_EQ(gm->killEnemyCashText->text, "80");
  EXPECT_FALSE(Shown(gm->HeadshotCash));
  EXPECT_EQ(gm->WinHeadshotText->text, "-");
  EXPECT_FALSE(Shown(gm->StageCompleteCash));
  StepUntil(at, 2.3);
  EXPECT_TRUE(Shown(gm->StageCompleteCash));
  EXPECT_EQ(gm->WinCashRewardText->text, "120");
  EXPECT_FALSE(Shown(gm->GoldReward));
  EXPECT_FALSE(Shown(gm->TotalCashRewardObj));
  StepUntil(at, 2.55);
  EXPECT_TRUE(Shown(gm->TotalCashRewardObj)) << "two lines shown: two waits of 0.25 s";
  StepUntil(at, 3.0);
  // Half a second into the count the total must lie strictly between 0 and 80 + 120 = 200. No
  // exact value is demanded, as it depends on where the frames fall.
  const int midway = std::stoi(gm->TotalCashRewardText->text);
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 200);
  StepUntil(at, 3.6);
  EXPECT_EQ(gm->TotalCashRewardText->text, "200");
  StepUntil(at, 3.95);
  EXPECT_FALSE(Shown(gm->DoubleRewardObj)) << "the total holds 0.5 s after counting";
  StepUntil(at, 4.1);
  EXPECT_TRUE(Shown(gm->DoubleRewardObj));
  StepUntil(at, 4.45);
  EXPECT_FALSE(Shown(gm->ClaimButtonObj));
  StepUntil(at, 4.65);
  EXPECT_TRUE(Shown(gm->ClaimButtonObj));
}

TEST_F(GameManagerTest, CountUpWritesEachNewValueWithASoundOverOneSecond) {
  Begin();
  // Stopping scaled time shows that the count runs on real time.
  game.Time().timeScale = 0.0f;
  Text* text = gm->TotalCashRewardText.Get();
  RoutineHandle h = gm->StartRoutine(gm->PlayRewardEffect(text, 1240));
  const double at = game.Time().unscaledTime;
  // Read straight after the routine starts and before any frame, so the list opens with the "0"
  // that the routine writes at once over the label's dash.
  std::vector<std::string> shown{text->text};
  // Ends just short of the full second, so the list holds the values on the way but not the
  // target. That is why its size must equal the number of sounds: the target is written silently.
  while (game.Time().unscaledTime < at + 0.99) {
    game.Frame();
    if (text->text != shown.back()) shown.push_back(text->text);
  }
  EXPECT_EQ(shown.front(), "0");
  EXPECT_NE(shown.back(), "1,240") << "the target is written once the second is up";
  StepUntil(at, 1.05);
  EXPECT_EQ(text->text, "1,240");
  // Every value on the way is written once, with a "Number" for each.
  EXPECT_EQ(audio->CountStarts("number"), static_cast<int>(shown.size()));
  // Begins below zero so that the opening 0 passes the strictly increasing check.
  int previous = -1;
  for (const std::string& s : shown) {
    std::string digits = s;
    // Commas go first, because stoi stops at the first non-digit and would read "1,240" as 1.
    std::erase(digits, ',');
    const int v = std::stoi(digits);
    EXPECT_GT(v, previous);
    EXPECT_EQ(s, GameManager::FormatThousands(v));
    previous = v;
  }
  // The count is up at about 1 s and the hold ends at about 1.5 s, so the routine is alive at 1.05
  // and gone by 1.6.
  EXPECT_TRUE(game.Routines().IsRunning(h)) << "holds 0.5 s after the count";
  StepUntil(at, 1.6);
  EXPECT_FALSE(game.Routines().IsRunning(h));
}

// With a target of 3 there are far more frames than values, so a sound per frame instead of per
// new value would show up at once.
TEST_F(GameManagerTest, CountUpOfASmallAmountSoundsOncePerValue) {
  Begin();
  Text* text = gm->TotalCashRewardText.Get();
  gm->StartRoutine(gm->PlayRewardEffect(text, 3));
  game.StepSeconds(1.1);
  EXPECT_EQ(text->text, "3");
  EXPECT_EQ(audio->CountStarts("number"), 3) << "0, 1 and 2 during the count; the final 3 is silent";

  gm->StartRoutine(gm->PlayRewardEffect(text, 0));
  game.StepSeconds(1.1);
  EXPECT_EQ(text->text, "0");
  // A target of 0 still writes its opening 0 with one sound, raising the running count from 3 to
  // 4.
  EXPECT_EQ(audio->CountStarts("number"), 4);
}

// The pairs sit on both sides of a group boundary, such as 999 and 1,000, include two commas in
// one number, and show that a minus sign does not count as a digit.
TEST(GameManagerFormatTest, ThousandsAreSeparatedByCommas) {
  const std::pair<int, const char*> cases[] = {{0, "0"},         {999, "999"},        {1000, "1,000"},
                                               {1240, "1,240"},  {999999, "999,999"}, {1234567, "1,234,567"},
                                               {-1240, "-1,240"}};
  for (auto [value, text] : cases) EXPECT_EQ(GameManager::FormatThousands(value), text) << value;
}

// ---- pause ----

TEST_F(GameManagerTest, PauseStopsTimeAndSoundAndShowsAnInterstitialEveryTime) {
  Begin();
  sound->PlayMusic();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    sound->PlaySFX("Win");  // an effect still sounding
    game.Frame();
    gm->pause();
    EXPECT_EQ(game.Time().timeScale, 0.0f);
    EXPECT_TRUE(Shown(gm->pausePanel));
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(sfx->IsPaused());
    EXPECT_EQ(ads->interstitials, round);
    // Time passes while paused, so the resume is tested after a real wait and not in the same
    // instant.
    game.StepSeconds(0.5);

    gm->Resume();
    EXPECT_EQ(game.Time().timeScale, 1.0f);
    EXPECT_FALSE(Shown(gm->pausePanel));
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(sfx->IsPaused());
    EXPECT_EQ(ads->interstitials, round) << "resuming shows no ad";
  }
  EXPECT_EQ(Count("paused"), 2);
  EXPECT_EQ(Count("resumed"), 2);
}

// ---- health button ----

TEST_F(GameManagerTest, HealthButtonPulsesUntilStoppedThenShrinksAndResets) {
  Begin();
  Transform* button = gm->HealthBtn->GetTransform();
  gm->ShowHealthBtnPopup();
  EXPECT_TRUE(gm->HealthBtn->GetGameObject()->ActiveSelf());
  EXPECT_NEAR(button->GetLocalScale().x, 0.9f, 1e-5);
  game.StepSeconds(0.6);
  EXPECT_NEAR(button->GetLocalScale().x, 1.05f, 0.01f);
  game.StepSeconds(0.6);
  EXPECT_NEAR(button->GetLocalScale().x, 0.9f, 0.01f) << "back and forth";
  game.StepSeconds(0.3);
  EXPECT_NEAR(button->GetLocalScale().x, 0.975f, 0.01f) << "eased in and out: halfway at half time";

  const float before = button->GetLocalScale().x;
  // Stopping does not cut the pulse off. The scale first grows past its current value, then falls
  // below 0.3 by 0.22 s, and by 0.32 s the tween is over and the scale is back at 1.
  gm->StopHealthBtnPopup();
  game.StepSeconds(0.1);
  EXPECT_GT(button->GetLocalScale().x, before) << "backs out before it shrinks";
  game.StepSeconds(0.12);
  EXPECT_LT(button->GetLocalScale().x, 0.3f) << "shrinking to nothing";
  game.StepSeconds(0.1);
  EXPECT_FALSE(gm->healthBtnTween.IsActive());
  EXPECT_EQ(button->GetLocalScale(), Vector3::one()) << "ready for the next pulse";

  // A pulse started during the shrink is not overridden by the shrink's end.
  gm->StopHealthBtnPopup();
  game.StepSeconds(0.1);
  gm->ShowHealthBtnPopup();
  // This is 0.4 s after the shrink began, past the time it would have finished. Had it lived on,
  // it would have reset the scale to 1, but the pulse is at its midpoint.
  game.StepSeconds(0.3);
  EXPECT_NEAR(button->GetLocalScale().x, 0.975f, 0.01f);
  EXPECT_TRUE(gm->healthBtnTween.IsPlaying());
}

// ---- time ----

TEST_F(GameManagerTest, RestoreTimeScaleWaitsOneSecondOfRealTime) {
  Begin();
  game.Time().timeScale = 0.2f;
  game.Time().fixedDeltaTime = 0.004f;
  gm->RestoreTimeScale();
  game.StepSeconds(0.95);
  EXPECT_EQ(game.Time().timeScale, 0.2f) << "only 0.19 s of game time passed, but it waits in real time";
  game.StepSeconds(0.1);
  EXPECT_EQ(game.Time().timeScale, 1.0f);
  EXPECT_EQ(game.Time().fixedDeltaTime, 0.02f);
}

// A slow motion's end falls while time is held still: it keeps still until the player resumes or
// the scene changes; the physics step is restored all the same.
struct HeldTimeCase {
  const char* name;
  // A plain function pointer is enough, since the lambdas in the table capture nothing and receive
  // the manager as an argument.
  void (*hold)(GameManager&);
  bool resumes;  // the player can resume a pause; nothing resumes the defeat panel
};

class GameManagerHeldTimeTest : public GameManagerTest, public ::testing::WithParamInterface<HeldTimeCase> {};

TEST_P(GameManagerHeldTimeTest, RestoreTimeScaleDoesNotRestartAHeldGame) {
  Begin();
  game.Time().timeScale = 0.2f;
  game.Time().fixedDeltaTime = 0.004f;
  gm->RestoreTimeScale();
  // The hold falls in the middle of the 1 s wait. The following 1 s carries the clock to 1.5 s,
  // past the moment when the restoration is due.
  game.StepSeconds(0.5);
  GetParam().hold(*gm);
  game.StepSeconds(1.0);
  EXPECT_EQ(game.Time().timeScale, 0.0f);
  EXPECT_EQ(game.Time().fixedDeltaTime, 0.02f);
  if (GetParam().resumes) {
    gm->Resume();
    // Checks that a hold is forgotten after Resume: a new slow motion must end at scale 1 and not
    // be treated as still held.
    game.Time().timeScale = 0.2f;  // the next slow motion
    gm->RestoreTimeScale();
    game.StepSeconds(1.1);
    EXPECT_EQ(game.Time().timeScale, 1.0f) << "after the resume it restores as before";
  }
}

INSTANTIATE_TEST_SUITE_P(GameManagerTest, GameManagerHeldTimeTest,
                         ::testing::Values(HeldTimeCase{"paused", [](GameManager& m) { m.pause(); }, true},
                                           HeldTimeCase{"defeatPanel", [](GameManager& m) { m.LevelLose(); }, false}),
                         CaseName);

TEST_F(GameManagerTest, ReloadAsksTheGunInTheHands) {
  Begin();
  GameObject* playerObject = game.CreateGameObject("Player");
  auto* player = playerObject->AddComponent<PlayerControllerBrasshold>();
  auto* heldByPlayer = game.CreateGameObject("Pistol", playerObject->GetTransform())->AddComponent<GunController>();
  GameObject* slotWeapon = game.CreateGameObject("SlotRifle");
  // The gun sits on a child of the slot weapon, so the manager has to search below the equipped
  // object to find it.
  auto* slotGun = game.CreateGameObject("Model", slotWeapon->GetTransform())->AddComponent<GunController>();
  player->gunController = heldByPlayer;
  game.Frame();
  // Ammunition is set after the frame in which the new components start, so nothing done at
  // start-up can replace the 3.
  for (GunController* g : {heldByPlayer, slotGun}) g->currentAmmo = 3;

  gm->ReloadWeapon();
  EXPECT_TRUE(heldByPlayer->isReload) << "no slot weapon equipped: the player's gun";
  EXPECT_FALSE(slotGun->isReload);

  // Cleared so that the second request can show which gun it reached; a leftover flag would hide a
  // wrong choice.
  heldByPlayer->isReload = false;
  game.State<WeaponSlotValues>().EquippedWeaponObject = slotWeapon;
  gm->ReloadWeapon();
  EXPECT_TRUE(slotGun->isReload) << "the equipped slot weapon's gun";
  EXPECT_FALSE(heldByPlayer->isReload);
}

// ---- scene changes ----

struct SceneChangeCase {
  const char* name;
  /// The button's method, called by name as a button binding does.
  const char* press;
  // Decides where Next leads: 4 of 5 levels won goes back to gameplay, 5 of 5 goes to the menu
  // with panel 2.
  int levelsWon;
  // Overrides the ordinary Next. With levels still left, the button goes to the menu and is
  // reported as "Home".
  bool weaponTutorial;
  int to;
  const char* action;
  int panelIndex;
};

class GameManagerSceneChangeTest : public GameManagerTest, public ::testing::WithParamInterface<SceneChangeCase> {};

// Runs each button from the defeat panel, where the scale is 0, so the bar can only fill if it
// uses real time. The scale must stay 0 while loading and be 1 again once the scene changes.
TEST_P(GameManagerSceneChangeTest, LoadingBarFillsInRealTimeThenTheSceneLoads) {
  const SceneChangeCase& c = GetParam();
  SetProgress(c.levelsWon);
  DataController::SetIsWeaponTutorial(c.weaponTutorial);
  Begin();
  gm->LevelLose();  // the game stands still behind the panel
  bool musicAtLoad = false;
  // The music is sampled inside the event, because the source belongs to the old scene and its
  // pointer must not be used after the load.
  Events(game).Subscribe([&](const GameplayEvent& e) {
    if (e.name == "scene_change") musicAtLoad = music->IsPlaying();
  });
  const double at = game.Time().unscaledTime;

  ASSERT_TRUE(gm->CallMethod(c.press));
  EXPECT_TRUE(Shown(gm->LoadingPanel));
  EXPECT_EQ(gm->fillImage->GetFillAmount(), 0.0f);
  StepUntil(at, 0.5);
  EXPECT_NEAR(gm->fillImage->GetFillAmount(), 0.5f, 0.02f) << "linear, in real time, at time scale 0";
  EXPECT_EQ(Count("scene_change"), 0);
  EXPECT_EQ(game.Time().timeScale, 0.0f);
  StepUntil(at, 0.95);
  EXPECT_EQ(Count("scene_change"), 0);

  StepUntil(at, 1.05);  // the old scene is gone from here on
  ASSERT_EQ(Count("scene_change"), 1);
  EXPECT_EQ(Last("scene_change")->fields, (nlohmann::json{{"to", c.to}, {"action", c.action}}));
  EXPECT_EQ(game.Time().timeScale, 1.0f);
  // Checks both counters, so loading the right scene is not enough if the other was loaded as
  // well.
  EXPECT_EQ(c.to == 1 ? menuLoads : gameplayLoads, 1);
  EXPECT_EQ(c.to == 1 ? gameplayLoads : menuLoads, 0);
  EXPECT_EQ(game.State<MenuState>().OnStartPanelIndex, c.panelIndex);
  if (std::string(c.action) == "Home") {
    EXPECT_TRUE(musicAtLoad) << "the menu's way back turns the music on";
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, GameManagerSceneChangeTest,
                         ::testing::Values(SceneChangeCase{"Restart", "Restart", 2, false, 2, "Restart", 1},
                                           SceneChangeCase{"NextWithLevelsLeft", "Next", 4, false, 2, "Next", 1},
                                           SceneChangeCase{"NextAfterTheLastLevel", "Next", 5, false, 1, "Next", 2},
                                           SceneChangeCase{"NextDuringTheWeaponTutorial", "Next", 2, true, 1, "Home",
                                                           1},
                                           SceneChangeCase{"Home", "Home", 2, false, 1, "Home", 1}),
                         CaseName);

// Gives the counters and the rewarded flag non-default values and wins, then restarts. From the
// load on, the fixture's manager pointer belongs to the old scene, so the test looks up the new
// one.
TEST_F(GameManagerTest, CountersStartAtZeroWithEachLoadOfTheGameplayScene) {
  Begin();
  gm->HeadShotCount = 60;
  gm->GoldCount = 4;
  gm->EnemiesKillReward = 200;
  gm->IsRewarded = true;
  gm->VictoryPanel();
  gm->Restart();
  game.StepSeconds(1.1);
  ASSERT_EQ(gameplayLoads, 1);
  GameManager* fresh = GameManager::Instance();
  ASSERT_TRUE(fresh);
  // Confirms that the manager found is the one from the reloaded scene, without which the zero
  // checks could be looking at the wrong object.
  EXPECT_EQ(fresh->GetGameObject()->GetScene()->GetName(), "Gameplay");
  EXPECT_EQ(fresh->HeadShotCount, 0);
  EXPECT_EQ(fresh->GoldCount, 0);
  EXPECT_EQ(fresh->EnemiesKillReward, 0);
  EXPECT_FALSE(fresh->IsRewarded);
  EXPECT_FALSE(fresh->isGamePause);
}

// Bindings find these methods by string, so renaming one compiles without complaint but leaves its
// button or caller without a target. Keep the names here and in the method table in step.
TEST_F(GameManagerTest, ButtonsAndOtherCallersReachTheMethodsByName) {
  for (const char* name : {"pause", "Resume", "ReloadWeapon", "Home", "Restart", "Next", "VictoryPanel", "LevelLose",
                           "ShowHealthBtnPopup", "StopHealthBtnPopup", "RestoreTimeScale"})
    EXPECT_TRUE(gm->GetMethodTable().Find(name)) << name;
}

// The save sees the whole victory or none of it: every write is made inside one transaction,
// committed before the victory is announced.
TEST_F(GameManagerTest, VictorySavesEverythingInOneCommitBeforeAnnouncingIt) {
  SetProgress(1);
  DataController::SetCash(50);
  Begin();
  struct Seen {
    // The default of -1 is impossible for a transaction depth, so a hook or event that did not
    // fire cannot pass for a depth of 0.
    int depth = -1;
    int cash = -1;
  } duringPayout, atAnnouncement;
  missions->onUpdate = [&] { duringPayout = {store->TransactionDepth(), DataController::Cash()}; };
  Events(game).Subscribe([&](const GameplayEvent& e) {
    if (e.name == "victory_panel") atAnnouncement = {store->TransactionDepth(), DataController::Cash()};
  });
  // A single call triggers both probes: the mission display's hook during the payout, then the
  // victory event after it. Depth 1 followed by 0 shows that the commit lies between them.
  gm->VictoryPanel();
  EXPECT_EQ(duringPayout.depth, 1) << "progress is saved inside the payout's transaction";
  EXPECT_EQ(atAnnouncement.depth, 0) << "committed before the announcement";
  EXPECT_EQ(atAnnouncement.cash, 50 + 120);
  EXPECT_EQ(store->TransactionDepth(), 0);
  EXPECT_FALSE(DataController::Tutorial());
}

// Sums must stop at the largest int, since signed overflow is undefined in C++ and could otherwise
// save a negative balance. Cash starts 100 below the limit and earns far more, so it ends exactly
// there; completedLevel stays at the limit instead of wrapping when one is added.
TEST_F(GameManagerTest, VictoryAtTheIntegerLimitsHoldsTheSavedValuesThere) {
  constexpr int kMax = std::numeric_limits<int>::max();
  SetProgress(kMax);
  DataController::SetCash(kMax - 100);
  DataController::SetGold(kMax);
  DataController::SetLevelComplete(kMax);
  DataController::SetLevelRewardWeaponCompleteIndex(kMax);
  Begin();
  // Each of these fills an int by itself, so the reward total has to be held back while it is
  // being summed, before it ever reaches the saved cash.
  gm->HeadShotCount = kMax;
  gm->EnemiesKillReward = kMax;
  gm->VictoryPanel();
  EXPECT_EQ(gm->TotalCashReward, kMax);
  EXPECT_EQ(DataController::Cash(), kMax);
  EXPECT_EQ(DataController::Gold(), kMax);
  EXPECT_EQ(DataController::LevelComplete(), kMax);
  EXPECT_EQ(DataController::LevelRewardWeaponCompleteIndex(), kMax);
  EXPECT_EQ(gm->completedLevel, kMax);
  EXPECT_EQ(Progress(), 5) << "progress stays within the mode's levels";
}

}  // namespace
}  // namespace bh::test
