// Brasshold's command line: plays the game (headless for now), or checks the content files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "content/ContentCheck.h"
#include "game/GameComponents.h"
#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/GameInfo.h"
#include "game/core/GameplayEvents.h"
#include "platform/save/SaveLocation.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

struct Options {
  std::string dataDir;
  std::string contentDir;
  std::string eventsFile;
  uint32_t seed = 1;
  double quitAfter = 60.0;
  bool headless = false;
};

// Opens the player's save; a damaged one is moved aside and reported, a busy one is an error.
std::unique_ptr<bh::PreferenceStore> OpenSave(const Options& options, std::string& savePath) {
  std::optional<std::string> path =
      bh::SaveLocation::SavePath(options.dataDir.empty() ? std::nullopt : std::optional<std::string>(options.dataDir));
  if (!path) {
    std::fprintf(stderr, "brasshold: no home directory to keep the save in; pass --data-dir DIR\n");
    return nullptr;
  }
  savePath = *path;
  auto opened = bh::SqlitePreferenceStore::Open(*path);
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
  std::printf("mission:     %s, environment %s, progress %d, tutorial %s\n", DataController::SelectedMode().c_str(),
              DataController::SelectedEnvironment().c_str(),
              DataController::GetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment()),
              DataController::TutorialMission() ? "pending" : "done");
  std::printf("cash %d, gold %d, levels won %d\n", DataController::Cash(), DataController::Gold(), DataController::LevelComplete());
}

std::string Describe(const bh::GameplayEvent& e) {
  std::string s = e.name;
  for (auto& [k, v] : e.fields.items()) s += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
  return s;
}

int Play(const Options& options) {
  std::string savePath;
  std::unique_ptr<bh::PreferenceStore> store = OpenSave(options, savePath);
  if (!store) return 1;
  bh::SessionOptions so;
  so.contentRoot = options.contentDir;
  so.prefs = std::move(store);
  so.seed = options.seed;
  bh::ContentError error;
  std::unique_ptr<bh::GameSession> session = bh::GameSession::Create(std::move(so), &error);
  if (!session) {
    std::fprintf(stderr, "brasshold: %s\n", error.ToString().c_str());
    return 1;
  }
  bh::Game& game = session->GetGame();
  std::printf("%s %s (headless, fixed clock, seed %u)\n", bh::GameInfo::Name(), bh::GameInfo::Version(), options.seed);
  PrintSaveSummary(savePath);

  std::ofstream events;
  if (!options.eventsFile.empty()) {
    events.open(options.eventsFile);
    if (!events) {
      std::fprintf(stderr, "brasshold: cannot write the events file %s\n", options.eventsFile.c_str());
      return 1;
    }
  }
  bh::Events(game).Subscribe([&](const bh::GameplayEvent& e) {
    if (events.is_open()) {
      nlohmann::json line = e.fields;
      line["event"] = e.name;
      line["time"] = e.time;
      events << line.dump() << "\n";
      events.flush();
    } else {
      std::printf("[%8.2f] %s\n", e.time, Describe(e).c_str());
    }
  });
  session->StartFromSave();
  session->StepSeconds(options.quitAfter);
  std::printf("ran %d frames, %.2f s of game time\n", game.Time().frameCount, game.Time().time);
  return 0;
}

int CheckContentCommand(const std::string& contentDir) {
  bh::RuntimeOptions options;
  if (!contentDir.empty()) options.contentRoot = contentDir;
  options.registerGameComponents = bh::RegisterGameComponents;
  int checked = 0;
  std::vector<bh::ContentError> problems = bh::CheckContent(options, &checked);
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
  std::printf("%d content files checked in %s: %zu problem%s\n", checked, options.contentRoot.c_str(), problems.size(),
              problems.size() == 1 ? "" : "s");
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{std::string(bh::GameInfo::Name()) + " " + bh::GameInfo::Version() + " - a third-person cover shooter"};
  app.require_subcommand(0, 1);
  Options options;
  auto addPlayOptions = [&options](CLI::App* a) {
    a->add_option("--data-dir", options.dataDir,
                  "Folder of the save file (default: $XDG_DATA_HOME/brasshold, else ~/.local/share/brasshold)");
    a->add_option("--content", options.contentDir, "Content folder to play (default: the shipped one)");
    a->add_option("--seed", options.seed, "Seed of the game's random numbers (same seed, same game)");
    a->add_option("--quit-after", options.quitAfter, "Seconds of game time to run before quitting (default 60)")
        ->check(CLI::NonNegativeNumber);
    a->add_option("--events", options.eventsFile, "Write one JSON line per game event to FILE");
    a->add_flag("--headless", options.headless, "Run without a window, on the fixed-step clock");
  };
  addPlayOptions(&app);
  CLI::App* play = app.add_subcommand("play", "Play the game (the default)");
  addPlayOptions(play);
  std::string checkDir;
  CLI::App* check = app.add_subcommand("check-content", "Validate every content file; exit status 1 on errors");
  check->add_option("--content", checkDir, "Content folder to check (default: the shipped one)");
  app.set_version_flag("--version", bh::GameInfo::Version());
  CLI11_PARSE(app, argc, argv);

  if (check->parsed()) return CheckContentCommand(checkDir);
  return Play(options);
}
