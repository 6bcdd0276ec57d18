/*
 * Draws every value from one four-word state that NextUInt advances, so a result depends on the
 * seed and on all draws before it; adding a draw shifts the later ones.
 */
#include "platform/random/Random.h"

#include <cmath>

#include "platform/core/Game.h"

namespace bh {

void Random::InitState(uint32_t seed) {
  // Spread the seed over the state the way the Mersenne Twister's initialiser does.
  x_ = seed;
  // The added 1 keeps the state from being all zero, where xorshift would stay stuck: seed 0 gives
  // y_ = 1.
  y_ = x_ * 1812433253u + 1u;
  z_ = y_ * 1812433253u + 1u;
  w_ = z_ * 1812433253u + 1u;
}

uint32_t Random::NextUInt() {
  uint32_t t = x_ ^ (x_ << 11);
  x_ = y_;
  y_ = z_;
  z_ = w_;
  w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
  return w_;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits because the span can exceed an int, up to 4294967295.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(NextUInt() % span));
}

float Random::Value() {
  // 23 random bits mapped onto [0, 1] inclusive.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vector2 Random::InsideUnitCircle() {
  float angle = Value() * 2.0f * Mathf::PI;
  // Area grows with the radius squared, so the root keeps points from crowding the centre: 0.25
  // gives radius 0.5.
  float r = std::sqrt(Value());
  return {r * std::cos(angle), r * std::sin(angle)};
}

Vector3 Random::OnUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float angle = Value() * 2.0f * Mathf::PI;
  // Equal steps in z cover equal sphere area; max guards the root against rounding below zero.
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(angle), r * std::sin(angle), z};
}

// Volume grows with the cube: 0.125 gives radius 0.5.
Vector3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Quaternion Random::Rotation() {
  // Shoemake's uniform random quaternion.
  float u1 = Value(), u2 = Value() * 2.0f * Mathf::PI, u3 = Value() * 2.0f * Mathf::PI;
  float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return Quaternion::Normalize({a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)});
}

Random& GameRandom() { return Game::Current().GetRandom(); }

}  // namespace bh
