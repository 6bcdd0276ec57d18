/*
 * Computes the shake of one impulse as a function of its age and the listener's position.
 * Randomize fixes the wobble once, and the other methods change no state, so equal inputs give
 * equal offsets at any frame rate. Accumulate combines envelope, distance fade and gain, then adds
 * to the caller's totals so that impulses can overlap.
 */
#include "platform/camera/CameraImpulse.h"

#include <cmath>

#include "platform/random/Random.h"

namespace bh {
namespace {

constexpr float kTwoPi = 2.0f * Mathf::PI;

float Smooth(float t) {
  t = Mathf::Clamp01(t);
  // Eases with zero slope at both ends: 0.25 gives about 0.156, 0.5 gives 0.5.
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void CameraImpulseEvent::Randomize(Random& random) {
  // The order of these draws matters: changing it alters the shake a given seed produces.
  for (float& p : phase) p = random.Range(0.0f, kTwoPi);
  for (float& r : rate) r = random.Range(0.8f, 1.25f);
}

float CameraImpulseEvent::Duration() const {
  return std::fmax(0.0f, definition.attackTime) + std::fmax(0.0f, definition.sustainTime) +
         std::fmax(0.0f, definition.decayTime);
}

float CameraImpulseEvent::Envelope(float age) const {
  const float attack = std::fmax(0.0f, definition.attackTime);
  const float sustain = std::fmax(0.0f, definition.sustainTime);
  const float decay = std::fmax(0.0f, definition.decayTime);
  // This exit also protects the divisions below: each is reached only when its phase has a
  // positive length.
  if (age < 0.0f || age >= attack + sustain + decay) return 0.0f;
  if (age < attack) return Smooth(age / attack);
  if (age < attack + sustain) return 1.0f;
  return 1.0f - Smooth((age - attack - sustain) / decay);
}

float CameraImpulseEvent::DistanceScale(Vector3 listener, bool use2DDistance) const {
  Vector3 d = listener - origin;
  if (use2DDistance) d.y = 0.0f;
  const float distance = d.Magnitude();
  const float radius = std::fmax(0.0f, definition.impactRadius);
  if (distance <= radius) return 1.0f;
  const float fade = std::fmax(1e-4f, definition.dissipationDistance);
  // With radius 100 and fade 1000, a listener at 600 gets half strength, and from 1100 on nothing.
  return 1.0f - Smooth((distance - radius) / fade);
}

void CameraImpulseEvent::Accumulate(float age, Vector3 listener, bool use2DDistance, Vector3& position,
                                    Vector3& eulerAngles) const {
  const float strength =
      Envelope(age) * DistanceScale(listener, use2DDistance) * std::fmax(0.0f, definition.amplitudeGain);
  if (strength <= 0.0f) return;
  // Each channel is two sines at unrelated rates, so the wobble does not look mechanical.
  auto wobble = [&](int k) {
    const float w = kTwoPi * definition.frequency * rate[k] * age;
    // The sines peak at 1 and 0.5, so dividing by 1.5 keeps the result within -1 to 1.
    return (std::sin(w + phase[2 * k]) + 0.5f * std::sin(2.13f * w + phase[2 * k + 1])) / 1.5f;
  };
  position += velocity * (strength * wobble(0));
  const float turn = strength * velocity.Magnitude() * definition.rotationAmplitude;
  eulerAngles += Vector3(wobble(1), wobble(2), 0.5f * wobble(3)) * turn;
}

}  // namespace bh
