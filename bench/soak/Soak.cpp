// A long soak of the headless game: the bot plays the tutorial and the Desert levels over and over
// (the saved progress is set back to the first level each time the game returns to the menu) on
// a real save file, for a given wall-clock time. Every interval it prints the resident memory and
// the frame times of that interval, so a leak or a frame cost that grows with play shows up as a
// trend across the lines.
//
// Usage: brasshold_soak [MINUTES] [INTERVAL_SECONDS]   (defaults: 60 minutes, reports every 60 s)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident set size of this process in MiB, from /proc.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Interval {
  /// Frames of play; a frame that loads a scene is counted apart, in the loads.
  std::vector<double> frameMs;
  int loads = 0;
  double slowestLoadMs = 0;
  int levelsWon = 0;
  int defeats = 0;
};

void Report(double wallSeconds, const bh::Game& game, Interval& interval, int totalWon) {
  std::vector<double>& ms = interval.frameMs;
  double mean = 0, p95 = 0, worst = 0;
  if (!ms.empty()) {
    mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const size_t at = std::min(ms.size() - 1, static_cast<size_t>(0.95 * static_cast<double>(ms.size())));
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(at), ms.end());
    p95 = ms[at];
    worst = *std::max_element(ms.begin(), ms.end());
  }
  std::printf(
      "%8.0f s  game %9.0f s  frames %9d  rss %7.1f MiB  frame mean %.3f ms p95 %.3f ms max %.2f ms  "
      "loads %d (slowest %.1f ms)  won %d (+%d) lost %d\n",
      wallSeconds, game.Time().unscaledTime, game.Time().frameCount, ResidentMiB(), mean, p95, worst, interval.loads,
      interval.slowestLoadMs, totalWon, interval.levelsWon, interval.defeats);
  std::fflush(stdout);
  interval = {};
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
  const double every = argc > 2 ? std::atof(argv[2]) : 60.0;
  if (minutes <= 0 || every <= 0) {
    std::fprintf(stderr, "usage: brasshold_soak [MINUTES] [INTERVAL_SECONDS]\n");
    return 2;
  }
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("brasshold-soak-" + std::to_string(::getpid()));
  auto opened = bh::SqlitePreferenceStore::Open((dir / "save.db").string());
  if (!opened.store) {
    std::fprintf(stderr, "brasshold_soak: %s\n", opened.error.c_str());
    return 1;
  }
  bh::SessionOptions options;
  options.consoleLog = false;
  options.prefs = std::move(opened.store);
  bh::ContentError error;
  auto session = bh::GameSession::Create(std::move(options), &error);
  if (!session) {
    std::fprintf(stderr, "brasshold_soak: %s\n", error.ToString().c_str());
    return 1;
  }
  bh::Game& game = session->GetGame();
  Interval interval;
  int totalWon = 0;
  bool loadedThisFrame = false;
  bh::Events(game).Subscribe([&](const bh::GameplayEvent& e) {
    if (e.name == "scene_loaded") loadedThisFrame = true;
    if (e.name == "victory_panel") ++interval.levelsWon, ++totalWon;
    if (e.name == "defeat_panel") ++interval.defeats;
    // Back at the menu: the bot's PLAY starts the first Desert level again.
    if (e.name == "scene_change" && e.fields.value("to", -1) == 1)
      bh::DataController::SetEnvironmentProgress(bh::DataController::SelectedMode(),
                                                 bh::DataController::SelectedEnvironment(), 0);
  });
  bh::AutoplayBot::Install(game);
  std::printf("soak: %g minutes, a report every %g s (wall clock)\n", minutes, every);
  const Clock::time_point start = Clock::now();
  Clock::time_point nextReport =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(minutes * 60));
  session->StartFromSave();
  for (Clock::time_point now = start; now < end;) {
    const Clock::time_point before = Clock::now();
    loadedThisFrame = false;
    session->StepFrames(1);
    now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - before).count();
    if (loadedThisFrame) {
      ++interval.loads;
      interval.slowestLoadMs = std::max(interval.slowestLoadMs, ms);
    } else {
      interval.frameMs.push_back(ms);
    }
    if (now >= nextReport) {
      Report(std::chrono::duration<double>(now - start).count(), game, interval, totalWon);
      // After a stall longer than an interval the next report is one interval on, not a burst.
      while (nextReport <= now)
        nextReport += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(every));
    }
  }
  session.reset();
  std::filesystem::remove_all(dir);
  return 0;
}
