#pragma once
// The game's seeded random numbers (xorshift128): the same seed plays the same game.
#include <cstdint>

#include "platform/math/Math.h"

namespace bh {

class Random {
 public:
  explicit Random(uint32_t seed = 0) { InitState(seed); }
  void InitState(uint32_t seed);

  /// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  /// Float in [0, 1], both ends included.
  float Value();
  /// Uniform point inside the unit circle (radius 1).
  Vector2 InsideUnitCircle();
  /// Uniform point inside the unit sphere.
  Vector3 InsideUnitSphere();
  /// Uniform point on the unit sphere (a random unit vector).
  Vector3 OnUnitSphere();
  /// Uniformly random rotation.
  Quaternion Rotation();

  uint32_t NextUInt();

 private:
  uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0;
};

/// The random numbers of the game running on this thread.
Random& GameRandom();

}  // namespace bh
