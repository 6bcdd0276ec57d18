#pragma once
// The held gun as the level flow and the in-level manager see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The held gun: refuses to fire during a rescue task.
class LevelGun : public Component {
  BH_REGISTERED_ROLE(LevelGun)

 public:
  using Super = Component;
  bool isPatchTask = false;
  /// Reloads now (the HUD's reload button); a gun with nothing to reload ignores it.
  virtual void ReloadWeapon() {}
};

}  // namespace bh
