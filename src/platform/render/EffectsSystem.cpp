#include "platform/render/EffectsSystem.h"

#include "platform/core/Game.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"

namespace bh {

EffectsSystem& EffectsSystem::Of(Game& game) {
  if (EffectsSystem* s = game.FindSystem<EffectsSystem>()) return *s;
  return *game.AddSystem(std::make_unique<EffectsSystem>(game));
}

void EffectsSystem::Track(ParticleSystem& system) { particles_.emplace_back(&system); }

void EffectsSystem::Track(TrailRenderer& trail) {
  if (trail.trail_.registered) return;
  trail.trail_.registered = true;
  trails_.emplace_back(&trail);
}

void EffectsSystem::AfterLateUpdate() {
  const GameTime& t = game_.Time();
  // Stepping can register more effects (a stop action hides an object whose siblings start
  // playing), so walk by index and keep what the walk did not reach.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Handle<ParticleSystem> h = particles_[i];
    ParticleSystem* p = h.Get();
    if (!p) continue;
    if (p->Step(p->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime))
      particles_[kept++] = h;
    else
      p->run_.tracked = false;
  }
  particles_.resize(kept);

  kept = 0;
  for (size_t i = 0; i < trails_.size(); ++i) {
    Handle<TrailRenderer> h = trails_[i];
    TrailRenderer* tr = h.Get();
    if (!tr) continue;
    if (tr->IsActiveAndEnabled() && tr->Record(t.time))
      trails_[kept++] = h;
    else
      tr->trail_.registered = false;
  }
  trails_.resize(kept);
}

}  // namespace bh
