/*
 * Runs the weapon shop around one shared value, selectedWeaponIndex: selecting a card sets it, and
 * the display, purchase and equip steps all act on it. The catalogue's lock types are the working
 * state; Start fills them in from the save before anything is shown, and each unlock writes them
 * back. Cash, gold and ad unlocks differ in how they are paid for, but all clear the lock type
 * inside a save transaction and then meet in AfterUnlock for the redraw, sound and analytics.
 */
#include "game/weapons/WeaponSelectionManager.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/menu/roles/MenuPanelHost.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/progression/AchievementProgress.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/save/SaveTransaction.h"

namespace bh {

namespace {

bool Locked(const Weapon& w) { return w.lockType != WeaponLockType::none; }

void SetButtonShown(const Handle<Button>& button, bool shown) {
  if (Button* b = button.Get()) b->GetGameObject()->SetActive(shown);
}

void SetText(const Handle<Text>& text, const std::string& value) {
  if (Text* t = text.Get()) t->text = value;
}

void SetFill(const Handle<Image>& image, float amount) {
  if (Image* i = image.Get()) i->SetFillAmount(Mathf::Clamp01(amount));
}

// Takes a null button or one without an image and does nothing, so callers can pass whatever their
// handle yields.
void ShowButtonLook(Button* button, const std::string& sprite, Color color) {
  if (!button) return;
  if (Image* image = button->GetComponent<Image>()) {
    image->sprite = sprite;
    image->color = color;
  }
}

// What a card's price tag says: how the weapon can be had, that it is in its slot, or owned.
std::string TagOf(const Weapon& w, bool equipped) {
  const BuyButtons b = WeaponSelectionManager::ButtonsFor(w.lockType);
  if (!Locked(w)) return equipped ? fmt::format("EQUIPPED IN SLOT {}", static_cast<int>(w.slot)) : "OWNED";
  // A weapon priced 500 that accepts cash or an ad reads "CASH 500 | AD"; a lock type without any
  // button leaves the list empty and reads "LOCKED".
  std::vector<std::string> ways;
  if (b.cash) ways.push_back(fmt::format("CASH {}", w.price));
  if (b.gold) ways.push_back(fmt::format("GOLD {}", w.price));
  if (b.ad) ways.push_back("AD");
  return ways.empty() ? "LOCKED" : fmt::format("{}", fmt::join(ways, " | "));
}

}  // namespace

void WeaponSelectionManager::DescribeFields(FieldBuilder<WeaponSelectionManager>& f) {
  using W = WeaponSelectionManager;
  f("weapons", &W::weapons)("weaponDisplayParent", &W::weaponDisplayParent)("equipButton", &W::equipButton)(
      "noCashPanel", &W::noCashPanel)("buyWithCashButton", &W::buyWithCashButton)(
      "buyWithGoldButton", &W::buyWithGoldButton)("watchAdButton", &W::watchAdButton)(
      "priceCashText", &W::priceCashText)("priceGoldText", &W::priceGoldText)("normalSprite", &W::normalSprite)(
      "selectedSprite", &W::selectedSprite)("lockSprite", &W::lockSprite)("normalColor", &W::normalColor)(
      "selectedColor", &W::selectedColor)("lockColor", &W::lockColor)("assaultButton", &W::assaultButton)(
      "shotgunButton", &W::shotgunButton)("sniperButton", &W::sniperButton)("AssaultWeapons", &W::AssaultWeapons)(
      "ShotgunWeapons", &W::ShotgunWeapons)("SniperWeapons", &W::SniperWeapons)(
      "categoryNormalSprite", &W::categoryNormalSprite)("categorySelectedSprite", &W::categorySelectedSprite)(
      "categoryNormalColor", &W::categoryNormalColor)("categorySelectedColor", &W::categorySelectedColor)(
      "damageImg", &W::damageImg)("powerImg", &W::powerImg)("magImg", &W::magImg)("CashText", &W::CashText)(
      "GoldText", &W::GoldText)("weaponNameText", &W::weaponNameText);
}

// UnlockByAd passes "weaponUnlocked" to Invoke as a string, so that string and the name registered
// here have to stay the same.
void WeaponSelectionManager::RegisterMethods(MethodTableBuilder<WeaponSelectionManager>& m) {
  using W = WeaponSelectionManager;
  m.Add("SelectWeapon", &W::SelectWeapon);
  m.Add("BuyWithCash", &W::BuyWithCash);
  m.Add("BuyWithGold", &W::BuyWithGold);
  m.Add("UnlockByAd", &W::UnlockByAd);
  m.Add("weaponUnlocked", &W::weaponUnlocked);
  m.Add("EquipWeapon", &W::EquipWeapon);
  m.Add("CloseNotEnoughCash", &W::CloseNotEnoughCash);
}

BuyButtons WeaponSelectionManager::ButtonsFor(WeaponLockType lockType) {
  switch (lockType) {
    case WeaponLockType::Cash:
      return {true, false, false};
    case WeaponLockType::Gold:
      return {false, true, false};
    case WeaponLockType::Ads:
      return {false, false, true};
    case WeaponLockType::Cash_And_Ads:
      return {true, false, true};
    case WeaponLockType::Gold_And_Ads:
      return {false, true, true};
    case WeaponLockType::Cash_And_Gold:
      return {true, true, false};
    // An unlocked weapon, or a lock type not listed above, gets no purchase button.
    default:
      return {};
  }
}

WeaponSelectionManager* WeaponSelectionManager::instance() { return Singleton::FindAndKeep<WeaponSelectionManager>(); }

// ---- lifecycle ----

void WeaponSelectionManager::Start() {
  // The button is captured along with the category so that the handler can highlight the one that
  // was clicked.
  if (Button* b = assaultButton.Get())
    b->onClick.AddListener([this, b] { OnCategorySelected(WeaponCategory::Assault, b); });
  if (Button* b = shotgunButton.Get())
    b->onClick.AddListener([this, b] { OnCategorySelected(WeaponCategory::Shotgun, b); });
  if (Button* b = sniperButton.Get())
    b->onClick.AddListener([this, b] { OnCategorySelected(WeaponCategory::Sniper, b); });
  // Saved unlocks come first: the calls below choose buttons, tags and card looks from the lock
  // types this sets.
  LoadWeaponStates();
  UpdateUI();
  SelectWeapon(0);
  // Until this is set OnEnable does nothing, so the shop is not shown or reported as opened before
  // its states are loaded. Start makes the first Opened call itself.
  started_ = true;
  Opened();
}

// Opened from the menu: the weapon of slot 1 is shown first (on the first opening, once Start
// has set the shop up).
void WeaponSelectionManager::OnEnable() {
  if (started_) Opened();
}

void WeaponSelectionManager::OnDisable() { SetShown(weaponDisplayParent, false); }

void WeaponSelectionManager::Opened() {
  SetShown(weaponDisplayParent, true);
  SetShown(noCashPanel, false);
  // If the saved index lies outside the catalogue, SelectWeapon logs a warning and the earlier
  // selection stays.
  SelectWeapon(DataController::EquippedWeaponIndexSlot1());
  Game& game = GetGame();
  Events(game).Emit(game, "shop_opened", {{"cash", DataController::Cash()}, {"gold", DataController::Gold()}});
}

// ---- saved states ----

void WeaponSelectionManager::LoadWeaponStates() {
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
    Weapon& w = weapons[i];
    // Weapons the catalogue already offers unlocked need no flag from the save, and their lock
    // object is left as it is.
    if (!Locked(w)) continue;
    const bool unlocked = DataController::GetWeaponUnlocked(i);
    if (unlocked) w.lockType = WeaponLockType::none;
    SetShown(w.Lock, !unlocked);
  }
}

// A weapon the save already holds as unlocked (a level reward, the slot-2 unlock) stays
// unlocked, whatever this catalogue's memory says: a player never loses a weapon.
void WeaponSelectionManager::SaveWeaponStates() {
  // The condition reads as (unlocked here or unlocked in the save) ? 1 : 0, since || binds tighter
  // than the conditional operator.
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i)
    DataController::SetWeaponUnlocked(i, !Locked(weapons[i]) || DataController::GetWeaponUnlocked(i) ? 1 : 0);
  // Each call counts one more weapon, whatever changed in the list, so this must run once per
  // unlock and not as a general save. The saturating add keeps the counter from overflowing.
  AchievementProgress::SetWeaponsBought(Mathf::SaturatingAdd(AchievementProgress::WeaponsBought(), 1));
}

// ---- selection ----

void WeaponSelectionManager::SelectWeapon(int index) {
  // An index outside the catalogue leaves the selection and the display untouched.
  if (!IsValid(index)) {
    LogWarning(fmt::format("No weapon {} in the shop's catalogue", index));
    return;
  }
  selectedWeaponIndex = index;
  const bool selectedUnlocked = !Locked(weapons[index]);
  // Picking a locked weapon does not move the highlight. If unlocked weapon 0 is selected and
  // locked weapon 3 is then picked, card 0 keeps the selected look and card 3 keeps its own; only
  // the other locked cards are redrawn. Picking an unlocked weapon 1 afterwards highlights card 1
  // and returns card 0 to the normal look.
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
    Weapon& w = weapons[i];
    if (!w.button) continue;
    if (i == index) {
      if (selectedUnlocked) ShowCardLook(w, selectedSprite, selectedColor);
    } else if (Locked(w)) {
      ShowCardLook(w, lockSprite, lockColor);
    } else if (selectedUnlocked) {
      ShowCardLook(w, normalSprite, normalColor);
    }
  }
  UpdateUI();
}

void WeaponSelectionManager::ShowCardLook(Weapon& weapon, const std::string& sprite, Color color) {
  ShowButtonLook(weapon.button.Get(), sprite, color);
}

// Compares against the weapon's own slot alone. The index is not checked here, so callers must
// pass a valid one.
bool WeaponSelectionManager::IsEquipped(int index) const {
  switch (weapons[index].slot) {
    case WeaponSlot::Slot1:
      return DataController::EquippedWeaponIndexSlot1() == index;
    case WeaponSlot::Slot2:
      return DataController::EquippedWeaponIndexSlot2() == index;
  }
  return false;
}

// Redraws everything that depends on the selected weapon, its lock type, the equipped indices or
// the balances. It changes none of these, so it can be called again after any of them changes.
void WeaponSelectionManager::UpdateUI() {
  if (!IsValid(selectedWeaponIndex)) return;
  Weapon& w = weapons[selectedWeaponIndex];
  ShowDisplayModel();
  SetFill(damageImg, w.Damage);
  SetFill(powerImg, w.Power);
  SetFill(magImg, w.Magzine);
  SetText(weaponNameText, w.weaponName);
  if (Locked(w)) {
    SetButtonShown(equipButton, false);
    // The two branches set the same four buttons, so none keeps its state from the weapon shown
    // before.
    const BuyButtons shown = ButtonsFor(w.lockType);
    SetButtonShown(buyWithCashButton, shown.cash);
    SetButtonShown(buyWithGoldButton, shown.gold);
    SetButtonShown(watchAdButton, shown.ad);
    // A weapon has a single price, and the same number is asked in cash or in gold.
    SetText(priceCashText, std::to_string(w.price));
    SetText(priceGoldText, std::to_string(w.price));
    SetShown(w.Lock, true);
  } else {
    SetButtonShown(equipButton, true);
    SetButtonShown(buyWithCashButton, false);
    SetButtonShown(buyWithGoldButton, false);
    SetButtonShown(watchAdButton, false);
    if (Button* equip = equipButton.Get()) {
      // During the weapon tutorial the button can be pressed even for a weapon already in its
      // slot; otherwise that weapon disables it.
      equip->interactable = DataController::IsWeaponTutorial() || !IsEquipped(selectedWeaponIndex);
      // The refused button says why: the weapon is already in its slot.
      if (Text* label = equip->GetComponentInChildren<Text>(true))
        label->text = equip->interactable ? "EQUIP" : "EQUIPPED";
    }
    SetShown(w.Lock, false);
  }
  ShowCardTags();
  ShowBalances();
}

void WeaponSelectionManager::ShowDisplayModel() {
  GameObject* anchor = weaponDisplayParent.Get();
  if (!anchor) return;
  Game& game = GetGame();
  // Loops over a copy of the child list, so removing children cannot invalidate the iteration.
  // Each old model is hidden before it is destroyed, so it does not show beside the new one even
  // if destruction takes effect later.
  for (Transform* child : std::vector<Transform*>(anchor->GetTransform()->Children())) {
    child->GetGameObject()->SetActive(false);
    game.Destroy(child->GetGameObject());
  }
  if (GameObject* model = weapons[selectedWeaponIndex].weaponPrefab.Get())
    game.Instantiate(*model, anchor->GetTransform());
}

// Writes only to texts whose object is named "Tag", so a card's other texts stay as authored. All
// cards are redone because equipping one weapon also changes the tag of the one it replaces.
void WeaponSelectionManager::ShowCardTags() {
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
    const Weapon& w = weapons[i];
    Button* card = w.button.Get();
    if (!card) continue;
    for (Text* text : card->GetComponentsInChildren<Text>(true))
      if (text->GetGameObject()->GetName() == "Tag") text->text = TagOf(w, IsEquipped(i));
  }
}

// Also asks the menu, when there is one, to refresh its own counters, so both displays follow a
// purchase.
void WeaponSelectionManager::ShowBalances() {
  SetText(CashText, fmt::format("CASH {}", DataController::Cash()));
  SetText(GoldText, fmt::format("GOLD {}", DataController::Gold()));
  if (MenuPanelHost* menu = RoleActor<MenuPanelHost>(GetGame())) menu->RefreshCounters();
}

// ---- categories ----

void WeaponSelectionManager::OnCategorySelected(WeaponCategory category, Button* buttonClicked) {
  // The old highlight is cleared in every case, but during the weapon tutorial no new button is
  // highlighted or remembered. The category's weapons are still shown.
  if (Button* previous = currentCategoryButton.Get())
    ShowButtonLook(previous, categoryNormalSprite, categoryNormalColor);
  if (!DataController::IsWeaponTutorial() && buttonClicked) {
    currentCategoryButton = buttonClicked;
    ShowButtonLook(buttonClicked, categorySelectedSprite, categorySelectedColor);
  }
  FilterByCategory(category);
}

void WeaponSelectionManager::FilterByCategory(WeaponCategory category) {
  int first = -1;
  // The loop ends at the first match, so the category's lowest weapon index is selected. For a
  // category without weapons first stays -1, and the earlier selection remains while the groups
  // switch.
  for (int i = 0; i < static_cast<int>(weapons.size()) && first < 0; ++i)
    if (weapons[i].category == category) first = i;
  SetShown(SniperWeapons, category == WeaponCategory::Sniper);
  SetShown(ShotgunWeapons, category == WeaponCategory::Shotgun);
  // Any category other than sniper and shotgun falls back to the assault group.
  SetShown(AssaultWeapons, category != WeaponCategory::Sniper && category != WeaponCategory::Shotgun);
  if (first >= 0) SelectWeapon(first);
}

// ---- purchases ----

void WeaponSelectionManager::BuyWithCash() { Buy(Currency::Cash); }
void WeaponSelectionManager::BuyWithGold() { Buy(Currency::Gold); }

// Pays for the selected weapon in one currency. All refusals come before the transaction, so a
// refused purchase changes neither the balance nor the lock.
void WeaponSelectionManager::Buy(Currency currency) {
  if (!IsValid(selectedWeaponIndex)) return;
  Weapon& w = weapons[selectedWeaponIndex];
  const bool cash = currency == Currency::Cash;
  // Only the currencies whose button the lock type shows can pay for the weapon.
  const BuyButtons accepted = ButtonsFor(w.lockType);
  if (Locked(w) && !(cash ? accepted.cash : accepted.gold)) return;
  const int balance = cash ? DataController::Cash() : DataController::Gold();
  // A balance equal to the price is enough: 500 against a price of 500 buys the weapon and leaves
  // 0, while 499 opens the panel.
  if (!Locked(w) || balance < w.price) {
    SetShown(weaponDisplayParent, false);
    SetShown(noCashPanel, true);
    return;
  }
  Game& game = GetGame();
  {
    // The price and the unlock are one commit: a game killed at any moment keeps both or neither.
    SaveTransaction purchase(game.Prefs());
    cash ? DataController::SetCash(balance - w.price) : DataController::SetGold(balance - w.price);
    // Has to come before SaveWeaponStates, which derives the saved flags from the lock types.
    w.lockType = WeaponLockType::none;
    SaveWeaponStates();
    purchase.Commit();
  }
  // Sent after the commit, so the balances reported are those left after paying: 800 cash less a
  // price of 500 is reported as 300.
  Events(game).Emit(game, "weapon_bought",
                    {{"index", selectedWeaponIndex},
                     {"weapon", w.weaponName},
                     {"currency", cash ? "cash" : "gold"},
                     {"price", w.price},
                     {"cash", DataController::Cash()},
                     {"gold", DataController::Gold()}});
  AfterUnlock(cash ? "BuyWeaponWithCash_" : "BuyWeaponWithGold_");
}

// Expects the lock type to be cleared already, as SelectWeapon then gives this card the selected
// look and the other unlocked cards the normal one. The analytics event joins via and the index,
// for instance "BuyWeaponWithCash_3".
void WeaponSelectionManager::AfterUnlock(const char* via) {
  Game& game = GetGame();
  const int index = selectedWeaponIndex;
  UpdateUI();
  SelectWeapon(index);
  ShowBalances();
  PlaySfx(game, "UI_GunPurchase");
  if (LevelAnalytics* analytics = RoleActor<LevelAnalytics>(game))
    analytics->AnalyticsCustomEvent(fmt::format("{}{}", via, index));
}

// Undoes what a refused purchase did: the model's anchor returns and the panel closes, with the
// selection unchanged.
void WeaponSelectionManager::CloseNotEnoughCash() {
  SetShown(weaponDisplayParent, true);
  SetShown(noCashPanel, false);
}

void WeaponSelectionManager::UnlockByAd() {
  Game& game = GetGame();
  // Without an ad manager the weapon stays locked; the menu says there is no ad to watch.
  if (!Singleton::FindAndKeep<RewardedAds>(game)) {
    if (MenuPanelHost* menu = RoleActor<MenuPanelHost>(game)) menu->ShowNoAdNotice();
    return;
  }
  // The shop may be gone by the time the ad ends; the handle then yields null and the callback
  // does nothing.
  Handle<WeaponSelectionManager> self(this);
  ShowRewardedAd(game, [self] {
    if (WeaponSelectionManager* shop = self.Get()) shop->Invoke("weaponUnlocked", 1.0f);
  });
}

// Runs one second after the ad's reward and charges no currency. The unlock flags and the
// weapons-bought count are written in one transaction, as in a purchase.
void WeaponSelectionManager::weaponUnlocked() {
  if (!IsValid(selectedWeaponIndex)) return;
  {
    SaveTransaction unlock(GetGame().Prefs());
    weapons[selectedWeaponIndex].lockType = WeaponLockType::none;
    SaveWeaponStates();
    unlock.Commit();
  }
  // The ad can be watched while the no-cash panel is open, so the panel is closed and the model's
  // anchor shown again before the redraw.
  SetShown(noCashPanel, false);
  SetShown(weaponDisplayParent, true);
  AfterUnlock("BuyWeaponWithAD_");
}

// ---- equipping ----

void WeaponSelectionManager::EquipWeapon() {
  if (!IsValid(selectedWeaponIndex)) return;
  const Weapon& w = weapons[selectedWeaponIndex];
  if (Locked(w)) {
    LogInfo("Weapon is locked. Cannot equip.");
    return;
  }
  // The weapon's own slot decides where it goes; it replaces that slot's saved index and leaves
  // the other slot alone.
  if (w.slot == WeaponSlot::Slot2)
    DataController::SetEquippedWeaponIndexSlot2(selectedWeaponIndex);
  else if (w.slot == WeaponSlot::Slot1)
    DataController::SetEquippedWeaponIndexSlot1(selectedWeaponIndex);
  Game& game = GetGame();
  Events(game).Emit(game, "weapon_equipped",
                    {{"index", selectedWeaponIndex}, {"weapon", w.weaponName}, {"slot", static_cast<int>(w.slot)}});
  // Run after the index is saved, so the button turns to "EQUIPPED" and the tags of both the new
  // and the replaced weapon are right.
  UpdateUI();
}

}  // namespace bh
