// The whole loop of the weapons with the bot on a fresh save: it wins levels for cash, buys a
// shotgun in the menu's shop, equips it in slot 2 and fires it in the next level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

TEST(ShopScenarioTest, FreshSaveBotWinsBuysAShotgunEquipsItInSlotTwoAndFiresItInTheNextLevel) {
  auto session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  Game& game = session->GetGame();
  // The log is filled from the subscription on, before the bot is installed and the save is
  // started, so the checks below can look back over the whole run by position in this list.
  std::vector<GameplayEvent> events;
  int shotgunShots = 0;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    events.push_back(ev);
    // The event's name is tested first because the weapon field is read just for shots. The count
    // is kept live so that the stepping loop can stop at the first shotgun shot instead of running
    // to its limit of 900 s.
    if (ev.name == "shot" && ev.fields["weapon"] == "Shotgun") ++shotgunShots;
  });
  AutoplayBot::Install(game);
  session->StartFromSave();
  while (shotgunShots == 0 && game.Time().time < 900) session->StepSeconds(0.5);

  // Finds the first event of that name at or after 'from'. A miss gives events.size(), so a check
  // with ASSERT_LT both proves the event exists and guards the indexing after it. Passing the
  // position of an earlier stage as 'from' also proves the order of the two.
  auto index = [&](const std::string& name, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i)
      if (events[i].name == name) return i;
    return events.size();
  };
  const size_t bought = index("weapon_bought");
  ASSERT_LT(bought, events.size()) << "the bot bought nothing";
  EXPECT_EQ(events[bought].fields["weapon"], "Pump Shotgun");
  EXPECT_EQ(events[bought].fields["currency"], "cash");
  // The sum starts at zero because a fresh save is taken to hold no cash. Victory panels of 200
  // and 150 before the purchase, for example, would have to leave 350 - 250 = 100.
  int paid = 0;
  for (size_t i = 0; i < bought; ++i)
    if (events[i].name == "victory_panel") paid += events[i].fields["cash"].get<int>();
  EXPECT_EQ(events[bought].fields["cash"], paid - 250) << "the shotgun cost its price out of the cash won";

  const size_t equipped = index("weapon_equipped", bought);
  ASSERT_LT(equipped, events.size());
  EXPECT_EQ(events[equipped].fields["slot"], 2);
  const size_t started = index("level_started", equipped);
  ASSERT_LT(started, events.size()) << "the bot played on";
  const size_t switched = index("weapon_switched", started);
  ASSERT_LT(switched, events.size()) << "the bot took the shotgun in hand";
  // Switch and shot events give the weapon's type, "Shotgun", while the purchase event gives its
  // catalogue name, "Pump Shotgun".
  EXPECT_EQ(events[switched].fields["weapon"], "Shotgun");
  EXPECT_GT(shotgunShots, 0) << "the shotgun was fired in the level after the purchase";
  EXPECT_EQ(DataController::EquippedWeaponIndexSlot2(), 3);
  EXPECT_TRUE(DataController::GetWeaponUnlocked(3));
}

}  // namespace
}  // namespace bh::test
