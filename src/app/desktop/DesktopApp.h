#pragma once
// The desktop front end: an SDL2 window with an OpenGL 3.3 core context, the frame loop on the
// real clock, the 3D scene, the UI and debug overlay over it, sound out, screenshots and
// scripted clicks for unattended runs.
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
  /// Build index of the first scene; 2 starts from the save (gameplay with the saved selection).
  int startScene = 2;
  std::vector<ScriptedClick> clicks;
  /// Seconds until the window closes itself; 0 runs until it is closed.
  double quitAfter = 0;
  /// Prints "frame time: mean X ms, p95 Y ms over N frames" on quit.
  bool frameStats = false;
};

/// Whether a window can be opened here (a display is reachable); false with a one-line reason.
bool DesktopAvailable(std::string* whyNot);

/// Runs the game in a window until it is closed (or quits on its own). Returns false (with a
/// one-line reason) when no window can be opened (no display); nothing is loaded then. After a
/// run, 'whyNot' holds the reason a requested screenshot could not be saved (empty when it was).
bool RunDesktop(GameSession& session, const DesktopOptions& options, std::string* whyNot);

}  // namespace bh
