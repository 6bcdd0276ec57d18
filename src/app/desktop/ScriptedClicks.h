#pragma once
// Clicks the app makes itself, through the window's event queue like a person's, at moments of
// the game's own progress: after a game event, or after so many seconds of the game's clock.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

namespace bh {

class Game;

/// One scripted click.
struct ScriptedClick {
  /// The click waits for the first time the game logs this event (e.g. "scene_loaded"); empty:
  /// it waits for 'atSeconds' instead.
  std::string afterEvent;
  /// Seconds of the game's clock since the window opened [Limits: >= 0].
  double atSeconds = 0.0;
  /// Window pixels from the top-left.
  float x = 0.0f, y = 0.0f;
  /// Seconds of the game's clock the button stays down; 0 releases it on the next frame.
  double holdSeconds = 0.0;
};

class ScriptedClicks {
 public:
  /// Listens to 'game's events from now on, for the clicks that wait for one.
  ScriptedClicks(Game& game, std::vector<ScriptedClick> clicks);
  /// Pushes the presses and releases that are due at 'clockSeconds' (one step per click a frame).
  void Update(double clockSeconds, Uint32 windowId);

 private:
  enum class State { Waiting, Pressed, Done };
  std::vector<ScriptedClick> clicks_;
  std::vector<State> states_;
  std::vector<double> pressedAt_;
  // Shared with the event listener, which may outlive this object.
  std::shared_ptr<std::set<std::string>> seenEvents_ = std::make_shared<std::set<std::string>>();
};

}  // namespace bh
