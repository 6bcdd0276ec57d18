#pragma once
// The rocket camera as the gun sees it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

/// The rocket camera that can fly the player's rocket to an enemy.
class LevelRocketCam : public Component {
  BH_REGISTERED_ROLE(LevelRocketCam)

 public:
  using Super = Component;
  virtual void LaunchRocket(Vector3 target, Transform* firePoint) = 0;
};

}  // namespace bh
