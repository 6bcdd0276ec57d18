// The bot in the weapon shop and with the weapon slots: what a person does there, through the
// touch screen and by reading the screen's texts.
#include <algorithm>
#include <cctype>

#include "game/autoplay/AutoplayBot.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/core/Game.h"
#include "platform/core/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace bh {

namespace {

constexpr int kFinger = 0;
// The shop's category buttons, in the order the bot looks through them.
constexpr const char* kCategories[] = {"ASSAULT", "SHOTGUNS", "SNIPERS"};
// Animation types of the weapons a category holds (shotguns 1, sniper rifles 3).
constexpr int kCategoryTypes[] = {0, 1, 3};
constexpr int kRpg = 2;
// Real seconds between two taps in the shop, and between two slot changes in a fight.
constexpr double kShopTapPause = 0.4;
constexpr double kSlotPause = 1.2;
constexpr float kRangeMargin = 4.0f;

// The number after 'prefix' in 'text' ("CASH 1,250" -> 1250), if there is one.
std::optional<int> NumberAfter(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return std::nullopt;
  long long value = 0;
  bool digits = false;
  for (size_t i = at + prefix.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000);
      digits = true;
    } else if (c != ',') {
      break;
    }
  }
  if (!digits) return std::nullopt;
  return static_cast<int>(value);
}

bool Shown(const Component* c) { return c && c->GetGameObject()->ActiveInHierarchy(); }

Vector2 CentreOf(const Button& button) {
  const auto corners = button.GetComponent<RectTransform>()->GetWorldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// The texts shown on the canvas of 'on'.
std::vector<Text*> TextsBeside(const Component& on) {
  std::vector<Text*> shown;
  for (Text* t : on.GetTransform()->GetRoot()->GetGameObject()->GetComponentsInChildren<Text>())
    if (Shown(t)) shown.push_back(t);
  return shown;
}

// The text next to a shown caption (the victory panel's lines: "TOTAL" then the amount).
std::optional<int> AmountBeside(const Component& on, const std::string& caption) {
  for (Text* t : TextsBeside(on)) {
    if (t->text != caption) continue;
    Transform* line = t->GetTransform()->GetParent();
    if (!line) continue;
    for (Text* other : line->GetGameObject()->GetComponentsInChildren<Text>())
      if (other != t)
        if (auto n = NumberAfter(other->text, "")) return n;
  }
  return std::nullopt;
}

}  // namespace

Button* AutoplayBot::ShownButton(const std::string& label) const {
  for (Button* b : Registry<Button>(game_)) {
    if (!b->IsInteractable() || !Shown(b)) continue;
    for (Text* t : b->GetComponentsInChildren<Text>())
      if (t->text == label) return b;
  }
  return nullptr;
}

void AutoplayBot::Tap(Button* button) {
  Input::Of(game_).InjectTap(kFinger, CentreOf(*button));
  lastShopTap_ = game_.Time().unscaledTime;
  ++stats_.buttonTaps;
}

// ---- after a win ----

Button* AutoplayBot::AfterWin(Button* next) {
  Text* label = next ? next->GetComponentInChildren<Text>() : nullptr;
  if (!label || label->text != "NEXT") {
    panelCounted_ = false;
    return next;
  }
  if (!panelCounted_) {
    panelCounted_ = true;
    believedCash_ += AmountBeside(*next, "TOTAL").value_or(0);
    believedGold_ += AmountBeside(*next, "Gold").value_or(0);
    if (PurchaseAffordable()) shopVisitDue_ = true;
  }
  if (!shopVisitDue_) return next;
  Button* home = ShownButton("HOME");
  return home ? home : next;
}

bool AutoplayBot::PurchaseAffordable() const {
  return std::any_of(cards_.begin(), cards_.end(), [&](const Card& c) {
    return !c.owned &&
           ((c.cashPrice && *c.cashPrice <= believedCash_) || (c.goldPrice && *c.goldPrice <= believedGold_));
  });
}

// ---- in the shop ----

bool AutoplayBot::VisitShop() {
  if (Registry<LevelPlayer>(game_).First()) return false;  // in a level: no shop there
  Button* back = ShownButton("BACK");
  const bool inShop = back && ShownButton("ASSAULT");
  if (!inShop) {
    inShop_ = false;
    Button* shop = shopVisitDue_ ? ShownButton("SHOP") : nullptr;
    if (!shop) return false;
    if (fingerDown_) Release();
    if (game_.Time().unscaledTime - lastShopTap_ >= kShopTapPause) Tap(shop);
    return true;
  }
  if (!inShop_) {
    inShop_ = true;
    shopStep_ = ShopStep::Survey;
    surveyed_ = 0;
    chosen_ = -1;
    cards_.clear();
    lastShopTap_ = game_.Time().unscaledTime;
  }
  if (game_.Time().unscaledTime - lastShopTap_ >= kShopTapPause) ShopStepOnce(*back);
  return true;
}

void AutoplayBot::ShopStepOnce(const Button& back) {
  for (Text* t : TextsBeside(back)) {
    if (t->GetComponentInParent<Button>()) continue;
    if (auto n = NumberAfter(t->text, "CASH "); n && t->text.rfind("CASH ", 0) == 0) believedCash_ = *n;
    if (auto n = NumberAfter(t->text, "GOLD "); n && t->text.rfind("GOLD ", 0) == 0) believedGold_ = *n;
  }
  switch (shopStep_) {
    case ShopStep::Survey:
      // Each category's cards show once its button is pressed; the last pressed one is read.
      if (surveyed_ > 0) ReadCards(surveyed_ - 1);
      if (surveyed_ < static_cast<int>(std::size(kCategories))) {
        if (Button* b = ShownButton(kCategories[surveyed_++])) Tap(b);
        return;
      }
      ChooseWeapon();
      return;
    case ShopStep::Pick:
      if (Button* b = ShownButton(kCategories[cards_[chosen_].category])) Tap(b);
      shopStep_ = ShopStep::Select;
      return;
    case ShopStep::Select:
      if (Button* b = ShownButton(cards_[chosen_].name)) Tap(b);
      shopStep_ = ShopStep::Buy;
      return;
    case ShopStep::Buy: {
      const Card& c = cards_[chosen_];
      const bool withCash = c.cashPrice && *c.cashPrice <= believedCash_;
      if (Button* b = ShownButton(withCash ? "BUY WITH CASH" : "BUY WITH GOLD")) Tap(b);
      shopStep_ = ShopStep::Equip;
      return;
    }
    case ShopStep::Equip:
      if (Button* b = ShownButton("EQUIP")) {
        Tap(b);
        ++stats_.weaponsBought;
        cards_[chosen_].owned = true;
        if (cards_[chosen_].category > 0) slot2Type_ = kCategoryTypes[cards_[chosen_].category];
      }
      shopStep_ = ShopStep::Leave;
      return;
    case ShopStep::Leave:
      if (Button* b = ShownButton("BACK")) Tap(b);
      shopVisitDue_ = false;
      return;
  }
}

void AutoplayBot::ReadCards(int category) {
  for (Button* b : Registry<Button>(game_)) {
    if (!Shown(b)) continue;
    Card card;
    card.category = category;
    bool isCard = false;
    for (Text* t : b->GetComponentsInChildren<Text>()) {
      const std::string& s = t->text;
      if (s == "LOCKED") continue;  // the lock badge; the price tag says how to unlock
      const bool owned = s == "OWNED" || s.rfind("EQUIPPED", 0) == 0;
      if (owned || s == "AD" || s.rfind("CASH ", 0) == 0 || s.rfind("GOLD ", 0) == 0) {
        isCard = true;
        card.owned = owned;
        card.cashPrice = NumberAfter(s, "CASH ");
        card.goldPrice = NumberAfter(s, "GOLD ");
      } else if (card.name.empty()) {
        card.name = s;
      }
    }
    if (isCard && !card.name.empty()) cards_.push_back(card);
  }
}

// The cheapest weapon it does not own and can pay for, in cash or in gold.
void AutoplayBot::ChooseWeapon() {
  int best = -1;
  int bestPrice = 0;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    const Card& c = cards_[i];
    if (c.owned) continue;
    for (auto [price, balance] : {std::pair{c.cashPrice, believedCash_}, std::pair{c.goldPrice, believedGold_}})
      if (price && *price <= balance && (best < 0 || *price < bestPrice)) {
        best = i;
        bestPrice = *price;
      }
  }
  chosen_ = best;
  shopStep_ = best >= 0 ? ShopStep::Pick : ShopStep::Leave;
}

// ---- the weapon slots ----

bool AutoplayBot::SwitchSlotForTarget(float targetDistance, int equipType, double now, bool slot2Failed) {
  // Each weapon gets at least one press before the next change, so a crosshair that locks onto
  // another enemy after a change cannot keep the soldier changing weapons.
  if (equipType == kRpg || now - lastSlotTap_ < kSlotPause || stats_.presses == pressesAtSlotTap_) return false;
  // A locked slot 2 shows its unlock overlay: nothing to switch to without the ad.
  Button* slot1 = ShownButton("SLOT 1");
  Button* slot2 = ShownButton("SLOT 2");
  if (!slot1 || !slot2 || ShownButton("UNLOCK: AD")) return false;
  if (probingSlot2_) {
    // The weapon of slot 2 was not known (a save from before): the soldier's pose tells it once
    // the change went through (a refused one is tried again later).
    probingSlot2_ = false;
    if (equipType != probedFrom_) slot2Type_ = equipType;
    return false;
  }
  if (slot2Type_ < 0) {
    probingSlot2_ = true;
    probedFrom_ = equipType;
    Input::Of(game_).InjectTap(kFinger, CentreOf(*slot2));
    lastSlotTap_ = now;
    return true;
  }
  const bool shotgun = slot2Type_ == kCategoryTypes[1], sniper = slot2Type_ == kCategoryTypes[2];
  if (!shotgun && !sniper) return false;
  const bool holdingSlot2 = equipType == slot2Type_;
  // A margin keeps the weapon in the hands for a target near the range.
  const float margin = holdingSlot2 ? kRangeMargin : 0.0f;
  const bool wantSlot2 =
      !slot2Failed && (shotgun ? targetDistance <= shotgunRange + margin : targetDistance >= sniperRange - margin);
  if (wantSlot2 == holdingSlot2) return false;
  Input::Of(game_).InjectTap(kFinger, CentreOf(*(wantSlot2 ? slot2 : slot1)));
  lastSlotTap_ = now;
  pressesAtSlotTap_ = stats_.presses;
  ++stats_.slotSwitches;
  return true;
}

}  // namespace bh
