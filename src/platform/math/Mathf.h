#pragma once
// Scalar helpers with the game's conventions: angles in degrees, halves rounded to even.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>

namespace bh::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1.17549435e-38f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

namespace detail {
// Argument lists that mix a floating-point type with others (Clamp(speed, 0, 1)); such calls work in floats.
template <typename... T>
concept MixedFloatArgs = (std::is_arithmetic_v<T> && ...) && (std::is_floating_point_v<T> || ...);
// Saturating float to int: NaN gives 0, values beyond the int range give its ends (a plain cast is undefined).
inline int SaturateToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(INT_MIN)) return INT_MIN;
  if (v >= 2147483648.0f) return INT_MAX;
  return static_cast<int>(v);
}
}  // namespace detail

/// a + b, held at the int range's ends instead of overflowing (saved amounts and counters).
inline int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT_MAX : INT_MIN;
}

inline float Abs(float v) { return std::fabs(v); }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
template <typename A, typename B>
requires detail::MixedFloatArgs<A, B>
inline float Min(A a, B b) { return Min(static_cast<float>(a), static_cast<float>(b)); }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
template <typename A, typename B>
requires detail::MixedFloatArgs<A, B>
inline float Max(A a, B b) { return Max(static_cast<float>(a), static_cast<float>(b)); }
inline float Sqrt(float v) { return std::sqrt(v); }
inline float Pow(float v, float p) { return std::pow(v, p); }
inline float Exp(float v) { return std::exp(v); }
inline float Log(float v) { return std::log(v); }
inline float Sin(float radians) { return std::sin(radians); }
inline float Cos(float radians) { return std::cos(radians); }
inline float Tan(float radians) { return std::tan(radians); }
inline float Asin(float v) { return std::asin(v); }
inline float Acos(float v) { return std::acos(v); }
inline float Atan(float v) { return std::atan(v); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Floor(float v) { return std::floor(v); }
inline float Ceil(float v) { return std::ceil(v); }

/// Limits v to [lo, hi]; lo wins when lo > hi.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
template <typename V, typename L, typename H>
requires detail::MixedFloatArgs<V, L, H>
inline float Clamp(V v, L lo, H hi) {
  return Clamp(static_cast<float>(v), static_cast<float>(lo), static_cast<float>(hi));
}
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
/// Interpolates a..b with t clamped to [0, 1].
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
/// Moves current toward target by at most maxDelta, never overshooting.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
/// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}
/// Lerp for angles in degrees, the shorter way round; the result is not wrapped (LerpAngle(350, 10, 0.5) is 360).
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
/// MoveTowards for angles in degrees, the shorter way round.
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}
/// Rounds to the nearest integer with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4).
/// Independent of the floating-point rounding mode.
inline float Round(float v) {
  float r = std::round(v);  // halves away from zero
  if (std::fabs(v - std::trunc(v)) == 0.5f) r = 2.0f * std::round(v * 0.5f);
  return r;
}
/// Round, Floor and Ceil as int; NaN gives 0 and values beyond the int range saturate.
inline int RoundToInt(float v) { return detail::SaturateToInt(Round(v)); }
inline int FloorToInt(float v) { return detail::SaturateToInt(std::floor(v)); }
inline int CeilToInt(float v) { return detail::SaturateToInt(std::ceil(v)); }
/// 1 for zero and positive values, -1 for negative ones.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
/// True when a and b are equal to within a relative 1e-6 (or a tiny absolute amount near zero).
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
/// Wraps t into [0, length).
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
/// Bounces t back and forth in [0, length].
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}
/// Hermite ease between from and to (3t^2 - 2t^3), t clamped to [0, 1].
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

/// Critically damped spring toward target that never overshoots it.
/// currentVelocity: units per second, kept by the caller between calls (start at 0).
/// smoothTime: seconds, roughly the time to reach the target [Limits: >= 0.0001, smaller is raised].
/// maxSpeed: units per second the distance closed is limited by (Mathf::Infinity for none).
/// deltaTime: seconds since the last call, the caller's frame time [Limits: >= 0].
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
/// SmoothDamp for angles in degrees, taking the shorter way round.
float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime);

}  // namespace bh::Mathf
