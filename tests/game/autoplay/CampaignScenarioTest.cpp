#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "platform/save/SqlitePreferenceStore.h"
#include "support/QuietSession.h"
#include "support/TracedProcess.h"

namespace bh::test {
namespace {

namespace fs = std::filesystem;

std::string TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("bh-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

struct SavedProgress {
  int cash = 0;
  int progress = 0;
  int levelsWon = 0;
  bool tutorial = true;
  bool tutorialMission = true;
};

// What a kill pays, and a headshot on top of it.
constexpr int kKillCash = 40;
constexpr int kHeadshotCash = 20;
// The largest cash reward of a Desert level, kills aside.
constexpr int kMostLevelCash = 200;

SavedProgress ReadSave(PreferenceStore& store) {
  const std::string flagTrue = "true";
  return {store.GetInt(SaveKeys::Cash, 0), store.GetInt(SaveKeys::EnvironmentProgress("Desert Mission 1", "Desert"), 0),
          store.GetInt(SaveKeys::LevelComplete, 0), store.GetString(SaveKeys::Tutorial, flagTrue) == flagTrue,
          store.GetString(SaveKeys::TutorialMission, flagTrue) == flagTrue};
}

TEST(CampaignScenarioTest, FreshSaveBotWinsTheTutorialAndTwoLevelsAndTheSaveAccountsForTheCash) {
  const std::string dir = TempDir("campaign");
  const std::string path = dir + "/save.db";
  std::vector<GameplayEvent> panels;
  int killCash = 0, spent = 0;
  {
    auto opened = SqlitePreferenceStore::Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    SessionOptions o;
    o.prefs = std::move(opened.store);
    auto session = StartQuietSession(std::move(o));
    ASSERT_NE(session, nullptr);
    std::vector<std::string> levels;
    Events(session->GetGame()).Subscribe([&](const GameplayEvent& ev) {
      if (ev.name == "victory_panel") panels.push_back(ev);
      if (ev.name == "level_started") {
        levels.push_back(ev.fields["level"]);
        // The enemies fire back; the soldier lasts each level, so the bot's wins do not hang on its aim.
        if (PlayerControllerBrasshold* p = PlayerControllerBrasshold::Instance()) p->maxHealth = p->health = 1e7f;
      }
      if (ev.name == "enemy_killed") killCash += kKillCash + (ev.fields.value("headshot", false) ? kHeadshotCash : 0);
      // The bot shops between levels once the kills have paid for a weapon.
      if (ev.name == "weapon_bought" && ev.fields.value("currency", "") == "cash") spent += ev.fields.value("price", 0);
    });
    AutoplayBot::Install(session->GetGame());
    session->StartFromSave();
    while (panels.size() < 3 && session->GetGame().Time().time < 900) session->StepSeconds(0.5);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(levels, (std::vector<std::string>{"Tutorial Level", "Level 1", "Level 2"}));
  }
  int paid = 0;
  for (const auto& p : panels) paid += p.fields["cash"].get<int>();
  EXPECT_GT(killCash, 0);
  EXPECT_EQ(paid, 100 + 120 + 150 + killCash) << "each level's cash reward and the cash of its kills and headshots";
  auto reopened = SqlitePreferenceStore::Open(path);
  ASSERT_NE(reopened.store, nullptr) << reopened.error;
  EXPECT_TRUE(reopened.warnings.empty());
  const SavedProgress saved = ReadSave(*reopened.store);
  EXPECT_EQ(saved.cash, paid - spent) << "what the levels paid, less what the bot spent in the shop";
  EXPECT_EQ(saved.progress, 2) << "the tutorial stores no progress";
  EXPECT_EQ(saved.levelsWon, 3);
  EXPECT_FALSE(saved.tutorial);
  EXPECT_FALSE(saved.tutorialMission);
  reopened.store.reset();
  fs::remove_all(dir);
}

TEST(CampaignScenarioTest, SoldierKilledByDamageEndsInTheDefeatPanelAndTheBotRestartsTheLevel) {
  auto session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  Game& game = session->GetGame();
  std::vector<GameplayEvent> events;
  Events(game).Subscribe([&](const GameplayEvent& ev) { events.push_back(ev); });
  auto first = [&](const std::string& name, size_t from = 0) -> const GameplayEvent* {
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].name == name) return &events[i];
    return nullptr;
  };
  DataController::SetTutorialMission(false);
  AutoplayBot::Install(game);
  session->StartFromSave();
  while (!first("shelter_reached") && game.Time().time < 30) session->StepFrames(1);
  ASSERT_NE(first("shelter_reached"), nullptr);

  // Two heavy hits, as enemy bullets deal them: the soldier dies on the second.
  PlayerControllerBrasshold* soldier = PlayerControllerBrasshold::Instance();
  ASSERT_NE(soldier, nullptr);
  soldier->TakeDamage(soldier->maxHealth * 0.5f);
  EXPECT_FALSE(soldier->isPlayerDie);
  soldier->TakeDamage(soldier->maxHealth * 0.6f);
  ASSERT_TRUE(soldier->isPlayerDie);
  const double diedAt = game.Time().time;
  while (!first("defeat_panel") && game.Time().unscaledTime < diedAt + 10) session->StepFrames(1);
  const GameplayEvent* defeat = first("defeat_panel");
  ASSERT_NE(defeat, nullptr);
  EXPECT_NEAR(defeat->time - diedAt, 2.0, 1.0 / 30);
  EXPECT_EQ(game.Time().timeScale, 0.0f) << "the game stands still behind the panel";
  EXPECT_EQ(first("victory_panel"), nullptr);
  EXPECT_EQ(DataController::Cash(), 0) << "nothing is paid";
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"), 0) << "nothing is saved";
  EXPECT_EQ(DataController::LevelComplete(), 0);

  // The bot presses RESTART as a person would; the same level starts again at full speed.
  const size_t before = events.size();
  session->StepSeconds(5);
  const GameplayEvent* change = first("scene_change", before);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->fields["action"], "Restart");
  const GameplayEvent* again = first("level_started", before);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fields["level"], "Level 1");
  EXPECT_EQ(game.Time().timeScale, 1.0f);
}

TEST(CampaignScenarioTest, SoldierKilledRightAfterTheLastKillStillWinsTheLevel) {
  auto session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  Game& game = session->GetGame();
  int waves = -1, cleared = 0, victories = 0, defeats = 0;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    if (ev.name == "level_started") {
      waves = ev.fields["waves"];
      // The enemies fire back; the soldier lasts the level, so the kill below is the one that counts.
      if (PlayerControllerBrasshold* p = PlayerControllerBrasshold::Instance()) p->maxHealth = p->health = 1e7f;
    }
    cleared += ev.name == "wave_cleared";
    victories += ev.name == "victory_panel";
    defeats += ev.name == "defeat_panel";
  });
  DataController::SetTutorialMission(false);
  AutoplayBot::Install(game);
  session->StartFromSave();
  while (cleared != waves && game.Time().time < 300) session->StepFrames(1);
  ASSERT_EQ(cleared, waves) << "the bot did not clear the level";

  PlayerControllerBrasshold* soldier = PlayerControllerBrasshold::Instance();
  ASSERT_NE(soldier, nullptr);
  soldier->TakeDamage(soldier->maxHealth * 1.1f);  // a bullet already in flight
  ASSERT_TRUE(soldier->isPlayerDie);
  const double diedAt = game.Time().unscaledTime;
  while (victories == 0 && game.Time().unscaledTime < diedAt + 10) session->StepFrames(1);
  EXPECT_EQ(victories, 1);
  EXPECT_EQ(defeats, 0) << "no defeat panel over a won level";
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"), 1);
  EXPECT_EQ(game.Time().timeScale, 1.0f);
}

// The lines the game has added to its events file since the last call (complete lines only).
class EventsFollower {
 public:
  explicit EventsFollower(std::string path) : path_(std::move(path)) {}
  std::vector<nlohmann::json> NewEvents() {
    std::vector<nlohmann::json> events;
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    for (std::string line; std::getline(in, line) && !in.eof(); offset_ += line.size() + 1) {
      nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
      if (e.is_object()) events.push_back(std::move(e));
    }
    return events;
  }

 private:
  std::string path_;
  size_t offset_ = 0;
};

// Where a run of the game is killed: right after it logs 'afterEvent' (saveWrites 0), or right
// after its saveWrites-th write to the save file that follows that event; in any case right after
// it logs 'lastEvent' (by then the moment has passed).
struct KillPoint {
  std::string afterEvent;
  int saveWrites = 0;
  std::string lastEvent;
};

struct KilledRun {
  bool killed = false;
  bool reachedLastEvent = false;
  std::vector<nlohmann::json> events;
};

// Runs the headless game with the bot on the data folder as a traced process and kills it at
// 'point', which the game reaches by its own progress alone, however busy the machine is.
KilledRun RunAndKill(const std::string& dataDir, const std::string& eventsFile, const KillPoint& point,
                     const std::vector<std::string>& moreArgs = {}) {
  KilledRun run;
  TracedProcess game;
  std::string error;
  std::vector<std::string> argv = {BRASSHOLD_GAME_EXE, "play",  "--headless", "--autoplay",
                                   "--data-dir",       dataDir, "--events",   eventsFile};
  argv.insert(argv.end(), moreArgs.begin(), moreArgs.end());
  if (!game.Start(argv, &error)) {
    ADD_FAILURE() << error;
    return run;
  }
  const std::string events = fs::weakly_canonical(eventsFile).string();
  const std::string save = fs::weakly_canonical(dataDir + "/save.db").string();
  EventsFollower follower(eventsFile);
  bool afterEvent = false;
  int saveWrites = 0;
  const TracedProcess::End end = game.RunUntil([&](const TracedProcess::FileWrite& write) {
    if (afterEvent && write.path.rfind(save, 0) == 0) return ++saveWrites == point.saveWrites;
    if (write.path != events) return false;
    for (const nlohmann::json& e : follower.NewEvents()) {
      run.events.push_back(e);
      if (afterEvent && e.value("event", "") == point.lastEvent) return run.reachedLastEvent = true;
      if (!afterEvent && e.value("event", "") == point.afterEvent) afterEvent = true;
    }
    return afterEvent && point.saveWrites == 0;
  });
  run.killed = end == TracedProcess::End::KilledByUs;
  for (const nlohmann::json& e : follower.NewEvents()) run.events.push_back(e);
  return run;
}

// Kills runs of the game one after another on the same save, and after each kill checks the save
// against what the runs logged so far.
class KillSeries {
 public:
  explicit KillSeries(std::string dir) : dir_(std::move(dir)) {}

  // Runs and kills the game at 'point', then checks its save; 'out' tells how far the run got.
  void Run(const KillPoint& point, KilledRun& out) {
    const std::string where = point.afterEvent + " + " + std::to_string(point.saveWrites) + " save writes";
    out = RunAndKill(dir_, dir_ + "/events-" + std::to_string(runs_++) + ".jsonl", point);
    ASSERT_TRUE(out.killed) << "the game ended before the kill at " << where;
    const int cashBefore = loggedCash;
    // The kill cash of the level under way when the game was killed, which its payout adds.
    int pendingKillCash = 0;
    for (const auto& e : out.events) {
      const std::string name = e.value("event", "");
      if (name == "level_started") pendingKillCash = 0;
      if (name == "enemy_killed") pendingKillCash += kKillCash + (e.value("headshot", false) ? kHeadshotCash : 0);
      if (name == "victory_panel") {
        loggedCash += e["cash"].get<int>();
        loggedProgress = e["progress"].get<int>();
        pendingKillCash = 0;
      }
      // The bot shops between levels: a purchase logged was paid before it was logged.
      if (name == "weapon_bought" && e.value("currency", "") == "cash") loggedCash -= e["price"].get<int>();
    }
    auto opened = SqlitePreferenceStore::Open(dir_ + "/save.db");
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_TRUE(opened.warnings.empty()) << "killed at " << where << ": " << opened.warnings.front();
    const SavedProgress saved = ReadSave(*opened.store);
    // What the log reports was written before it was logged; at most one payout more may have
    // reached the disk before its log line did.
    EXPECT_GE(saved.cash, loggedCash) << where;
    EXPECT_LE(saved.cash, loggedCash + kMostLevelCash + pendingKillCash) << where;
    EXPECT_GE(saved.progress, loggedProgress) << where;
    if (loggedCash == cashBefore) ++(saved.cash == loggedCash ? killedBeforeThePayout : killedInsideThePayout);
    loggedCash = saved.cash;
    loggedProgress = saved.progress;
  }

  int loggedCash = 0;
  int loggedProgress = 0;
  // Kills after which no payout was logged, with nothing of it on disk / with some of it on disk.
  int killedBeforeThePayout = 0;
  int killedInsideThePayout = 0;

 private:
  std::string dir_;
  int runs_ = 0;
};

TEST(CampaignScenarioTest, KilledDuringAVictoryTheSaveOpensCleanlyWithEverythingWrittenBeforeTheKill) {
  const std::string dir = TempDir("kill");
  KillSeries series(dir);
  // Each run starts again on the save the last one left. The kill moves one save write further
  // into the victory each run: right after the banner, then after each of the writes that follow
  // it (the payout, the flags), until a run gets as far as the bot's NEXT; then one run is killed
  // right after the panel reports its payout.
  KilledRun run;
  for (int writes = 0; writes < 200 && !run.reachedLastEvent; ++writes) {
    ASSERT_NO_FATAL_FAILURE(series.Run({"victory_sequence", writes, "scene_change"}, run));
  }
  EXPECT_TRUE(run.reachedLastEvent) << "the victories ended within the writes tried";
  ASSERT_NO_FATAL_FAILURE(series.Run({"victory_panel", 0, "scene_change"}, run));
  EXPECT_GT(series.killedBeforeThePayout, 0) << "some kills came after the banner, before anything was paid";
  EXPECT_GT(series.killedInsideThePayout, 0) << "some kills came inside a payout: written, not yet logged";
  EXPECT_GT(series.loggedCash, 0) << "some victories were paid";
  fs::remove_all(dir);
}

// The bot opens the shop on the menu of a save with 300 cash and buys the pump shotgun (250). Runs
// on copies of that save are killed one save write further into the purchase each time, until a
// run reports the purchase; every save left behind has the price paid with the weapon unlocked
// and counted, or none of the three.
TEST(CampaignScenarioTest, KilledDuringAPurchaseTheSaveHasThePriceAndTheWeaponOrNeither) {
  const std::string dir = TempDir("purchase-kill");
  const std::string seed = dir + "/seed.db";
  {
    auto opened = SqlitePreferenceStore::Open(seed);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    opened.store->SetInt(SaveKeys::Cash, 300);
    opened.store->SetString(SaveKeys::TutorialMission, "false");
    opened.store->SetString(SaveKeys::Tutorial, "false");
  }
  constexpr int kShotgun = 3;
  int neither = 0, both = 0;
  KilledRun run;
  for (int writes = 0; writes < 100 && !run.reachedLastEvent; ++writes) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dir + "/save.db" + suffix);
    fs::copy_file(seed, dir + "/save.db");
    run = RunAndKill(dir, dir + "/events-" + std::to_string(writes) + ".jsonl",
                     {"shop_opened", writes, "weapon_bought"}, {"--scene", "1"});
    ASSERT_TRUE(run.killed) << "the game ended before the kill after " << writes << " writes";
    auto opened = SqlitePreferenceStore::Open(dir + "/save.db");
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_TRUE(opened.warnings.empty()) << writes;
    PreferenceStore& save = *opened.store;
    const int cash = save.GetInt(SaveKeys::Cash, -1);
    const int unlocked = save.GetInt(SaveKeys::WeaponUnlocked(kShotgun), 0);
    const int counted = save.GetInt(SaveKeys::StatWeapons, 0);
    if (cash == 300 && unlocked == 0 && counted == 0)
      ++neither;
    else if (cash == 50 && unlocked == 1 && counted == 1)
      ++both;
    else
      ADD_FAILURE() << "killed after " << writes << " writes: cash " << cash << ", unlocked " << unlocked
                    << ", counted " << counted;
  }
  EXPECT_TRUE(run.reachedLastEvent) << "the purchase was made within the writes tried";
  EXPECT_GT(neither, 0) << "some kills came before the purchase reached the disk";
  EXPECT_GT(both, 0) << "the purchase reported is on the disk";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bh::test
