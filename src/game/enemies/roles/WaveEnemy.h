#pragma once
// An enemy of a wave as the wave-clearing test and the bot see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// An enemy of a wave. Each kind of enemy is one class: the clearing test counts the first
/// enemy of each kind on each of the wave's members.
class WaveEnemy : public Component {
  BH_REGISTERED_ROLE(WaveEnemy)

 public:
  using Super = Component;
  /// The health field of its kind (health or currentHealth).
  virtual float WaveHealth() const = 0;
  /// Whether it keeps its wave from clearing; an enemy kind holds its wave up while alive
  /// unless it says otherwise.
  virtual bool HoldsUpWave() const { return WaveHealth() > 0; }
  // Soldiers only: the scripted-cover special soldier, which holds up every wave it is counted
  // in while alive and its health is not locked, and its health lock.
  virtual bool IsScriptedCover() const { return false; }
  virtual bool IsHealthLocked() const { return false; }
  /// Stopped at a health step until the next wave sends it on: locked and not yet on its way (while
  /// it runs to its next cover it stays locked, but it is still in the fight).
  virtual bool WaitsAtHealthStep() const { return IsHealthLocked(); }
  virtual void StartCoverChange() {}
};

}  // namespace bh
