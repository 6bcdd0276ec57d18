/*
 * Turns linear progress into eased progress for one of the Ease curves. Evaluate() is the way in:
 * it answers for t at or beyond either end itself, replaces a NaN parameter with the curve's
 * standard one, and passes the rest to Curve(), a switch with one case per curve. The elastic and
 * bounce formulas live in helpers of their own. Nothing here keeps state, so a result depends on
 * the arguments alone.
 */
#include "platform/tween/Ease.h"

#include <cmath>

namespace bh {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;

// Four parabolas of equal steepness, shifted so that neighbours meet at height 1. The first
// reaches 7.5625 / (2.75 * 2.75) = 1 at t = 1/d; the second starts there at 0.5/d from its middle,
// which gives 0.25 + 0.75 = 1. The factor, the shifts and the added heights fit together only as a
// set.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The elastic swing with amplitude a and period p, after Penner: a decaying sine whose first
// peak reaches a. 's' shifts the phase so the curve passes through the end points.
float ElasticPhase(float a, float p) { return a <= 1.0f ? p / 4.0f : p / kTwoPi * std::asin(1.0f / a); }

// With a = 1 and p = 0.3 the phase s is 0.075, so at t = 1 the sine is taken at -pi/2 and the
// result is -(1 * 1 * -1) = 1. Raising a to at least 1 keeps that end point for smaller
// amplitudes.
float InElastic(float t, float a, float p) {
  if (p <= 0.0f) p = 0.3f;
  if (a < 1.0f) a = 1.0f;
  const float s = ElasticPhase(a, p);
  t -= 1.0f;
  return -(a * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
  if (p <= 0.0f) p = 0.3f;
  if (a < 1.0f) a = 1.0f;
  const float s = ElasticPhase(a, p);
  return a * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / p) + 1.0f;
}

float InOutElastic(float t, float a, float p) {
  if (p <= 0.0f) p = 0.45f;
  if (a < 1.0f) a = 1.0f;
  const float s = ElasticPhase(a, p);
  t = t * 2.0f - 1.0f;
  // The halves meet at 0.5: in the middle t is 0 and a times the sine is -1, so this branch tends
  // to 0.5 and the next one gives -1 * 0.5 + 1 = 0.5.
  if (t < 0.0f) return -0.5f * (a * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kTwoPi / p));
  return a * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kTwoPi / p) * 0.5f + 1.0f;
}

float Curve(Ease ease, float t, float k, float period) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1.0f);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      float u = 1.0f - t;
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
    }
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart: {
      float u = 1.0f - t;
      return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuart: {
      float u = 1.0f - t;
      return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
    }
    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint: {
      float u = 1.0f - t;
      return 1.0f - u * u * u * u * u;
    }
    case Ease::InOutQuint: {
      float u = 1.0f - t;
      return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - 16.0f * u * u * u * u * u;
    }
    case Ease::InExpo:
      return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
    case Ease::OutExpo:
      return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    case Ease::InCirc:
      return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: {
      float u = t - 1.0f;
      return std::sqrt(1.0f - u * u);
    }
    case Ease::InOutCirc: {
      float u = 2.0f * t;
      if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
      u -= 2.0f;
      return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
    }
    case Ease::InElastic:
      return InElastic(t, k, period);
    case Ease::OutElastic:
      return OutElastic(t, k, period);
    case Ease::InOutElastic:
      return InOutElastic(t, k, period);
    case Ease::InBack:
      return t * t * ((k + 1.0f) * t - k);
    case Ease::OutBack: {
      float u = t - 1.0f;
      return u * u * ((k + 1.0f) * u + k) + 1.0f;
    }
    case Ease::InOutBack: {
      // Each half is scaled by 0.5, which would halve the overshoot too. The factor makes up for
      // that at the standard k: s is about 2.595, whose dip of about 0.2 is halved to the 0.1 of
      // InBack.
      const float s = k * 1.525f;
      float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * (u * u * ((s + 1.0f) * u - s));
      u -= 2.0f;
      return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
    }
    case Ease::InBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
  }
  // Reached only by a value outside the enum, which then acts as Linear.
  return t;
}

}  // namespace

float Evaluate(Ease ease, float t, float overshootOrAmplitude, float period) {
  // The ends are pinned so every curve lands exactly on the start and end values, whatever the
  // rounding inside the formulas.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  if (std::isnan(overshootOrAmplitude)) {
    const bool elastic = ease == Ease::InElastic || ease == Ease::OutElastic || ease == Ease::InOutElastic;
    overshootOrAmplitude = elastic ? 1.0f : kDefaultBackOvershoot;
  }
  return Curve(ease, t, overshootOrAmplitude, period);
}

// Never returns null, so the result can go straight into a message.
const char* EaseName(Ease ease) {
  const char* name = EnumValueName(ease);
  return name ? name : "?";
}

}  // namespace bh
