/*
 * Keeps the active weapon models, the equipped weapon in the game's shared WeaponSlotValues and
 * the HUD in step. Start-up waits for the level manager, copies the player's weapon list and fills
 * the slots by saved index; later lookups lead from a model or a type back to a record in that
 * list. A slot change has two halves: SwitchToSlot checks the request and raises isChangingWeapon,
 * then SwitchRoutine swaps the models after a delay and lowers it. Pick-ups and grenades note what
 * was held so it can return. UpdateSlotHighlight only reads state, so it has to run after the
 * changes it should show.
 */
#include "game/weapons/WeaponSlotManager.h"

#include <fmt/format.h>

#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/player/roles/LevelGun.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/weapons/roles/LevelGrenadeLauncher.h"
#include "platform/animation/Animator.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/tween/TransformTweens.h"

namespace bh {

namespace {

/// Seconds after a switch before the off-hand arm is blended back onto the weapon.
constexpr float kArmsBackAfter = 0.9f;

// Falls back to the number when the value has no name, so an unnamed 42 still appears as "42" in
// logs and events.
std::string WeaponTypeName(WeaponType type) {
  const char* name = EnumValueName(type);
  return name ? name : std::to_string(static_cast<int>(type));
}

}  // namespace

void WeaponSlotManager::DescribeFields(FieldBuilder<WeaponSlotManager>& f) {
  f("slot1Button", &WeaponSlotManager::slot1Button)("slot2Button", &WeaponSlotManager::slot2Button)(
      "Slot2LockedObject", &WeaponSlotManager::Slot2LockedObject)("slot1Icon", &WeaponSlotManager::slot1Icon)(
      "slot2Icon", &WeaponSlotManager::slot2Icon)("slot1Label", &WeaponSlotManager::slot1Label)(
      "slot2Label", &WeaponSlotManager::slot2Label)("slot1AmmoText", &WeaponSlotManager::slot1AmmoText)(
      "slot2AmmoText", &WeaponSlotManager::slot2AmmoText)("pickupAmmoText", &WeaponSlotManager::pickupAmmoText)(
      "AssaultCrossHair", &WeaponSlotManager::AssaultCrossHair)(
      "ShotGunCrossHair", &WeaponSlotManager::ShotGunCrossHair)("RpgCrossHair", &WeaponSlotManager::RpgCrossHair)(
      "slot1Highlight", &WeaponSlotManager::slot1Highlight)("slot2Highlight", &WeaponSlotManager::slot2Highlight)(
      "weaponSwitchDelay", &WeaponSlotManager::weaponSwitchDelay);
}

void WeaponSlotManager::RegisterMethods(MethodTableBuilder<WeaponSlotManager>& m) {
  m.Add("SwitchToSlot", &WeaponSlotManager::SwitchToSlot);
  m.Add("UnlockSlot2", &WeaponSlotManager::UnlockSlot2);
  m.Add("IntroShotgun", &WeaponSlotManager::IntroShotgun);
  m.Add("UpdateSlotHighlight", &WeaponSlotManager::UpdateSlotHighlight);
}

WeaponSlotManager* WeaponSlotManager::instance() { return Singleton::FindAndKeep<WeaponSlotManager>(); }

WeaponSlotValues& WeaponSlotManager::Shared() const { return GetGame().State<WeaponSlotValues>(); }

LevelPlayer* WeaponSlotManager::Player() const { return RoleActor<LevelPlayer>(GetGame()); }

Animator* WeaponSlotManager::PlayerAnimator() const {
  LevelPlayer* player = Player();
  return player ? player->GetComponentInChildren<Animator>(true) : nullptr;
}

// Reads the shared equipped object on every call, so the answer changes as soon as SetEquipped
// runs. Null when nothing is equipped or the model carries no LevelGun.
LevelGun* WeaponSlotManager::HeldGun() const {
  GameObject* held = Shared().EquippedWeaponObject.Get();
  return held ? held->GetComponent<LevelGun>() : nullptr;
}

// ---- start-up ----

void WeaponSlotManager::Start() { StartRoutine(StartUp()); }

Routine WeaponSlotManager::StartUp() {
  // Slot setup needs the player's weapon list, so nothing below runs until the level manager
  // exists.
  co_await WaitUntil([this] { return LevelManagerBrasshold::Instance() != nullptr; });
  if (LevelPlayer* player = Player(); player && player->AllWeapons()) allWeapons = *player->AllWeapons();
  if (Button* b = slot1Button.Get()) b->onClick.AddListener([this] { SwitchToSlot(1); });
  if (Button* b = slot2Button.Get()) b->onClick.AddListener([this] { SwitchToSlot(2); });
  if (!EquipWeaponsFromData()) co_return;
  GameObject* model = currentSlot == 2 ? slot2Weapon.Get() : slot1Weapon.Get();
  const WeaponData* record = RecordOf(model);
  SetEquipped(model, record ? record->weaponType : WeaponType::Rifle);
  UpdateSlotHighlight();
}

// Any slot other than 1 is treated as slot 2. The gun gets its slot's own ammo text here, so each
// slot gun reports to its own counter; a missing gun, icon or label is skipped.
void WeaponSlotManager::FillSlot(int slot, const WeaponData& record) {
  GameObject* model = record.weaponObject.Get();
  (slot == 1 ? slot1Weapon : slot2Weapon) = record.weaponObject;
  if (LevelGun* gun = model ? model->GetComponent<LevelGun>() : nullptr)
    gun->SetAmmoText(slot == 1 ? slot1AmmoText : slot2AmmoText);
  if (Image* icon = (slot == 1 ? slot1Icon : slot2Icon).Get()) icon->sprite = record.icon;
  if (Text* label = (slot == 1 ? slot1Label : slot2Label).Get()) label->text = record.weaponName;
}

bool WeaponSlotManager::EquipWeaponsFromData() {
  const int index1 = DataController::EquippedWeaponIndexSlot1();
  const int index2 = DataController::EquippedWeaponIndexSlot2();
  // Checked before anything is changed. An empty allWeapons makes every index invalid, which ends
  // StartUp as well.
  if (!IsValidIndex(index1)) {
    LogError("Invalid Slot 1 weapon index");
    return false;
  }
  FillSlot(1, allWeapons[index1]);
  // A negative index means no second weapon: the button disappears and slot2Weapon is emptied,
  // which SwitchToSlot later uses to refuse slot 2.
  if (index2 < 0) {
    SetShown(slot2Button ? Handle<GameObject>(slot2Button->GetGameObject()) : Handle<GameObject>(), false);
    SetShown(Slot2LockedObject, false);
    slot2Weapon = {};
  } else if (!IsValidIndex(index2)) {
    LogError("Invalid Slot 2 weapon index");
    return true;
  } else {
    SetShown(slot2Button ? Handle<GameObject>(slot2Button->GetGameObject()) : Handle<GameObject>(), true);
    FillSlot(2, allWeapons[index2]);
    // A weapon the player owns (bought, claimed) opens its slot; one lent by a tutorial or a
    // reward still asks for the slot's unlock.
    if (DataController::UnlockSlot2() || DataController::GetWeaponUnlocked(index2)) SetShown(Slot2LockedObject, false);
  }
  // Has to precede the two back-model lines, because it hides the back models along with the hand
  // models.
  ActivateOnly(slot1Weapon.Get());
  if (index2 >= 0) SetShown(allWeapons[index2].dummyBackObject, true);
  // Comes after slot 2's back model is shown, so if both slots hold the same index, say 3 and 3,
  // the weapon in the hands is not also on the back.
  SetShown(allWeapons[index1].dummyBackObject, false);
  currentSlot = 1;
  SetEquipped(slot1Weapon.Get(), allWeapons[index1].weaponType);
  UpdateSlotHighlight();
  return true;
}

// ---- models ----

void WeaponSlotManager::ActivateOnly(GameObject* model) {
  DeactivateAllWeapons();
  if (model) model->SetActive(true);
}

// Clears hand and back models alike, so callers show whatever they want visible afterwards. Only
// models listed in allWeapons are reached.
void WeaponSlotManager::DeactivateAllWeapons() {
  for (const WeaponData& w : allWeapons) {
    SetShown(w.weaponObject, false);
    SetShown(w.dummyBackObject, false);
  }
}

// The grenade models belong to the launcher and not to allWeapons, so DeactivateAllWeapons does
// not cover them.
void WeaponSlotManager::HideGrenadeModels() {
  if (LevelGrenadeLauncher* launcher = RoleActor<LevelGrenadeLauncher>(GetGame())) {
    SetShown(launcher->LeftGrenade, false);
    SetShown(launcher->RightGrenade, false);
  }
}

// The result points into allWeapons and is valid only while that vector is left unchanged. The
// null check keeps an empty slot from matching a record that has no model.
const WeaponData* WeaponSlotManager::RecordOf(const GameObject* model) const {
  if (!model) return nullptr;
  for (const WeaponData& w : allWeapons)
    if (w.weaponObject.Get() == model) return &w;
  return nullptr;
}

const WeaponData* WeaponSlotManager::RecordOfType(WeaponType type) const {
  for (const WeaponData& w : allWeapons)
    if (w.weaponType == type) return &w;
  return nullptr;
}

// Writes model and type together, since HeldGun relies on the first and the crosshair on the
// second. A null model leaves an empty handle.
void WeaponSlotManager::SetEquipped(GameObject* model, WeaponType type) {
  WeaponSlotValues& shared = Shared();
  shared.EquippedWeaponObject = model ? Handle<GameObject>(model) : Handle<GameObject>();
  shared.EquippedWeaponType = type;
}

// The highlight follows currentSlot but the crosshair follows the equipped type, so they can
// differ: an RPG picked up while in slot 1 keeps slot 1 lit and shows the RPG crosshair. Types
// other than RPG and Shotgun, None included, get the assault one.
void WeaponSlotManager::UpdateSlotHighlight() {
  SetShown(slot1Highlight, currentSlot == 1);
  SetShown(slot2Highlight, currentSlot == 2);
  const WeaponType type = Shared().EquippedWeaponType;
  SetShown(RpgCrossHair, type == WeaponType::RPG);
  SetShown(ShotGunCrossHair, type == WeaponType::Shotgun);
  SetShown(AssaultCrossHair, type != WeaponType::RPG && type != WeaponType::Shotgun);
}

// ---- switching ----

void WeaponSlotManager::SwitchToSlot(int slotNumber) {
  Game& game = GetGame();
  const GunControllerValues& gun = game.State<GunControllerValues>();
  LevelPlayer* player = Player();
  Animator* anim = PlayerAnimator();
  const bool grenadeMode = player && player->InGrenadeMode();
  // Choosing the current slot again is ignored except in grenade mode, where it is the way back to
  // that weapon.
  if (gun.isFiring || Shared().isChangingWeapon || !anim || !anim->GetBool("Shelter") ||
      (slotNumber == currentSlot && !grenadeMode) || (player && player->GrenadeActivating()) || gun.isReloading)
    return;
  if (slotNumber == 2 && !slot2Weapon) return;
  // Raised before the routine starts, so a second tap during the delay is turned away by the check
  // above.
  Shared().isChangingWeapon = true;
  anim->SetBool("GrenadeAim", false);
  anim->SetTrigger("GrenadeFalse");
  if (player) player->CancelGrenadeMode();
  // Changes at once, while the equipped object and type still describe the old weapon until
  // SwitchRoutine has waited out the delay.
  currentSlot = slotNumber;
  PlaySfx(game, "Player GunChange");
  StartRoutine(SwitchRoutine(slotNumber));
}

Routine WeaponSlotManager::SwitchRoutine(int slotNumber) {
  // HeldGun is still the outgoing weapon here; after SetEquipped below, the same call yields the
  // incoming one, whose limb IK is switched off too.
  if (LevelGun* gun = HeldGun()) gun->DisableLimbIKSafe();
  co_await WaitForSeconds(weaponSwitchDelay);
  HideGrenadeModels();
  GameObject* model = slotNumber == 1 ? slot1Weapon.Get() : slot2Weapon.Get();
  ActivateOnly(model);
  const WeaponData* record = RecordOf(model);
  SetEquipped(model, record ? record->weaponType : WeaponType::None);
  if (LevelGun* gun = HeldGun()) gun->DisableLimbIKSafe();
  const WeaponData* other = RecordOf(slotNumber == 1 ? slot2Weapon.Get() : slot1Weapon.Get());
  // Follows ActivateOnly, which hid every back model: the weapon just put away now appears on the
  // back.
  if (record) SetShown(record->dummyBackObject, false);
  if (other) SetShown(other->dummyBackObject, true);
  UpdateSlotHighlight();
  Shared().isChangingWeapon = false;
  Game& game = GetGame();
  Events(game).Emit(game, "weapon_switched",
                    {{"slot", slotNumber}, {"weapon", WeaponTypeName(Shared().EquippedWeaponType)}});
  co_await WaitForSeconds(kArmsBackAfter);
  // The flag is already down, so another switch may have begun during this wait; asking HeldGun
  // again reaches the gun in the hands now. With the default delay this comes 0.3 + 0.9 = 1.2
  // seconds after the request.
  if (LevelGun* gun = HeldGun()) gun->EnableLimbIKSafe();
}

void WeaponSlotManager::UnlockSlot2() {
  Game& game = GetGame();
  LevelPlayer* player = Player();
  if ((player && player->GrenadeActivating()) || game.State<GunControllerValues>().isReloading) return;
  if (DataController::UnlockSlot2()) {
    SwitchToSlot(2);
    return;
  }
  // The ad's callback may run after this component is gone, so it holds a handle and checks it
  // instead of using a bare pointer.
  Handle<WeaponSlotManager> self(this);
  ShowRewardedAd(game, [self] {
    WeaponSlotManager* slots = self.Get();
    if (!slots) return;
    // Saved before the switch is tried, so the unlock stays even if SwitchToSlot refuses at that
    // moment.
    DataController::SetUnlockSlot2(true);
    DataController::SetWeaponUnlocked(DataController::EquippedWeaponIndexSlot2(), 1);
    SetShown(slots->Slot2LockedObject, false);
    slots->SwitchToSlot(2);
    slots->StopPopup(slots->slot2Button.Get());
    if (LevelAnalytics* analytics = RoleActor<LevelAnalytics>(slots->GetGame()))
      analytics->AnalyticsCustomEvent("BuySlot2");
  });
}

void WeaponSlotManager::IntroShotgun() {
  SwitchToSlot(2);
  if (Button* b = slot2Button.Get()) {
    // Drops the listener added in StartUp first, so one tap does not call SwitchToSlot twice.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([this] { SwitchToSlot(2); });
  }
  SetShown(Slot2LockedObject, false);
}

// ---- pick-ups ----

void WeaponSlotManager::PickupWeapon(WeaponType type) {
  Game& game = GetGame();
  if (Animator* anim = PlayerAnimator()) anim->SetTrigger("Equip");
  PlaySfx(game, "Player Rpg Pick");
  SwitchedFromPickup = true;
  // Type and model are noted before SetEquipped overwrites them; SwitchToPreviousWeapon needs
  // both. currentSlot is left alone, as a pick-up occupies no slot.
  PreviousWeaponType = Shared().EquippedWeaponType;
  previousWeapon_ = Shared().EquippedWeaponObject;
  pickupLoaded_ = false;
  const WeaponData* record = RecordOfType(type);
  if (!record || !record->weaponObject) {
    LogWarning(fmt::format("Weapon of type {} not found in allWeapons!", WeaponTypeName(type)));
    return;
  }
  DeactivateAllWeapons();
  record->weaponObject->SetActive(true);
  SetEquipped(record->weaponObject.Get(), type);
  SetShown(pickupAmmoText, true);
  UpdateSlotHighlight();
  Events(game).Emit(game, "weapon_picked_up", {{"weapon", WeaponTypeName(type)}});
}

// Several weapons share a type (three assault rifles): the weapon that was in the hands comes
// back, found by its model, and by its type only when that model is gone.
void WeaponSlotManager::SwitchToPreviousWeapon() {
  const WeaponData* record = RecordOf(previousWeapon_.Get());
  if (!record) record = RecordOfType(PreviousWeaponType);
  if (record && record->weaponObject) {
    DeactivateAllWeapons();
    record->weaponObject->SetActive(true);
    SetEquipped(record->weaponObject.Get(), PreviousWeaponType);
    // Ends the loan: GiveBackSpentPickup does nothing while this is false.
    SwitchedFromPickup = false;
    SetShown(pickupAmmoText, false);
  }
  HideGrenadeModels();
}

// A picked-up weapon is lent for its magazine: once its last round is fired the soldier takes
// the slot weapon back (through ShowWeapon, which also refreshes the pose and the change flag).
void WeaponSlotManager::Update() { GiveBackSpentPickup(); }

void WeaponSlotManager::GiveBackSpentPickup() {
  if (!SwitchedFromPickup || Shared().isChangingWeapon) return;
  LevelGun* gun = HeldGun();
  if (!gun) return;
  // A gun that has just taken the hands loads its magazine on its first frame: it is spent only
  // once it has been seen loaded.
  if (gun->RoundsLeft() > 0) pickupLoaded_ = true;
  // Over successive frames, 0 rounds before loading is ignored, 5 rounds marks the gun as loaded,
  // and 0 after that counts as spent, once isFiring has dropped so the last shot can finish.
  if (!pickupLoaded_ || gun->RoundsLeft() > 0 || GetGame().State<GunControllerValues>().isFiring) return;
  if (LevelPlayer* player = Player()) {
    player->ShowWeapon();
    UpdateSlotHighlight();
  }
}

// ---- grenades ----

void WeaponSlotManager::HideAllWeaponsToBack() {
  // Stores the slot's weapon and number before currentSlot becomes 0, for RestorePreviousWeapon to
  // use.
  storedWeapon = currentSlot == 1 ? slot1Weapon : slot2Weapon;
  storedSlot = currentSlot;
  DeactivateAllWeapons();
  if (const WeaponData* record = RecordOf(storedWeapon.Get())) SetShown(record->dummyBackObject, true);
  currentSlot = 0;
  // Only the type is cleared; EquippedWeaponObject still names the stowed model, so HeldGun keeps
  // finding its gun.
  Shared().EquippedWeaponType = WeaponType::None;
  UpdateSlotHighlight();
}

void WeaponSlotManager::RestorePreviousWeapon() {
  if (!storedWeapon || GetGame().State<GunControllerValues>().isFiring || Shared().isChangingWeapon) return;
  Shared().isChangingWeapon = true;
  DeactivateAllWeapons();
  storedWeapon->SetActive(true);
  currentSlot = storedSlot;
  Shared().EquippedWeaponObject = storedWeapon;
  if (const WeaponData* record = RecordOf(storedWeapon.Get())) Shared().EquippedWeaponType = record->weaponType;
  UpdateSlotHighlight();
  HideGrenadeModels();
}

// ---- button pulse ----

void WeaponSlotManager::PopUpSlotButton(Button* button) {
  if (popupTween.IsActive() || !button) return;
  // Loops without end between the button's scale and 1.1, half a second each way, until StopPopup.
  // Both buttons share the one tween, so only one can pulse at a time.
  popupTween = DOScale(button->GetTransform(), 1.1f, 0.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
}

void WeaponSlotManager::StopPopup(Button* button) {
  if (!popupTween.IsActive()) return;
  popupTween.Kill();
  // Killing the tween can leave the button anywhere between 1 and 1.1, so its scale is put back to
  // 1.
  if (button) button->GetTransform()->SetLocalScale(Vector3::one());
  popupTween = {};
}

}  // namespace bh
