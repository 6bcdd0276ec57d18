// The runs' tally on a real game: a level lost (the soldier killed by scripted damage after its
// first shot), then won on the bot's retry, counts one defeat and one win for the level.
#include <gtest/gtest.h>

#include "app/headless/RunTally.h"
#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "platform/core/Registry.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// The cast gives null for a player of another type, so the event handler checks the result before
// reading health.
PlayerControllerBrasshold* Soldier(Game& game) {
  return dynamic_cast<PlayerControllerBrasshold*>(Registry<LevelPlayer>(game).First());
}

TEST(RunTallyTest, ALostPlayAndAWonRetryOfTheSameLevel) {
  auto session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  Game& game = session->GetGame();
  // With the tutorial off and Desert progress at 0, StartFromSave opens Level 1, so both must be
  // set first.
  DataController::SetTutorialMission(false);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 0);
  RunTally tally;
  tally.StartRun();
  int shots = 0, starts = 0;
  bool killed = false, won = false;
  double diedAt = -1, startedAt = -1;
  float retryHealth = -1, healthAtWin = -1;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    PlayerControllerBrasshold* soldier = Soldier(game);
    tally.OnEvent(ev, soldier ? soldier->health : 0.0f);
    // The counter goes up here on each level_started, so the next line sees 2 when the retry
    // begins.
    if (ev.name == "level_started" && ++starts == 1) startedAt = ev.time;
    if (ev.name == "level_started" && starts == 2 && soldier) retryHealth = soldier->health / soldier->maxHealth;
    if (ev.name == "victory_sequence" && soldier) healthAtWin = soldier->health;
    // Counts the pellets of the first play only; the tally's total for both plays can therefore be
    // no smaller.
    if (ev.name == "shot" && starts == 1) shots += ev.fields["pellets"].get<int>();
    if (ev.name == "player_died") diedAt = ev.time;
    won = won || ev.name == "victory_sequence";
  });
  AutoplayBot::Install(game);
  session->StartFromSave();
  // Gives up after 900 seconds of game time if no win comes. Single steps let the damage land
  // right after the frame of the first shot, outside the event handler.
  while (game.Time().time < 900 && !won) {
    session->StepFrames(1);
    if (!killed && shots > 0) {
      Soldier(game)->TakeDamage(100000);
      killed = true;
      EXPECT_TRUE(tally.Defeated());
      EXPECT_EQ(tally.RunSummary(), std::vector<std::string>{"Level 1 lost"});
    }
  }
  ASSERT_TRUE(won) << "the bot retried after the defeat and won";
  ASSERT_EQ(starts, 2);
  // Both plays must share one row, not take one each.
  ASSERT_EQ(tally.Levels().size(), 1u);
  const RunTally::Level& row = tally.Levels()[0];
  EXPECT_EQ(row.name, "Level 1");
  EXPECT_EQ(row.defeats, 1);
  EXPECT_EQ(row.wins, 1);
  EXPECT_GE(row.shots, shots);
  EXPECT_FLOAT_EQ(retryHealth, 1.0f) << "the retry starts at full health";
  EXPECT_GT(healthAtWin, 0.0f);
  EXPECT_DOUBLE_EQ(row.healthLeft, healthAtWin) << "the win's health, not the lost play's";
  // The lost play lasted from startedAt to diedAt; the row must hold more than that because the
  // retry counts too.
  EXPECT_GT(row.seconds, diedAt - startedAt);

  // A new run forgets the defeat but keeps the level's counts.
  tally.StartRun();
  EXPECT_FALSE(tally.Defeated());
  EXPECT_TRUE(tally.RunSummary().empty());
  EXPECT_EQ(tally.Levels()[0].Plays(), 2);
}

}  // namespace
}  // namespace bh::test
