#pragma once
// A player that plays through the touch screen only, the way a person would: it waits until the
// soldier is in cover and the crosshair is on an enemy, presses and holds the trackpad to lean out
// and fire, lets go when the magazine runs dry so the gun reloads, and drags the crosshair to
// another enemy when the one it fires at stops losing health (hidden behind something). It reads
// what a person sees on the screen (where the crosshair and the enemies are, the ammunition count,
// the soldier's pose) and never calls into the game's logic. It goes for the nearest enemy first,
// dragging the crosshair over when it locked onto another. Between levels it taps the panel's
// button that goes on (next after a win, restart after a defeat, play on the menu). It shops too:
// at the menu it looks through the weapon shop, buys the cheapest weapon it can afford and does
// not own, and equips it; after a win whose cash pays for the cheapest weapon it saw there, it
// goes home to the menu instead of on. In cover it takes the slot weapon that suits the target's
// distance (a shotgun for near enemies, a sniper rifle for far ones).
//
// Health does not come back during a level, so the bot grows careful as it drops (it reads the
// health bar): it stays out for a shorter time at each lean, waits in cover between them, and
// when a hit lands while its health is low it goes back into cover at once. A reckless bot (for
// tests) stays out as long as it has rounds, whatever its health.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace bh {

class Game;
class Transform;
class Button;

class AutoplayBot final : public GameSystem {
 public:
  explicit AutoplayBot(Game& game) : game_(game) {}

  /// Adds a bot to the game (once); it plays from the next frame.
  static AutoplayBot& Install(Game& game);

  /// Decides after each frame what the finger does on the next one.
  void EndFrame() override;

  struct Stats {
    int presses = 0;
    int drags = 0;
    int reloadReleases = 0;
    int buttonTaps = 0;
    /// Leans it ended early to take cover: its time out was up, or it was hit with little health left.
    int coverReleases = 0;
    int weaponsBought = 0;
    int slotSwitches = 0;
  };
  const Stats& GetStats() const { return stats_; }
  /// The enemy slot 2's weapon was tried on without hurting him, for whom the bot keeps slot 1.
  Transform* Slot2FailedOn() const { return slot2Failed_.Get(); }

  /// Game seconds the crosshair's enemy may go without losing health before the bot switches.
  float stuckSeconds = 2.5f;
  /// Where on the trackpad the finger goes down (share of the trackpad's width and height).
  Vector2 pressPoint{0.6f, 0.4f};
  /// Game seconds a lean may last at full health; it shrinks with the health left, down to shortestExposure.
  float longestExposure = 4.0f;
  float shortestExposure = 0.9f;
  /// Share of full health under which a hit sends it back into cover at once.
  float retreatBelow = 0.5f;
  /// Game seconds it stays in cover after a lean it ended to take cover, and after a hit sent it back.
  float coverPause = 0.5f;
  float hitCoverPause = 1.5f;
  /// Never goes back into cover for its health (only to reload).
  bool reckless = false;
  /// Targets at most this far (m) are fought with a shotgun, at least this far with a sniper rifle.
  float shotgunRange = 16.0f;
  float sniperRange = 20.0f;

 private:
  enum class Phase { Idle, Holding, DragStart, DragMove, Released };

  struct View;  // what the bot sees this frame
  View Look() const;
  void Idle(const View& v);
  void Hold(const View& v);
  void DragStart(const View& v);
  void DragMove(const View& v);
  void Press(Vector2 at);
  void Move(Vector2 to);
  void Release();
  Transform* OtherTarget(const View& v) const;
  /// A shown button that goes on with the game (next, restart, play), or null.
  Button* PanelButton() const;
  /// Taps such a button when one is shown (lifting the finger first); false when none is.
  bool PressPanelButton();
  /// An enemy nearer to the soldier than the crosshair's one by a clear margin, or null.
  Transform* NearerEnemy(const View& v) const;
  /// The wave's aim points whose enemies are shown and alive.
  std::vector<Transform*> LivingAimPoints(const View& v) const;
  /// How long the lean that started now may last.
  double ExposureLimit(float healthShare) const;
  /// Lifts the finger to go back into cover and waits there 'pause' seconds.
  void TakeCover(const View& v, float pause);
  /// Where a world point shows on the screen; false behind the camera or without one.
  bool OnScreen(Vector3 world, Vector2& screen) const;
  void StartDrag(Transform* to, const View& v);

  // ---- the weapon shop and the weapon slots (AutoplayShopping.cpp) ----
  /// A weapon card as the shop shows it.
  struct Card {
    std::string name;
    int category = 0;
    bool owned = false;
    std::optional<int> cashPrice;
    std::optional<int> goldPrice;
  };
  enum class ShopStep { Survey, Pick, Select, Buy, Equip, Leave };
  /// In the shop, or at the menu with a visit due: one step of the visit; false otherwise.
  bool VisitShop();
  void ShopStepOnce(const Button& back);
  void ReadCards(int category);
  void ChooseWeapon();
  /// What the cards seen last still ask for, given the balance the bot believes it has.
  bool PurchaseAffordable() const;
  /// After a win: HOME instead of NEXT when the cash won pays for a weapon seen in the shop.
  Button* AfterWin(Button* next);
  /// In cover: taps the other slot's button when its weapon suits the target better ('slot2Failed':
  /// slot 2's weapon was held on this target for a while without hurting it).
  bool SwitchSlotForTarget(float targetDistance, int equipType, double now, bool slot2Failed);
  /// Notes whether slot 2's weapon in the hands still hurts the locked target.
  void TrackSlot2Progress(const View& v);
  /// A shown, interactable button one of whose texts reads 'label', or null.
  Button* ShownButton(const std::string& label) const;
  void Tap(Button* button);

  std::vector<Card> cards_;
  ShopStep shopStep_ = ShopStep::Survey;
  int surveyed_ = 0;
  int chosen_ = -1;
  bool shopVisitDue_ = true;
  bool inShop_ = false;
  bool panelCounted_ = false;
  int believedCash_ = 0;
  int believedGold_ = 0;
  double lastShopTap_ = -100;
  /// The animation type of the weapon in slot 2 (-1 until known).
  int slot2Type_ = -1;
  double lastSlotTap_ = -100;
  bool probingSlot2_ = false;
  int probedFrom_ = -1;
  int pressesAtSlotTap_ = -1;
  /// The enemy that slot 2's weapon could not hurt (its shots all stopped short, for example by
  /// the soldier's own cover at the edge of its range): the bot keeps slot 1 for it.
  Handle<Transform> slot2Failed_;
  /// The enemy slot 2's weapon is being tried on, its health then, and when it last dropped.
  Handle<Transform> slot2Target_;
  float slot2TargetHealth_ = 0;
  double slot2HurtAt_ = 0;

  Game& game_;
  Phase phase_ = Phase::Idle;
  bool fingerDown_ = false;
  Vector2 finger_;
  double holdStart_ = 0;
  // The enemy being fired at, its health when last seen dropping, and when that was.
  Handle<Transform> target_;
  float targetHealth_ = 0;
  double lastDamageTime_ = 0;
  Handle<Transform> switchTo_;
  double releasedAt_ = -1;
  double lastDragTime_ = -100;
  double lastTapAt_ = -100;
  // The lean under way: when it must end, and the health when it began.
  double exposureEnd_ = 0;
  float healthAtPress_ = 1;
  double coverUntil_ = -1;
  Stats stats_;
};

}  // namespace bh
