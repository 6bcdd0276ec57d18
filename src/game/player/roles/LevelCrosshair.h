#pragma once
// The crosshair's aim assist as the level flow and the enemies see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

/// The crosshair's aim assist: the wave's aim points it may lock onto.
class LevelCrosshair : public Component {
  BH_REGISTERED_ROLE(LevelCrosshair)

 public:
  using Super = Component;
  std::vector<Handle<Transform>> nearByEnemies;
  bool isLerping = false;
  virtual void StickToTarget() = 0;
  /// The enemy whose aim point this is died: the crosshair moves on to another.
  virtual void SwitchTarget(Transform* deadShootTarget) {}
};

}  // namespace bh
