#pragma once
// The one rule tying the shop's catalogue to the soldier's weapon list: a weapon index names the
// same weapon in both.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"

namespace bh {

/// Empty when 'list' (the soldier's weapons) holds the catalogue's weapons, by name, in the
/// catalogue's order, followed only by weapons no shop sells (rocket launchers, given by pick-ups);
/// otherwise what disagrees.
std::string CompareWeaponLists(const std::vector<Weapon>& catalogue, const std::vector<WeaponData>& list);

}  // namespace bh
