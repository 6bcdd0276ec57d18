// The lifetime counters and claim flags: each against the key and encoding it stands for.
#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "game/progression/AchievementProgress.h"
#include "platform/core/Game.h"

namespace bh {
namespace {

class AchievementProgressTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  PreferenceStore& prefs = game.Prefs();
};

// Keys spelled out here, so a misspelt constant shows up.
struct Counter {
  const char* key;
  int (*get)();
  void (*set)(int);  // null: written elsewhere, read only here
};
const Counter kCounters[] = {
    {"STAT_KILLS", AchievementProgress::TotalKills, AchievementProgress::SetTotalKills},
    {"HeadShot", AchievementProgress::TotalHeadshots, nullptr},
    {"STAT_WEAPONS", AchievementProgress::WeaponsBought, AchievementProgress::SetWeaponsBought},
    {"LevelComplete", AchievementProgress::LevelsCompleted, nullptr},
};

TEST_F(AchievementProgressTest, CountersStartAtZeroAndLiveUnderTheirKeys) {
  for (const Counter& c : kCounters) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.get(), 0);
    EXPECT_FALSE(prefs.HasKey(c.key)) << "reading does not create the key";
    prefs.SetInt(c.key, 7);
    EXPECT_EQ(c.get(), 7);
    if (c.set) {
      c.set(12);
      EXPECT_EQ(prefs.GetInt(c.key, -1), 12);
    }
  }
  // The headshot and level counters are the saved player data's own.
  DataController::SetHeadShot(3);
  DataController::SetLevelComplete(4);
  EXPECT_EQ(AchievementProgress::TotalHeadshots(), 3);
  EXPECT_EQ(AchievementProgress::LevelsCompleted(), 4);
}

TEST_F(AchievementProgressTest, ClaimIsTheIntegerOneUnderTheAchievementsKey) {
  EXPECT_FALSE(AchievementProgress::IsClaimed("kill_50"));
  AchievementProgress::SetClaimed("kill_50");
  EXPECT_EQ(prefs.GetInt("ACH_CLAIM_kill_50", 0), 1);
  EXPECT_TRUE(AchievementProgress::IsClaimed("kill_50"));
  EXPECT_FALSE(AchievementProgress::IsClaimed("kill_5")) << "ids are not prefixes of each other";

  prefs.SetInt("ACH_CLAIM_head_10", 2);
  EXPECT_FALSE(AchievementProgress::IsClaimed("head_10")) << "only exactly 1 counts as claimed";
}

}  // namespace
}  // namespace bh
