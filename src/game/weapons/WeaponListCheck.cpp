/*
 * Compares two weapon lists position by position and returns a readable message for the first
 * disagreement.
 */
#include "game/weapons/WeaponListCheck.h"

#include <fmt/format.h>

namespace bh {

std::string CompareWeaponLists(const std::vector<Weapon>& catalogue, const std::vector<WeaponData>& list) {
  // Checked first because the next loop indexes list by catalogue position and would otherwise run
  // past its end.
  if (list.size() < catalogue.size())
    return fmt::format("the soldier's weapon list has {} weapons, fewer than the {} of the shop's catalogue",
                       list.size(), catalogue.size());
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (list[i].weaponName != catalogue[i].weaponName)
      return fmt::format(
          "weapon {} is '{}' in the shop's catalogue but '{}' in the soldier's weapon list: both lists hold the same "
          "weapons in the same order",
          i, catalogue[i].weaponName, list[i].weaponName);
  // With 5 catalogue weapons and 7 in the list, positions 5 and 6 are checked here.
  for (size_t i = catalogue.size(); i < list.size(); ++i)
    if (list[i].weaponType != WeaponType::RPG)
      return fmt::format(
          "weapon {} ('{}') of the soldier's weapon list is not in the shop's catalogue; only pick-up weapons "
          "(RPG) may follow the catalogue's weapons",
          i, list[i].weaponName);
  return {};
}

}  // namespace bh
