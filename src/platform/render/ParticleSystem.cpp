/*
 * Emits particles, moves them under gravity and drops them when their lifetime runs out. Play,
 * Stop and Emit change the state in run_, and Track registers a busy system with EffectsSystem.
 * Step ages the living particles first, then emits new ones, then decides whether the system is
 * finished. Stopping ends emission, not simulation: the particles left fly on, and the stop action
 * waits for the last of them.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Game.h"
#include "platform/render/EffectsSystem.h"

namespace bh {

namespace {
constexpr float kStandardGravity = 9.81f;
// Cycle ends this close to 'duration' count as reached, so frame-sized steps that add up to it
// in floating point end the cycle on that frame.
constexpr float kCycleTolerance = 1e-5f;
}  // namespace

void ParticleSystem::DescribeFields(FieldBuilder<ParticleSystem>& f) {
  f("duration", &ParticleSystem::duration)("loop", &ParticleSystem::loop)("playOnAwake", &ParticleSystem::playOnAwake);
  f("startLifetime", &ParticleSystem::startLifetime)("startSpeed", &ParticleSystem::startSpeed);
  f("startSize", &ParticleSystem::startSize)("startColor", &ParticleSystem::startColor);
  f("gravityModifier", &ParticleSystem::gravityModifier)("emissionRate", &ParticleSystem::emissionRate);
  f("burstCount", &ParticleSystem::burstCount)("maxParticles", &ParticleSystem::maxParticles);
  f("shapeAngle", &ParticleSystem::shapeAngle)("shapeRadius", &ParticleSystem::shapeRadius);
  f("simulationSpace", &ParticleSystem::simulationSpace)("useUnscaledTime", &ParticleSystem::useUnscaledTime);
  f("stopAction", &ParticleSystem::stopAction)("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed);
  f("randomSeed", &ParticleSystem::randomSeed)("renderShape", &ParticleSystem::renderShape);
  f("additive", &ParticleSystem::additive)("endSizeScale", &ParticleSystem::endSizeScale);
}

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) const {
  if (withChildren) return GetComponentsInChildren<ParticleSystem>();
  return {const_cast<ParticleSystem*>(this)};
}

// Seeds once per instance, so later plays continue the random sequence instead of repeating it.
// With useAutoRandomSeed it draws one number from the game's generator, so the order of first
// plays affects the seeds.
void ParticleSystem::Seed() {
  if (run_.seeded) return;
  run_.random.InitState(useAutoRandomSeed ? GetGame().GetRandom().NextUInt() : static_cast<uint32_t>(randomSeed));
  run_.seeded = true;
}

void ParticleSystem::Track() {
  if (run_.tracked) return;
  run_.tracked = true;
  EffectsSystem::Of(GetGame()).Track(*this);
}

void ParticleSystem::PlaySelf() {
  if (!IsActiveAndEnabled()) return;
  // Resuming keeps the cycle time, the emission debt and a pending burst; a start from Stopped
  // resets them but leaves particles still in flight.
  if (run_.state == State::Paused) {
    run_.state = State::Playing;
    Track();
    return;
  }
  if (run_.state == State::Playing) return;
  Seed();
  run_.state = State::Playing;
  run_.emitting = true;
  run_.time = 0.0f;
  run_.emitDebt = 0.0f;
  run_.burstDue = true;
  // Armed only by a fresh cycle, so a system used through Emit alone never runs its stop action.
  run_.stopActionDue = true;
  Track();
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) p->PlaySelf();
}

// Leaves stopActionDue set, so Step can still run the stop action once the remaining particles
// have died.
void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  for (ParticleSystem* p : Family(withChildren)) {
    Run& r = p->run_;
    if (r.state != State::Stopped) {
      r.state = State::Stopped;
      r.emitting = false;
    }
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) r.particles.clear();
  }
}

void ParticleSystem::Pause(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren))
    if (p->run_.state == State::Playing) p->run_.state = State::Paused;
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* p : Family(withChildren)) p->run_.particles.clear();
}

void ParticleSystem::Emit(int count) {
  if (count <= 0 || !IsActiveAndEnabled()) return;
  Seed();
  for (int i = 0; i < count; ++i) EmitOne();
  Track();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  for (ParticleSystem* p : Family(withChildren))
    if (p->run_.state != State::Stopped || !p->run_.particles.empty()) return true;
  return false;
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == ParticleSimulationSpace::World ? p.position : GetTransform()->TransformPoint(p.position);
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(run_.particles.size()) >= maxParticles) return;
  Random& rnd = run_.random;
  const Vector2 disc = rnd.InsideUnitCircle() * std::max(0.0f, shapeRadius);
  // The tangent turns the half angle into sideways reach per unit forward: 45 degrees gives 1, so
  // a rim tilt of (1, 0) makes the direction (1, 0, 1). The clamp ends at 89 because the tangent
  // grows without bound towards 90.
  const float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * Mathf::Deg2Rad);
  const Vector2 tilt = rnd.InsideUnitCircle() * spread;
  const Vector3 localDir = Vector3(tilt.x, tilt.y, 1.0f).Normalized();
  const Vector3 localPos(disc.x, disc.y, 0.0f);
  Particle p;
  if (simulationSpace == ParticleSimulationSpace::World) {
    const Transform* t = GetTransform();
    p.position = t->TransformPoint(localPos);
    p.velocity = t->TransformDirection(localDir) * startSpeed;
  } else {
    p.position = localPos;
    p.velocity = localDir * startSpeed;
  }
  p.color = startColor;
  p.size = startSize;
  p.startLifetime = p.remainingLifetime = std::max(startLifetime, 1e-4f);
  run_.particles.push_back(p);
}

bool ParticleSystem::Step(float dt) {
  Run& r = run_;
  if (!IsActiveAndEnabled()) return false;
  if (r.state == State::Paused) return true;
  dt = std::max(0.0f, dt);

  Vector3 gravity = Vector3(0.0f, -kStandardGravity, 0.0f) * gravityModifier;
  // Local particles move in the object's axes, so world down is turned into them again on each
  // step, following the object's rotation.
  if (simulationSpace == ParticleSimulationSpace::Local) gravity = GetTransform()->InverseTransformDirection(gravity);
  size_t alive = 0;
  for (Particle& p : r.particles) {
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0.0f) continue;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    // Packs survivors to the front in order; 'alive' never passes the element being read, so no
    // unread particle is overwritten.
    r.particles[alive++] = p;
  }
  r.particles.resize(alive);

  if (r.state == State::Playing && r.emitting) {
    const float cycle = std::max(duration, 1e-3f);
    const float rate = std::max(0.0f, emissionRate);
    if (r.burstDue) {
      r.burstDue = false;
      for (int i = 0; i < burstCount; ++i) EmitOne();
    }
    // Splits the step at the cycle's end. With duration 1, rate 10, time 0.95 and dt 0.1, half a
    // particle is owed before the end; a looping system adds the other half and restarts at 0.05.
    const float inCycle = std::min(dt, cycle - r.time);
    r.time += dt;
    float owed = rate * std::max(0.0f, inCycle);
    if (r.time >= cycle - kCycleTolerance) {
      if (loop) {
        r.time = std::fmod(std::max(0.0f, r.time - cycle), cycle);
        r.burstDue = true;
        owed += rate * std::max(0.0f, dt - inCycle);
      } else {
        r.time = cycle;
        r.emitting = false;
      }
    }
    // Fractions carry over: at 10 a second, steps of 0.016 s add 0.16 each, so the seventh reaches
    // 1.12, emits one particle and keeps 0.12.
    r.emitDebt += owed;
    const int n = static_cast<int>(std::floor(r.emitDebt));
    r.emitDebt -= static_cast<float>(n);
    for (int i = 0; i < n; ++i) EmitOne();
  }

  if (r.state == State::Playing && !r.emitting && r.particles.empty()) r.state = State::Stopped;
  if (r.state != State::Stopped || !r.particles.empty()) return true;
  if (r.stopActionDue) {
    r.stopActionDue = false;
    if (stopAction == ParticleStopAction::Disable)
      GetGameObject()->SetActive(false);
    else if (stopAction == ParticleStopAction::Destroy)
      GetGame().Destroy(GetGameObject());
  }
  return false;
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) PlaySelf();
}

// Disarms the stop action, so switching the component off does not count as finishing. The seed
// stays, so a later play continues the random sequence.
void ParticleSystem::OnDisable() {
  run_.state = State::Stopped;
  run_.emitting = false;
  run_.stopActionDue = false;
  run_.particles.clear();
}

}  // namespace bh
