#pragma once
// The player's soldier as the level flow, the in-level manager and the enemies see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace bh {

class LevelGun;

/// The player's soldier as the level flow sees it.
class LevelPlayer : public Component {
  BH_REGISTERED_ROLE(LevelPlayer)

 public:
  using Super = Component;
  /// The point enemies aim at.
  Handle<Transform> AiTarget;
  /// Enemies may fire once this is raised.
  bool isAiStartFire = false;
  Handle<Transform> droneShootPoint_L;
  Handle<Transform> droneShootPoint_R;

  /// Runs to the shelter at 'point'.
  virtual void MoveToCover(Transform* point) = 0;
  virtual void StopShootingAndTakeShelter() = 0;
  /// Shows the slot weapon again after a picked-up one.
  virtual void ShowWeapon() = 0;
  /// Switches the navigation agent used to move the soldier on or off.
  virtual void EnableNavigation(bool enabled) = 0;
  /// Sets a bool of the soldier's animation state machine.
  virtual void SetAnimatorBool(const std::string& name, bool value) = 0;
  /// A projectile hit the soldier.
  virtual void TakeDamage(float damage) = 0;
  /// The gun of the soldier's slot weapon, or null when it has none.
  virtual LevelGun* SlotGun() const { return nullptr; }
  /// Every weapon the soldier can hold: the shop catalogue's weapons in its order, then the
  /// weapons only a pick-up gives. Null when the soldier has none.
  virtual const std::vector<WeaponData>* AllWeapons() const { return nullptr; }
  /// Grenade mode: the trackpad throws a grenade instead of firing.
  virtual bool InGrenadeMode() const { return false; }
  /// A grenade is being drawn.
  virtual bool GrenadeActivating() const { return false; }
  /// Leaves grenade mode for a weapon change (the slot weapon is armed by the change itself).
  virtual void CancelGrenadeMode() {}

  static void DescribeFields(FieldBuilder<LevelPlayer>& f) {
    f("AiTarget", &LevelPlayer::AiTarget)("droneShootPoint_L", &LevelPlayer::droneShootPoint_L)(
        "droneShootPoint_R", &LevelPlayer::droneShootPoint_R);
  }
};

}  // namespace bh
