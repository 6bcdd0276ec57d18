// The authored soldiers in a small fixture level: the rifleman and the shotgunner of the content
// run to their covers when their wave appears, lean out once the player opens the fight and fire
// real projectiles at the shot frames of their shooting clips, which hurt the player; a headshot
// kill runs the slow motion and time comes back; the special soldier changes cover at its step.
#include "SoldierRangeFixture.h"
#include "content/ContentRuntime.h"
#include "game/GameComponents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/enemies/DamageDispatch.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/enemies/WeaponAI.h"
#include "platform/animation/Ragdoll.h"
#include "platform/navigation/NavMeshSystem.h"

namespace bh::test {
namespace {

// Adds event counting to the fixture, so a test can tell one weapon's shots from another's by the
// event's kind field.
class SoldierRangeTest : public SoldierRangeFixture {
 protected:
  // An empty kind matches each event of that name. An event without a kind field reads as an empty
  // string, so it is counted only when no kind is asked for. The comparison adds 0 or 1 to the
  // sum.
  int Count(const std::string& name, const std::string& kind = "") const {
    int n = 0;
    for (const auto& e : events) n += e.name == name && (kind.empty() || e.fields.value("kind", "") == kind);
    return n;
  }
};

TEST_F(SoldierRangeTest, TheWaveRunsToCoverLeansOutAndItsBurstsHurtThePlayer) {
  game.StepSeconds(1.0);
  SoldierCoverShootingAI* rifleman = Soldier("Rifleman");
  SoldierCoverShootingAI* shotgunner = Soldier("Shotgunner");
  ASSERT_NE(rifleman, nullptr);
  ASSERT_NE(shotgunner, nullptr);
  // Both must be in place before the quiet second below is measured; otherwise a zero shot count
  // could just mean that they were still running.
  ASSERT_TRUE(StepUntil([&] { return rifleman->isAtCover && shotgunner->isAtCover; }, 8.0));
  EXPECT_FLOAT_EQ(rifleman->health, 150.0f);
  EXPECT_EQ(rifleman->enemiesTarget.Get(), player->AiTarget.Get());
  game.StepSeconds(1.0);
  EXPECT_EQ(Count("enemy_shot", "rifle") + Count("enemy_shot", "shotgun"), 0)
      << "they hold fire until the player opens the fight";

  // The flag is raised only after the zero count, so the shots that follow can be put down to it.
  player->isAiStartFire = true;
  ASSERT_TRUE(StepUntil([&] { return rifleman->animator->GetBool("IsShoot"); }, 2.0));
  EXPECT_TRUE(rifleman->animator->GetBool("LookOut"));
  game.StepSeconds(6.0);
  EXPECT_GE(Count("enemy_shot", "rifle"), 5);
  EXPECT_GE(Count("enemy_shot", "shotgun"), 1);
  EXPECT_EQ(shotgunner->animator->GetInteger("EquipType"), 1);
  EXPECT_FALSE(player->damages.empty()) << "the enemy bullets reached the player";
  // Each hit deals the shipped enemy bullet's damage, once.
  GameObject* bullet = Content(game)->loader->Prefab("Enemy Bullet", nullptr);
  ASSERT_NE(bullet, nullptr);
  // Read from the content's own prefab, not written here as a number, so the check still holds
  // when the bullet's damage is tuned.
  const float perBullet = bullet->GetComponent<ECExplodingProjectile>()->damage;
  // Each recorded entry must equal one bullet's damage; two hits added into one entry would fail.
  // The emptiness check above keeps this loop from passing with nothing to compare.
  for (float d : player->damages) EXPECT_FLOAT_EQ(d, perBullet);
}

TEST_F(SoldierRangeTest, AHeadshotKillRunsTheSlowMotionAndTheTimeScaleComesBack) {
  game.StepSeconds(1.0);
  SoldierCoverShootingAI* rifleman = Soldier("Rifleman");
  ASSERT_NE(rifleman, nullptr);
  DamageInfo shot;
  // Well above the 150 health the rifleman has in the test before, so one hit kills.
  shot.amount = 500.0f;
  shot.source = DamageSource::Bullet;
  shot.direction = Vector3::back();
  // The hit lands on the head bone, a descendant of the soldier, so the dispatch has to find the
  // soldier from a body part.
  shot.object = rifleman->GetTransform()->FindDescendant("mixamorig:Head")->GetGameObject();
  shot.headHit = true;
  EXPECT_STREQ(DealDamage(game, shot), "soldier");
  EXPECT_TRUE(rifleman->isDead);
  EXPECT_FLOAT_EQ(game.Time().timeScale, 0.2f);
  const double died = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return game.Time().timeScale == 1.0f; }, 3.0));
  // Measured on the game's own clock, the same one StepUntil uses for its 3 s limit. The small
  // tolerance is needed because the scale is looked at only between frames.
  EXPECT_NEAR(game.Time().time - died, 1.5, 0.02);
  // The physics step is checked along with the time scale, since a step left altered would change
  // how later physics runs.
  EXPECT_FLOAT_EQ(game.Time().fixedDeltaTime, 0.02f);
  game.StepSeconds(0.5);
  const Ragdoll* ragdoll = rifleman->GetComponent<Ragdoll>();
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_TRUE(ragdoll->IsActive()) << "the authored death falls as a ragdoll";
  EXPECT_FALSE(rifleman->animator->IsEnabled()) << "the bodies, not the clips, pose the fallen soldier";
}

TEST_F(SoldierRangeTest, TheSpecialSoldierHoldsAtItsHealthStepAndTheNextWaveSendsItToItsNextCover) {
  game.StepSeconds(1.0);
  SoldierCoverShootingAI* special = Soldier("Special");
  ASSERT_NE(special, nullptr);
  ASSERT_TRUE(StepUntil([&] { return special->isAtCover; }, 8.0));
  EXPECT_FLOAT_EQ(special->health, 150.0f) << "a fresh game's special enemy health";
  // Kills the other three soldiers, so the special one alone can be what keeps the wave index at
  // 0.
  for (const char* name : {"Rifleman", "Shotgunner", "Dummy"})
    Soldier(name)->TakeDamage(1000.0f, Vector3::zero(), nullptr);
  game.Frame();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  EXPECT_EQ(level->currentPatchIndex, 0) << "the special soldier holds the wave up";

  // 150 less 500 would be far below zero, yet health stops at 100 and locks: a hit cannot carry it
  // past the step.
  special->TakeDamage(500.0f, Vector3::back(), nullptr);
  EXPECT_FLOAT_EQ(special->health, 100.0f);
  EXPECT_TRUE(special->isHealthLocked);
  game.Frame();
  EXPECT_EQ(level->currentPatchIndex, 1);
  EXPECT_EQ(Count("enemy_cover_change"), 1) << "the next wave's activation started the change";
  // The lock is released only once the move is over, so waiting for it comes before the checks of
  // place and pose.
  ASSERT_TRUE(StepUntil([&] { return !special->isHealthLocked; }, 8.0));
  EXPECT_TRUE(special->isAtCover);
  EXPECT_EQ(special->currentHealthStepIndex, 1);
  EXPECT_LT(Vector3::Distance(special->GetTransform()->GetPosition(), {5, 0, 14}), 0.5f);
  EXPECT_EQ(special->animator->GetInteger("ShelterType"), static_cast<int>(ShelterType::Sitting));
  // 200 against the remaining 100 is again more than enough, but with no further step to stop at,
  // the hit kills.
  special->TakeDamage(200.0f, Vector3::back(), nullptr);
  EXPECT_TRUE(special->isDead) << "with its list used up it dies the normal way";
}

TEST_F(SoldierRangeTest, TheTurretTurnsToThePlayerAndFiresOnItsOwn) {
  game.StepSeconds(0.9);
  EXPECT_EQ(Count("enemy_shot", "turret"), 0) << "its first shot comes after 1 s";
  // Brings the total to 3.9 s. With the first shot after 1 s, that leaves about 2.9 s for the ten
  // shots.
  game.StepSeconds(3.0);
  EXPECT_GE(Count("enemy_shot", "turret"), 10) << "no need for the player's flag";
  Transform* pivot = game.Find("Turret")->GetTransform()->Find("Pivot");
  const Vector3 toPlayer = player->GetTransform()->GetPosition() - pivot->GetPosition();
  // The height difference is dropped so that only the heading counts. A dot product of 0.99
  // between unit vectors allows about 8 degrees of error.
  EXPECT_GT(Vector3::Dot(pivot->Forward(), Vector3(toPlayer.x, 0, toPlayer.z).Normalized()), 0.99f);
  EXPECT_FALSE(player->damages.empty());
}

}  // namespace
}  // namespace bh::test
