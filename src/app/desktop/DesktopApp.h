#pragma once
// The desktop front end: an SDL2 window with an OpenGL 3.3 core context, the frame loop on the
// real clock, the 3D scene, the UI and debug overlay over it, sound out, screenshots and
// scripted clicks for unattended runs.
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/ScriptedClicks.h"

namespace bh {

class GameSession;

struct DesktopOptions {
  /// Window size in window pixels [Limits: > 0].
  int width = 1280, height = 720;
  /// Fills the desktop instead.
  bool fullscreen = false;
  // Times below are seconds of the game's clock since the window opened: real time, except that a
  // stalled frame counts at most the game's longest step (a third of a second), so a busy machine
  // delays these moments with the game instead of skipping past them.
  /// PNG file to save after 'screenshotAfter' seconds, then quit; empty: none.
  std::string screenshotFile;
  double screenshotAfter = 2.0;
  /// When set, the screenshot waits past 'screenshotAfter' for the frame in which the game logs
  /// this event, so a moment of play (a hit, a death) is caught however fast the machine draws.
  std::string screenshotOnEvent;
  /// Build index of the first scene: 0 the splash (which goes on to the menu); 2 starts from the
  /// save (gameplay with the saved selection).
  int startScene = 0;
  std::vector<ScriptedClick> clicks;
  /// Seconds until the window closes itself; 0 runs until it is closed.
  double quitAfter = 0;
  /// Prints "frame time: mean X ms, p95 Y ms over N frames" on quit.
  bool frameStats = false;
  /// Passes on what the system libraries print while the window and sound start (kept off the
  /// console otherwise).
  bool verbose = false;
};

/// Real seconds the message screen of a failed scene load stays up before the window closes.
inline constexpr double kErrorScreenSeconds = 5.0;

/// An open window with its OpenGL context and renderers, ready to run a game in.
class DesktopWindow {
 public:
  struct Parts;
  explicit DesktopWindow(std::unique_ptr<Parts> parts);
  ~DesktopWindow();
  Parts& Get() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

/// Opens the window, its OpenGL 3.3 core context and the renderers; null with a one-line reason
/// when any of them cannot be made (no display, no GL), so the caller can play headless instead.
std::unique_ptr<DesktopWindow> OpenDesktop(const DesktopOptions& options, std::string* whyNot);

/// Runs the game in the window until it is closed (or quits on its own). When a scene fails to
/// load, the game stops and the window shows the error for kErrorScreenSeconds (a key, a click or
/// closing ends it sooner); with a screenshot requested, the error screen is what is saved.
/// Afterwards 'screenshotError' holds the reason a requested screenshot could not be saved.
void RunDesktop(DesktopWindow& window, GameSession& session, const DesktopOptions& options,
                std::string* screenshotError);

}  // namespace bh
