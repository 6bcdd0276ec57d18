#pragma once
// Steps the effects that change on their own every frame: particle systems that play or still
// have particles, and trails. Runs after LateUpdate, once objects have their final poses; only
// effects that registered themselves are visited.
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"

namespace bh {

class Game;
class ParticleSystem;
class TrailRenderer;

class EffectsSystem final : public GameSystem {
 public:
  explicit EffectsSystem(Game& game) : game_(game) {}
  /// The game's effects system, added on first use.
  static EffectsSystem& Of(Game& game);

  void AfterLateUpdate() override;
  /// After the other late services (tweens, cameras) have moved things.
  int Order() const override { return 100; }

  /// Particle systems and trails being stepped.
  int TrackedParticleSystems() const { return static_cast<int>(particles_.size()); }
  int TrackedTrails() const { return static_cast<int>(trails_.size()); }

 private:
  friend class ParticleSystem;
  friend class TrailRenderer;
  void Track(ParticleSystem& system);
  void Track(TrailRenderer& trail);

  Game& game_;
  std::vector<Handle<ParticleSystem>> particles_;
  std::vector<Handle<TrailRenderer>> trails_;
};

}  // namespace bh
