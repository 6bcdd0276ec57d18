#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/enemies/WeaponAI.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/roles/LevelPlayer.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// One level of the shipped Desert, as the save selects it.
struct LevelRun {
  const char* level;
  bool tutorial;
  // Zero for both the tutorial and Level 1; the tutorial flag is what tells those two runs apart.
  int progress;
};

class AutoplayScenarioTest : public ::testing::TestWithParam<LevelRun> {
 protected:
  std::unique_ptr<GameSession> session;
  std::vector<GameplayEvent> events;
  AutoplayBot* bot = nullptr;
  int turrets = 0;

  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    Events(session->GetGame()).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
  }

  // Plays until the level's victory sequence or the soldier's death, at most 'limit' game seconds,
  // then long enough for the last bodies to be removed. The enemies fire back; the soldier is made
  // to last the level, since this is about how the level and its log run, not about who wins.
  void Play(double limit) {
    bot = &AutoplayBot::Install(session->GetGame());
    Events(session->GetGame()).Subscribe([this](const GameplayEvent& ev) {
      if (ev.name != "level_started") return;
      if (LevelPlayer* p = RoleActor<LevelPlayer>(session->GetGame()))
        if (auto* c = p->GetComponent<PlayerControllerBrasshold>()) c->maxHealth = c->health = 1e7f;
      // Turrets come with their waves but cannot be killed: each goes when its wave clears.
      const std::string level = ev.fields.value("level", "") + "/";
      for (WeaponAI* w : session->GetGame().FindObjectsOfType<WeaponAI>(true))
        if (w->isTurret && ObjectPath(*w->GetGameObject()).starts_with(level)) ++turrets;
    });
    session->StartFromSave();
    while (session->GetGame().Time().time < limit && !Has("victory_sequence") && !Has("player_died"))
      session->StepSeconds(0.5);
    session->StepSeconds(6.0);
  }
  bool Has(const std::string& name) const {
    for (const auto& e : events)
      if (e.name == name) return true;
    return false;
  }
  std::vector<const GameplayEvent*> All(const std::string& name) const {
    std::vector<const GameplayEvent*> r;
    for (const auto& e : events)
      if (e.name == name) r.push_back(&e);
    return r;
  }
};

TEST_P(AutoplayScenarioTest, BotClearsEveryWaveAndTheLogAccountsForIt) {
  const LevelRun run = GetParam();
  DataController::SetTutorialMission(run.tutorial);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", run.progress);
  Play(600);

  ASSERT_TRUE(Has("victory_sequence")) << "the bot did not win " << run.level
                                       << " (last event: " << (events.empty() ? "none" : events.back().name) << ")";
  EXPECT_FALSE(Has("player_died"));
  const auto started = All("level_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]->fields["level"], run.level);
  const int waves = started[0]->fields["waves"];

  // Waves clear once each, in order, and each is shown before it clears.
  const auto cleared = All("wave_cleared");
  ASSERT_EQ(static_cast<int>(cleared.size()), waves);
  for (int w = 0; w < waves; ++w) EXPECT_EQ(cleared[w]->fields["wave"], w);

  // Every enemy shown died once, after enough damage from hits that came from shots (the
  // soldier's and the enemies'); the turrets are shown with their waves but never die.
  int shown = 0;
  for (const auto* g : All("group_shown")) shown += g->fields["enemies"].get<int>();
  shown -= turrets;
  const auto kills = All("enemy_killed");
  EXPECT_EQ(static_cast<int>(kills.size()), shown);
  std::map<std::string, float> damageByEnemy;
  std::set<std::string> dead;
  int projectiles = 0, hits = 0;
  for (const auto& e : events) {
    if (e.name == "shot") projectiles += e.fields["pellets"].get<int>();
    if (e.name == "enemy_shot") projectiles += e.fields["projectiles"].get<int>();
    if (e.name == "projectile_hit") {
      ++hits;
      EXPECT_LE(hits, projectiles) << "a hit without a projectile in flight";
      if (e.fields["receiver"] == "idle_enemy" || e.fields["receiver"] == "soldier") {
        EXPECT_FALSE(dead.count(e.fields["enemy"])) << "a shot on a body counted as a hit on " << e.fields["enemy"];
        damageByEnemy[e.fields["enemy"]] += e.fields["damage"].get<float>();
      }
    }
    if (e.name == "enemy_killed") {
      const std::string who = e.fields["enemy"];
      EXPECT_TRUE(dead.insert(who).second) << who << " died twice";
      EXPECT_GE(damageByEnemy[who], 100.0f) << who << " died before taking its health in hits";
    }
  }
  // Each death is reported to the level once, and so is each health step of the special soldier
  // (a step ends its part in a wave as a death would).
  EXPECT_EQ(static_cast<int>(All("enemy_died").size()), shown + static_cast<int>(All("enemy_health_step").size()))
      << "each death reported to the level once";
  EXPECT_GT(hits, 0);
  // It played as a person does: pressing, lifting the finger to reload, dragging to another enemy.
  EXPECT_GT(bot->GetStats().presses, 0);
  // (The tutorial's dummies stand in a row the crosshair slides along by itself as each falls.)
  if (!run.tutorial) EXPECT_GT(bot->GetStats().drags, 0);
  EXPECT_EQ(static_cast<int>(All("reload").size()) > 0, bot->GetStats().reloadReleases > 0);
}

INSTANTIATE_TEST_SUITE_P(Desert, AutoplayScenarioTest,
                         ::testing::Values(LevelRun{"Tutorial Level", true, 0}, LevelRun{"Level 1", false, 0},
                                           LevelRun{"Level 2", false, 1}, LevelRun{"Level 3", false, 2}),
                         [](const ::testing::TestParamInfo<LevelRun>& p) {
                           std::string n = p.param.level;
                           // Test names may not contain spaces, so "Level 1" becomes "Level1".
                           std::erase(n, ' ');
                           return n;
                         });

}  // namespace
}  // namespace bh::test
