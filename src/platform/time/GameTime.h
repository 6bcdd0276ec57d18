#pragma once
// The clock values a game's code reads each frame. Absolute times are double so long runs keep
// millisecond precision; deltas are float.

namespace bh {

struct GameTime {
  /// Seconds of game time since start; stretches with timeScale and stops while it is 0.
  double time = 0.0;
  /// Seconds of real time since start, unaffected by timeScale.
  double unscaledTime = 0.0;
  /// Wall-clock seconds since start (same as unscaledTime under the real clock).
  double realtimeSinceStartup = 0.0;
  /// Game time of the last fixed step.
  double fixedTime = 0.0;
  /// Scaled seconds of this frame; inside fixed steps, the fixed step.
  float deltaTime = 0.0f;
  /// Real seconds of this frame.
  float unscaledDeltaTime = 0.0f;
  /// Game speed: 1 normal, 0 paused, below 1 slow motion [Limits: >= 0, negative reads as 0].
  float timeScale = 1.0f;
  /// Seconds of game time per physics step [Limits: > 0; values below 0.0001 are raised to it].
  float fixedDeltaTime = 0.02f;
  /// Longest game-time step one frame may take, so a stall does not explode the simulation.
  float maximumDeltaTime = 1.0f / 3.0f;
  /// Frames begun since start (the first frame is 1).
  int frameCount = 0;
  /// True while fixed steps (FixedUpdate, physics) run.
  bool inFixedTimeStep = false;
};

}  // namespace bh
