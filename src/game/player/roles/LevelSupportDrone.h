#pragma once
// The player's support drone as the level flow and the in-level manager see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

/// The player's support drone.
class LevelSupportDrone : public Component {
  BH_REGISTERED_ROLE(LevelSupportDrone)

 public:
  using Super = Component;
  Handle<Transform> playerShootPoint;
  static void DescribeFields(FieldBuilder<LevelSupportDrone>& f) {
    f("playerShootPoint", &LevelSupportDrone::playerShootPoint);
  }
};

}  // namespace bh
