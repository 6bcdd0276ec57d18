/*
 * Declares the game's command-line options with CLI11, checks their values and turns a parse into
 * filled-in fields or an exit status. Constructing a CommandLine registers the options and binds
 * them to its own fields; ParseCommandLine then writes the given values into them, so they hold
 * only defaults until it has run. The small validators look at the text of an option before it is
 * converted, and answer with an empty string to accept it or with the message the user sees.
 */
#include "app/cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>

#include "BuildCommit.h"
#include "game/core/GameInfo.h"

namespace bh {

namespace {

// Text only: the keys are acted on elsewhere (Escape and F9 in DesktopInput::HandleEvent, F3 in
// DebugOverlay::HandleEvent), so a changed key must be changed here too.
constexpr const char* kControls = R"(Controls (in the window):
  left mouse button     a finger on the touch screen: tap the buttons; press and hold on the right of
                        the screen (the trackpad, "HOLD TO FIRE") to lean out and fire, drag to move the
                        crosshair, let go to take cover again
  RELOAD button         reload before the magazine is empty
  II button, Escape     pause and resume
  F3                    debug overlay (frame time, bodies, agents, camera, time scale)
  F9                    play as if offline, and back (tries the no-internet panel)
  minimise the window   pauses the game)";

// Plain range checks: what was given, and what is allowed.
CLI::Validator AtLeastZero(const char* what) {
  // The lambda keeps only the pointer 'what' and runs later, during the parse, so pass a string
  // literal or other text that lives as long as the app.
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        double value = 0;
        // Text that is no number gets its own message: "abc" gives "expected seconds, got 'abc'",
        // while "-5" parses and fails the range check below. 0 passes.
        if (!CLI::detail::lexical_cast(text, value)) return std::string("expected ") + what + ", got '" + text + "'";
        if (value < 0) return std::string("must be 0 or more ") + what + " (got " + text + ")";
        return {};
      },
      "");
}

CLI::Validator AtLeastOne(const char* what) {
  return CLI::Validator(
      [what](std::string& text) -> std::string {
        int value = 0;
        // One message serves both failures, so "abc" and "0" are answered alike. The cast comes
        // first, so 'value' is compared only once it has been parsed.
        if (!CLI::detail::lexical_cast(text, value) || value < 1)
          return std::string("must be a whole number of ") + what + ", 1 or more (got '" + text + "')";
        return {};
      },
      "");
}

CLI::Validator SceneIndex() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int value = 0;
        // Refusing negatives keeps -1, the default of PlayOptions::scene, free to mean "not
        // given": --scene=-1 is an error.
        if (!CLI::detail::lexical_cast(text, value) || value < 0)
          return "expected a build scene number: 0 splash, 1 menu, 2 gameplay (got '" + text + "')";
        return {};
      },
      "");
}

CLI::Validator Seed() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Wider than the 32-bit seed on purpose: 4294967296 and -1 are read as they stand and
        // refused, where a uint32_t could not hold either.
        long long value = 0;
        if (!CLI::detail::lexical_cast(text, value) || value < 0 || value > std::numeric_limits<uint32_t>::max())
          return "must be a whole number from 0 to 4294967295 (got '" + text + "')";
        return {};
      },
      "");
}

// Binds each option to a field of 'o' by reference, so 'o' must outlive the app and stay at its
// address. An option that is not given leaves its field's default alone.
void AddPlayOptions(CLI::App* a, PlayOptions& o) {
  a->add_option("--data-dir", o.dataDir,
                "Folder of the save file (default: $XDG_DATA_HOME/brasshold, else ~/.local/share/brasshold)");
  a->add_option("--content", o.contentDir, "Content folder to play (default: the shipped one)");
  a->add_option("--seed", o.seed, "Seed of the game's random numbers, 0 to 4294967295 (same seed, same game)")
      ->check(Seed());
  // The check runs on typed text, not on the default, so quitAfter stays -1 when the option is
  // absent and a user cannot type that value.
  a->add_option("--quit-after", o.quitAfter,
                "Seconds of the game's clock to run before quitting (headless default 60; the window: until closed)")
      ->check(AtLeastZero("seconds"));
  a->add_option("--events", o.eventsFile, "Write one JSON line per game event to FILE");
  a->add_flag("--headless", o.headless, "Run without a window, on the fixed-step clock");
  a->add_option("--scene", o.scene,
                "Start at build scene N: 0 splash (the default of the window and the bot), 1 menu, 2 the saved level "
                "(the headless default)")
      ->check(SceneIndex());
  a->add_flag("--fullscreen", o.fullscreen, "Fill the screen instead of a window");
  a->add_option("--window", o.windowSize, "Window size WIDTHxHEIGHT (default 1280x720)");
  a->add_option("--screenshot", o.screenshotFile, "Save a PNG of the window to FILE, then quit");
  a->add_option("--screenshot-after", o.screenshotAfter,
                "Seconds of the game's clock before the screenshot (default 2)")
      ->check(AtLeastZero("seconds"));
  a->add_option("--screenshot-on", o.screenshotOnEvent,
                "Take the screenshot in the frame in which the game logs EVENT (e.g. player_damaged), the first "
                "time after --screenshot-after seconds");
  // An option bound to a vector may otherwise take several values after one flag. Here each
  // --click takes one, and repeating it appends: two --click options give two entries in 'clicks'.
  a->add_option("--click", o.clicks,
                "Click at X,Y@SECONDS or X,Y@EVENT (after the game first logs EVENT, e.g. scene_loaded); "
                "X,Y@...+HOLD holds the button HOLD seconds (window pixels from the top-left, seconds of the "
                "game's clock); repeatable")
      ->allow_extra_args(false);
  a->add_flag("--verbose", o.verbose,
              "Also print every game event (shots, hits, ...), the game's information lines and the system libraries' "
              "start-up messages (default: milestones, warnings and errors)");
  a->add_flag("--autoplay", o.autoplay,
              "Let the bot play through the touch screen, from the splash through the menu; headless without "
              "--quit-after it plays every mission from the saved progress on and stops at the menu once all are won");
  a->add_option("--runs", o.runs,
                "With --autoplay: play the whole run N times headless (seeds SEED, SEED+1, ...), each on a fresh "
                "copy of the save, which stays as it was; a defeat ends a run; then print wins, defeats, health "
                "left, time, shots, accuracy and headshots per level")
      ->check(AtLeastOne("runs"));
  a->add_flag("--frame-stats", o.frameStats, "On quit, print the mean and 95th-percentile frame time");
  a->add_flag("--offline", o.offline, "Play as if the machine had no internet connection");
  a->add_option("--remote-config", o.remoteConfigFile,
                "JSON file of remote configuration values, e.g. {\"Internet_Check\": true}, applied after a "
                "simulated fetch of 0.5 s of the game's clock");
  // For the build, which bakes the meshes of such a run into the game; not shown in the help.
  a->add_option("--save-navigation", o.saveNavigationFile, "On quit, write the navigation meshes built to FILE")
      ->group("");
}

}  // namespace

CommandLine::CommandLine() : app(std::make_unique<CLI::App>()) {
  app->name("brasshold");
  app->description(std::string(GameInfo::Name()) + " " + GameInfo::Version() + " - a third-person cover shooter");
  // No subcommand or one: zero must be allowed for a bare "brasshold --seed 5" to parse.
  app->require_subcommand(0, 1);
  app->footer(kControls);
  AddPlayOptions(app.get(), options);
  play = app->add_subcommand("play", "Play the game (the default)");
  // Same fields as the top-level options, so "brasshold --seed 5" and "brasshold play --seed 5"
  // both set options.seed to 5.
  AddPlayOptions(play, options);
  play->footer(kControls);
  play->set_version_flag("--version", VersionText());
  checkContent = app->add_subcommand("check-content", "Validate every content file; exit status 1 on errors");
  // Has its own field: the folder given to check-content goes to checkDir and leaves
  // options.contentDir untouched.
  checkContent->add_option("--content", checkDir, "Content folder to check (default: the shipped one)");
  app->set_version_flag("--version", VersionText());
}

// Defaulted here, not in the header, because deleting the CLI::App needs its full type and the
// header only forward-declares it.
CommandLine::~CommandLine() = default;

std::string VersionText() {
  std::string text = std::string(GameInfo::Name()) + " " + GameInfo::Version();
  const std::string commit = BRASSHOLD_BUILD_COMMIT;
  if (!commit.empty()) text += " (commit " + commit + ")";
  return text;
}

bool ParseCommandLine(CommandLine& cl, int argc, char** argv, int& exitStatus) {
  try {
    cl.app->parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version, so they arrive here too, with status 0; real
    // errors give a non-zero one. On success exitStatus is not written.
    exitStatus = cl.app->exit(e);
    return false;
  }
  return true;
}

}  // namespace bh
