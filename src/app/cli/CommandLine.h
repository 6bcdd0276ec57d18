#pragma once
// The command line of the game: every option with its help text, the controls and the version,
// in one place. The game parses it; a small help program (brasshold_help) prints the same text
// before the game is built.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace bh {

struct PlayOptions {
  std::string dataDir;
  std::string contentDir;
  std::string eventsFile;
  uint32_t seed = 1;
  /// Seconds of the game's clock to run (headless: 60 when not given; the window: until closed).
  double quitAfter = -1.0;
  bool headless = false;
  /// Build index of the first scene; -1: the splash in the window, the gameplay scene headless.
  int scene = -1;
  bool fullscreen = false;
  std::string windowSize;
  std::string screenshotFile;
  double screenshotAfter = 2.0;
  std::string screenshotOnEvent;
  std::vector<std::string> clicks;
  bool frameStats = false;
  bool autoplay = false;
  /// Headless bot runs to play and tally (0: one ordinary run).
  int runs = 0;
  bool verbose = false;
  bool offline = false;
  std::string remoteConfigFile;
  /// On quit, the navigation meshes built are written here (the build bakes them into the game).
  std::string saveNavigationFile;
};

struct CommandLine {
  std::unique_ptr<CLI::App> app;
  PlayOptions options;
  CLI::App* play = nullptr;
  CLI::App* checkContent = nullptr;
  /// --content of check-content.
  std::string checkDir;

  CommandLine();
  ~CommandLine();
};

/// "Brasshold 0.1.0 (commit abcdef123456)", or without the commit when the build did not know it.
std::string VersionText();
/// Parses argv; on --help, --version or an error prints what CLI11 prints and returns its exit
/// status in 'exitStatus' (false), else true.
bool ParseCommandLine(CommandLine& cl, int argc, char** argv, int& exitStatus);

}  // namespace bh
