#pragma once
// A weapon lying in a level (the rocket launcher). The soldier collects it by touching it while
// at a shelter (0.5 s later it takes the hands), or, for a pick-up given only for a rewarded ad
// during a rescue task, the task's buttons watch the ad (TaskVideo) or pass it by (MissOut).
#include "game/core/ContentRecords.h"
#include "platform/core/Component.h"

namespace bh {

class WeaponPickUp : public Component {
  BH_COMPONENT(WeaponPickUp, Component)

 public:
  /// Physics layer of the player's body.
  static constexpr int kPlayerLayer = 13;

  bool isPicked = false;
  WeaponType PickupWeaponType = WeaponType::RPG;
  /// Only obtainable for a rewarded ad: touching it does nothing.
  bool isgiveOnAD = false;
  /// Collecting it lets the level flow re-check the current wave, so the soldier moves on.
  bool isChangePos = false;

  /// The most recently created pick-up (the task buttons act on it).
  static WeaponPickUp* Instance();

  void Awake() override;
  void OnTriggerStay(Collider* other) override;

  void ActivateNewWeapon();
  void TaskVideo();
  void MissOut();

  static void DescribeFields(FieldBuilder<WeaponPickUp>& f) {
    f("isPicked", &WeaponPickUp::isPicked)("PickupWeaponType", &WeaponPickUp::PickupWeaponType)(
        "isgiveOnAD", &WeaponPickUp::isgiveOnAD)("isChangePos", &WeaponPickUp::isChangePos);
  }
  static void RegisterMethods(MethodTableBuilder<WeaponPickUp>& m) {
    m.Add("ActivateNewWeapon", &WeaponPickUp::ActivateNewWeapon);
    m.Add("TaskVideo", &WeaponPickUp::TaskVideo);
    m.Add("MissOut", &WeaponPickUp::MissOut);
  }

 private:
  void ReopenTheFight();
};

}  // namespace bh
