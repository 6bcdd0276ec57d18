// The bot against enemies that fire back: a marksman that hits the soldier whenever it has been
// leaned out of cover for longer than the marksman needs to aim. A careful bot keeps its leans
// short once its health runs low and wins; a reckless one stays out and loses, then retries.
// The level's own soldiers fire blanks here, so the marksman's hits are the only ones.
#include <gtest/gtest.h>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/WeaponAI.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/animation/Animator.h"
#include "platform/core/Game.h"
#include "platform/core/Registry.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// Fires at the soldier once the enemies may fire: after 'aimSeconds' of the soldier leaning out
// without a break, one hit every 'interval' until it goes back into cover.
class Marksman final : public Component {
  BH_COMPONENT(Marksman, Component)

 public:
  float aimSeconds = 1.4f;
  float interval = 0.3f;
  /// A tenth of the soldier's full health.
  float damage = 0.0f;

  void Update() override {
    LevelPlayer* player = Registry<LevelPlayer>(GetGame()).First();
    Animator* body = player ? player->GetComponent<Animator>() : nullptr;
    const bool exposed = body && player->IsEnabled() && player->isAiStartFire && body->GetBool("LookOut");
    if (!exposed) {
      exposedFor_ = 0;
      shots_ = 0;
      return;
    }
    exposedFor_ += GetGame().Time().deltaTime;
    if (exposedFor_ < aimSeconds + interval * shots_) return;
    ++shots_;
    if (auto* controller = player->GetComponent<PlayerControllerBrasshold>())
      player->TakeDamage(damage > 0 ? damage : controller->maxHealth / 10);
  }

 private:
  float exposedFor_ = 0;
  int shots_ = 0;
};

struct Outcome {
  bool won = false;
  bool died = false;
  bool retried = false;
  int hits = 0;
  int coverReleases = 0;
};

Outcome PlayLevelOne(bool reckless) {
  std::unique_ptr<GameSession> session = StartQuietSession();
  EXPECT_NE(session, nullptr);
  if (!session) return {};
  Game& game = session->GetGame();
  DataController::SetTutorialMission(false);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 0);
  Outcome out;
  int starts = 0;
  Events(game).Subscribe([&](const GameplayEvent& ev) {
    if (ev.name == "level_started" && ++starts == 1) game.CreateGameObject("Marksman")->AddComponent<Marksman>();
    if (ev.name == "group_shown")
      for (WeaponAI* weapon : game.FindObjectsOfType<WeaponAI>())
        if (GameObject* bullet = weapon->bullet.Get())
          if (auto* p = bullet->GetComponent<ECExplodingProjectile>()) p->damage = 0;
    if (ev.name == "level_started" && starts > 1) out.retried = true;
    out.won = out.won || ev.name == "victory_sequence";
    out.died = out.died || ev.name == "player_died";
    if (ev.name == "player_damaged") ++out.hits;
  });
  AutoplayBot& bot = AutoplayBot::Install(game);
  bot.reckless = reckless;
  session->StartFromSave();
  while (game.Time().time < 900 && !out.won && !out.retried) session->StepSeconds(0.5);
  out.coverReleases = bot.GetStats().coverReleases;
  return out;
}

TEST(AutoplayCoverScenarioTest, ACarefulBotSurvivesFireThatKillsARecklessOne) {
  const Outcome careful = PlayLevelOne(false);
  EXPECT_TRUE(careful.won);
  EXPECT_FALSE(careful.died);
  EXPECT_GT(careful.hits, 0) << "the marksman did hit it";
  EXPECT_GT(careful.coverReleases, 0) << "it went back into cover before its magazine ran dry";

  const Outcome reckless = PlayLevelOne(true);
  EXPECT_TRUE(reckless.died);
  EXPECT_EQ(reckless.coverReleases, 0);
  EXPECT_FALSE(reckless.won);
  EXPECT_TRUE(reckless.retried) << "after the defeat the bot taps the button to play the level again";
}

}  // namespace
}  // namespace bh::test
