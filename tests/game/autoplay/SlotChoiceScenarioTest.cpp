// The bot's choice of slot in a level: with a shotgun in slot 2 it takes it for near enemies,
// with a sniper rifle for far ones, and the rifle of slot 1 for the others.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace bh::test {
namespace {

// The bot keeps the weapon in its hands for a target up to this much past the weapon's range, so
// that a target near the range does not make it change weapons back and forth.
constexpr float kKeepMargin = 4.0f;

struct SlotCase {
  const char* name;
  int slot2;              // catalogue index of the slot-2 weapon
  const char* slot2Type;  // its type, as the shots name it
  bool nearWeapon;        // suits targets within the shotgun's range (else beyond the sniper's)
};

class SlotChoiceScenarioTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotChoiceScenarioTest, TheBotTakesTheSlotWeaponThatSuitsTheTargetsDistance) {
  const SlotCase& c = GetParam();
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  auto session = GameSession::Create(std::move(o), &e);
  ASSERT_NE(session, nullptr) << e.ToString();
  Game& game = session->GetGame();
  DataController::SetTutorialMission(false);
  DataController::SetTutorial(false);
  DataController::SetWeaponUnlocked(c.slot2, 1);
  DataController::SetEquippedWeaponIndexSlot2(c.slot2);
  // Distance from the soldier to the crosshair's enemy at each shot, by the weapon that fired.
  std::map<std::string, std::vector<float>> distances;
  bool won = false;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    if (ev.name == "victory_panel") won = true;
    if (ev.name != "shot") return;
    LevelPlayer* player = Registry<LevelPlayer>(game).First();
    auto* crosshair = Singleton::SearchEvery<CrosshairDragController>(game);
    Transform* target = crosshair ? crosshair->currentTarget.Get() : nullptr;
    // The bot judges an enemy's distance when it leans out; a soldier on the move (a patrol, one
    // running to its cover) can come nearer or go further while it fires, so only shots at a
    // soldier standing at its cover are held to the choice.
    auto* soldier = target ? target->GetComponentInParent<SoldierCoverShootingAI>() : nullptr;
    if (player && target && (!soldier || soldier->isAtCover))
      distances[ev.fields["weapon"].get<std::string>()].push_back(
          Vector3::Distance(target->GetPosition(), player->GetTransform()->GetPosition()));
  });
  AutoplayBot& bot = AutoplayBot::Install(game);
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
  // When the crosshair slides on to the next enemy (a kill, a new wave) as the finger lifts, the
  // weapon in the hands can take one shot at it before the bot changes; more would be a wrong choice.
  auto misfits = [](const std::vector<float>& shots, auto wrong) {
    return std::count_if(shots.begin(), shots.end(), wrong);
  };
  EXPECT_LE(misfits(distances[c.slot2Type], suitsRifle), 1) << c.slot2Type << " fired at targets the rifle suits";
  EXPECT_LE(misfits(distances["Rifle"], suitsSlot2), 1) << "the rifle fired at targets the " << c.slot2Type << " suits";
}

INSTANTIATE_TEST_SUITE_P(Bot, SlotChoiceScenarioTest,
                         ::testing::Values(SlotCase{"shotgun", 3, "Shotgun", true},
                                           SlotCase{"sniper", 7, "Sniper", false}),
                         [](const ::testing::TestParamInfo<SlotCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bh::test
