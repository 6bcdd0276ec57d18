// `--autoplay --runs N`: the real game plays its whole run N times headless and prints a table per
// level; the table must agree with the event log of the same runs, and each run starts from the
// save as it was, which the runs leave untouched.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/DataController.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("brasshold_runs_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "save");
  return dir;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Row {
  int wins = 0, defeats = 0, shots = 0, headshots = 0;
  double health = 0, seconds = 0, accuracy = 0;
};

// The table's rows by level name: the name fills the first 16 columns.
std::map<std::string, Row> ParseTable(const std::string& out) {
  std::map<std::string, Row> rows;
  std::istringstream in(out);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("level ", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.size() < 17) continue;
    std::string name = line.substr(0, 16);
    name.erase(name.find_last_not_of(' ') + 1);
    Row r;
    if (std::sscanf(line.c_str() + 16, "%d %d %lf %lf %d %lf%% %d", &r.wins, &r.defeats, &r.health, &r.seconds,
                    &r.shots, &r.accuracy, &r.headshots) == 7)
      rows[name] = r;
  }
  return rows;
}

// The same numbers worked out from the event log.
struct Tally {
  int starts = 0, wins = 0, defeats = 0, shots = 0, hits = 0, headshots = 0;
  double seconds = 0;
  std::vector<double> healthAtWin;
};

std::map<std::string, Tally> TallyEvents(const fs::path& file, std::map<int, std::vector<std::string>>& startsByRun) {
  std::map<std::string, Tally> byLevel;
  std::map<int, std::pair<std::string, double>> current;  // run -> level under way, its start
  std::map<int, double> health;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json e = nlohmann::json::parse(line);
    const std::string name = e["event"];
    const int run = e["run"];
    const double t = e["time"];
    if (name == "level_started") {
      current[run] = {e["level"], t};
      health[run] = 800;  // the soldier's authored health (the "Player Soldier" prefab)
      startsByRun[run].push_back(e["level"]);
      ++byLevel[e["level"]].starts;
      continue;
    }
    if (!current.count(run)) continue;
    Tally& l = byLevel[current[run].first];
    if (name == "shot") l.shots += e["pellets"].get<int>();
    if (name == "player_damaged") health[run] = e["health"];
    // A hit on anything but scenery, the soldier itself, a hostage or a barrel is a hit on an enemy.
    const std::string receiver = e.value("receiver", "");
    if (name == "projectile_hit" && receiver != "none" && receiver != "player" && receiver != "hostage" &&
        receiver != "barrel") {
      ++l.hits;
      if (e["headshot"].get<bool>()) ++l.headshots;
    }
    if (name == "victory_sequence" || name == "player_died") {
      l.seconds += t - current[run].second;
      if (name == "victory_sequence") {
        ++l.wins;
        l.healthAtWin.push_back(health[run]);
      } else {
        ++l.defeats;
      }
      current.erase(run);
    }
  }
  return byLevel;
}

int RunGame(const fs::path& dir, const std::string& args, std::string& out) {
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(BRASSHOLD_GAME_EXE) + " --data-dir " +
                          (dir / "save").string() + " " + args + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  out = ReadAll(dir / "out.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AutoplayRuns, TheTableAgreesWithTheEventLogOfTheSameRuns) {
  const fs::path dir = FreshDir("table");
  const fs::path events = dir / "events.jsonl";
  std::string out;
  ASSERT_EQ(RunGame(dir, "--headless --autoplay --runs 2 --seed 7 --events " + events.string(), out), 0) << out;
  EXPECT_NE(out.find("run 1 (seed 7): Tutorial Level won"), std::string::npos) << out;
  EXPECT_NE(out.find("run 2 (seed 8): Tutorial Level won"), std::string::npos) << out;

  const std::map<std::string, Row> table = ParseTable(out);
  std::map<int, std::vector<std::string>> startsByRun;
  const std::map<std::string, Tally> log = TallyEvents(events, startsByRun);
  // The tutorial and the Desert's levels, then the Forest's through the menu, as far as the runs got.
  ASSERT_GE(table.size(), 2u) << out;
  ASSERT_EQ(log.size(), table.size());
  // Each run played from the same fresh save, on a seed of its own, through the levels in order
  // until it won the last or lost one: the shorter run's levels begin the longer one's.
  ASSERT_EQ(startsByRun.size(), 2u);
  EXPECT_EQ(startsByRun[1].front(), "Tutorial Level");
  EXPECT_EQ(startsByRun[2].front(), "Tutorial Level");
  const auto& shorter = startsByRun[1].size() <= startsByRun[2].size() ? startsByRun[1] : startsByRun[2];
  const auto& longer = startsByRun[1].size() <= startsByRun[2].size() ? startsByRun[2] : startsByRun[1];
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), longer.begin()));
  for (const auto& [level, row] : table) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(log.count(level));
    const Tally& l = log.at(level);
    EXPECT_EQ(row.wins, l.wins);
    EXPECT_EQ(row.defeats, l.defeats);
    EXPECT_EQ(l.starts, l.wins + l.defeats);
    EXPECT_NEAR(row.seconds, l.seconds / (l.wins + l.defeats), 0.051);
    EXPECT_EQ(row.shots, l.shots);
    EXPECT_GT(row.shots, 0);
    EXPECT_NEAR(row.accuracy, 100.0 * l.hits / l.shots, 0.051);
    EXPECT_EQ(row.headshots, l.headshots);
    double health = 0;
    for (double h : l.healthAtWin) health += h;
    EXPECT_NEAR(row.health, l.wins > 0 ? health / l.wins : 0.0, 0.051);
  }
  // The save folder was never written: every run played on a copy.
  EXPECT_TRUE(fs::is_empty(dir / "save")) << "the runs wrote to the player's save";
  fs::remove_all(dir);
}

TEST(AutoplayRuns, EachRunStartsFromTheSaveAsItWasAndLeavesItSo) {
  const fs::path dir = FreshDir("save");
  const std::string savePath = (dir / "save" / "save.db").string();
  const std::string progressKey = bh::SaveKeys::EnvironmentProgress("Desert Mission 1", "Desert");
  {
    auto opened = bh::SqlitePreferenceStore::Open(savePath);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    opened.store->SetString(bh::SaveKeys::TutorialMission, "false");
    opened.store->SetString(bh::SaveKeys::Tutorial, "false");
    opened.store->SetInt(progressKey, 2);
  }
  std::string out;
  ASSERT_EQ(RunGame(dir, "--headless --autoplay --runs 2", out), 0) << out;
  // Both runs start at the saved level, the last of the Desert, and end at their first defeat or
  // play on into the Forest's levels from the menu until every mission is won.
  EXPECT_NE(out.find("run 1 (seed 1): Level 3 "), std::string::npos) << out;
  EXPECT_NE(out.find("run 2 (seed 2): Level 3 "), std::string::npos) << out;
  const std::map<std::string, Row> table = ParseTable(out);
  ASSERT_TRUE(table.count("Level 3")) << out;
  EXPECT_EQ(table.at("Level 3").wins + table.at("Level 3").defeats, 2);
  EXPECT_EQ(table.begin()->first == "Level 3" || table.count("Forest Level 1"), true) << out;

  auto opened = bh::SqlitePreferenceStore::Open(savePath);
  ASSERT_NE(opened.store, nullptr) << opened.error;
  EXPECT_EQ(opened.store->GetInt(progressKey, -1), 2) << "the saved progress is as it was";
  EXPECT_EQ(opened.store->GetInt(bh::SaveKeys::Cash, 0), 0) << "no run's reward reached the save";
  fs::remove_all(dir);
}

TEST(AutoplayRuns, RunsNeedTheBot) {
  const fs::path dir = FreshDir("nobot");
  std::string out;
  EXPECT_EQ(RunGame(dir, "--headless --runs 2", out), 1);
  EXPECT_NE(out.find("--runs"), std::string::npos) << out;
  EXPECT_NE(RunGame(dir, "--headless --autoplay --runs 0", out), 0) << "a run count below one is refused";
  fs::remove_all(dir);
}

}  // namespace
