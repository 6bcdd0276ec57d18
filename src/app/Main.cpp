// Brasshold's command line: opens the save, starts a game and reports what it holds.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "game/core/DataController.h"
#include "game/core/GameInfo.h"
#include "platform/core/Game.h"
#include "platform/save/SaveLocation.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace {

struct Options {
  std::string dataDir;
  uint32_t seed = 1;
  double quitAfter = 3.0;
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
  std::printf("mission:     %s, environment %s, progress %d\n", DataController::SelectedMode().c_str(),
              DataController::SelectedEnvironment().c_str(),
              DataController::GetEnvironmentProgress(DataController::SelectedMode(), DataController::SelectedEnvironment()));
  std::printf("tutorial:    %s\n", DataController::TutorialMission() ? "pending" : "done");
  std::printf("cash %d, gold %d, levels won %d\n", DataController::Cash(), DataController::Gold(),
              DataController::LevelComplete());
  std::printf("stock:       health %d, grenades %d, drones %d, air strikes %d, rockets %d\n", DataController::PlayerHealth(),
              DataController::PlayerGrenade(), DataController::PlayerDrone(), DataController::AirStrikeAbility(),
              DataController::RpgAbility());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{std::string(bh::GameInfo::Name()) + " " + bh::GameInfo::Version() + " - a third-person cover shooter"};
  Options options;
  app.add_option("--data-dir", options.dataDir,
                 "Folder of the save file (default: $XDG_DATA_HOME/brasshold, else ~/.local/share/brasshold)");
  app.add_option("--seed", options.seed, "Seed of the game's random numbers (same seed, same game)");
  app.add_option("--quit-after", options.quitAfter, "Seconds of game time to run before quitting")->check(CLI::NonNegativeNumber);
  app.add_flag("--headless", options.headless, "Run without a window, with the fixed-step clock");
  app.set_version_flag("--version", bh::GameInfo::Version());
  CLI11_PARSE(app, argc, argv);

  std::string savePath;
  std::unique_ptr<bh::PreferenceStore> store = OpenSave(options, savePath);
  if (!store) return 1;

  bh::GameOptions gameOptions;
  gameOptions.prefs = std::move(store);
  gameOptions.seed = options.seed;
  bh::Game game(std::move(gameOptions));
  std::printf("%s %s\n", bh::GameInfo::Name(), bh::GameInfo::Version());
  PrintSaveSummary(savePath);

  game.CreateScene("Splash", 0);
  game.StepSeconds(options.quitAfter);
  std::printf("ran %d frames, %.2f s of game time (levels arrive with the content and level flow)\n",
              game.Time().frameCount, game.Time().time);
  return 0;
}
