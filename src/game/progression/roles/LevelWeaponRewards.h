#pragma once
// The weapon rewards earned by playing levels, as the in-level manager sees them.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <optional>
#include <string>

#include "platform/core/Component.h"

namespace bh {

/// A weapon whose level-progress reward can be claimed.
struct RewardWeapon {
  std::string weaponName;
  int weaponIndex = -1;
  /// Loadout slot it goes to (1 or 2).
  int slot = 1;
};

/// The weapon rewards earned by playing levels.
class LevelWeaponRewards : public Component {
  BH_REGISTERED_ROLE(LevelWeaponRewards)

 public:
  using Super = Component;
  /// Counts one more level played toward the rewards.
  virtual void AddPlayedLevel() = 0;
  virtual void UpdateWeaponProgressUI() = 0;
  /// The weapon whose reward became claimable, if any.
  virtual std::optional<RewardWeapon> GetCompletedWeaponData() = 0;
};

}  // namespace bh
