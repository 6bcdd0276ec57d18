#pragma once
// The weapon shop of the menu: shows the catalogue by category (assault rifles, shotguns, sniper
// rifles) as cards, the selected weapon's model and its three stat bars, unlocks a locked weapon
// with cash or gold (by its lock type) or for a rewarded ad, and equips an unlocked one into its
// slot. A purchase is one save transaction: the price paid and the weapon unlocked reach the disk
// together or not at all. What it saves (unlock flags, equip indices) arms the soldier in a level.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bh {

/// Which purchase buttons a lock type shows (either shown button alone unlocks the weapon).
struct BuyButtons {
  bool cash = false;
  bool gold = false;
  bool ad = false;
  bool operator==(const BuyButtons&) const = default;
};

class WeaponSelectionManager : public Component {
  BH_COMPONENT(WeaponSelectionManager, Component)

 public:
  // ---- authored ----
  /// The catalogue, in weapon-index order.
  std::vector<Weapon> weapons;
  /// Anchor of the displayed model; hidden while the no-cash panel is shown.
  Handle<GameObject> weaponDisplayParent;
  Handle<Button> equipButton;
  Handle<GameObject> noCashPanel;
  Handle<Button> buyWithCashButton;
  Handle<Button> buyWithGoldButton;
  Handle<Button> watchAdButton;
  Handle<Text> priceCashText;
  Handle<Text> priceGoldText;
  /// Card looks: sprite names and the tints drawn with them.
  std::string normalSprite;
  std::string selectedSprite;
  std::string lockSprite;
  Color normalColor{0.25f, 0.28f, 0.32f, 1};
  Color selectedColor{0.85f, 0.62f, 0.18f, 1};
  Color lockColor{0.16f, 0.16f, 0.18f, 1};
  Handle<Button> assaultButton;
  Handle<Button> shotgunButton;
  Handle<Button> sniperButton;
  Handle<GameObject> AssaultWeapons;
  Handle<GameObject> ShotgunWeapons;
  Handle<GameObject> SniperWeapons;
  std::string categoryNormalSprite;
  std::string categorySelectedSprite;
  Color categoryNormalColor{0.25f, 0.28f, 0.32f, 1};
  Color categorySelectedColor{0.85f, 0.62f, 0.18f, 1};
  Handle<Image> damageImg;
  Handle<Image> powerImg;
  Handle<Image> magImg;
  /// The menu's balance texts, rewritten after a purchase.
  Handle<Text> CashText;
  Handle<Text> GoldText;
  /// Name of the selected weapon.
  Handle<Text> weaponNameText;

  // ---- state ----
  int selectedWeaponIndex = 0;
  Handle<Button> currentCategoryButton;

  /// The buttons a lock type shows.
  static BuyButtons ButtonsFor(WeaponLockType lockType);
  /// The shop of the loaded scenes, found on first access and kept.
  static WeaponSelectionManager* instance();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void SelectWeapon(int index);
  void OnCategorySelected(WeaponCategory category, Button* buttonClicked);
  void FilterByCategory(WeaponCategory category);
  void BuyWithCash();
  void BuyWithGold();
  void UnlockByAd();
  void weaponUnlocked();
  void EquipWeapon();
  void CloseNotEnoughCash();
  void LoadWeaponStates();
  void SaveWeaponStates();
  void UpdateUI();

  static void DescribeFields(FieldBuilder<WeaponSelectionManager>& f);
  static void RegisterMethods(MethodTableBuilder<WeaponSelectionManager>& m);

 private:
  enum class Currency { Cash, Gold };
  bool IsValid(int index) const { return index >= 0 && index < static_cast<int>(weapons.size()); }
  bool IsEquipped(int index) const;
  void Buy(Currency currency);
  void AfterUnlock(const char* via);
  void ShowCardLook(Weapon& weapon, const std::string& sprite, Color color);
  void ShowCardTags();
  void ShowBalances();
  void ShowDisplayModel();
  void Opened();

  bool started_ = false;
};

}  // namespace bh
