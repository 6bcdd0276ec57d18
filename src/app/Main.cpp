// Brasshold's command line: starts the game and reports what it has.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/Game.h"
#include "platform/save/SaveLocation.h"
#include "platform/save/SqlitePreferenceStore.h"

int main(int argc, char** argv) {
  CLI::App app{"Brasshold - a third-person cover shooter"};
  std::string dataDir;
  uint32_t seed = 1;
  double quitAfter = 5.0;
  bool headless = false;
  app.add_option("--data-dir", dataDir, "Folder of the save file (default: $XDG_DATA_HOME/brasshold or ~/.local/share/brasshold)");
  app.add_option("--seed", seed, "Seed of the game's random numbers");
  app.add_option("--quit-after", quitAfter, "Seconds of game time to run before quitting");
  app.add_flag("--headless", headless, "Run without a window, with the fixed-step clock");
  CLI11_PARSE(app, argc, argv);

  std::optional<std::string> savePath =
      bh::SaveLocation::SavePath(dataDir.empty() ? std::nullopt : std::optional<std::string>(dataDir));
  if (!savePath) {
    std::fprintf(stderr, "brasshold: no home directory to keep the save in; pass --data-dir DIR\n");
    return 1;
  }
  auto opened = bh::SqlitePreferenceStore::Open(*savePath);
  for (auto& w : opened.warnings) std::fprintf(stderr, "brasshold: %s\n", w.c_str());
  if (!opened.store) {
    std::fprintf(stderr, "brasshold: %s\n", opened.error.c_str());
    return 1;
  }
  auto store = std::move(opened.store);

  bh::GameOptions options;
  options.prefs = std::move(store);
  options.seed = seed;
  bh::Game game(std::move(options));
  game.CreateScene("Splash", 0);
  game.StepSeconds(quitAfter);
  std::printf("brasshold: save file %s\n", savePath->c_str());
  std::printf("brasshold: ran %d frames, %.2f s of game time\n", game.Time().frameCount, game.Time().time);
  return 0;
}
