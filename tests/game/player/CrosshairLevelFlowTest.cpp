/*
 * Runs the level flow and the crosshair together through two waves. The level is built inactive,
 * with one inactive group of enemies per wave, and is then switched on. After its delay a wave is
 * shown and its aim points reach the crosshair. Deaths are reported to both sides, first to the
 * crosshair and then to the level, until the crosshair hides and the next wave brings it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CrosshairWorld.h"
#include "game/core/DataController.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/enemies/roles/WaveEnemy.h"

namespace bh::test {
namespace {

// A wave enemy whose health is a plain field, so the test can kill it without any damage code.
class DummyEnemy : public WaveEnemy {
  BH_COMPONENT(DummyEnemy, WaveEnemy)
 public:
  float health = 100;
  float WaveHealth() const override { return health; }
};

// The real level flow handing each wave's aim points to the real crosshair.
TEST(CrosshairLevelFlow, EachWaveIsLockedOntoAndItsLastDeathHidesTheCrosshair) {
  CrosshairWorld w;
  // Static state, set here so the result does not depend on an earlier test.
  DataController::SetTutorialMission(false);
  const std::vector<std::vector<Vector2>> waves = {{{120, 40}, {-40, -20}}, {{-160, 90}}};

  GameObject* root = w.game.CreateGameObjectForBuild("Level 1");
  // Keeps the level asleep until its patches are filled in below.
  root->SetActive(false);
  auto* level = root->AddComponent<LevelManagerBrasshold>();
  std::vector<std::vector<DummyEnemy*>> enemies;
  for (size_t i = 0; i < waves.size(); ++i) {
    GameObject* group = w.game.CreateGameObjectForBuild("Wave " + std::to_string(i), root->GetTransform());
    // A group starts hidden. The level shows it when the wave's delay has passed.
    group->SetActive(false);
    enemies.emplace_back();
    for (Vector2 at : waves[i]) {
      GameObject* enemy = w.game.CreateGameObjectForBuild("Enemy", group->GetTransform());
      enemies.back().push_back(enemy->AddComponent<DummyEnemy>());
      w.game.CreateGameObjectForBuild("ShootTarget", enemy->GetTransform())->GetTransform()->SetPosition(w.WorldAt(at));
    }
    EnemyPatch p;
    p.enemyPatch = group;
    p.PatchActiveDelay = 1.0f;
    level->Patches.push_back(p);
  }
  w.game.ActivateBuilt(*root);
  level->GetGameObject()->SetActive(true);
  auto kill = [&](DummyEnemy* e) {
    // Health must be zero before OnEnemyDeath, which is not told who died.
    e->health = 0;
    w.aim->SwitchTarget(e->GetTransform()->FindDescendant("ShootTarget"));
    level->OnEnemyDeath();
  };

  w.game.StepSeconds(1.1);
  ASSERT_EQ(w.aim->nearByEnemies.size(), 2u);
  EXPECT_TRUE(w.CrosshairShown());
  // From the centre this point is about 45 units away and the other about 126.
  EXPECT_NEAR(w.Crosshair().x, -40, 0.05f) << "the aim point nearest to the crosshair";
  EXPECT_NEAR(w.Crosshair().y, -20, 0.05f);

  kill(enemies[0][1]);
  // Longer than the 0.3 s slide.
  w.game.StepSeconds(0.5);
  EXPECT_NEAR(w.Crosshair().x, 120, 0.05f) << "slid on to the other one";
  EXPECT_NEAR(w.Crosshair().y, 40, 0.05f);

  kill(enemies[0][0]);
  EXPECT_FALSE(w.CrosshairShown());
  w.game.StepSeconds(0.5);
  EXPECT_FALSE(w.CrosshairShown()) << "hidden while the next wave waits for its delay";
  EXPECT_TRUE(w.aim->nearByEnemies.empty());

  // 1.2 s after the last death, past the second wave's delay of 1 s.
  w.game.StepSeconds(0.7);
  EXPECT_EQ(level->currentPatchIndex, 1);
  ASSERT_EQ(w.aim->nearByEnemies.size(), 1u);
  EXPECT_TRUE(w.CrosshairShown());
  EXPECT_NEAR(w.Crosshair().x, -160, 0.05f);
  EXPECT_NEAR(w.Crosshair().y, 90, 0.05f);
}

}  // namespace
}  // namespace bh::test
