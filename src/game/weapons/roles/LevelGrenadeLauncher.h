#pragma once
// The grenade launcher as the player's grenade gesture drives it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

/// The grenade launcher the player's grenade gesture drives.
class LevelGrenadeLauncher : public Component {
  BH_REGISTERED_ROLE(LevelGrenadeLauncher)

 public:
  using Super = Component;
  /// The aiming arc is drawn.
  bool drawLine = false;
  /// The grenades ran out: the slot weapon comes back.
  bool isGrenadeEmpty = false;
  /// The grenade models in the soldier's hands.
  Handle<GameObject> RightGrenade;
  Handle<GameObject> LeftGrenade;
  virtual void OnFireButtonDown() = 0;
  virtual void OnFireButton() = 0;
  virtual void OnFireButtonUp() = 0;
  virtual void ActivateGrenade() = 0;
};

}  // namespace bh
