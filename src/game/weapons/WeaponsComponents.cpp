/*
 * Adds this area's four component types to the registry it is given; a new type here needs its own
 * Register call.
 */
#include "game/weapons/WeaponsComponents.h"

#include "content/ComponentRegistry.h"
#include "game/weapons/WeaponPickUp.h"
#include "game/weapons/WeaponPointHandler.h"
#include "game/weapons/WeaponSelectionManager.h"
#include "game/weapons/WeaponSlotManager.h"

namespace bh {

void RegisterWeaponsComponents(ComponentRegistry& r) {
  r.Register<WeaponSlotManager>();
  r.Register<WeaponPickUp>();
  r.Register<WeaponPointHandler>();
  r.Register<WeaponSelectionManager>();
}

}  // namespace bh
