#pragma once
// F3 toggles a small ImGui window with what a developer wants at a glance: frame time, physics
// body and collider counts, navigation agents, the live virtual camera and the time scale.
#include <SDL.h>

namespace bh {

class Game;

class DebugOverlay {
 public:
  /// True when the event was the F3 press that toggles the window (the caller drops it).
  bool HandleEvent(const SDL_Event& e);
  /// Shows the window when visible; call between UiRenderer::BeginFrame and EndFrame.
  /// 'frameMilliseconds' is the wall time of the last frame.
  void Draw(Game& game, float frameMilliseconds);
  /// Whether the window is showing.
  bool Visible() const { return visible_; }

 private:
  bool visible_ = false;
  float smoothedMs_ = 0.0f;
};

}  // namespace bh
