// Brasshold's command line: plays the game in a window (or headless), or checks the content files.
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio/SynthesizedClips.h"
#include "app/cli/CommandLine.h"
#include "app/desktop/DesktopApp.h"
#include "app/headless/RunTally.h"
#include "content/ContentCheck.h"
#include "content/ContentRuntime.h"
#include "game/GameContentRules.h"
#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "platform/core/Registry.h"
#include "platform/navigation/NavMeshBuildCache.h"
#include "platform/save/SaveLocation.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

using Options = bh::PlayOptions;

}  // namespace

// The navigation meshes of the shipped levels, made when the game is built (by a build of the
// game without them playing every level); absent from that build itself.
extern "C" {
extern const unsigned char bhBakedNavigation[] __attribute__((weak));
extern const unsigned char bhBakedNavigationEnd[] __attribute__((weak));
}

namespace {

// Levels whose geometry matches a baked mesh take it instead of building; the others (edited
// content, another --content folder) build as always.
void PreloadBakedNavigation() {
  const unsigned char* begin = bhBakedNavigation;
  const unsigned char* end = bhBakedNavigationEnd;
  if (!begin || !end || end <= begin) return;
  if (!bh::NavMeshBuildCache::Shared().Preload(begin, static_cast<size_t>(end - begin)))
    std::fprintf(stderr, "brasshold: the baked navigation meshes are unreadable; building them instead\n");
}

bool SaveNavigation(const std::string& file) {
  const std::vector<uint8_t> bytes = bh::NavMeshBuildCache::Shared().Serialize();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (out.flush()) return true;
  std::fprintf(stderr, "brasshold: cannot write the navigation meshes to %s\n", file.c_str());
  return false;
}

constexpr double kHeadlessSeconds = 60.0;
// A headless bot run stops this long after the menu shows with every mission won, or at the limit.
constexpr double kAutoplayLinger = 0.25;
constexpr double kAutoplayLimit = 1800.0;

// "WxH" in window pixels.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
  char x = 0;
  char rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) == 3 && (x == 'x' || x == 'X') &&
         width > 0 && height > 0;
}

// "X,Y@WHEN" or "X,Y@WHEN+HOLD": window pixels from the top-left; WHEN is seconds of the game's
// clock after the window opened, or the name of a game event (the click waits for the first one);
// the button is held for HOLD seconds of the game's clock.
bool ParseClick(const std::string& text, bh::ScriptedClick& click) {
  float x = 0, y = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%f,%f@%n", &x, &y, &used) != 2 || used == 0) return false;
  std::string rest = text.substr(used);
  const size_t plus = rest.find('+');
  const std::string when = rest.substr(0, plus), hold = plus == std::string::npos ? "" : rest.substr(plus + 1);
  click = {};
  click.x = x;
  click.y = y;
  auto number = [](const std::string& part, double& value) {
    size_t end = 0;
    try {
      value = std::stod(part, &end);
    } catch (const std::exception&) {
      return false;
    }
    return end == part.size() && value >= 0;
  };
  const bool eventName = !when.empty() && std::all_of(when.begin(), when.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || c == '_';
  });
  if (eventName)
    click.afterEvent = when;
  else if (!number(when, click.atSeconds))
    return false;
  return plus == std::string::npos || number(hold, click.holdSeconds);
}

// Opens the player's save; a damaged one is moved aside and reported; a busy one, or one that
// cannot be read or written, is an error that says what to fix.
std::unique_ptr<bh::PreferenceStore> OpenSave(const Options& options, std::string& savePath) {
  std::optional<std::string> path =
      bh::SaveLocation::SavePath(options.dataDir.empty() ? std::nullopt : std::optional<std::string>(options.dataDir));
  if (!path) {
    std::fprintf(stderr, "brasshold: no home directory to keep the save in; pass --data-dir DIR\n");
    return nullptr;
  }
  savePath = *path;
  bh::SqlitePreferenceStore::OpenOptions open;
  // Writes that stop reaching the disk (and reach it again) are told on the console at once; the
  // gameplay screen shows a notice while they fail.
  open.errorSink = [](const std::string& message) { std::fprintf(stderr, "brasshold: %s\n", message.c_str()); };
  auto opened = bh::SqlitePreferenceStore::Open(*path, std::move(open));
  for (auto& w : opened.warnings) std::fprintf(stderr, "brasshold: warning: %s\n", w.c_str());
  if (!opened.store) {
    std::fprintf(stderr, "brasshold: %s\n", opened.error.c_str());
    return nullptr;
  }
  return std::move(opened.store);
}

void PrintSaveSummary(const std::string& savePath) {
  using bh::DataController;
  std::printf("save file:   %s\n", savePath.c_str());
  std::printf(
      "mission:     %s, environment %s, progress %d, tutorial %s\n", DataController::SelectedMode().c_str(),
      DataController::SelectedEnvironment().c_str(),
      DataController::GetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment()),
      DataController::TutorialMission() ? "pending" : "done");
  std::printf("cash %d, gold %d, levels won %d\n", DataController::Cash(), DataController::Gold(),
              DataController::LevelComplete());
}

std::string Describe(const bh::GameplayEvent& e) {
  std::string s = e.name;
  for (auto& [k, v] : e.fields.items()) s += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  return s;
}

// The events that tell how a run goes; the rest (every shot, hit, reload, step of the soldier)
// only with --verbose.
bool IsMilestone(const std::string& name) {
  static const char* const kMilestones[] = {
      "scene_loaded",  "scene_change",    "level_started",      "wave_activated",  "wave_cleared",
      "victory_panel", "defeat_panel",    "player_died",        "splash_released", "no_internet_shown",
      "paused",        "resumed",         "no_internet_hidden", "menu_shown",      "menu_start_game",
      "weapon_bought", "weapon_equipped", "weapon_picked_up"};
  return std::any_of(std::begin(kMilestones), std::end(kMilestones), [&](const char* m) { return name == m; });
}

struct RunCounts {
  int won = 0;
  int lost = 0;
  /// Paid by the victories, and spent in the weapon shop.
  int cashWon = 0, goldWon = 0, cashSpent = 0, goldSpent = 0;

  void Count(const bh::GameplayEvent& e) {
    won += e.name == "victory_panel";
    lost += e.name == "defeat_panel";
    if (e.name == "victory_panel") {
      cashWon += e.fields.value("cash", 0);
      goldWon += e.fields.value("gold", 0);
    }
    if (e.name == "weapon_bought")
      (e.fields.value("currency", "") == "gold" ? goldSpent : cashSpent) += e.fields.value("price", 0);
  }
};

void PrintRunSummary(const RunCounts& tally, bh::Game& game, double realSeconds) {
  using bh::DataController;
  std::printf("summary:\n");
  std::printf("  levels won   %d\n", tally.won);
  std::printf("  levels lost  %d\n", tally.lost);
  std::printf("  cash earned  %d, spent %d (now %d), gold earned %d, spent %d (now %d)\n", tally.cashWon,
              tally.cashSpent, DataController::Cash(), tally.goldWon, tally.goldSpent, DataController::Gold());
  std::printf("  time         %.2f s of game time, %.2f s of real time\n", game.Time().time, realSeconds);
}

// Whether --scene names a scene of the build list; says which exist when not. Content that
// cannot be read is left for the game to report.
bool SceneInBuildList(const Options& options) {
  bh::ContentLibrary library;
  std::vector<std::string> scenes;
  const std::string root = options.contentDir.empty() ? bh::ContentLibrary::DefaultRoot() : options.contentDir;
  if (!library.Open(root, nullptr) || !bh::ReadBuildList(library, scenes, nullptr)) return true;
  if (options.scene < static_cast<int>(scenes.size())) return true;
  std::string list;
  for (size_t i = 0; i < scenes.size(); ++i) list += (i ? ", " : "") + std::to_string(i) + " " + scenes[i];
  std::fprintf(stderr, "brasshold: --scene %d: no such scene; the build list has %zu: %s\n", options.scene,
               scenes.size(), list.c_str());
  return false;
}

// The menu showed with nothing left to play: the bot's run is over.
bool AllMissionsWon(const bh::GameplayEvent& e) {
  return e.name == "menu_shown" && e.fields.value("all_complete", false);
}

// Steps a headless bot run until shortly after it went back to the menu. The limit is on the
// unscaled clock: a game frozen for good (offline behind the no-internet panel) still ends.
void RunUntilBackAtTheMenu(bh::GameSession& session, const double& endedAt) {
  bh::Game& game = session.GetGame();
  while (game.Time().unscaledTime < kAutoplayLimit && !session.LoadFailure()) {
    if (endedAt >= 0 && game.Time().time >= endedAt + kAutoplayLinger) return;
    session.StepSeconds(0.1);
  }
}

void WriteEventLine(std::ofstream& out, const bh::GameplayEvent& e, int run = 0) {
  nlohmann::json line = e.fields;
  line["event"] = e.name;
  line["time"] = e.time;
  if (run > 0) line["run"] = run;
  out << line.dump() << "\n";
  out.flush();
}

float SoldierHealth(bh::Game& game) {
  auto* player = dynamic_cast<bh::PlayerControllerBrasshold*>(bh::Registry<bh::LevelPlayer>(game).First());
  return player ? player->health : 0.0f;
}

// A copy of the save file (and its write-ahead log) in 'dir', so a run can play on it and leave
// the player's own save as it was; nothing is copied when there is no save yet.
bool CopySave(const std::string& savePath, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  const fs::path from(savePath);
  for (const std::string suffix : {"", "-wal"}) {
    const fs::path file = from.string() + suffix;
    if (fs::exists(file)) fs::copy_file(file, dir / (from.filename().string() + suffix), ec);
    if (ec) return false;
  }
  return true;
}

// Plays the whole run (every level to the menu, or up to a defeat) 'runs' times headless, each on
// its own copy of the save as it is now and with the next seed, then prints a table per level.
int PlayRuns(const Options& options) {
  namespace fs = std::filesystem;
  std::optional<std::string> savePath =
      bh::SaveLocation::SavePath(options.dataDir.empty() ? std::nullopt : std::optional<std::string>(options.dataDir));
  if (!savePath) {
    std::fprintf(stderr, "brasshold: no home directory to find the save in; pass --data-dir DIR\n");
    return 1;
  }
  std::ofstream events;
  if (!options.eventsFile.empty()) {
    events.open(options.eventsFile);
    if (!events) {
      std::fprintf(stderr, "brasshold: cannot write the events file %s\n", options.eventsFile.c_str());
      return 1;
    }
  }
  std::error_code ec;
  const fs::path scratch = fs::temp_directory_path(ec) / ("brasshold-runs-" + std::to_string(::getpid()));
  std::printf("%s: %d bot runs from %s, seeds %u to %u\n", bh::VersionText().c_str(), options.runs, savePath->c_str(),
              options.seed, options.seed + static_cast<uint32_t>(options.runs) - 1);
  bh::RunTally tally;
  int status = 0;
  for (int run = 1; run <= options.runs && status == 0; ++run) {
    const uint32_t seed = options.seed + static_cast<uint32_t>(run - 1);
    const fs::path dir = scratch / std::to_string(run);
    if (!CopySave(*savePath, dir)) {
      std::fprintf(stderr, "brasshold: cannot copy the save to %s\n", dir.string().c_str());
      return 1;
    }
    Options runOptions = options;
    runOptions.dataDir = dir.string();
    std::string runSave;
    std::unique_ptr<bh::PreferenceStore> store = OpenSave(runOptions, runSave);
    if (!store) return 1;
    bh::SessionOptions so;
    so.contentRoot = options.contentDir;
    so.prefs = std::move(store);
    so.seed = seed;
    so.offline = options.offline;
    so.remoteConfigFile = options.remoteConfigFile;
    bh::ContentError error;
    std::unique_ptr<bh::GameSession> session = bh::GameSession::Create(std::move(so), &error);
    if (!session) {
      std::fprintf(stderr, "brasshold: %s\n", error.ToString().c_str());
      return 1;
    }
    bh::Game& game = session->GetGame();
    if (!options.verbose) game.GetLog().SetConsoleLevel(bh::LogType::Warning);
    bh::RegisterSynthesizedClips(game, bh::ClipSynthesis::OnFirstUse);
    bh::AutoplayBot::Install(game);
    tally.StartRun();
    double ended = -1;
    bh::Events(game).Subscribe([&](const bh::GameplayEvent& e) {
      tally.OnEvent(e, SoldierHealth(game));
      const bool atMenu = AllMissionsWon(e);
      if (ended < 0 && (atMenu || tally.Defeated())) ended = e.time;
      if (events.is_open()) WriteEventLine(events, e, run);
    });
    session->LoadScene(options.scene >= 0 ? options.scene : 0);
    RunUntilBackAtTheMenu(*session, ended);
    std::string summary;
    for (const std::string& level : tally.RunSummary()) summary += (summary.empty() ? "" : ", ") + level;
    std::printf("run %d (seed %u): %s%s, %.1f s\n", run, seed, summary.empty() ? "no level finished" : summary.c_str(),
                ended < 0 ? " (stopped at the time limit)" : "", game.Time().time);
    if (const bh::ContentError* failure = session->LoadFailure()) {
      std::fprintf(stderr, "brasshold: the game cannot go on: %s\n", failure->ToString().c_str());
      status = 1;
    }
    session.reset();
    fs::remove_all(dir, ec);
  }
  fs::remove_all(scratch, ec);
  tally.Print(stdout, options.runs);
  return status;
}

int Play(const Options& options) {
  PreloadBakedNavigation();
  if (options.scene >= 0 && !SceneInBuildList(options)) return 1;
  if (options.runs > 0) return PlayRuns(options);
  bh::DesktopOptions desktop;
  desktop.fullscreen = options.fullscreen;
  desktop.screenshotFile = options.screenshotFile;
  desktop.screenshotAfter = options.screenshotAfter;
  desktop.screenshotOnEvent = options.screenshotOnEvent;
  desktop.quitAfter = options.quitAfter > 0 ? options.quitAfter : 0.0;
  desktop.frameStats = options.frameStats;
  desktop.verbose = options.verbose;
  if (!options.windowSize.empty() && !ParseWindowSize(options.windowSize, desktop.width, desktop.height)) {
    std::fprintf(stderr, "brasshold: --window wants WIDTHxHEIGHT, e.g. 1280x720 (got '%s')\n",
                 options.windowSize.c_str());
    return 1;
  }
  for (const std::string& text : options.clicks) {
    bh::ScriptedClick click;
    if (!ParseClick(text, click)) {
      std::fprintf(stderr,
                   "brasshold: --click wants X,Y@SECONDS or X,Y@EVENT, optionally +HOLD seconds, e.g. 640,420@1.5 or "
                   "480,200@shelter_reached+2 (got '%s')\n",
                   text.c_str());
      return 1;
    }
    desktop.clicks.push_back(click);
  }

  // The window comes first: when it or its GL context cannot be made, the game plays headless
  // on the fixed clock, exactly as --headless would.
  std::unique_ptr<bh::DesktopWindow> window;
  if (!options.headless) {
    std::string whyNot;
    window = bh::OpenDesktop(desktop, &whyNot);
    if (!window) std::printf("brasshold: %s; running headless\n", whyNot.c_str());
  }
  const bool windowed = window != nullptr;
  // The window and the bot start at the splash, as the game does for a player; other headless
  // runs (tests, servers) go straight to the saved level unless asked otherwise.
  const int startScene = options.scene >= 0 ? options.scene : windowed || options.autoplay ? 0 : 2;
  desktop.startScene = startScene;

  std::string savePath;
  std::unique_ptr<bh::PreferenceStore> store = OpenSave(options, savePath);
  if (!store) return 1;
  bh::SessionOptions so;
  so.contentRoot = options.contentDir;
  so.prefs = std::move(store);
  so.seed = options.seed;
  so.offline = options.offline;
  so.remoteConfigFile = options.remoteConfigFile;
  if (windowed) so.clock = std::make_unique<bh::RealClock>();
  bh::ContentError error;
  std::unique_ptr<bh::GameSession> session = bh::GameSession::Create(std::move(so), &error);
  if (!session) {
    std::fprintf(stderr, "brasshold: %s\n", error.ToString().c_str());
    return 1;
  }
  bh::Game& game = session->GetGame();
  // The game's information lines are for developers; players see warnings and errors.
  if (!options.verbose) game.GetLog().SetConsoleLevel(bh::LogType::Warning);
  // Both modes: the clips' lengths time the game's sounds. Headless, nothing is heard, so only
  // the clips it plays are made.
  bh::RegisterSynthesizedClips(game, windowed ? bh::ClipSynthesis::AtOnce : bh::ClipSynthesis::OnFirstUse);
  std::printf("%s (%s, seed %u)\n", bh::VersionText().c_str(),
              windowed ? "window, real clock" : "headless, fixed clock", options.seed);
  PrintSaveSummary(savePath);

  std::ofstream events;
  if (!options.eventsFile.empty()) {
    events.open(options.eventsFile);
    if (!events) {
      std::fprintf(stderr, "brasshold: cannot write the events file %s\n", options.eventsFile.c_str());
      return 1;
    }
  }
  if (options.autoplay) bh::AutoplayBot::Install(game);
  double ended = -1;
  RunCounts counts;
  const auto realStart = std::chrono::steady_clock::now();
  bh::Events(game).Subscribe([&](const bh::GameplayEvent& e) {
    if (ended < 0 && AllMissionsWon(e)) ended = e.time;
    counts.Count(e);
    if (events.is_open()) {
      WriteEventLine(events, e);
    } else if (options.verbose || IsMilestone(e.name)) {
      std::printf("[%8.2f] %s\n", e.time, Describe(e).c_str());
    }
  });
  auto stopped = [&] {
    std::printf("ran %d frames, %.2f s of game time\n", game.Time().frameCount, game.Time().time);
    if (!options.saveNavigationFile.empty() && !SaveNavigation(options.saveNavigationFile)) return 1;
    PrintRunSummary(counts, game, std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count());
    if (const bh::ContentError* failure = session->LoadFailure()) {
      std::fprintf(stderr, "brasshold: the game cannot go on: %s\n", failure->ToString().c_str());
      return 1;
    }
    return 0;
  };
  if (windowed) {
    std::string screenshotError;
    bh::RunDesktop(*window, *session, desktop, &screenshotError);
    if (const int status = stopped(); status != 0) return status;
    if (!screenshotError.empty()) {
      std::fprintf(stderr, "brasshold: %s\n", screenshotError.c_str());
      return 1;
    }
    return 0;
  }
  session->LoadScene(startScene);
  if (options.autoplay && options.quitAfter < 0) {
    RunUntilBackAtTheMenu(*session, ended);
    if (ended < 0 && !session->LoadFailure())
      std::printf("the bot did not win every mission within %.0f s; stopped\n", kAutoplayLimit);
  } else {
    session->StepSeconds(options.quitAfter >= 0 ? options.quitAfter : kHeadlessSeconds);
  }
  return stopped();
}

int CheckContentCommand(const std::string& contentDir) {
  bh::RuntimeOptions options;
  if (!contentDir.empty()) options.contentRoot = contentDir;
  bh::AddGameContentRules(options);
  int checked = 0;
  std::vector<bh::ContentError> problems = bh::CheckContent(options, &checked);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
  std::printf("%d content files checked in %s: %zu problem%s\n", checked, options.contentRoot.c_str(), problems.size(),
              problems.size() == 1 ? "" : "s");
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // One line at a time, so event lines and log lines never cut into each other.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bh::CommandLine cl;
  int status = 0;
  if (!bh::ParseCommandLine(cl, argc, argv, status)) return status;
  if (cl.checkContent->parsed()) return CheckContentCommand(cl.checkDir);
  const Options& options = cl.options;
  if (options.runs > 0 && (!options.autoplay || options.quitAfter >= 0)) {
    std::fprintf(stderr, "brasshold: --runs plays bot runs: it needs --autoplay and takes no --quit-after\n");
    return 1;
  }
  return Play(options);
}
