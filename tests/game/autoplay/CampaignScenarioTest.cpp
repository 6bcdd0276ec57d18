#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "platform/save/SqlitePreferenceStore.h"

extern char** environ;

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
  {
    auto opened = SqlitePreferenceStore::Open(path);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    SessionOptions o;
    o.consoleLog = false;
    o.prefs = std::move(opened.store);
    ContentError e;
    auto session = GameSession::Create(std::move(o), &e);
    ASSERT_NE(session, nullptr) << e.ToString();
    std::vector<std::string> levels;
    Events(session->GetGame()).Subscribe([&](const GameplayEvent& ev) {
      if (ev.name == "victory_panel") panels.push_back(ev);
      if (ev.name == "level_started") levels.push_back(ev.fields["level"]);
    });
    AutoplayBot::Install(session->GetGame());
    session->StartFromSave();
    while (panels.size() < 3 && session->GetGame().Time().time < 900) session->StepSeconds(0.5);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(levels, (std::vector<std::string>{"Tutorial Level", "Level 1", "Level 2"}));
  }
  int paid = 0;
  for (const auto& p : panels) paid += p.fields["cash"].get<int>();
  EXPECT_EQ(paid, 100 + 120 + 150) << "each level's cash reward (these enemies pay no kill cash)";
  auto reopened = SqlitePreferenceStore::Open(path);
  ASSERT_NE(reopened.store, nullptr) << reopened.error;
  EXPECT_TRUE(reopened.warnings.empty());
  const SavedProgress saved = ReadSave(*reopened.store);
  EXPECT_EQ(saved.cash, paid);
  EXPECT_EQ(saved.progress, 2) << "the tutorial stores no progress";
  EXPECT_EQ(saved.levelsWon, 3);
  EXPECT_FALSE(saved.tutorial);
  EXPECT_FALSE(saved.tutorialMission);
  reopened.store.reset();
  fs::remove_all(dir);
}

TEST(CampaignScenarioTest, SoldierKilledByDamageEndsInTheDefeatPanelAndTheBotRestartsTheLevel) {
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  auto session = GameSession::Create(std::move(o), &e);
  ASSERT_NE(session, nullptr) << e.ToString();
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
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  auto session = GameSession::Create(std::move(o), &e);
  ASSERT_NE(session, nullptr) << e.ToString();
  Game& game = session->GetGame();
  int waves = -1, cleared = 0, victories = 0, defeats = 0;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    if (ev.name == "level_started") waves = ev.fields["waves"];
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

// The headless game with the bot, as a separate process on a data folder, its events in a file.
pid_t StartGame(const std::string& dataDir, const std::string& eventsFile) {
  std::vector<std::string> args = {BRASSHOLD_GAME_EXE, "play", "--headless", "--autoplay", "--data-dir", dataDir, "--events", eventsFile};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&quiet);
  return pid;
}

std::vector<nlohmann::json> ReadEvents(const std::string& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) lines.push_back(j);  // the kill may cut the last line short
  }
  return lines;
}

bool Contains(const std::string& file, const std::string& text) {
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.find(text) != std::string::npos;
}

// Waits until the events file names the event, or the deadline passes; true when it did.
bool WaitForEvent(const std::string& file, const std::string& event, std::chrono::steady_clock::time_point deadline) {
  const std::string quoted = "\"" + event + "\"";
  while (!Contains(file, quoted))
    if (std::chrono::steady_clock::now() > deadline) return false;
    else std::this_thread::sleep_for(std::chrono::microseconds(100));
  return true;
}

TEST(CampaignScenarioTest, KilledDuringAVictoryTheSaveOpensCleanlyWithEverythingWrittenBeforeTheKill) {
  using Clock = std::chrono::steady_clock;
  const std::string dir = TempDir("kill");
  int loggedCash = 0;
  int loggedProgress = 0;
  // The first run measures how long the victory takes from its banner to the panel's payout on
  // this machine (builds and machines differ a lot); each later run is killed at its own share of
  // that gap, before, during and after the payout is written, and starts again on the same save.
  Clock::duration gap{};
  for (double share : {-1.0, 0.0, 0.5, 0.8, 0.9, 0.95, 1.0, 1.05, 1.2, 2.0}) {
    const std::string events = dir + "/events-" + std::to_string(loggedCash) + "-" + std::to_string(share) + ".jsonl";
    const pid_t pid = StartGame(dir, events);
    ASSERT_GT(pid, 0);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(WaitForEvent(events, "victory_sequence", deadline));
    const Clock::time_point banner = Clock::now();
    if (share < 0) {
      ASSERT_TRUE(WaitForEvent(events, "victory_panel", deadline));
      gap = Clock::now() - banner;
    } else {
      std::this_thread::sleep_until(banner + std::chrono::duration_cast<Clock::duration>(gap * share));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended before the kill (share " << share << ")";

    for (const auto& e : ReadEvents(events))
      if (e["event"] == "victory_panel") {
        loggedCash += e["cash"].get<int>();
        loggedProgress = e["progress"].get<int>();
      }
    auto opened = SqlitePreferenceStore::Open(dir + "/save.db");
    ASSERT_NE(opened.store, nullptr) << opened.error;
    EXPECT_TRUE(opened.warnings.empty()) << "killed at share " << share << ": " << opened.warnings.front();
    const SavedProgress saved = ReadSave(*opened.store);
    // What the log reports was written before it was logged; at most one payout more may have
    // reached the disk before its log line did.
    EXPECT_GE(saved.cash, loggedCash) << "share " << share;
    EXPECT_LE(saved.cash, loggedCash + 200) << "share " << share;
    EXPECT_GE(saved.progress, loggedProgress) << "share " << share;
    loggedCash = saved.cash;
    loggedProgress = saved.progress;
  }
  EXPECT_GT(loggedCash, 0) << "some victories were paid";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bh::test
