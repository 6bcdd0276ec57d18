/*
 * Plays a list of left clicks by pushing mouse events into SDL's queue, where the normal input
 * handling finds them. Each click goes from Waiting to Pressed to Done as Update is called with a
 * running clock. A click with an afterEvent waits for that gameplay event instead of its time.
 */
#include "app/desktop/ScriptedClicks.h"

#include "game/core/GameplayEvents.h"

namespace bh {
namespace {

// Pushes a mouse event as SDL would deliver it for the window.
void PushMouse(Uint32 type, Uint32 windowId, float x, float y) {
  SDL_Event e{};
  e.type = type;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = windowId;
    e.motion.which = 0;
    e.motion.x = ix;
    e.motion.y = iy;
  } else {
    e.button.windowID = windowId;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = ix;
    e.button.y = iy;
  }
  e.common.timestamp = SDL_GetTicks();
  SDL_PushEvent(&e);
}

}  // namespace

// The other two lists take their size from clicks_, so clicks_ must be declared before them.
ScriptedClicks::ScriptedClicks(Game& game, std::vector<ScriptedClick> clicks)
    : clicks_(std::move(clicks)), states_(clicks_.size(), State::Waiting), pressedAt_(clicks_.size(), 0.0) {
  bool anyWaitsForAnEvent = false;
  for (const ScriptedClick& click : clicks_) anyWaitsForAnEvent |= !click.afterEvent.empty();
  if (!anyWaitsForAnEvent) return;
  Events(game).Subscribe([seen = seenEvents_](const GameplayEvent& e) { seen->insert(e.name); });
}

// A click takes at most one step per call, so press and release fall in different calls even with
// a zero hold. Pressed at 2.0 with a hold of 0.1, it is released by the first call at 2.1 or
// later.
void ScriptedClicks::Update(double clockSeconds, Uint32 windowId) {
  for (size_t i = 0; i < clicks_.size(); ++i) {
    const ScriptedClick& click = clicks_[i];
    if (states_[i] == State::Pressed && clockSeconds >= pressedAt_[i] + click.holdSeconds) {
      PushMouse(SDL_MOUSEBUTTONUP, windowId, click.x, click.y);
      states_[i] = State::Done;
    } else if (states_[i] == State::Waiting && (click.afterEvent.empty() ? clockSeconds >= click.atSeconds
                                                                         : seenEvents_->count(click.afterEvent) > 0)) {
      // The pointer moves first, so the press finds it in place.
      PushMouse(SDL_MOUSEMOTION, windowId, click.x, click.y);
      PushMouse(SDL_MOUSEBUTTONDOWN, windowId, click.x, click.y);
      pressedAt_[i] = clockSeconds;
      states_[i] = State::Pressed;
    }
  }
}

}  // namespace bh
