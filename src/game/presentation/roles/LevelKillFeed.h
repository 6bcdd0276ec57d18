#pragma once
// The kill-streak display as the level flow sees it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The kill-streak display.
class LevelKillFeed : public Component {
  BH_REGISTERED_ROLE(LevelKillFeed)

 public:
  using Super = Component;
  virtual void OnEnemyKilled() = 0;
};

}  // namespace bh
