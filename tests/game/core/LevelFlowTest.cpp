/*
 * Plays whole levels through a LevelManagerBrasshold, with recording actors as player, crosshair,
 * HUD and enemies, and checks wave order, what holds a wave up, tasks, cutscenes and victory.
 * BuildLevel prepares a hidden level, the test adjusts it, and StartLevel shows it and runs a
 * frame. The test then steps past the wave's delay and uses Kill, which empties an enemy's health
 * and reports the death so that the level tests the wave again. Outcomes are read from gameplay
 * events, logged warnings, the actors' records and the active flags of scene objects.
 */
#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/roles/LevelHud.h"
#include "game/enemies/roles/WaveEnemy.h"
#include "game/player/roles/LevelCrosshair.h"
#include "game/player/roles/LevelGun.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/EngineServices.h"
#include "platform/camera/CutscenePlayer.h"
#include "platform/core/Game.h"
#include "platform/ui/Button.h"

namespace bh::test {
namespace {

// Recording actors in the roles the level flow drives.
class TestPlayer : public LevelPlayer {
  BH_COMPONENT(TestPlayer, LevelPlayer)
 public:
  // Commands in the order received, so back() is the latest one and a search tells whether one was
  // ever given.
  std::vector<std::string> calls;
  // The shelter's name goes into the record so that a test can tell which wave sent the player.
  // The point must not be null.
  void MoveToCover(Transform* point) override { calls.push_back("MoveToCover " + point->GetName()); }
  void StopShootingAndTakeShelter() override { calls.push_back("StopShooting"); }
  void ShowWeapon() override { calls.push_back("ShowWeapon"); }
  void EnableNavigation(bool on) override { calls.push_back(on ? "NavOn" : "NavOff"); }
  void SetAnimatorBool(const std::string& name, bool v) override { calls.push_back(name + (v ? "=true" : "=false")); }
  void TakeDamage(float) override { calls.push_back("TakeDamage"); }
};

// Counts the requests to stick to a target. The target list itself, nearByEnemies, comes from the
// role and is filled and emptied by the level.
class TestCrosshair : public LevelCrosshair {
  BH_COMPONENT(TestCrosshair, LevelCrosshair)
 public:
  int sticks = 0;
  void StickToTarget() override { ++sticks; }
};

class TestHud : public LevelHud {
  BH_COMPONENT(TestHud, LevelHud)
 public:
  // Negative until the panel is requested, so a test can tell "not yet" from a time. It holds
  // unscaled time because the panel's delay is measured while the time scale is 0.
  double victoryPanelAt = -1;
  void VictoryPanel() override { victoryPanelAt = GetGame().Time().unscaledTime; }
  void ShowHealthBtnPopup() override {}
  void StopHealthBtnPopup() override {}
  void LevelLose() override {}
};

// Answers the level's questions about an enemy from plain fields, so a test can combine health,
// scripted cover and lock freely. HoldsUpWave is not overridden here, which leaves that decision
// to the role's own rule unless a derived kind replaces it.
class TestEnemy : public WaveEnemy {
  BH_COMPONENT(TestEnemy, WaveEnemy)
 public:
  float health = 100;
  bool scripted = false;
  bool locked = false;
  int coverChanges = 0;
  float WaveHealth() const override { return health; }
  bool IsScriptedCover() const override { return scripted; }
  bool IsHealthLocked() const override { return locked; }
  void StartCoverChange() override { ++coverChanges; }
};

// Another kind of enemy: counted beside a TestEnemy on the same wave member.
class OtherKindEnemy : public TestEnemy {
  BH_COMPONENT(OtherKindEnemy, TestEnemy)
};

class LevelFlowTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  std::vector<GameplayEvent> events;
  std::vector<std::string> warnings;
  LevelManagerBrasshold* level = nullptr;
  TestPlayer* player = nullptr;
  TestCrosshair* crosshair = nullptr;
  TestHud* hud = nullptr;
  // Indexed by wave number, which is how Enemy finds the members of a wave.
  std::vector<GameObject*> groups;
  std::vector<Transform*> shelters;

  void SetUp() override {
    InstallEngineServices(game);
    // Both subscriptions are made before any level exists, so events and warnings from its start
    // are recorded too.
    Events(game).Subscribe([this](const GameplayEvent& e) { events.push_back(e); });
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
    DataController::SetTutorialMission(false);
  }

  // A level of 'waves' waves of 'perWave' enemies each; shelters 10 m apart along Z.
  void BuildLevel(int waves, int perWave, bool withPlayer = true) {
    // Without a player, the player, crosshair and hud pointers all stay null, so such a test must
    // not touch them. Nothing here hands the actors to the level; they stand in the scene for it
    // to find.
    if (withPlayer) {
      player = game.CreateGameObject("Player")->AddComponent<TestPlayer>();
      crosshair = game.CreateGameObject("Crosshair")->AddComponent<TestCrosshair>();
      hud = game.CreateGameObject("GameManager")->AddComponent<TestHud>();
      hud->VictoryAnim = game.CreateGameObject("VictoryAnim");
      // The banner starts hidden and the gameplay UI starts shown, so a change of either flag is
      // the level's doing.
      hud->VictoryAnim->SetActive(false);
      hud->GameplayUI = game.CreateGameObject("GameplayUI");
    }
    GameObject* root = game.CreateGameObjectForBuild("Level 1");
    // Hidden before ActivateBuilt, so the level does not start there. That leaves a gap before
    // StartLevel in which tests edit the patches, attach cutscenes or add actors.
    root->SetActive(false);
    GameObject* start = game.CreateGameObjectForBuild("Start", root->GetTransform());
    level = root->AddComponent<LevelManagerBrasshold>();
    level->playerPositionAndRotation = start->GetTransform();
    for (int w = 0; w < waves; ++w) {
      GameObject* shelter = game.CreateGameObjectForBuild("Shelter " + std::to_string(w), root->GetTransform());
      // Wave 0's shelter falls on the start point, so the player is already there when the level
      // starts. Wave 1's lies at Z = 10 and needs a run.
      shelter->GetTransform()->SetLocalPosition({0, 0, 10.0f * static_cast<float>(w)});
      shelters.push_back(shelter->GetTransform());
      GameObject* group = game.CreateGameObjectForBuild("Wave " + std::to_string(w), root->GetTransform());
      // The level shows the group itself once the patch's delay of one second has passed.
      group->SetActive(false);
      groups.push_back(group);
      for (int e = 0; e < perWave; ++e) {
        GameObject* enemy = game.CreateGameObjectForBuild("Enemy " + std::to_string(e), group->GetTransform());
        enemy->AddComponent<TestEnemy>();
        // The aim point sits under Body, two levels below the wave member, so a search of direct
        // children alone would miss it.
        game.CreateGameObjectForBuild("ShootTarget",
                                      game.CreateGameObjectForBuild("Body", enemy->GetTransform())->GetTransform());
      }
      EnemyPatch p;
      p.enemyPatch = group;
      p.PatchActiveDelay = 1.0f;
      p.playerPosition = shelter->GetTransform();
      level->Patches.push_back(p);
    }
    game.ActivateBuilt(*root);
  }
  // The level starts when its root is shown. The extra frame lets its start-up work run before the
  // test looks at the results.
  void StartLevel() {
    level->GetGameObject()->SetActive(true);
    game.Frame();
  }
  // Children are indexed in order of creation, and the lookup also works while the group is
  // hidden. Members that a test adds later come after the perWave built ones, so the indices of
  // those stay valid.
  TestEnemy* Enemy(int wave, int index) {
    return groups[wave]->GetTransform()->GetChild(index)->GetGameObject()->GetComponent<TestEnemy>();
  }
  // Health has to be zero before the report, because the report is when the level tests the wave.
  // The object stays in its group as a dead body.
  void Kill(TestEnemy* e) {
    e->health = 0;
    level->OnEnemyDeath();
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (auto& e : events) n += e.name == name;
    return n;
  }
};

TEST_F(LevelFlowTest, WavesRunInOrderAndTheLastOneStartsTheVictory) {
  BuildLevel(2, 2);
  StartLevel();
  EXPECT_EQ(Count("level_started"), 1);
  EXPECT_EQ(level->enemiesTarget, player->AiTarget);
  EXPECT_FALSE(groups[0]->ActiveSelf()) << "the group waits for its delay";
  // 1.1 s is just past the one-second delay of the wave.
  game.StepSeconds(1.1);
  EXPECT_TRUE(groups[0]->ActiveSelf());
  EXPECT_EQ(crosshair->nearByEnemies.size(), 2u);
  EXPECT_EQ(crosshair->nearByEnemies[0]->GetName(), "ShootTarget") << "found among descendants";
  EXPECT_EQ(crosshair->sticks, 1);

  Kill(Enemy(0, 0));
  EXPECT_EQ(level->currentPatchIndex, 0) << "one enemy still alive";
  Kill(Enemy(0, 1));
  EXPECT_EQ(level->currentPatchIndex, 1);
  EXPECT_TRUE(crosshair->nearByEnemies.empty()) << "emptied for the new wave";
  EXPECT_NE(std::find(player->calls.begin(), player->calls.end(), "MoveToCover Shelter 1"), player->calls.end());
  EXPECT_FALSE(player->isAiStartFire);

  game.StepSeconds(1.1);
  Kill(Enemy(1, 0));
  Kill(Enemy(1, 1));
  EXPECT_EQ(level->currentPatchIndex, 0) << "the end of the last wave resets the index";
  EXPECT_EQ(Count("wave_cleared"), 2);

  // The victory banner 2.5 s of game time after the last kill, the panel 2 s of real time later.
  const double lastKillAt = game.Time().time;
  while (!hud->VictoryAnim->ActiveSelf() && game.Time().time < lastKillAt + 5) game.Frame();
  // The tolerance is one frame at 60 frames a second plus rounding, since the banner can only
  // appear on a frame. The loop above gives up after 5 s, so a banner that never comes fails here
  // instead of hanging the test.
  EXPECT_NEAR(game.Time().time - lastKillAt, 2.5, 1.0 / 60 + 1e-6);
  EXPECT_FALSE(hud->GameplayUI->ActiveSelf());
  double bannerAt = game.Time().unscaledTime;
  game.Time().timeScale = 0.0f;  // the panel delay runs in real time
  // The two steps bracket the 2 s delay: nothing at 1.9 s, the panel by 2.1 s.
  game.StepSeconds(1.9);
  EXPECT_LT(hud->victoryPanelAt, 0);
  game.StepSeconds(0.2);
  EXPECT_NEAR(hud->victoryPanelAt - bannerAt, 2.0, 1.0 / 60 + 1e-6);
}

TEST_F(LevelFlowTest, ShelterWithinHalfAUnitRaisesOnReachedAtOnce) {
  BuildLevel(1, 1);
  int reached = 0;
  level->Patches[0].OnReached.AddListener([&] { ++reached; });
  level->Patches[0].playerPosition->SetPosition({0.3f, 0, 0.3f});  // 0.42 from the start point
  StartLevel();
  EXPECT_EQ(reached, 1);
  // Searching backwards from position 0 matches only at the start of the string, so this counts
  // the calls that begin with MoveToCover, whatever the shelter.
  EXPECT_EQ(
      std::count_if(player->calls.begin(), player->calls.end(), [](auto& c) { return c.rfind("MoveToCover", 0) == 0; }),
      0);

  level->Patches[0].playerPosition->SetPosition({0.6f, 0, 0});
  // Activating the same wave again repeats the distance test with the shelter now 0.6 away, over
  // the 0.5 limit.
  level->ActivatePatch();
  EXPECT_EQ(reached, 1) << "more than half a unit away: the player runs there instead";
  EXPECT_EQ(player->calls.back(), "MoveToCover Shelter 0");
}

TEST_F(LevelFlowTest, DeathReportWhileTheGroupIsHiddenDoesNotClearTheWave) {
  // The last body of the previous wave is removed while the next wave waits for its delay.
  BuildLevel(2, 1);
  StartLevel();
  // Wave 0's only enemy is alive but inside a hidden group. A test that looked only at visible
  // enemies would find none and wrongly clear the wave.
  level->OnEnemyDeath();
  EXPECT_EQ(level->currentPatchIndex, 0) << "the wave's enemies have not appeared yet";
  game.StepSeconds(1.5);
  ASSERT_TRUE(groups[0]->ActiveSelf());
  // The group is visible now, so the report is taken into account, and the living enemy is what
  // keeps the index at 0.
  level->OnEnemyDeath();
  EXPECT_EQ(level->currentPatchIndex, 0) << "its enemy is alive";
  Kill(Enemy(0, 0));
  EXPECT_EQ(level->currentPatchIndex, 1);
}

// The wave's group stands in the scene already (authored shown); its one enemy goes during the
// wave's delay, so no report follows once the group is shown. Parameter: the enemy's object is
// removed rather than left dead.
class LevelFlowEarlyLossTest : public LevelFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelFlowEarlyLossTest, EnemyLostBeforeItsGroupAppearedIsCountedWhenTheGroupShows) {
  BuildLevel(2, 1);
  groups[0]->SetActive(true);
  StartLevel();
  // Both branches report the loss during the delay, when it must not count yet. In the removal
  // case a frame runs first so that the object is gone before the report.
  if (GetParam()) {
    game.Destroy(Enemy(0, 0)->GetGameObject());
    game.Frame();
    level->OnEnemyDeath();
  } else {
    Kill(Enemy(0, 0));
  }
  EXPECT_EQ(level->currentPatchIndex, 0) << "not before the group is shown";
  // No report is made in this step. The index can move only because the level tests the wave
  // itself on showing the group.
  game.StepSeconds(1.1);
  EXPECT_EQ(level->currentPatchIndex, 1) << "re-tested when the group was shown";
  EXPECT_EQ(Count("wave_cleared"), 1);
}

INSTANTIATE_TEST_SUITE_P(LevelFlowTest, LevelFlowEarlyLossTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "removed" : "killed"; });

TEST_F(LevelFlowTest, ChildrenWithoutEnemyComponentsAreIgnoredAndDeadOnesCount) {
  BuildLevel(1, 2);
  // The crate has neither an enemy component nor a ShootTarget: it must cost no more than a
  // warning and must not hold up the wave.
  GameObject* scenery = game.CreateGameObject("Crate", groups[0]->GetTransform());
  StartLevel();
  game.StepSeconds(1.1);
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Child named 'ShootTarget' not found in: Crate"),
            warnings.end());
  // A child whose every component is dead counts as dead, even with two kinds on it.
  auto* second = Enemy(0, 1)->GetGameObject()->AddComponent<OtherKindEnemy>();
  second->health = 0;
  // The second member now carries one dead component and one still at health 100, so the wave
  // stays at index 0 until the living one is killed too.
  Kill(Enemy(0, 0));
  EXPECT_EQ(level->currentPatchIndex, 0);
  Kill(Enemy(0, 1));
  EXPECT_EQ(Count("wave_cleared"), 1);
  (void)scenery;
}

// Kinds that decide for themselves whether they hold up their wave.
class BystanderEnemy : public TestEnemy {
  BH_COMPONENT(BystanderEnemy, TestEnemy)
 public:
  bool HoldsUpWave() const override { return false; }
};
// Here the fire decides, not the health: a wreck with no health left still holds its wave while
// burning is true.
class WreckEnemy : public TestEnemy {
  BH_COMPONENT(WreckEnemy, TestEnemy)
 public:
  bool burning = true;
  bool HoldsUpWave() const override { return burning; }
};

// One kind of enemy and the expected outcome. The add function attaches the component and returns
// it as a TestEnemy, so a single test body serves kinds of different types.
struct WaveKindCase {
  const char* name;
  TestEnemy* (*add)(GameObject&);
  bool clearedWithItAlive;
};

class WaveKindTest : public LevelFlowTest, public ::testing::WithParamInterface<WaveKindCase> {};

TEST_P(WaveKindTest, TheKindSaysWhetherItHoldsUpItsWave) {
  BuildLevel(1, 1);
  // The custom enemy sits two levels below its wave member.
  GameObject* member = game.CreateGameObject("Member", groups[0]->GetTransform());
  GetParam().add(*game.CreateGameObject("Rider", member->GetTransform()));
  StartLevel();
  game.StepSeconds(1.1);
  // Only the ordinary enemy dies. The rider keeps its health of 100, so its own HoldsUpWave answer
  // decides between one clear and none.
  Kill(Enemy(0, 0));
  EXPECT_EQ(Count("wave_cleared"), GetParam().clearedWithItAlive ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WaveKindTest,
    ::testing::Values(WaveKindCase{"PlainEnemy",
                                   [](GameObject& o) -> TestEnemy* { return o.AddComponent<TestEnemy>(); }, false},
                      WaveKindCase{"NeverHoldsUp",
                                   [](GameObject& o) -> TestEnemy* { return o.AddComponent<BystanderEnemy>(); }, true},
                      WaveKindCase{"HoldsUpWhileBurning",
                                   [](GameObject& o) -> TestEnemy* { return o.AddComponent<WreckEnemy>(); }, false}),
    [](const ::testing::TestParamInfo<WaveKindCase>& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, AKindCanHoldUpItsWaveAfterItsHealthIsGone) {
  BuildLevel(1, 1);
  // The wreck shares an object with an ordinary TestEnemy, and Kill empties only the latter's
  // health, so the wreck's is set separately below.
  auto* wreck = Enemy(0, 0)->GetGameObject()->AddComponent<WreckEnemy>();
  StartLevel();
  game.StepSeconds(1.1);
  Kill(Enemy(0, 0));
  wreck->health = 0;
  level->OnEnemyDeath();
  EXPECT_EQ(Count("wave_cleared"), 0) << "dead but still burning: it holds the wave";
  wreck->burning = false;
  // The level tests the wave when a death is reported, so the changed flag is followed by another
  // report.
  level->OnEnemyDeath();
  EXPECT_EQ(Count("wave_cleared"), 1);
}

TEST_F(LevelFlowTest, EnemiesOutsideTheWaveOrHiddenDoNotHoldItUp) {
  BuildLevel(2, 1);
  game.CreateGameObject("Wanderer")->AddComponent<TestEnemy>();  // alive, in no wave
  StartLevel();
  game.StepSeconds(1.1);
  GameObject* reserve = game.CreateGameObject("Reserve", groups[0]->GetTransform());
  reserve->AddComponent<TestEnemy>();
  reserve->SetActive(false);  // a hidden member of the wave does not count
  // Three enemies are still alive after this kill: the wanderer, the hidden reserve and the one in
  // wave 1. None of them may keep wave 0 from clearing.
  Kill(Enemy(0, 0));
  EXPECT_EQ(Count("wave_cleared"), 1) << "the next wave's enemies and the wanderer are not this wave's";
}

TEST_F(LevelFlowTest, ScriptedCoverSoldierIsRegisteredAndHoldsWavesUntilLocked) {
  BuildLevel(3, 1);
  TestEnemy* special = Enemy(0, 0)->GetGameObject()->GetComponent<TestEnemy>();
  // Set while the group is still hidden, so the soldier is already scripted when the level first
  // meets it.
  special->scripted = true;
  GameObject* extra = game.CreateGameObject("Grunt", groups[0]->GetTransform());
  auto* grunt = extra->AddComponent<TestEnemy>();
  StartLevel();
  game.StepSeconds(1.1);

  // The grunt is dead, which leaves the special soldier as the only one holding wave 0.
  Kill(grunt);
  EXPECT_EQ(level->SpecialSoldier.Get(), special) << "registered the first time the test meets it";
  EXPECT_EQ(level->currentPatchIndex, 0) << "an unlocked special soldier holds the wave, whatever its health";

  special->locked = true;  // locked at a health step: no longer holds the wave
  level->OnEnemyDeath();
  EXPECT_EQ(level->currentPatchIndex, 1);
  EXPECT_EQ(special->coverChanges, 1) << "told to change cover when the next wave starts";
  game.StepSeconds(1.1);
  auto& targets = crosshair->nearByEnemies;
  // One aim point belongs to wave 1's enemy and the other to the soldier carried over from wave 0.
  // The grunt never had one.
  EXPECT_EQ(targets.size(), 2u) << "the special soldier's aim point joins the new wave's";

  special->locked = false;  // unlocked and alive: holds every wave it is counted in
  // Wave 1's own enemy is dead after this, so only the unlocked soldier from the earlier wave
  // keeps the index at 1.
  Kill(Enemy(1, 0));
  EXPECT_EQ(level->currentPatchIndex, 1);
  // With its health gone the soldier lets wave 1 go although it is unlocked, and the index moves
  // from 1 to 2.
  special->health = 0;
  level->OnEnemyDeath();
  EXPECT_EQ(level->currentPatchIndex, 2);
}

TEST_F(LevelFlowTest, TaskWaveBlocksFiringUntilTheTaskResolves) {
  BuildLevel(1, 1);
  // Adds nothing to the role: the test only needs a gun in the scene whose isPatchTask flag the
  // level can set.
  class TestGun : public LevelGun {
    BH_COMPONENT(TestGun, LevelGun)
  };
  auto* gun = game.CreateGameObject("Gun")->AddComponent<TestGun>();
  level->Patches[0].istask = true;
  // With the shelter on the start point there is no run to cover, so the task's order to stop
  // shooting is expected as the last call.
  level->Patches[0].playerPosition->SetPosition({0, 0, 0});
  // Starts as true so that the level's switching it off for the task can be seen.
  player->isAiStartFire = true;
  StartLevel();
  EXPECT_TRUE(gun->isPatchTask);
  EXPECT_FALSE(player->isAiStartFire);
  EXPECT_EQ(player->calls.back(), "StopShooting");
  // Starting the task hides the gameplay UI. Completing it brings the UI back, clears the task
  // flags on patch and gun, and allows firing again.
  level->TaskActivate();
  EXPECT_FALSE(hud->GameplayUI->ActiveSelf());
  level->TaskCompelte();
  EXPECT_FALSE(level->Patches[0].istask);
  EXPECT_FALSE(gun->isPatchTask);
  EXPECT_TRUE(player->isAiStartFire);
  EXPECT_TRUE(hud->GameplayUI->ActiveSelf());
}

TEST_F(LevelFlowTest, RunsWithoutPlayerCrosshairOrHud) {
  BuildLevel(1, 1, false);
  StartLevel();
  game.StepSeconds(1.1);
  EXPECT_TRUE(groups[0]->ActiveSelf());
  Kill(Enemy(0, 0));
  // Long enough to pass the 2.5 s between the last kill and the victory, which must be announced
  // even with no HUD to show it.
  game.StepSeconds(3.0);
  EXPECT_EQ(Count("victory_sequence"), 1);
  level->OnEnemyDeath();  // a late report after the level ended is not a second clear
  EXPECT_EQ(Count("wave_cleared"), 1);
}

class LevelCutsceneTest : public LevelFlowTest {
 protected:
  // Fills one of the level's cutscene slots, so call it after BuildLevel and before StartLevel.
  // The object is hidden before it is activated because showing it is what starts playback; the
  // level does that when the cutscene is due.
  CutscenePlayer* AddCutscene(Handle<CutscenePlayer>& slot, float seconds) {
    GameObject* go = game.CreateGameObjectForBuild("Cutscene");
    go->SetActive(false);
    auto* c = go->AddComponent<CutscenePlayer>();
    c->duration = seconds;
    game.ActivateBuilt(*go);
    slot = c;
    return c;
  }
  // Needs a level built with a player, since it writes to hud. The button starts hidden and the
  // camera shown, the opposite of what the level sets during a cutscene or once the skip delay is
  // over.
  void AddSkipButton() {
    GameObject* skip = game.CreateGameObject("SkipBtn");
    skip->AddComponent<Button>();
    skip->SetActive(false);
    hud->SkipBtn = skip;
    hud->PlayerCamera = game.CreateGameObject("PlayerCamera");
  }
};

TEST_F(LevelCutsceneTest, OpeningCutsceneHidesTheHudAndTheFirstWaveWaitsForItsEnd) {
  BuildLevel(1, 1);
  AddSkipButton();
  CutscenePlayer* cutscene = AddCutscene(level->StartCutscene, 3.0f);
  StartLevel();
  EXPECT_TRUE(cutscene->GetGameObject()->ActiveSelf()) << "shown, so it plays";
  EXPECT_FALSE(hud->GameplayUI->ActiveSelf());
  EXPECT_FALSE(hud->PlayerCamera->ActiveSelf());
  EXPECT_EQ(Count("wave_activated"), 0);
  // Just past the cutscene's 3 s, so it ends by itself without the skip button.
  game.StepSeconds(3.1);
  EXPECT_FALSE(cutscene->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(hud->GameplayUI->ActiveSelf());
  EXPECT_TRUE(hud->PlayerCamera->ActiveSelf());
  EXPECT_EQ(Count("wave_activated"), 1) << "the end is handled once though hiding the cutscene reports a stop too";
}

TEST_F(LevelCutsceneTest, SkipButtonAppearsAfterEightRealSecondsAndEndsTheCutscene) {
  BuildLevel(1, 1);
  AddSkipButton();
  // At 30 s the cutscene cannot end by itself within the test, so its end must come from the
  // button.
  CutscenePlayer* cutscene = AddCutscene(level->StartCutscene, 30.0f);
  StartLevel();
  // The two steps bracket the 8 s delay: hidden at 7.9 s, shown by 8.1 s.
  game.StepSeconds(7.9);
  EXPECT_FALSE(hud->SkipBtn->ActiveSelf());
  game.StepSeconds(0.2);
  EXPECT_TRUE(hud->SkipBtn->ActiveSelf());
  hud->SkipBtn->GetComponent<Button>()->Press();
  EXPECT_FALSE(hud->SkipBtn->ActiveSelf());
  EXPECT_FALSE(cutscene->GetGameObject()->ActiveSelf());
  // The level has hidden the button, so the test shows it again by hand to make the second press
  // possible.
  hud->SkipBtn->SetActive(true);
  hud->SkipBtn->GetComponent<Button>()->Press();  // the handler is detached: a second press does nothing
  EXPECT_EQ(Count("wave_activated"), 1);
}

TEST_F(LevelCutsceneTest, ClosingCutsceneRunsBeforeTheVictory) {
  BuildLevel(1, 1);
  AddSkipButton();
  CutscenePlayer* cutscene = AddCutscene(level->EndCutscene, 2.0f);
  StartLevel();
  game.StepSeconds(1.1);
  Kill(Enemy(0, 0));
  // Counted from the kill, the cutscene starts at 1.5 s, so it is still hidden at 1.4 s and
  // playing at 1.6 s. It lasts 2 s and ends at about 3.5 s, and the victory has begun by the check
  // at 3.7 s with no second wait of 2.5 s.
  game.StepSeconds(1.4);
  EXPECT_FALSE(cutscene->GetGameObject()->ActiveSelf()) << "starts 1.5 s after the last kill";
  game.StepSeconds(0.2);
  EXPECT_TRUE(cutscene->IsPlaying());
  EXPECT_FALSE(hud->GameplayUI->ActiveSelf());
  EXPECT_EQ(Count("victory_sequence"), 0);
  game.StepSeconds(2.1);
  EXPECT_EQ(Count("victory_sequence"), 1);
  EXPECT_TRUE(hud->VictoryAnim->ActiveSelf());
  EXPECT_FALSE(cutscene->GetGameObject()->ActiveSelf());
}

// A cutscene shorter than its skip delay ends on its own: the skip button must not come up over
// what follows. Parameter: the closing cutscene (5 s delay) rather than the opening one (8 s).
class LevelCutsceneSkipTest : public LevelCutsceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelCutsceneSkipTest, SkipButtonStaysHiddenAfterTheCutsceneEndedOnItsOwn) {
  const bool closing = GetParam();
  BuildLevel(1, 1);
  AddSkipButton();
  // Both operands are handles of the level, so the conditional yields a reference and AddCutscene
  // fills the chosen slot itself, not a copy.
  CutscenePlayer* cutscene = AddCutscene(closing ? level->EndCutscene : level->StartCutscene, 2.0f);
  StartLevel();
  // The closing cutscene only comes after the last wave, so the wave is cleared first and then its
  // 1.5 s lead is stepped over.
  if (closing) {
    game.StepSeconds(1.1);
    Kill(Enemy(0, 0));
    game.StepSeconds(1.6);
    ASSERT_TRUE(cutscene->IsPlaying());
  }
  game.StepSeconds(2.1);
  ASSERT_FALSE(cutscene->GetGameObject()->ActiveSelf()) << "ended on its own";
  EXPECT_EQ(Count(closing ? "victory_sequence" : "wave_activated"), 1);
  // Goes well beyond the moment the button would have been due. For the opening cutscene that is 8
  // s after the start, and the test has then run for 11.1 s; for the closing one it is 6.5 s after
  // the kill, against 12.7 s.
  game.StepSeconds(9.0);
  EXPECT_FALSE(hud->SkipBtn->ActiveSelf()) << "the skip timer went with the cutscene";
}

// The parameter's name becomes part of the test's name, so a failure tells which of the two
// cutscenes it concerns.
INSTANTIATE_TEST_SUITE_P(LevelCutsceneTest, LevelCutsceneSkipTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "closing" : "opening"; });

}  // namespace
}  // namespace bh::test
