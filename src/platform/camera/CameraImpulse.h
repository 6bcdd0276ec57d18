#pragma once
// One camera-shake impulse in flight: a shake along the impulse's velocity (and a smaller turn of
// the view) whose strength follows an attack-sustain-decay envelope and fades with the listener's
// distance from where it started. Its wobble comes from phases drawn from the game's random
// numbers when it is raised, so a seeded game shakes the same way every run.
#include "platform/core/Reflection.h"
#include "platform/math/Math.h"

namespace bh {

class Random;

/// The authored shape of the impulses a source raises.
struct CameraImpulseDefinition {
  /// Strength multiplier of the shake [Limits: >= 0].
  float amplitudeGain = 1.0f;
  /// Wobbles per second of the shake [Limits: > 0].
  float frequency = 12.0f;
  /// Degrees the view turns per unit of impulse strength (0: position shake only).
  float rotationAmplitude = 1.0f;
  /// Seconds to rise to full strength, to hold it, and to fade to nothing [Limits: >= 0].
  float attackTime = 0.0f;
  float sustainTime = 0.2f;
  float decayTime = 0.7f;
  /// Listeners within this distance of the origin feel the full impulse.
  float impactRadius = 100.0f;
  /// Beyond impactRadius the impulse fades to nothing over this distance [Limits: > 0].
  float dissipationDistance = 1000.0f;
  /// Bit mask of channels; a listener reacts when its mask shares a bit.
  int channel = 1;
  /// Run on real time instead of game time (shakes during a pause).
  bool ignoreTimeScale = false;

  static void DescribeFields(FieldBuilder<CameraImpulseDefinition>& f) {
    f("amplitudeGain", &CameraImpulseDefinition::amplitudeGain)("frequency", &CameraImpulseDefinition::frequency)(
        "rotationAmplitude", &CameraImpulseDefinition::rotationAmplitude)(
        "attackTime", &CameraImpulseDefinition::attackTime)("sustainTime", &CameraImpulseDefinition::sustainTime)(
        "decayTime", &CameraImpulseDefinition::decayTime)("impactRadius", &CameraImpulseDefinition::impactRadius)(
        "dissipationDistance", &CameraImpulseDefinition::dissipationDistance)(
        "channel", &CameraImpulseDefinition::channel)("ignoreTimeScale", &CameraImpulseDefinition::ignoreTimeScale);
  }
};

struct CameraImpulseEvent {
  CameraImpulseDefinition definition;
  Vector3 origin;
  /// Direction and strength of the shake.
  Vector3 velocity;
  /// Game or real time (per definition.ignoreTimeScale) at which it was raised.
  double startTime = 0.0;
  float phase[8] = {};
  float rate[4] = {1, 1, 1, 1};

  /// Draws the wobble's phases and rates.
  void Randomize(Random& random);
  /// Seconds from start to silence.
  float Duration() const;
  /// Envelope strength at 'age' seconds after the start, in [0, 1]; 0 before and after.
  float Envelope(float age) const;
  /// Fade with the listener's distance from the origin, in [0, 1].
  float DistanceScale(Vector3 listener, bool use2DDistance) const;
  /// Adds this impulse's position offset and Euler turn (degrees) at 'age' for a listener.
  void Accumulate(float age, Vector3 listener, bool use2DDistance, Vector3& position, Vector3& eulerAngles) const;
};

}  // namespace bh
