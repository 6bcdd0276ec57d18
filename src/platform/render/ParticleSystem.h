#pragma once
// A small CPU particle emitter: muzzle flashes, sparks, smoke and explosions. Particles leave a
// cone along the object's forward axis, fly with gravity and die after their lifetime; the
// front end draws them as tinted billboards from Particles(). A cycle lasts 'duration' seconds:
// a burst at its start, then a steady rate. A non-looping system stops emitting after one cycle
// and stops playing once its last particle died. Randomness comes from the system's own seeded
// generator, so a given game seed replays the same effects.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/random/Random.h"

namespace bh {

class EffectsSystem;

enum class ParticleSimulationSpace { Local = 0, World = 1 };
/// What happens to the object once the system stopped and its last particle died.
enum class ParticleStopAction { None = 0, Disable = 1, Destroy = 2 };
enum class ParticleStopBehavior { StopEmitting = 0, StopEmittingAndClear = 1 };
/// How the front end draws each particle: a flat square, a soft round puff, a star of crossed
/// rays (flashes), or a streak stretched along its velocity (sparks, casings).
enum class ParticleShape { Square = 0, Soft = 1, Star = 2, Streak = 3 };

struct Particle {
  /// In the simulation space (world, or the object's local space).
  Vector3 position;
  Vector3 velocity;
  Color color = Color::white();
  float size = 1.0f;
  float startLifetime = 1.0f;
  float remainingLifetime = 1.0f;
};

class ParticleSystem : public Component {
  BH_COMPONENT(ParticleSystem, Component)

 public:
  /// Seconds of one emission cycle [Limits: > 0].
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  /// Seconds a particle lives [Limits: > 0].
  float startLifetime = 5.0f;
  /// Metres a second at emission.
  float startSpeed = 5.0f;
  /// Diameter in metres.
  float startSize = 1.0f;
  Color startColor = Color::white();
  /// Share of the standard gravity (9.81 m/s^2 down) that pulls the particles.
  float gravityModifier = 0.0f;
  /// Particles emitted per second while emitting [Limits: >= 0].
  float emissionRate = 10.0f;
  /// Particles emitted at the start of every cycle [Limits: >= 0].
  int burstCount = 0;
  /// Live particles at most; emission beyond it is dropped [Limits: >= 0].
  int maxParticles = 1000;
  /// Half angle of the emission cone around local +Z, degrees [Limits: 0..90].
  float shapeAngle = 25.0f;
  /// Radius of the disc the particles start on, metres [Limits: >= 0].
  float shapeRadius = 1.0f;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  /// Runs on real time, unaffected by the time scale.
  bool useUnscaledTime = false;
  ParticleStopAction stopAction = ParticleStopAction::None;
  /// Seed from the game's random numbers at the first play; otherwise from randomSeed.
  bool useAutoRandomSeed = true;
  int randomSeed = 0;
  ParticleShape renderShape = ParticleShape::Square;
  /// Adds its light to what is behind (fire, sparks) instead of covering it (dust, blood).
  bool additive = false;
  /// Size a particle reaches at the end of its life, as a multiple of its start size [Limits: >= 0].
  float endSizeScale = 1.0f;

  static void DescribeFields(FieldBuilder<ParticleSystem>& f);

  // ---- control; 'withChildren' also reaches the particle systems of active descendants ----
  /// Starts a new cycle (resumes a paused system; a playing one goes on).
  void Play(bool withChildren = true);
  /// Stops emitting; the particles alive live on unless told to clear.
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  /// Holds the particles where they are.
  void Pause(bool withChildren = true);
  /// Removes every particle.
  void Clear(bool withChildren = true);
  /// Emits 'count' particles now, playing or not.
  void Emit(int count);

  bool IsPlaying() const { return run_.state == State::Playing; }
  bool IsPaused() const { return run_.state == State::Paused; }
  bool IsStopped() const { return run_.state == State::Stopped; }
  bool IsEmitting() const { return run_.state == State::Playing && run_.emitting; }
  /// Playing, or stopped with particles still alive (with children: any of them).
  bool IsAlive(bool withChildren = true) const;
  int ParticleCount() const { return static_cast<int>(run_.particles.size()); }
  /// Seconds into the current cycle.
  float GetTime() const { return run_.time; }
  const std::vector<Particle>& Particles() const { return run_.particles; }
  /// A particle's position in world space.
  Vector3 WorldPosition(const Particle& p) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class EffectsSystem;
  enum class State : uint8_t { Stopped, Playing, Paused };
  std::vector<ParticleSystem*> Family(bool withChildren) const;
  void PlaySelf();
  void EmitOne();
  /// Advances by 'dt' seconds; false once it has nothing left to simulate.
  bool Step(float dt);
  void Seed();
  void Track();

  /// Simulation state; a copy (spawning) starts stopped and unseeded.
  struct Run {
    Run() = default;
    Run(const Run&) {}
    Run& operator=(const Run&) { return *this; }
    std::vector<Particle> particles;
    Random random;
    State state = State::Stopped;
    float time = 0.0f;
    float emitDebt = 0.0f;  // fraction of a particle owed by the rate
    bool emitting = false;
    bool burstDue = false;
    bool seeded = false;
    bool stopActionDue = false;
    bool tracked = false;
  };
  Run run_;
};

}  // namespace bh

BH_ENUM_NAMES(bh::ParticleSimulationSpace, {"Local", 0}, {"World", 1});
BH_ENUM_NAMES(bh::ParticleShape, {"Square", 0}, {"Soft", 1}, {"Star", 2}, {"Streak", 3});
BH_ENUM_NAMES(bh::ParticleStopAction, {"None", 0}, {"Disable", 1}, {"Destroy", 2});
