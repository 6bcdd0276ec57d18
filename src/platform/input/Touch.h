#pragma once
// One finger on the touch screen as the game sees it during a frame.
#include <cstdint>

#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace bh {

/// Where a touch is in its life during the current frame.
enum class TouchPhase : uint8_t {
  Began,       // the finger touched the screen this frame
  Moved,       // it moved since the previous frame
  Stationary,  // it is down and did not move since the previous frame
  Ended,       // it was lifted this frame (the touch is gone the next frame)
  Canceled,    // the system took it away this frame (the touch is gone the next frame)
};

struct Touch {
  /// Identifies the finger for as long as it stays down; the same number may be reused later.
  int fingerId = 0;
  /// Screen position in pixels from the bottom-left corner.
  Vector2 position;
  /// Screen position when the finger came down.
  Vector2 rawPosition;
  /// Movement in pixels since the previous frame (zero on the Began frame).
  Vector2 deltaPosition;
  /// Real seconds since the touch last changed (moved or began).
  float deltaTime = 0.0f;
  /// Quick taps in a row at about the same place (1 for a single tap).
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace bh

BH_ENUM_NAMES(bh::TouchPhase, {"Began", 0}, {"Moved", 1}, {"Stationary", 2}, {"Ended", 3}, {"Canceled", 4});
