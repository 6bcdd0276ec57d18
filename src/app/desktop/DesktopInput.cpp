#include "app/desktop/DesktopInput.h"

#include <imgui.h>

#include "platform/core/Game.h"
#include "platform/input/Input.h"
#include "platform/math/Vector.h"

namespace bh {

namespace {

// Whether the ImGui overlay has the pointer (the mouse is over its window or dragging in it).
bool OverlayWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

}  // namespace

void DesktopInput::HandleEvent(const SDL_Event& e, Game& game, int drawableHeight, float pixelRatio) {
  if (pixelRatio <= 0.0f) pixelRatio = 1.0f;
  // Window points from the top-left to drawable pixels from the bottom-left, at the pixel's centre.
  auto toScreen = [&](int x, int y) {
    return Vector2((static_cast<float>(x) + 0.5f) * pixelRatio,
                   static_cast<float>(drawableHeight) - (static_cast<float>(y) + 0.5f) * pixelRatio);
  };
  Input& input = Input::Of(game);
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || pressed_ || OverlayWantsMouse()) return;
      pressed_ = true;
      input.InjectTouchBegin(0, toScreen(e.button.x, e.button.y));
      return;
    case SDL_MOUSEMOTION:
      // A press that began in the game is followed to its end, even across the overlay.
      if (pressed_) {
        input.InjectTouchMove(0, toScreen(e.motion.x, e.motion.y));
      } else if (!OverlayWantsMouse()) {
        input.InjectHover(toScreen(e.motion.x, e.motion.y));
      }
      return;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !pressed_) return;
      pressed_ = false;
      input.InjectTouchEnd(0, toScreen(e.button.x, e.button.y));
      return;
    case SDL_WINDOWEVENT:
      // The release may never arrive once the window loses focus; do not leave a finger down.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pressed_) {
        pressed_ = false;
        input.InjectTouchCancel(0);
      }
      return;
    case SDL_KEYDOWN:
      if (e.key.repeat != 0) return;
      if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && onPause) onPause();
      if (e.key.keysym.sym == SDLK_F9 && onToggleOffline) onToggleOffline();
      return;
    default:
      return;
  }
}

}  // namespace bh
