// The weapon shop of the menu scene, on the shipped content: which buttons a lock type shows,
// purchases at the price and one short, the saved unlocks, equipping into the weapon's slot, the
// ad unlock through the ad role, and the menu's way in and out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/menu/MenuManager.h"
#include "game/progression/AchievementProgress.h"
#include "game/weapons/WeaponPointHandler.h"
#include "game/weapons/WeaponSelectionManager.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/QuietSession.h"
#include "support/RoleDoubles.h"

namespace bh::test {
namespace {

// Catalogue indices of the shipped shop.
constexpr int kRifle = 0, kCarbine = 1, kBattleRifle = 2, kPumpShotgun = 3, kCombatShotgun = 5, kSniper = 7;

// Gives each test its own session. OpenShop has to run before shop or analytics is used, and tests
// wrap it in ASSERT_NO_FATAL_FAILURE because a failed ASSERT inside a helper only returns from
// that helper, which would leave the test running on a null shop.
class WeaponShopTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  // Both pointers are borrowed from objects living in the session's game, and stay null until
  // OpenShop sets them.
  WeaponSelectionManager* shop = nullptr;
  RecordingAnalytics* analytics = nullptr;

  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
  }

  // Opens the shop from the menu's home panel; 'before' runs on the menu first.
  void OpenShop(const std::function<void()>& before = {}) {
    // The order matters: the recorder is in place before the first press, and 'before' sets
    // balances while the shop panel is still closed, so the shop opens on the saved values the
    // test wants.
    session->LoadScene(1);
    session->StepFrames(2);
    analytics = session->GetGame().CreateGameObject("Analytics")->AddComponent<RecordingAnalytics>();
    if (before) before();
    Press("Menu:Canvas/Panels/Home/Shop");
    session->StepFrames(2);
    shop = session->FindComponent<WeaponSelectionManager>("Menu:Weapon Shop Panel");
    ASSERT_NE(shop, nullptr);
  }
  // Calls the button's Press directly instead of sending a touch. A path that finds no button
  // records a fatal failure and returns, but the calling test goes on.
  void Press(const std::string& path) {
    Button* b = session->FindComponent<Button>(path);
    ASSERT_NE(b, nullptr) << path;
    b->Press();
  }
  // A path that finds nothing counts as not shown, the same as an object that is inactive itself
  // or under an inactive parent.
  bool Shown(const std::string& path) const {
    GameObject* g = session->Find("Menu:Weapon Shop Panel/" + path);
    return g && g->ActiveInHierarchy();
  }
  // The price tag on a weapon's card.
  std::string Tag(int index) const {
    // Takes the first text whose object is named "Tag". The fallback string makes a card without
    // one fail the comparison with a readable value.
    for (Text* t : shop->weapons[index].button->GetComponentsInChildren<Text>(true))
      if (t->GetGameObject()->GetName() == "Tag") return t->text;
    return "(no tag)";
  }
  bool ShownHandle(const Handle<Button>& b) const { return b && b->GetGameObject()->ActiveInHierarchy(); }
  // Reads the live buttons in the order cash, gold, ad, the same order as the braces in the
  // LockCase table, so the two can be compared directly.
  BuyButtons ShownBuyButtons() const {
    return {ShownHandle(shop->buyWithCashButton), ShownHandle(shop->buyWithGoldButton),
            ShownHandle(shop->watchAdButton)};
  }
};

struct LockCase {
  WeaponLockType lockType;
  BuyButtons shown;
};

// Checks the rule twice: first the static mapping from lock type to buttons, then the buttons the
// open panel really shows for each locked weapon of the catalogue.
TEST_F(WeaponShopTest, ALockedWeaponShowsTheBuyButtonsOfItsLockTypeAndItsPriceOnBoth) {
  // The last row casts 9, a value apart from the named rows, and expects it to offer no way to
  // buy, just like none.
  const std::vector<LockCase> table = {
      {WeaponLockType::Cash, {true, false, false}},        {WeaponLockType::Gold, {false, true, false}},
      {WeaponLockType::Ads, {false, false, true}},         {WeaponLockType::Cash_And_Ads, {true, false, true}},
      {WeaponLockType::Gold_And_Ads, {false, true, true}}, {WeaponLockType::Cash_And_Gold, {true, true, false}},
      {WeaponLockType::none, {false, false, false}},       {static_cast<WeaponLockType>(9), {false, false, false}},
  };
  for (const LockCase& c : table)
    EXPECT_EQ(WeaponSelectionManager::ButtonsFor(c.lockType), c.shown) << static_cast<int>(c.lockType);

  ASSERT_NO_FATAL_FAILURE(OpenShop());
  int locked = 0;
  for (int i = 0; i < static_cast<int>(shop->weapons.size()); ++i) {
    const Weapon& w = shop->weapons[i];
    // An unlocked weapon offers the equip button in place of the buy buttons, so it has no place
    // in this loop.
    if (w.lockType == WeaponLockType::none) continue;
    ++locked;
    shop->SelectWeapon(i);
    EXPECT_EQ(ShownBuyButtons(), WeaponSelectionManager::ButtonsFor(w.lockType)) << w.weaponName;
    EXPECT_FALSE(ShownHandle(shop->equipButton)) << w.weaponName;
    EXPECT_EQ(shop->priceCashText->text, std::to_string(w.price));
    EXPECT_EQ(shop->priceGoldText->text, std::to_string(w.price)) << "one price for either currency";
    EXPECT_TRUE(w.Lock->ActiveSelf()) << w.weaponName;
  }
  // Keeps the loop from passing without having checked anything. The number follows the shipped
  // catalogue and changes with it.
  EXPECT_EQ(locked, 8);
}

TEST_F(WeaponShopTest, AFreshInstallShowsTheFreeRifleSelectedEquippedAndNoCategoryHighlighted) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  EXPECT_EQ(shop->selectedWeaponIndex, kRifle);
  // The handle stays empty until a category button is pressed, even though a weapon is already
  // selected.
  EXPECT_FALSE(shop->currentCategoryButton);
  // A default BuyButtons stands for no buy button shown.
  EXPECT_EQ(ShownBuyButtons(), (BuyButtons{}));
  ASSERT_TRUE(ShownHandle(shop->equipButton));
  EXPECT_FALSE(shop->equipButton->interactable) << "the rifle is already in slot 1";
  GameObject* display = session->Find("Menu:Weapon Display");
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->ActiveInHierarchy());
  // Counts the display's direct children by their own active flag, so a second model left on would
  // make the sum 2.
  int models = 0;
  for (Transform* child : display->GetTransform()->Children()) models += child->GetGameObject()->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(models, 1) << "the selected weapon's model is shown";
  EXPECT_FLOAT_EQ(shop->damageImg->GetFillAmount(), shop->weapons[kRifle].Damage);
}

// withGold picks the currency that is funded, the button that is pressed and the event that is
// expected; bought picks which half of the test applies.
struct PurchaseCase {
  const char* name;
  int weapon;
  bool withGold;
  int balance;
  bool bought;
};

class WeaponShopPurchaseTest : public WeaponShopTest, public ::testing::WithParamInterface<PurchaseCase> {};

// Sets the balance, opens the shop, selects the weapon and presses the real buy button, then
// checks every place a purchase shows: balance, lock type, counter, saved flags, buttons,
// analytics and both money displays. A refused purchase must leave the saved state untouched and
// raise the panel instead.
TEST_P(WeaponShopPurchaseTest, BuysAtExactlyThePriceAndNotOneShort) {
  const PurchaseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      OpenShop([&] { c.withGold ? DataController::SetGold(c.balance) : DataController::SetCash(c.balance); }));
  // Read from the catalogue, so the expected remainder follows the shop's data: 300 cash against a
  // price of 250 leaves 50.
  const int price = shop->weapons[c.weapon].price;
  shop->SelectWeapon(c.weapon);
  Press(c.withGold ? "Menu:Weapon Shop Panel/Buy Gold Button" : "Menu:Weapon Shop Panel/Buy Cash Button");
  const int balance = c.withGold ? DataController::Gold() : DataController::Cash();
  if (c.bought) {
    EXPECT_EQ(balance, c.balance - price);
    EXPECT_EQ(shop->weapons[c.weapon].lockType, WeaponLockType::none);
    EXPECT_EQ(AchievementProgress::WeaponsBought(), 1);
    // The default of -1 tells a missing key from a written 0. After buying weapon 3, flags 0 and 3
    // must read 1 and the others 0.
    for (int i = 0; i < static_cast<int>(shop->weapons.size()); ++i)
      EXPECT_EQ(session->GetGame().Prefs().GetInt(SaveKeys::WeaponUnlocked(i), -1), i == kRifle || i == c.weapon)
          << "every weapon's flag is written, weapon " << i;
    EXPECT_TRUE(ShownHandle(shop->equipButton));
    EXPECT_EQ(ShownBuyButtons(), (BuyButtons{}));
    // The event name ends in the catalogue index, as in "BuyWeaponWithCash_3". Comparing the whole
    // vector also rules out a second event.
    EXPECT_EQ(analytics->events, (std::vector<std::string>{(c.withGold ? "BuyWeaponWithGold_" : "BuyWeaponWithCash_") +
                                                           std::to_string(c.weapon)}));
    // Checked for gold purchases too, where the label has to keep showing the cash that was not
    // spent.
    EXPECT_EQ(shop->CashText->text, "CASH " + std::to_string(DataController::Cash()));
    const char* counter = c.withGold ? "Menu:Canvas/Upper Bar/Gold/Value" : "Menu:Canvas/Upper Bar/Cash/Value";
    EXPECT_EQ(session->FindComponent<Text>(counter)->text, std::to_string(balance)) << "the menu's top bar too";
  } else {
    EXPECT_EQ(balance, c.balance) << "nothing is deducted";
    EXPECT_NE(shop->weapons[c.weapon].lockType, WeaponLockType::none);
    EXPECT_FALSE(DataController::GetWeaponUnlocked(c.weapon));
    EXPECT_EQ(AchievementProgress::WeaponsBought(), 0);
    EXPECT_TRUE(Shown("No Cash Panel"));
    EXPECT_FALSE(session->Find("Menu:Weapon Display")->ActiveInHierarchy()) << "the model gives way to the panel";
    EXPECT_TRUE(analytics->events.empty());
    // Closing the panel has to bring back the model that was hidden for it.
    Press("Menu:Weapon Shop Panel/No Cash Panel/Ok");
    EXPECT_FALSE(Shown("No Cash Panel"));
    EXPECT_TRUE(session->Find("Menu:Weapon Display")->ActiveInHierarchy());
  }
}

// The balances sit on both sides of the shipped prices, 250 cash and 20 gold, so a price change in
// the content needs new numbers here. The last argument turns each case's name into the test's
// suffix, and GoogleTest requires such suffixes to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, WeaponShopPurchaseTest,
                         ::testing::Values(PurchaseCase{"CashAtThePrice", kPumpShotgun, false, 250, true},
                                           PurchaseCase{"CashAboveThePrice", kPumpShotgun, false, 300, true},
                                           PurchaseCase{"CashOneShort", kPumpShotgun, false, 249, false},
                                           PurchaseCase{"GoldAtThePrice", kBattleRifle, true, 20, true},
                                           PurchaseCase{"GoldOneShort", kBattleRifle, true, 19, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Both balances are far above the prices, so only the lock type can be the reason for the refusal.
// The buy methods are called directly because the buttons for the wrong currency are hidden.
TEST_F(WeaponShopTest, ACurrencyTheLockTypeDoesNotTakeBuysNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenShop([] {
    DataController::SetCash(10000);
    DataController::SetGold(10000);
  }));
  shop->SelectWeapon(kBattleRifle);  // gold only
  shop->BuyWithCash();
  shop->SelectWeapon(kPumpShotgun);  // cash only
  shop->BuyWithGold();
  EXPECT_EQ(DataController::Cash(), 10000);
  EXPECT_EQ(DataController::Gold(), 10000);
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kBattleRifle));
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kPumpShotgun));
}

TEST_F(WeaponShopTest, AWeaponTheSaveHoldsAsUnlockedStaysUnlockedThroughAnotherPurchase) {
  // The shop was set up before the sniper rifle was claimed as a level reward.
  ASSERT_NO_FATAL_FAILURE(OpenShop([] { DataController::SetCash(1000); }));
  // Written straight to the save while the shop is open. A purchase writes the flag of every
  // weapon, so one that relied only on the lock types loaded earlier would put this flag back to
  // 0.
  DataController::SetWeaponUnlocked(kSniper, 1);
  shop->SelectWeapon(kPumpShotgun);
  shop->BuyWithCash();
  EXPECT_TRUE(DataController::GetWeaponUnlocked(kPumpShotgun));
  EXPECT_TRUE(DataController::GetWeaponUnlocked(kSniper)) << "a player never loses a weapon";
  // Shows that keeping the saved unlock does not unlock the other weapons as well.
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kCarbine));
}

// A slot of -1 is empty. The interactable value also decides the expected label, EQUIP or
// EQUIPPED.
struct EquipCase {
  const char* name;
  int weapon;
  int slot1, slot2;
  bool tutorial;
  bool interactable;
};

// Each weapon is compared with its own slot only: the shotgun belongs to slot 2, so finding its
// index 3 in slot 1 leaves the button usable. During the weapon tutorial the button stays usable
// even for a weapon already equipped.
TEST_F(WeaponShopTest, TheEquipButtonIsRefusedOnlyForTheWeaponAlreadyInItsSlot) {
  const std::vector<EquipCase> table = {
      {"rifle in slot 1", kRifle, kRifle, -1, false, false},
      {"rifle, slot 1 holds the carbine", kRifle, kCarbine, -1, false, true},
      {"shotgun in slot 2", kPumpShotgun, kRifle, kPumpShotgun, false, false},
      {"shotgun, slot 2 holds the sniper", kPumpShotgun, kRifle, kSniper, false, true},
      {"shotgun whose index is slot 1's", kPumpShotgun, kPumpShotgun, -1, false, true},
      {"rifle in slot 1 during the weapon tutorial", kRifle, kRifle, -1, true, true},
  };
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  // Lifts the locks in the shop's list alone, without touching the save, because a locked weapon
  // would show buy buttons and no equip button.
  for (int i = 0; i < static_cast<int>(shop->weapons.size()); ++i) shop->weapons[i].lockType = WeaponLockType::none;
  for (const EquipCase& c : table) {
    // The slots and the tutorial flag are saved before SelectWeapon, so that the selection
    // refreshes the button from them.
    DataController::SetEquippedWeaponIndexSlot1(c.slot1);
    DataController::SetEquippedWeaponIndexSlot2(c.slot2);
    DataController::SetIsWeaponTutorial(c.tutorial);
    shop->SelectWeapon(c.weapon);
    ASSERT_TRUE(ShownHandle(shop->equipButton)) << c.name;
    EXPECT_EQ(shop->equipButton->interactable, c.interactable) << c.name;
    EXPECT_EQ(shop->equipButton->GetComponentInChildren<Text>(true)->text, c.interactable ? "EQUIP" : "EQUIPPED")
        << c.name;
  }
}

TEST_F(WeaponShopTest, EquippingWritesTheWeaponsOwnSlotAndALockedWeaponIsRefused) {
  ASSERT_NO_FATAL_FAILURE(OpenShop([] { DataController::SetCash(250); }));
  shop->SelectWeapon(kPumpShotgun);
  // Called directly, since the equip button is hidden for a locked weapon and the refusal has to
  // come from the method itself.
  shop->EquipWeapon();
  EXPECT_EQ(DataController::EquippedWeaponIndexSlot2(), -1) << "locked: nothing saved";
  EXPECT_EQ(DataController::EquippedWeaponIndexSlot1(), kRifle);

  shop->BuyWithCash();
  // Buying alone does not equip: the card reads OWNED until the weapon is put in a slot.
  EXPECT_EQ(Tag(kPumpShotgun), "OWNED");
  Press("Menu:Weapon Shop Panel/Equip Button");
  EXPECT_EQ(DataController::EquippedWeaponIndexSlot2(), kPumpShotgun);
  EXPECT_EQ(DataController::EquippedWeaponIndexSlot1(), kRifle) << "slot 1 keeps its weapon";
  EXPECT_FALSE(shop->equipButton->interactable);
  EXPECT_EQ(Tag(kPumpShotgun), "EQUIPPED IN SLOT 2");
  EXPECT_EQ(Tag(kRifle), "EQUIPPED IN SLOT 1");
  EXPECT_EQ(Tag(kCarbine), "CASH 400");
}

TEST_F(WeaponShopTest, SelectingALockedWeaponLeavesTheLastUnlockedCardMarked) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  const Weapon& rifle = shop->weapons[kRifle];
  shop->SelectWeapon(kRifle);
  EXPECT_EQ(rifle.button->GetComponent<Image>()->sprite, shop->selectedSprite);
  // A locked card takes the lock sprite, not the selected one, so the mark stays on the rifle
  // although the selection has moved on.
  shop->SelectWeapon(kCarbine);
  EXPECT_EQ(rifle.button->GetComponent<Image>()->sprite, shop->selectedSprite);
  EXPECT_EQ(shop->weapons[kCarbine].button->GetComponent<Image>()->sprite, shop->lockSprite);
}

TEST_F(WeaponShopTest, ACategoryShowsItsCardsAndSelectsItsFirstWeapon) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  Press("Menu:Weapon Shop Panel/Sniper Button");
  EXPECT_TRUE(Shown("Sniper Weapons"));
  EXPECT_FALSE(Shown("Assault Weapons"));
  EXPECT_FALSE(Shown("Shotgun Weapons"));
  // Index 6 comes just before kSniper, which is 7, so the category picks by catalogue order.
  EXPECT_EQ(shop->selectedWeaponIndex, 6) << "the first sniper rifle of the catalogue";
  EXPECT_EQ(shop->currentCategoryButton.Get(), session->FindComponent<Button>("Menu:Weapon Shop Panel/Sniper Button"));
  Press("Menu:Weapon Shop Panel/Shotgun Button");
  EXPECT_EQ(shop->selectedWeaponIndex, kPumpShotgun);
  // Pressing another category has to give the previous button its normal sprite back.
  EXPECT_EQ(session->FindComponent<Image>("Menu:Weapon Shop Panel/Sniper Button")->sprite, shop->categoryNormalSprite);
}

// Runs the same button through three situations in turn: no ad manager, an ad that is closed
// early, and an ad that completes. The weapon stays locked and selected until the last one.
TEST_F(WeaponShopTest, AnAdUnlocksTheSelectedWeaponASecondAfterTheRewardAndNothingWithoutAnAdManager) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  shop->SelectWeapon(kCombatShotgun);
  Press("Menu:Weapon Shop Panel/Watch Ad Button");
  EXPECT_TRUE(session->Find("Menu:Canvas/No Ad Notice")->ActiveInHierarchy()) << "the menu says there is no ad";
  // Waits longer than the one second delay, so a wrongly scheduled unlock would have happened by
  // now.
  session->StepSeconds(2);
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kCombatShotgun)) << "no ad manager: nothing is unlocked";

  // Added while the shop is already open; the next press has to find it without the panel being
  // reopened.
  ScriptedAds* ads = session->GetGame().CreateGameObject("Ads")->AddComponent<ScriptedAds>();
  ads->completes = false;
  Press("Menu:Weapon Shop Panel/Watch Ad Button");
  session->StepSeconds(2);
  EXPECT_EQ(ads->shown, 1);
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kCombatShotgun)) << "an ad closed early rewards nothing";

  ads->completes = true;
  Press("Menu:Weapon Shop Panel/Watch Ad Button");
  // Half a second falls before the unlock; the further second below brings the total to 1.5, past
  // the delay.
  session->StepSeconds(0.5);
  EXPECT_FALSE(DataController::GetWeaponUnlocked(kCombatShotgun)) << "the unlock follows a second after the reward";
  session->StepSeconds(1);
  EXPECT_TRUE(DataController::GetWeaponUnlocked(kCombatShotgun));
  // An unlock through an ad counts as a bought weapon, and only the completed ad leaves an event.
  EXPECT_EQ(AchievementProgress::WeaponsBought(), 1);
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"BuyWeaponWithAD_5"}));
}

TEST_F(WeaponShopTest, TheShownModelSpinsAndADragOverTheViewerTurnsItFurther) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  Transform* model = session->Find("Menu:Weapon Display")->GetTransform();
  auto* viewer = session->FindComponent<WeaponPointHandler>("Menu:Weapon Shop Panel/Viewer");
  ASSERT_NE(viewer, nullptr);
  // Degrees turned in one frame; the expected angles below are multiples of it.
  const float perFrame = viewer->ObjectRotation.y * viewer->RotationSpeed / 60.0f;  // the fixed 60 Hz step
  Quaternion before = model->GetRotation();
  session->StepFrames(30);
  EXPECT_NEAR(Quaternion::Angle(before, model->GetRotation()), 30 * perFrame, 0.1f) << "the spin alone";

  const auto corners = viewer->GetComponent<RectTransform>()->GetWorldCorners();
  // Corners 0 and 2 lie diagonally opposite, so their average is the middle of the viewer.
  const Vector2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  session->TouchBegin(0, centre);
  // Lets the touch register before the baseline is taken, so that the next frame holds the drag
  // and one frame of spin and nothing else.
  session->StepFrames(1);
  before = model->GetRotation();
  session->TouchMove(0, centre + Vector2(-60, 0));
  session->StepFrames(1);
  // The drag to the left turns the model the same way as the spin, which is why the two angles add
  // up.
  const float dragged = 60 * viewer->_sensitivity;
  EXPECT_NEAR(Quaternion::Angle(before, model->GetRotation()), dragged + perFrame, 0.5f);
  session->TouchEnd(0, centre + Vector2(-60, 0));
  // Steps past the frame of the release before measuring, so the last drag cannot leak into the
  // result.
  session->StepFrames(1);
  before = model->GetRotation();
  session->StepFrames(1);
  EXPECT_NEAR(Quaternion::Angle(before, model->GetRotation()), perFrame, 0.1f) << "let go: the spin goes on alone";
}

TEST_F(WeaponShopTest, TheMenuShopButtonOpensTheShopPanelAndBackReturnsThroughTheHistory) {
  ASSERT_NO_FATAL_FAILURE(OpenShop());
  auto* menu = session->FindComponent<MenuManager>("Menu:Menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->currentPanelIndex, MenuManager::kShopPanel);
  EXPECT_TRUE(session->Find("Menu:Weapon Shop Panel")->ActiveInHierarchy());
  EXPECT_FALSE(session->Find("Menu:Canvas/Panels/Home")->ActiveInHierarchy());
  EXPECT_TRUE(session->Find("Menu:Canvas/Upper Bar")->ActiveInHierarchy());
  Press("Menu:Weapon Shop Panel/Back");
  session->StepFrames(1);
  EXPECT_FALSE(session->Find("Menu:Weapon Shop Panel")->ActiveInHierarchy());
  // The display is not a child of the shop panel, so closing the panel does not hide it by itself
  // and it needs its own check.
  EXPECT_FALSE(session->Find("Menu:Weapon Display")->ActiveInHierarchy());
  EXPECT_EQ(menu->currentPanelIndex, MenuManager::kHomePanel);
  // Going back must use up the history entry and not add a new one for the panel it leaves.
  EXPECT_TRUE(menu->panelHistory.empty());
  EXPECT_TRUE(session->Find("Menu:Canvas/Panels/Home/Play")->ActiveInHierarchy());
}

}  // namespace
}  // namespace bh::test
