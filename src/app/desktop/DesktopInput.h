#pragma once
// The mouse as the game's touch screen: the left button is finger 0, motion without a button is
// hover; Escape asks to pause.
#include <SDL.h>

#include <functional>

namespace bh {

class Game;

class DesktopInput {
 public:
  /// Turns one SDL event into game input. 'drawableHeight' is the drawable's height in pixels
  /// (for flipping y to bottom-left), 'pixelRatio' drawable pixels per window pixel (HiDPI).
  void HandleEvent(const SDL_Event& e, Game& game, int drawableHeight, float pixelRatio);
  /// Called when Escape is pressed (not on key repeat); nothing happens when unset.
  std::function<void()> onPause;
  /// F9: forced offline on or off.
  std::function<void()> onToggleOffline;

 private:
  bool pressed_ = false;
};

}  // namespace bh
