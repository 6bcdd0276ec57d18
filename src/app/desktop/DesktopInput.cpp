#include "app/desktop/DesktopInput.h"

#include "platform/core/Game.h"
#include "platform/input/Input.h"

namespace bh {

void DesktopInput::HandleEvent(const SDL_Event& e, Game& game, int drawableHeight, float pixelRatio) {
  (void)e; (void)game; (void)drawableHeight; (void)pixelRatio;
}

}  // namespace bh
