// The bot's choice of slot in a level: with a shotgun in slot 2 it takes it for near enemies,
// with a sniper rifle for far ones, and the rifle of slot 1 for the others.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/player/CrosshairDragController.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/core/Registry.h"
#include "platform/core/Singleton.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// The bot keeps the weapon in its hands for a target up to this much past the weapon's range, so
// that a target near the range does not make it change weapons back and forth.
constexpr float kKeepMargin = 4.0f;
// Longer than the bot's longest lean out of cover.
constexpr double kSettledSeconds = 4.5;

struct SlotCase {
  const char* name;
  int slot2;              // catalogue index of the slot-2 weapon
  const char* slot2Type;  // its type, as the shots name it
  bool nearWeapon;        // suits targets within the shotgun's range (else beyond the sniper's)
};

class SlotChoiceScenarioTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotChoiceScenarioTest, TheBotTakesTheSlotWeaponThatSuitsTheTargetsDistance) {
  const SlotCase& c = GetParam();
  auto session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  Game& game = session->GetGame();
  DataController::SetTutorialMission(false);
  DataController::SetTutorial(false);
  DataController::SetWeaponUnlocked(c.slot2, 1);
  DataController::SetEquippedWeaponIndexSlot2(c.slot2);
  // Distance from the soldier to the crosshair's enemy at each shot, by the weapon that fired.
  std::map<std::string, std::vector<float>> distances;
  bool won = false;
  // When each soldier last reached its cover.
  std::map<std::string, double> atCoverSince;
  AutoplayBot* installed = nullptr;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    if (ev.name == "victory_panel") won = true;
    if (ev.name == "enemy_at_cover") atCoverSince[ev.fields.value("enemy", "")] = ev.time;
    if (ev.name != "shot") return;
    LevelPlayer* player = Registry<LevelPlayer>(game).First();
    if (!player) return;
    // The bot picks the weapon for the nearest living enemy as it leans out. Soldiers on the move
    // (a patrol, one running to its cover) come nearer or go further while it fires, so only shots
    // while the nearest one has stood at its cover for longer than a lean are held to the choice.
    const Vector3 at = player->GetTransform()->GetPosition();
    SoldierCoverShootingAI* nearest = nullptr;
    float distance = 0;
    for (SoldierCoverShootingAI* s : game.FindObjectsOfType<SoldierCoverShootingAI>()) {
      Transform* aim = s->GetTransform()->FindDescendant("ShootTarget");
      if (s->isDead || !aim) continue;
      const float d = Vector3::Distance(aim->GetPosition(), at);
      if (!nearest || d < distance) {
        nearest = s;
        distance = d;
      }
    }
    if (!nearest || !nearest->isAtCover) return;
    // An enemy slot 2's weapon could not hurt (its shots stopped short) is the rifle's.
    if (installed && installed->Slot2FailedOn() == nearest->GetTransform()->FindDescendant("ShootTarget")) return;
    const auto since = atCoverSince.find(ObjectPath(*nearest->GetGameObject()));
    if (since != atCoverSince.end() && ev.time - since->second >= kSettledSeconds)
      distances[ev.fields["weapon"].get<std::string>()].push_back(distance);
  });
  AutoplayBot& bot = AutoplayBot::Install(game);
  installed = &bot;
  session->StartFromSave();
  while (!won && game.Time().time < 200) session->StepSeconds(0.5);
  ASSERT_TRUE(won);

  ASSERT_FALSE(distances[c.slot2Type].empty()) << "the bot took the slot-2 weapon";
  // Where the slot-2 weapon suits the target, and where the rifle does (the band between is
  // either's, by what is in the hands).
  auto suitsSlot2 = [&](float d) { return c.nearWeapon ? d <= bot.shotgunRange : d >= bot.sniperRange; };
  auto suitsRifle = [&](float d) {
    return c.nearWeapon ? d > bot.shotgunRange + kKeepMargin : d < bot.sniperRange - kKeepMargin;
  };
  for (float d : distances[c.slot2Type]) EXPECT_FALSE(suitsRifle(d)) << c.slot2Type << " fired at " << d << " m";
  for (float d : distances["Rifle"]) EXPECT_FALSE(suitsSlot2(d)) << "the rifle fired at " << d << " m";
}

INSTANTIATE_TEST_SUITE_P(Bot, SlotChoiceScenarioTest,
                         ::testing::Values(SlotCase{"shotgun", 3, "Shotgun", true},
                                           SlotCase{"sniper", 7, "Sniper", false}),
                         [](const ::testing::TestParamInfo<SlotCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bh::test
