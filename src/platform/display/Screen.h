#pragma once
// The size of the screen (window or device) in pixels, shared by cameras and the UI.
// Kept in the game's state: Game::State<Screen>(). The front end updates it on resize.
#include "platform/math/Vector.h"

namespace bh {

struct Screen {
  int width = 1280;
  int height = 720;
  float dpi = 96.0f;
  Vector2 Size() const { return {static_cast<float>(width), static_cast<float>(height)}; }
  float Aspect() const { return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f; }
};

}  // namespace bh
