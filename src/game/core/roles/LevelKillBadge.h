#pragma once
// The in-level manager's kill badge as the enemies see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// Shows a head or body kill badge for a few seconds, with its sound.
class LevelKillBadge : public Component {
  BH_REGISTERED_ROLE(LevelKillBadge)

 public:
  using Super = Component;
  virtual void KillBadgeEffect(bool isHead) = 0;
};

}  // namespace bh
