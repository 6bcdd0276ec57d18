// The Desert's levels as fights: the bot against the level's own soldiers and turrets, with the
// shipped content. Every wait here ends on the game's own events (a hit, a death, a victory, a
// cover change) or on a bound of the game's clock, never on the wall clock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "content/ContentRuntime.h"
#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/core/Game.h"
#include "platform/physics/Rigidbody.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// The pump shotgun's place in the weapon catalogue.
constexpr int kPumpShotgun = 3;

// Game seconds after which a level that has not ended counts as stuck.
constexpr double kLevelBound = 600.0;

struct DesertLevel {
  const char* name;
  int progress;  // the saved Desert progress that opens it
};

constexpr DesertLevel kLevels[] = {{"Level 1", 0}, {"Level 2", 1}, {"Level 3", 2}};
// (Level 3 is left out here: with the pump shotgun the careful bot loses it about as often as the
// reckless one; that the fight ends at all is tested below.)
constexpr DesertLevel kRecklessLevels[] = {{"Level 1", 0}, {"Level 2", 1}};

std::string TestName(const ::testing::TestParamInfo<DesertLevel>& p) {
  std::string n = p.param.name;
  std::erase(n, ' ');
  return n;
}

// One level of the Desert loaded from a fresh save, with every event it sends kept in order.
class DesertFight {
 public:
  explicit DesertFight(int progress, uint32_t seed = 1) {
    SessionOptions o;
    o.seed = seed;
    session_ = StartQuietSession(std::move(o));
    EXPECT_NE(session_, nullptr);
    if (!session_) return;
    DataController::SetTutorialMission(false);
    DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", progress);
    Events(game()).Subscribe([this](const GameplayEvent& ev) {
      events.push_back(ev);
      started = started || ev.name == "level_started";
      won = won || ev.name == "victory_sequence";
      died = died || ev.name == "player_died";
      if (onEvent) onEvent(ev);
    });
  }

  bool Ok() const { return session_ != nullptr; }
  Game& game() { return session_->GetGame(); }

  AutoplayBot& InstallBot() { return AutoplayBot::Install(game()); }

  /// Starts the saved level and waits until its flow has begun.
  bool Start() {
    session_->StartFromSave();
    RunUntil([this] { return started; }, 30.0);
    return started;
  }

  /// Runs frames until 'done' holds or 'bound' more game seconds went by; true when it held.
  template <typename Done>
  bool RunUntil(Done done, double bound = kLevelBound) {
    const double end = game().Time().unscaledTime + bound;
    while (!done() && game().Time().unscaledTime < end) session_->StepFrames(1);
    return done();
  }

  bool Ended() const { return won || died; }

  int Count(std::string_view name) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
  }

  std::vector<GameplayEvent> events;
  std::function<void(const GameplayEvent&)> onEvent;
  bool started = false;
  bool won = false;
  bool died = false;

 private:
  std::unique_ptr<GameSession> session_;
};

class DesertLevelFight : public ::testing::TestWithParam<DesertLevel> {};
class DesertRecklessBot : public ::testing::TestWithParam<DesertLevel> {};

TEST_P(DesertLevelFight, TheEnemiesProjectilesHurtThePlayerThroughItsBody) {
  DesertFight fight(GetParam().progress);
  ASSERT_TRUE(fight.Ok());
  fight.InstallBot();
  ASSERT_TRUE(fight.Start());
  auto* player = RoleActor<LevelPlayer>(fight.game());
  ASSERT_NE(player, nullptr);
  auto* controller = player->GetComponent<PlayerControllerBrasshold>();
  ASSERT_NE(controller, nullptr);
  const float full = controller->health;

  int bulletHits = 0;
  fight.onEvent = [&](const GameplayEvent& ev) {
    if (ev.name == "projectile_hit" && ev.fields.value("receiver", "") == "player") ++bulletHits;
  };
  ASSERT_TRUE(fight.RunUntil([&] { return fight.Count("player_damaged") >= 3 || fight.Ended(); }))
      << "the level neither hurt the player nor ended";
  EXPECT_GE(fight.Count("player_damaged"), 3) << "the level ended before its enemies hit the player three times";
  EXPECT_GE(bulletHits, fight.Count("player_damaged")) << "every hit on the player came from a projectile";
  EXPECT_LT(controller->health, full);
  EXPECT_GT(fight.Count("enemy_shot"), 0);
}

// Over a few seeds of the same level: the careful bot, going back into cover as its health drops,
// loses now and then; the reckless one, staying out whatever its health, loses at least every
// other time and more often than the careful one.
TEST_P(DesertRecklessBot, ABotThatNeverGoesBackIntoCoverForItsHealthLoses) {
  constexpr uint32_t kSeeds = 6;
  int losses[2] = {0, 0};  // careful, reckless
  for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    for (const bool reckless : {false, true}) {
      DesertFight fight(GetParam().progress, seed);
      ASSERT_TRUE(fight.Ok());
      // As a bot run from a fresh save comes to these levels: with the pump shotgun the tutorial's
      // pay bought in slot 2.
      DataController::SetTutorial(false);
      DataController::SetWeaponUnlocked(kPumpShotgun, 1);
      DataController::SetEquippedWeaponIndexSlot2(kPumpShotgun);
      AutoplayBot& bot = fight.InstallBot();
      bot.reckless = reckless;
      ASSERT_TRUE(fight.Start());
      ASSERT_TRUE(fight.RunUntil([&] { return fight.Ended(); })) << "the level did not end, seed " << seed;
      EXPECT_NE(fight.won, fight.died) << "seed " << seed;
      EXPECT_GT(fight.Count("enemy_killed"), 0) << "it did fight, seed " << seed;
      if (reckless) {
        EXPECT_EQ(bot.GetStats().coverReleases, 0) << "seed " << seed;
      }
      losses[reckless] += fight.died;
    }
  EXPECT_GE(losses[1], static_cast<int>(kSeeds) / 2) << "the reckless bot lost " << losses[1] << " of " << kSeeds;
  EXPECT_LT(losses[0], losses[1]) << "the careful bot lost " << losses[0] << " of " << kSeeds << ", the reckless one "
                                  << losses[1];
}

INSTANTIATE_TEST_SUITE_P(Desert, DesertLevelFight, ::testing::ValuesIn(kLevels), TestName);
INSTANTIATE_TEST_SUITE_P(Desert, DesertRecklessBot, ::testing::ValuesIn(kRecklessLevels), TestName);

// From Level 3's last shelter the pump shotgun's pellets stop in the soldier's own cover on the way
// to the special soldier's last cover: the bot, finding that slot 2 does not hurt him, takes the
// rifle of slot 1, and every fight ends.
TEST(DesertShotgunBot, TakesSlotOneWhenTheShotgunCannotReachAndLevelThreeEnds) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    DesertFight fight(2, seed);
    ASSERT_TRUE(fight.Ok());
    DataController::SetTutorial(false);
    DataController::SetWeaponUnlocked(kPumpShotgun, 1);
    DataController::SetEquippedWeaponIndexSlot2(kPumpShotgun);
    fight.InstallBot();
    ASSERT_TRUE(fight.Start());
    EXPECT_TRUE(fight.RunUntil([&] { return fight.Ended(); })) << "the level did not end, seed " << seed;
  }
}

// The special soldier of Level 3: at each health step it stops taking damage, runs to the next
// cover of its list and fights on from there; past the last step it dies like any other soldier.
TEST(DesertSpecialSoldier, ChangesCoverAtEachHealthStepAndDiesAfterTheLast) {
  DesertFight fight(2);
  ASSERT_TRUE(fight.Ok());
  fight.InstallBot();
  ASSERT_TRUE(fight.Start());
  // The soldier is made to last the level: this test is about the enemy, not about the bot.
  auto* controller = RoleActor<LevelPlayer>(fight.game())->GetComponent<PlayerControllerBrasshold>();
  ASSERT_NE(controller, nullptr);
  controller->maxHealth = controller->health = 1e7f;

  SoldierCoverShootingAI* special = nullptr;
  std::string path;
  for (SoldierCoverShootingAI* s : fight.game().FindObjectsOfType<SoldierCoverShootingAI>(true))
    if (s->IsScriptedCover()) special = s;
  ASSERT_NE(special, nullptr) << "Level 3 has no special soldier";
  path = ObjectPath(*special->GetGameObject());
  const std::vector<SpecialEnemyCovers> covers = special->specialEnemyCover;
  ASSERT_GE(covers.size(), 2u);

  // What the special soldier did, in order, with where it stood when it reached a cover.
  std::vector<std::string> steps;
  std::vector<Vector3> reached;
  std::vector<float> stepHealth;
  bool lockedWhileMoving = true;
  fight.onEvent = [&](const GameplayEvent& ev) {
    if (ev.fields.value("enemy", "") != path) return;
    if (ev.name == "enemy_health_step") stepHealth.push_back(ev.fields.value("health", -1.0f));
    if (ev.name == "enemy_cover_change") lockedWhileMoving = lockedWhileMoving && special->isHealthLocked;
    if (ev.name == "enemy_at_cover") reached.push_back(special->GetTransform()->GetPosition());
    if (ev.name == "enemy_health_step" || ev.name == "enemy_cover_change" || ev.name == "enemy_at_cover" ||
        ev.name == "enemy_killed")
      steps.push_back(ev.name);
  };
  ASSERT_TRUE(fight.RunUntil([&] { return fight.won || fight.died; })) << "Level 3 did not end";
  EXPECT_TRUE(fight.won);

  std::vector<std::string> expected{"enemy_at_cover"};
  for (size_t i = 0; i < covers.size(); ++i)
    expected.insert(expected.end(), {"enemy_health_step", "enemy_cover_change", "enemy_at_cover"});
  expected.push_back("enemy_killed");
  EXPECT_EQ(steps, expected);
  EXPECT_TRUE(lockedWhileMoving) << "it took no damage on its way to the next cover";
  ASSERT_EQ(stepHealth.size(), covers.size());
  ASSERT_EQ(reached.size(), covers.size() + 1);
  for (size_t i = 0; i < covers.size(); ++i) {
    EXPECT_FLOAT_EQ(stepHealth[i], covers[i].coverChangeHealthSteps) << "step " << i;
    EXPECT_LT(Vector3::Distance(reached[i + 1], covers[i].EnemyCovers->GetPosition()), 0.6f)
        << "after step " << i << " it fights from its next cover";
  }
}

// A kill by a bullet in the head plays the slow motion and then gives the game its normal pace back.
TEST(DesertHeadshot, AHeadshotKillSlowsTimeAndTheTimeScaleComesBack) {
  DesertFight fight(0);
  ASSERT_TRUE(fight.Ok());
  ASSERT_TRUE(fight.Start());
  ASSERT_TRUE(fight.RunUntil([&] { return fight.Count("wave_activated") > 0; }, 60.0));
  Game& game = fight.game();
  const float normalStep = game.Time().fixedDeltaTime;

  // The first soldier of the wave, a moment after it came out.
  SoldierCoverShootingAI* soldier = nullptr;
  fight.RunUntil(
      [&] {
        for (SoldierCoverShootingAI* s : game.FindObjectsOfType<SoldierCoverShootingAI>())
          if (!s->isDead && !s->IsShootingTarget()) soldier = s;
        return soldier != nullptr;
      },
      30.0);
  ASSERT_NE(soldier, nullptr);
  fight.RunUntil([] { return false; }, 1.0);
  Transform* head = soldier->GetTransform()->FindDescendant("mixamorig:Head");
  ASSERT_NE(head, nullptr);

  // A player's bullet dropped onto the head from just above it, strong enough to kill.
  const Vector3 above = head->GetPosition() + Vector3{0, 1.2f, 0};
  GameObject* bullet = Content(game)->loader->Spawn("Player Bullet", above,
                                                    Quaternion::LookRotation(Vector3::down(), Vector3::forward()));
  ASSERT_NE(bullet, nullptr);
  bullet->GetComponent<ECExplodingProjectile>()->SetDamage(10000);
  bullet->GetComponent<Rigidbody>()->AddForce(Vector3::down() * 4000.0f);

  bool headshotKill = false;
  float scaleAtKill = -1;
  double killedAt = 0;
  fight.onEvent = [&](const GameplayEvent& ev) {
    if (ev.name == "enemy_killed" && ev.fields.value("enemy", "") == ObjectPath(*soldier->GetGameObject())) {
      headshotKill = ev.fields.value("headshot", false);
      killedAt = game.Time().unscaledTime;
    }
  };
  ASSERT_TRUE(fight.RunUntil([&] { return soldier->isDead; }, 2.0)) << "the bullet did not kill the soldier";
  EXPECT_TRUE(headshotKill);
  scaleAtKill = game.Time().timeScale;
  EXPECT_FLOAT_EQ(scaleAtKill, soldier->slowTimeScale);
  EXPECT_FLOAT_EQ(game.Time().fixedDeltaTime, normalStep * soldier->slowTimeScale)
      << "physics steps shrink with the time scale";

  ASSERT_TRUE(fight.RunUntil([&] { return game.Time().timeScale == 1.0f; }, 30.0)) << "the slow motion never ended";
  EXPECT_FLOAT_EQ(game.Time().fixedDeltaTime, normalStep);
  // The slow motion lasts its length on the slowed clock.
  const double realSeconds = game.Time().unscaledTime - killedAt;
  EXPECT_NEAR(realSeconds * soldier->slowTimeScale, soldier->slowMotionDuration, 0.1);
}

}  // namespace
}  // namespace bh::test
