#pragma once
// The in-level weapon slots as the level flow, the player and the gun see them.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "game/core/ContentRecords.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

/// The in-level weapon slots.
class LevelWeaponSlots : public Component {
  BH_REGISTERED_ROLE(LevelWeaponSlots)

 public:
  using Super = Component;
  bool SwitchedFromPickup = false;
  virtual void SwitchToPreviousWeapon() = 0;
  virtual void RestorePreviousWeapon() = 0;
  virtual void HideAllWeaponsToBack() = 0;
  virtual void UpdateSlotHighlight() = 0;
};

/// The weapon slots' values that outlive scenes (kept in the game's state).
struct WeaponSlotValues {
  /// The weapon type in the hands; None until the slots equip one.
  WeaponType EquippedWeaponType = WeaponType::None;
  Handle<GameObject> EquippedWeaponObject;
  bool isChangingWeapon = false;
};

}  // namespace bh
