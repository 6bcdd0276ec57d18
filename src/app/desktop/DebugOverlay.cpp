#include "app/desktop/DebugOverlay.h"

#include <imgui.h>

#include "platform/core/Game.h"

namespace bh {

bool DebugOverlay::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && e.key.repeat == 0) {
    visible_ = !visible_;
    return true;
  }
  return false;
}

void DebugOverlay::Draw(Game& game, float frameMilliseconds) {
  (void)game; (void)frameMilliseconds;
}

}  // namespace bh
