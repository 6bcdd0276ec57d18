#pragma once
// The held gun as the level flow and the in-level manager see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace bh {

/// The guns' class-wide values, kept per game.
struct GunControllerValues {
  /// The soldier is leaning out and shooting (raised by the player after the lean-out delay).
  bool isFiring = false;
  /// A reload routine is running.
  bool isReloading = false;
};

/// The held gun: refuses to fire during a rescue task.
class LevelGun : public Component {
  BH_REGISTERED_ROLE(LevelGun)

 public:
  using Super = Component;
  bool isPatchTask = false;
  /// Reloads now (the HUD's reload button); a gun with nothing to reload ignores it.
  virtual void ReloadWeapon() {}
  /// The HUD text the gun writes its rounds into (each weapon slot has its own).
  virtual void SetAmmoText(Handle<Text> text) {}
  /// Rounds left in the magazine.
  virtual int RoundsLeft() const { return 0; }
  /// Blends the soldier's arms onto the weapon / releases them at once.
  virtual void EnableLimbIKSafe() {}
  virtual void DisableLimbIKSafe() {}
};

}  // namespace bh
