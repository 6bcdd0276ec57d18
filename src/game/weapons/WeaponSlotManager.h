#pragma once
// The two weapon slots of a level: builds them from the saved loadout, switches between them on
// the HUD's slot buttons (never while firing, reloading, changing, drawing a grenade or away from
// a shelter), shows the crosshair of the weapon in the hands, unlocks slot 2 for a rewarded ad,
// lets a picked-up weapon take the hands until it is spent (or the level ends) and gives the
// previous one back, and stows the weapon on the back while a grenade is thrown.
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bh {

class LevelGun;
class LevelPlayer;
class Animator;

class WeaponSlotManager : public LevelWeaponSlots {
  BH_COMPONENT(WeaponSlotManager, LevelWeaponSlots)

 public:
  // ---- authored ----
  Handle<Button> slot1Button;
  Handle<Button> slot2Button;
  /// Lock overlay of the slot-2 button while slot 2 is not unlocked.
  Handle<GameObject> Slot2LockedObject;
  Handle<Image> slot1Icon;
  Handle<Image> slot2Icon;
  /// The slot buttons' captions: the name of the weapon in the slot.
  Handle<Text> slot1Label;
  Handle<Text> slot2Label;
  Handle<Text> slot1AmmoText;
  Handle<Text> slot2AmmoText;
  /// The counter of a picked-up weapon (the guns' shared one), shown while one is in the hands.
  Handle<GameObject> pickupAmmoText;
  Handle<GameObject> AssaultCrossHair;
  Handle<GameObject> ShotGunCrossHair;
  Handle<GameObject> RpgCrossHair;
  Handle<GameObject> slot1Highlight;
  Handle<GameObject> slot2Highlight;
  /// Seconds from a switch request to the models changing [Limits: >= 0].
  float weaponSwitchDelay = 0.3f;

  // ---- state ----
  /// Taken from the player at start-up.
  std::vector<WeaponData> allWeapons;
  /// Hand models of the two slots (slot 2 may be empty).
  Handle<GameObject> slot1Weapon;
  Handle<GameObject> slot2Weapon;
  /// 1 or 2; 0 while the weapon is stowed for a grenade.
  int currentSlot = 1;
  int storedSlot = 0;
  Handle<GameObject> storedWeapon;
  WeaponType PreviousWeaponType = WeaponType::Rifle;
  Tween popupTween;

  /// The slot manager of the loaded scenes, found on first access and kept.
  static WeaponSlotManager* instance();

  void Start() override;
  void Update() override;

  void SwitchToSlot(int slotNumber);
  void UnlockSlot2();
  /// The first weapon of that type takes the hands; the slot weapon comes back through the
  /// player's ShowWeapon.
  void PickupWeapon(WeaponType type);
  void SwitchToPreviousWeapon() override;
  void RestorePreviousWeapon() override;
  void HideAllWeaponsToBack() override;
  void UpdateSlotHighlight() override;
  void PopUpSlotButton(Button* button);
  void StopPopup(Button* button);
  void IntroShotgun();
  bool IsValidIndex(int index) const { return index >= 0 && index < static_cast<int>(allWeapons.size()); }
  /// Builds the slots from the saved equip indices; false when slot 1's index is invalid.
  bool EquipWeaponsFromData();

  static void DescribeFields(FieldBuilder<WeaponSlotManager>& f);
  static void RegisterMethods(MethodTableBuilder<WeaponSlotManager>& m);

 private:
  Routine StartUp();
  Routine SwitchRoutine(int slotNumber);
  void ActivateOnly(GameObject* model);
  void DeactivateAllWeapons();
  void HideGrenadeModels();
  /// The record whose hand model is 'model', or null.
  const WeaponData* RecordOf(const GameObject* model) const;
  const WeaponData* RecordOfType(WeaponType type) const;
  void SetEquipped(GameObject* model, WeaponType type);
  LevelGun* HeldGun() const;
  LevelPlayer* Player() const;
  Animator* PlayerAnimator() const;
  WeaponSlotValues& Shared() const;
  void FillSlot(int slot, const WeaponData& record);
  void GiveBackSpentPickup();

  /// The hand model held before a pick-up took the hands.
  Handle<GameObject> previousWeapon_;
  /// The picked-up gun has been seen with rounds in its magazine.
  bool pickupLoaded_ = false;
};

}  // namespace bh
