// The weapon slots in a level of the shipped content: the loadout built from the save, switching
// with its delay and refusals, the crosshair of the weapon in the hands, a pick-up taking the
// hands and giving them back, and a gun put away in the middle of its reload.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/TrackpadChecker.h"
#include "game/weapons/WeaponPickUp.h"
#include "game/weapons/WeaponSlotManager.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/RectTransform.h"
#include "support/QuietSession.h"
#include "support/RoleDoubles.h"

namespace bh::test {
namespace {

// The weapon index that the save stores for slot 2; the tests below find it in the hands as the
// model named Shotgun.
constexpr int kPumpShotgun = 3;

// Paths for session->Find start with a scene name and a colon, then walk down the hierarchy. These
// prefixes end in a slash so that an object's name can be appended directly.
const std::string kSpine = "Gameplay:Player/Model/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/";
const std::string kWeapons =
    kSpine + "mixamorig:RightShoulder/mixamorig:RightArm/mixamorig:RightForeArm/mixamorig:RightHand/Weapon Socket/";
// The copies on the back are separate objects with the same names as the models in the hand:
// kWeapons + "Rifle" and kBack + "Rifle" are switched on and off independently.
const std::string kBack = kSpine + "Weapons On Back/";
const std::string kHud = "Gameplay:Gameplay Canvas/Gameplay UI/";

class WeaponSlotsTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  // Filled by the subscriber from SetUp and not cleared between steps, so a test that wants later
  // events alone must remember the size first.
  std::vector<GameplayEvent> events;
  // Both pointers stay null until StartAtTheFirstShelter has run. They point at objects belonging
  // to the running level, so the fixture does not delete them.
  WeaponSlotManager* slots = nullptr;
  PlayerControllerBrasshold* soldier = nullptr;

  // Subscribes before a level is started, so an early event cannot be missed. The tutorial flags
  // are cleared here because the tests load the level from the save afterwards.
  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    Events(session->GetGame()).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
    DataController::SetTutorialMission(false);
    DataController::SetTutorial(false);
  }

  // Plays Desert Level 1 until the soldier stands at the first shelter.
  void StartAtTheFirstShelter(int slot2 = kPumpShotgun, bool owned = true) {
    // A negative slot2 leaves the second slot of the save as it was. With owned false the weapon
    // is equipped but not unlocked, which is how a test gets the Locked button on the slot. Both
    // must be written before StartFromSave reads the save.
    if (slot2 >= 0) {
      DataController::SetEquippedWeaponIndexSlot2(slot2);
      if (owned) DataController::SetWeaponUnlocked(slot2, 1);
    }
    // The loop below goes frame by frame and stops at 60 seconds of game time, so a soldier who
    // does not arrive fails the next assertion instead of hanging the test.
    session->StartFromSave();
    while (!Logged("shelter_reached") && session->GetGame().Time().time < 60) session->StepFrames(1);
    // A fatal assertion in a helper returns from the helper alone, so the tests wrap this call in
    // ASSERT_NO_FATAL_FAILURE; without it they would go on with null pointers.
    ASSERT_TRUE(Logged("shelter_reached"));
    slots = WeaponSlotManager::instance();
    soldier = PlayerControllerBrasshold::Instance();
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(soldier, nullptr);
  }
  bool Logged(const std::string& name) const {
    for (const auto& e : events)
      if (e.name == name) return true;
    return false;
  }
  // A path that finds no object counts as not shown, so a false answer does not tell a hidden
  // object from an absent one.
  bool Shown(const std::string& path) const {
    GameObject* g = session->Find(path);
    return g && g->ActiveInHierarchy();
  }
  // Reads the shared state of the game rather than the slot manager, so it follows whatever is in
  // the hands, whether it came from a slot or from a pick-up.
  GameObject* Held() const { return session->GetGame().State<WeaponSlotValues>().EquippedWeaponObject.Get(); }
  WeaponType HeldType() const { return session->GetGame().State<WeaponSlotValues>().EquippedWeaponType; }
  // The crosshair variants switched on: assault, shotgun, rocket.
  std::vector<bool> Crosshairs() const {
    // The result keeps the order of the list below, so {false, true, false} means the shotgun ring
    // alone. ActiveSelf reads the variant's own switch, whatever its parents are set to.
    std::vector<bool> on;
    for (const char* variant : {"Assault Dot", "Shotgun Ring", "Rpg Box"})
      on.push_back(session->Find(kHud + "Crosshair/" + variant)->ActiveSelf());
    return on;
  }
  // The result is dereferenced unchecked, so the name has to be a model under the weapon socket
  // that carries a GunController.
  GunController& Gun(const std::string& name) const { return *session->FindComponent<GunController>(kWeapons + name); }
  // Holds a finger on the trackpad for that long, as a player firing does.
  void HoldTrackpad(double seconds) {
    // Corners 0 and 2 lie diagonally opposite, so their average is the centre: (100, 50) and (300,
    // 250) would give (200, 150). The finger lifts at the same point, which makes this a hold and
    // not a drag.
    const auto corners = TrackpadChecker::Instance()->GetComponent<RectTransform>()->GetWorldCorners();
    const Vector2 pad{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    session->TouchBegin(0, pad);
    session->StepSeconds(seconds);
    session->TouchEnd(0, pad);
  }
  // Returns the text on the button, not the gun's own count, so the tests check what the player
  // reads. The slot number is 1 or 2, as in the object names.
  std::string Rounds(int slot) const {
    return session->FindComponent<Text>(kHud + "Slot " + std::to_string(slot) + " Button/Ammo")->text;
  }
};

// The argument -1 leaves slot 2 out of the setup, which is why its button is expected to be
// hidden.
TEST_F(WeaponSlotsTest, AFreshSaveArmsSlotOneAloneWithItsCrosshair) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter(-1));
  EXPECT_TRUE(Shown(kHud + "Slot 1 Button"));
  EXPECT_FALSE(Shown(kHud + "Slot 2 Button"));
  EXPECT_TRUE(Shown(kHud + "Slot 1 Button/Highlight"));
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rifle"));
  EXPECT_EQ(HeldType(), WeaponType::Rifle);
  EXPECT_EQ(Crosshairs(), (std::vector<bool>{true, false, false}));
  for (const char* other : {"Carbine", "Shotgun", "Sniper", "Rocket Launcher"}) EXPECT_FALSE(Shown(kWeapons + other));
  EXPECT_EQ(session->FindComponent<Text>(kHud + "Slot 1 Button/Label")->text, "M4 Rifle");
}

// The two waits bracket the delay: the rifle is still held at 0.25 s and the shotgun is there by
// 0.35 s. A change to the switch delay that leaves this window breaks the test.
TEST_F(WeaponSlotsTest, ASwitchChangesTheModelsAfterItsDelayAndSwapsTheBackCopies) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  EXPECT_TRUE(Shown(kBack + "Shotgun")) << "the slot-2 weapon hangs on the back";
  EXPECT_FALSE(Shown(kHud + "Slot 2 Button/Locked")) << "a weapon the player owns opens its slot";
  session->FindComponent<Button>(kHud + "Slot 2 Button")->Press();
  // The flag goes up on the press itself, before a frame has been stepped; the models follow
  // later.
  EXPECT_TRUE(session->GetGame().State<WeaponSlotValues>().isChangingWeapon);
  session->StepSeconds(0.25);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rifle")) << "still the rifle within the delay";
  session->StepSeconds(0.1);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  EXPECT_TRUE(Shown(kWeapons + "Shotgun"));
  EXPECT_FALSE(Shown(kWeapons + "Rifle"));
  EXPECT_TRUE(Shown(kBack + "Rifle"));
  EXPECT_FALSE(Shown(kBack + "Shotgun"));
  EXPECT_TRUE(Shown(kHud + "Slot 2 Button/Highlight"));
  EXPECT_FALSE(Shown(kHud + "Slot 1 Button/Highlight"));
  EXPECT_EQ(Crosshairs(), (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(session->GetGame().State<WeaponSlotValues>().isChangingWeapon);

  // The way back depends on the flag having dropped, since a switch asked for during a change is
  // refused.
  session->FindComponent<Button>(kHud + "Slot 1 Button")->Press();
  session->StepSeconds(0.35);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rifle"));
  EXPECT_TRUE(Shown(kBack + "Shotgun"));
  EXPECT_FALSE(Shown(kBack + "Rifle"));
}

// One reason to refuse a switch. The function puts the condition in place when passed true and
// takes it away when passed false, so the loop can treat flags, player fields and animator values
// alike.
struct Refusal {
  const char* name;
  std::function<void(Game&, PlayerControllerBrasshold&, bool)> set;
};

TEST_F(WeaponSlotsTest, ASwitchIsDroppedWhileFiringReloadingChangingDrawingAGrenadeOrAwayFromShelter) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  // The last row passes !on because its condition is the absence of shelter: true must clear the
  // animator's Shelter value and false must put it back.
  const std::vector<Refusal> table = {
      {"firing", [](Game& g, PlayerControllerBrasshold&, bool on) { g.State<GunControllerValues>().isFiring = on; }},
      {"reloading",
       [](Game& g, PlayerControllerBrasshold&, bool on) { g.State<GunControllerValues>().isReloading = on; }},
      {"changing",
       [](Game& g, PlayerControllerBrasshold&, bool on) { g.State<WeaponSlotValues>().isChangingWeapon = on; }},
      {"drawing a grenade", [](Game&, PlayerControllerBrasshold& p, bool on) { p.isGrenadeActvating = on; }},
      {"away from shelter",
       [](Game&, PlayerControllerBrasshold& p, bool on) { p.GetComponent<Animator>()->SetBool("Shelter", !on); }},
  };
  Game& game = session->GetGame();
  for (const Refusal& r : table) {
    r.set(game, *soldier, true);
    slots->SwitchToSlot(2);
    // The condition is held for the whole wait, and 0.5 s is longer than the 0.35 s in which a
    // permitted switch is complete, so a switch that slipped through would show up in the checks.
    session->StepSeconds(0.5);
    // Cleared before the next row, so that each refusal is tested on its own and the final switch
    // finds nothing in its way.
    r.set(game, *soldier, false);
    EXPECT_EQ(slots->currentSlot, 1) << r.name;
    EXPECT_EQ(Held(), session->Find(kWeapons + "Rifle")) << r.name;
  }
  slots->SwitchToSlot(1);
  EXPECT_FALSE(game.State<WeaponSlotValues>().isChangingWeapon) << "the slot in the hands: nothing to do";
  // The counter-check: the same call now succeeds, so the refusals above came from the conditions
  // and not from a switch that could not work at all.
  slots->SwitchToSlot(2);
  session->StepSeconds(0.5);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Shotgun")) << "with nothing in the way the switch goes through";
}

TEST_F(WeaponSlotsTest, APickedUpRocketLauncherTakesTheHandsAndGivesTheSlotWeaponBack) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  slots->SwitchToSlot(2);
  session->StepSeconds(0.5);
  slots->PickupWeapon(WeaponType::RPG);
  // No frame is stepped before this check: unlike SwitchToSlot, a pick-up changes the weapon in
  // the hands at once.
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rocket Launcher"));
  EXPECT_EQ(slots->PreviousWeaponType, WeaponType::Shotgun);
  EXPECT_TRUE(slots->SwitchedFromPickup);
  EXPECT_EQ(Crosshairs(), (std::vector<bool>{false, false, true}));
  // The pick-up leaves the slot number alone, so the slot's shotgun is still known as the weapon
  // to go back to.
  EXPECT_EQ(slots->currentSlot, 2);
  EXPECT_TRUE(Shown(kHud + "Ammo Text")) << "the launcher's rounds are counted while it is held";

  soldier->ShowWeapon();  // the end of the rocket ability
  EXPECT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  EXPECT_FALSE(slots->SwitchedFromPickup);
  EXPECT_FALSE(Shown(kWeapons + "Rocket Launcher"));
  EXPECT_FALSE(Shown(kHud + "Ammo Text"));

  // A picked-up launcher goes back once its last rocket is gone.
  slots->PickupWeapon(WeaponType::RPG);
  session->StepFrames(2);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rocket Launcher")) << "loaded: kept";
  // Emptying the launcher is enough for the frames below to bring the shotgun back; no call to
  // ShowWeapon is needed this time.
  Gun("Rocket Launcher").currentAmmo = 0;
  session->StepFrames(2);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  EXPECT_FALSE(slots->SwitchedFromPickup);
}

TEST_F(WeaponSlotsTest, AGunPutAwayDuringItsReloadIsNotLeftReloading) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  // The reference is kept across the pick-up: the rifle is put away then, not destroyed.
  GunController& rifle = Gun("Rifle");
  Game& game = session->GetGame();
  rifle.currentAmmo = 3;
  rifle.ReloadWeapon();
  session->StepFrames(3);
  // The flag sits in the game's shared state, not in the gun, so one left up by a hidden rifle
  // would count against the launcher too.
  ASSERT_TRUE(game.State<GunControllerValues>().isReloading);
  slots->PickupWeapon(WeaponType::RPG);
  EXPECT_FALSE(game.State<GunControllerValues>().isReloading) << "the shared flag went with the routine";
  EXPECT_FALSE(soldier->GetComponent<Animator>()->GetBool("IsReload"));
  // Longer than a full reload, so a reload still running on the rifle would have filled its
  // magazine by now and the count of 3 would be gone.
  session->StepSeconds(GunController::kReloadSeconds + 0.2);
  EXPECT_FALSE(game.State<GunControllerValues>().isReloading) << "nothing reloads the launcher";
  EXPECT_EQ(rifle.currentAmmo, 3) << "the put-away reload was abandoned, not finished";

  soldier->ShowWeapon();
  ASSERT_EQ(Held(), rifle.GetGameObject());
  // ReloadWeapon is not called again here; drawing the rifle and stepping frames is what starts
  // the reload. It then gets a full reload time, since the first attempt added no rounds.
  session->StepFrames(2);
  EXPECT_TRUE(game.State<GunControllerValues>().isReloading) << "drawn again, the gun takes up its reload";
  session->StepSeconds(GunController::kReloadSeconds + 0.2);
  EXPECT_EQ(rifle.currentAmmo, rifle.maxAmmo);
  EXPECT_FALSE(game.State<GunControllerValues>().isReloading);
}

// HideAllWeaponsToBack and RestorePreviousWeapon form a pair: the first empties the hands, the
// second brings back the slot and weapon type that were there before.
TEST_F(WeaponSlotsTest, AGrenadeThrowStowsTheWeaponOnTheBackAndTheThrowsEndBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  slots->HideAllWeaponsToBack();
  EXPECT_FALSE(Shown(kWeapons + "Rifle"));
  EXPECT_TRUE(Shown(kBack + "Rifle")) << "the weapon in the hands goes on the back";
  // Slot 0 stands for empty hands; the real slots count from 1.
  EXPECT_EQ(slots->currentSlot, 0);
  EXPECT_EQ(HeldType(), WeaponType::None);
  EXPECT_FALSE(Shown(kHud + "Slot 1 Button/Highlight"));
  // With empty hands the assault dot is the crosshair switched on, so there is still one to aim
  // the throw by.
  EXPECT_EQ(Crosshairs(), (std::vector<bool>{true, false, false}));
  slots->RestorePreviousWeapon();
  EXPECT_TRUE(Shown(kWeapons + "Rifle"));
  EXPECT_EQ(slots->currentSlot, 1);
  EXPECT_EQ(HeldType(), WeaponType::Rifle);
  // While this flag is up SwitchToSlot refuses, so the restore alone does not yet allow another
  // switch.
  EXPECT_TRUE(session->GetGame().State<WeaponSlotValues>().isChangingWeapon) << "until the player's ShowWeapon ends it";
}

TEST_F(WeaponSlotsTest, ALentSlotTwoWeaponOpensForAWatchedAdAndNothingHappensWithoutAnAdManager) {
  // Equipped but not owned: the slot has its weapon and shows the Locked button over it.
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter(kPumpShotgun, false));
  auto* analytics = session->GetGame().CreateGameObject("Analytics")->AddComponent<RecordingAnalytics>();
  ASSERT_TRUE(Shown(kHud + "Slot 2 Button/Locked"));
  session->FindComponent<Button>(kHud + "Slot 2 Button/Locked")->Press();
  session->StepSeconds(0.5);
  EXPECT_TRUE(Shown(kHud + "Slot 2 Button/Locked")) << "no ad manager: nothing happens";
  EXPECT_FALSE(DataController::UnlockSlot2());
  EXPECT_EQ(slots->currentSlot, 1);

  // The ad manager is added only after the first press, so the same button is tried without one
  // and then with one in a single level.
  session->GetGame().CreateGameObject("Ads")->AddComponent<ScriptedAds>();
  session->FindComponent<Button>(kHud + "Slot 2 Button/Locked")->Press();
  session->StepSeconds(0.5);
  // The watched ad leaves two marks in the save, the opened slot and the owned weapon, and also
  // draws the shotgun without a press on the slot button itself.
  EXPECT_TRUE(DataController::UnlockSlot2());
  EXPECT_TRUE(DataController::GetWeaponUnlocked(kPumpShotgun));
  EXPECT_FALSE(Shown(kHud + "Slot 2 Button/Locked"));
  EXPECT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  // The exact list shows that the first press, which had no ad to play, reported nothing.
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"BuySlot2"}));
}

// A pick-up given only for an ad during a rescue task: watching the ad gives the weapon; passing it
// by lets the enemies fire. Either way the task is over and the pick-up gone.
TEST_F(WeaponSlotsTest, AnAdOnlyPickUpIsGivenForTheWatchedAdOrPassedBy) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  Game& game = session->GetGame();
  auto* analytics = game.CreateGameObject("Analytics")->AddComponent<RecordingAnalytics>();
  game.CreateGameObject("Ads")->AddComponent<ScriptedAds>();
  EnemyPatch* wave = LevelManagerBrasshold::Instance()->CurrentPatch();
  ASSERT_NE(wave, nullptr);
  for (bool watch : {true, false}) {
    // Set afresh in both passes, because the end of the task in the first pass clears these values
    // and the second would otherwise have nothing to end.
    wave->istask = true;
    Gun("Rifle").isPatchTask = true;
    soldier->isAiStartFire = false;
    GameObject* item = game.CreateGameObject(watch ? "Watched" : "Passed");
    auto* pickUp = item->AddComponent<WeaponPickUp>();
    pickUp->isgiveOnAD = true;
    // The handle turns false once the object is destroyed, which the raw pointer could not tell.
    Handle<GameObject> handle(item);
    watch ? WeaponPickUp::Instance()->TaskVideo() : WeaponPickUp::Instance()->MissOut();
    session->StepFrames(1);
    EXPECT_FALSE(wave->istask) << watch;
    EXPECT_FALSE(Gun("Rifle").isPatchTask) << watch;
    EXPECT_FALSE(handle) << watch;
    EXPECT_EQ(Held() == session->Find(kWeapons + "Rocket Launcher"), watch);
    EXPECT_EQ(soldier->isAiStartFire, !watch);
    // Puts the rifle back, so that a launcher seen after the second pass could not be left over
    // from the first.
    if (watch) soldier->ShowWeapon();
  }
  // One entry for two passes: the watched ad is reported, the passed-by one is not.
  EXPECT_EQ(analytics->events, (std::vector<std::string>{"TaskRewarded"}));
}

TEST_F(WeaponSlotsTest, TheSwitchedToWeaponFiresWhateverTheFirstGunHoldsInItsMagazine) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  Gun("Rifle").currentAmmo = 0;  // empty, and put away before it asked for a reload
  slots->SwitchToSlot(2);
  session->StepSeconds(1.5);  // the switch and the arms' return
  ASSERT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  // Shots before this index were fired on the way to the shelter or before the switch and must not
  // count.
  const size_t before = events.size();
  HoldTrackpad(2);
  int shotgunShots = 0;
  // A match adds 1 and anything else 0. The event name is tested first, so the weapon field is
  // looked up on shots alone.
  for (size_t i = before; i < events.size(); ++i)
    shotgunShots += events[i].name == "shot" && events[i].fields["weapon"] == "Shotgun";
  EXPECT_GT(shotgunShots, 0) << "the gun in the hands decides, not the first gun of the soldier";
}

TEST_F(WeaponSlotsTest, EachSlotButtonCountsTheRoundsOfItsOwnWeapon) {
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  EXPECT_EQ(Rounds(1), "30");
  EXPECT_EQ(Rounds(2), "6") << "the weapon not drawn yet shows the magazine it is drawn with";
  slots->SwitchToSlot(2);
  session->StepSeconds(1.5);
  ASSERT_EQ(Held(), session->Find(kWeapons + "Shotgun"));
  HoldTrackpad(2);
  // How many shots fit into two seconds is left open; the button is compared with the gun's own
  // count. The assertion below makes sure that a round was spent, as a counter stuck at 6 would
  // otherwise pass.
  const int left = Gun("Shotgun").currentAmmo;
  ASSERT_LT(left, 6) << "the shotgun fired";
  EXPECT_EQ(Rounds(2), std::to_string(left));
  EXPECT_EQ(Rounds(1), "30") << "the rifle's counter is its own";
}

// One row of the touch test: the two conditions and whether the pick-up should be collected. The
// name becomes part of the test's name, so it must be unique and made of letters and digits.
struct TouchCase {
  const char* name;
  bool atShelter;
  bool adOnly;
  bool collected;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WeaponPickUpTouchTest : public WeaponSlotsTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(WeaponPickUpTouchTest, ATouchAtAShelterCollectsThePickUpHalfASecondLater) {
  const TouchCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartAtTheFirstShelter());
  Game& game = session->GetGame();
  if (!c.atShelter) soldier->GetComponent<Animator>()->SetBool("Shelter", false);
  GameObject* item = game.CreateGameObject("Pick-up");
  // Placed right on the soldier, so the trigger overlaps him from the start and the half second
  // can be measured from here.
  item->GetTransform()->SetPosition(soldier->GetTransform()->GetPosition());
  auto* box = item->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {1.2f, 1.2f, 1.2f};
  // Kinematic, so that gravity does not carry the item away from him.
  item->AddComponent<Rigidbody>()->isKinematic = true;
  auto* pickUp = item->AddComponent<WeaponPickUp>();
  pickUp->isgiveOnAD = c.adOnly;
  Handle<GameObject> handle(item);
  EXPECT_EQ(WeaponPickUp::Instance(), pickUp);
  session->StepSeconds(0.4);
  EXPECT_EQ(Held(), session->Find(kWeapons + "Rifle")) << "not before half a second";
  // 0.4 s and 0.3 s make 0.7 s in all, so the two checks lie on either side of the half second.
  session->StepSeconds(0.3);
  EXPECT_EQ(Held() == session->Find(kWeapons + "Rocket Launcher"), c.collected);
  EXPECT_EQ(!handle, c.collected) << "a collected pick-up is gone";
}

// The second and third rows each change one condition of the first, so a failure points at the
// shelter rule or at the ad rule. The lambda makes the test names end in AtAShelter and so on,
// instead of a number.
INSTANTIATE_TEST_SUITE_P(Cases, WeaponPickUpTouchTest,
                         ::testing::Values(TouchCase{"AtAShelter", true, false, true},
                                           TouchCase{"AwayFromShelter", false, false, false},
                                           TouchCase{"AdOnly", true, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bh::test
