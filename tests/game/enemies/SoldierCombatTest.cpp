// The soldier's fight at cover, driven by its real animator: the look-out, the bursts whose shots
// the shooting animation raises and whose projectiles hurt the player, the pause, the reload; the
// flinch, the health bar, the deaths (ragdoll or animation, slow motion) and their reports, the
// practice dummy, and the re-targeting when hostages die or run.
#include "SoldierTestWorld.h"
#include "game/enemies/DamageDispatch.h"
#include "game/enemies/roles/HostageEvents.h"

namespace bh::test {
namespace {

using CombatTest = SoldierWorld;

// Each phase is timed from the moment an animator flag is seen to change, so the phases are
// measured end to end and an early error does not shift the later ones.
TEST_F(CombatTest, ASoldierAtCoverLeansOutAndFiresBurstsOfProjectilesThatHurtThePlayer) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}, .maxAmmo = 30});
  game.Step(2);
  ASSERT_TRUE(s->isAtCover);
  game.StepSeconds(1.0);
  EXPECT_EQ(Count("enemy_shot"), 0) << "no fire before the player's flag";

  OpenFire();
  game.Frame();
  EXPECT_TRUE(s->animator->GetBool("LookOut"));
  EXPECT_TRUE(s->waitingToFire);
  EXPECT_EQ(s->animator->GetInteger("EquipType"), 0);
  // Read one frame after the order to fire, when LookOut is already set; the 0.03 tolerance below
  // takes up that kind of frame rounding.
  const double lookOut = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return s->animator->GetBool("IsShoot"); }, 1.0));
  EXPECT_NEAR(game.Time().time - lookOut, 0.5, 0.03) << "the look-out delay";
  const double burstStart = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return !s->animator->GetBool("IsShoot"); }, 4.0));
  EXPECT_NEAR(game.Time().time - burstStart, 3.0, 0.05) << "a burst lasts 3 s";
  // Counted in the very frame the burst ends, before anything else can fire. Between 8 and 11
  // shots in 3 s means one shot every 0.27 to 0.375 s.
  const int burstShots = Count("enemy_shot");
  EXPECT_GE(burstShots, 8) << "the shooting clip's events set the rate of fire";
  EXPECT_LE(burstShots, 11);
  // Thirty rounds outlast a burst of at most 11, so no reload can slip into the pause measured
  // next.
  EXPECT_EQ(s->weapon->currentAmmo, 30 - burstShots);
  EXPECT_EQ(sound->Count("Enemy_Akm_Shot"), burstShots);

  const double pauseStart = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return s->animator->GetBool("IsShoot"); }, 3.0));
  const double pause = game.Time().time - pauseStart;
  // Two exact lengths are allowed instead of a range: 1.25 s plain, 2.25 s with a taunt. A pause
  // of 1.7 s would be neither and must fail.
  EXPECT_TRUE(std::abs(pause - 1.25) < 0.05 || std::abs(pause - 2.25) < 0.05) << pause << " (a taunt adds 1 s)";

  // Gives projectiles still in flight time to land. The hits are therefore matched against the
  // damages the player recorded, not against the number of shots fired.
  game.StepSeconds(0.5);
  EXPECT_FALSE(player->damages.empty()) << "the projectiles reached the player's body";
  for (float d : player->damages) EXPECT_FLOAT_EQ(d, 10.0f);
  int playerHits = 0;
  // The condition adds 0 or 1, and the receiver field is looked up only in events named
  // projectile_hit, because the first half is tested first.
  for (const auto& e : events) playerHits += e.name == "projectile_hit" && e.fields["receiver"] == "player";
  EXPECT_EQ(playerHits, static_cast<int>(player->damages.size()));
}

// Four rounds are fewer than the 8 or more a full burst fires, so the magazine has to run dry in
// the middle of the first burst.
TEST_F(CombatTest, AWeaponEmptiedMidBurstReloadsAtOnceThenLooksOutBeforeTheNextBurst) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}, .maxAmmo = 4});
  game.Step(2);
  OpenFire();
  ASSERT_TRUE(StepUntil([&] { return s->weapon->isReloading; }, 4.0));
  EXPECT_EQ(Count("enemy_shot"), 4);
  // These flags are read in the same frame in which the reload is first seen: shooting and leaning
  // out must both have ended by then, not some frames later.
  EXPECT_TRUE(s->animator->GetBool("IsReload"));
  EXPECT_FALSE(s->animator->GetBool("IsShoot"));
  EXPECT_FALSE(s->animator->GetBool("LookOut"));
  EXPECT_EQ(sound->Count("Enemy_Akm_Reload"), 1);
  const double reloadStart = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return !s->animator->GetBool("IsReload"); }, 3.0));
  EXPECT_NEAR(game.Time().time - reloadStart, 2.0, 0.05);
  EXPECT_EQ(s->weapon->currentAmmo, 4);
  // The ammo is full again by now, so an unchanged count shows that the refill itself let no shot
  // out.
  EXPECT_EQ(Count("enemy_shot"), 4) << "no shot while reloading";
  const double reloaded = game.Time().time;
  ASSERT_TRUE(StepUntil([&] { return s->animator->GetBool("IsShoot"); }, 2.0));
  // Only a lower bound is checked beyond the 2 s limit of the wait: 0.5 s of look-out less 0.03 s
  // of rounding. Firing straight after the reload would give about 0.
  EXPECT_GE(game.Time().time - reloaded, 0.5 - 0.03) << "a new look-out precedes the burst";
}

TEST_F(CombatTest, AHitFlinchesOnceAndAHitWhileStunnedOnlySounds) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}});
  game.Step(2);
  OpenFire();
  // 0.7 s is past the 0.5 s look-out and well inside the 3 s burst, so the hit interrupts real
  // shooting and the resumption at the end can be seen.
  game.StepSeconds(0.7);
  s->TakeDamage(10.0f, Vector3::forward(), nullptr);
  EXPECT_TRUE(s->isStunned);
  EXPECT_FALSE(s->animator->GetBool("IsShoot"));
  EXPECT_EQ(sound->Count("Enemy Body Hit"), 1);
  // Soon enough that the first stun still holds. The second hit must cost health all the same: 150
  // - 10 - 10 = 130.
  game.StepSeconds(0.1);
  s->TakeDamage(10.0f, Vector3::forward(), nullptr);
  EXPECT_EQ(sound->Count("Enemy Body Hit"), 1) << "no new flinch";
  EXPECT_EQ(sound->Count("Shooting Range Hit"), 1);
  EXPECT_FLOAT_EQ(s->health, 130.0f);
  // The shooting flag is checked in the frame the stun clears, so the soldier has to resume there
  // and not after a new look-out.
  ASSERT_TRUE(StepUntil([&] { return !s->isStunned; }, 1.0));
  EXPECT_TRUE(s->animator->GetBool("IsShoot")) << "the stun's end resumes";
}

TEST_F(CombatTest, TheHealthBarHidesOneSecondAfterEachHitAndLaterHitsDoNotPostponeIt) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}});
  game.Step(2);
  // The fill image is a child of the bar, and it is this parent object that is shown and hidden.
  GameObject* bar = s->healthFillBar->GetTransform()->GetParent()->GetGameObject();
  s->TakeDamage(30.0f, Vector3::zero(), nullptr);
  EXPECT_TRUE(bar->ActiveSelf());
  EXPECT_FLOAT_EQ(s->healthFillBar->GetFillAmount(), 120.0f / 150.0f);
  game.StepSeconds(0.5);
  s->TakeDamage(30.0f, Vector3::zero(), nullptr);
  // This is 1.02 s after the first hit and 0.52 s after the second. A timer restarted by the
  // second hit would keep the bar up until 1.5 s and fail here.
  game.StepSeconds(0.52);
  EXPECT_FALSE(bar->ActiveSelf()) << "hidden 1 s after the first hit";
  // Now 1.32 s after the first hit, still before the second hit's own second would end, so the bar
  // must not have come back in between.
  game.StepSeconds(0.3);
  EXPECT_FALSE(bar->ActiveSelf());
}

// One way of killing a soldier with its expected effects. The badge and the slow motion are
// separate fields because an explosion brings the second without the first; the impulse is
// compared with the part's speed along z.
struct KillCase {
  const char* name;
  const char* part;
  DamageSource source;
  bool badge;
  bool slowMotion;
  const char* sound;
  float impulse;
};

class KillTest : public SoldierWorld, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, AKillIsPaidReportedAndFallsAsARagdollWithItsImpulse) {
  const KillCase& c = GetParam();
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}});
  game.Step(2);
  // Read before the hit, since the test looks at the increase and not at an absolute value.
  const int savedHeadshots = DataController::HeadShot();
  GameObject* part = s->GetTransform()->FindDescendant(c.part)->GetGameObject();
  DamageInfo hit;
  // Far above the soldier's 150 health, so this one hit kills whatever part it strikes.
  hit.amount = 500.0f;
  hit.source = c.source;
  hit.direction = Vector3::back();
  hit.object = part;
  hit.headHit = part->GetName() == "mixamorig:Head";
  EXPECT_STREQ(DealDamage(game, hit), "soldier");

  // Both conditions are needed: the head must be struck, and by a bullet. Only then do the 20 and
  // the extra saved headshot apply; the kill reward of 40 is the same in every case.
  const bool headshot = c.source == DamageSource::Bullet && hit.headHit;
  EXPECT_TRUE(s->isDead);
  EXPECT_EQ(manager->EnemiesKillReward, 40);
  EXPECT_EQ(manager->HeadShotCount, headshot ? 20 : 0);
  EXPECT_EQ(DataController::HeadShot(), savedHeadshots + (headshot ? 1 : 0));
  // An empty list means the badge was not called at all, which is stricter than being called with
  // false.
  EXPECT_EQ(badge->badges, c.badge ? std::vector<bool>{true} : std::vector<bool>{});
  EXPECT_EQ(sound->Count(c.sound), 1);
  EXPECT_EQ(crosshair->switched, std::vector<std::string>{"ShootTarget"});
  EXPECT_EQ(feedback->texts.size(), 1u);
  EXPECT_EQ(part->GetTag(), "Untagged");
  EXPECT_FALSE(s->agent->IsEnabled());
  EXPECT_FALSE(s->animator->IsEnabled());
  // The body no longer meets the player, while the enemies' bullets (on the enemies' layer) still do.
  Collider* playerBody = player->GetComponent<Collider>();
  // The loop variable hides the kill case of the same name; after the loop the name means the case
  // again. Inactive children are searched too.
  for (Collider* c : s->GetComponentsInChildren<Collider>(true))
    EXPECT_TRUE(PhysicsWorld::Of(game).GetIgnoreCollision(c, playerBody)) << c->GetGameObject()->GetName();
  // The player must be ignored collider by collider. Switching off a whole layer pair instead
  // would also stop the bullets, so both the layer table and the physics world are asked.
  EXPECT_TRUE(game.State<PhysicsLayers>().Collide(13, kEnemyLayer));
  EXPECT_FALSE(PhysicsWorld::Of(game).GetIgnoreLayerCollision(13, kEnemyLayer));
  EXPECT_FALSE(s->healthFillBar->GetTransform()->GetParent()->GetGameObject()->ActiveSelf());
  EXPECT_FALSE(s->Arrow->ActiveSelf());
  EXPECT_EQ(Count("enemy_killed"), 1);
  // The physics step shrinks with the time scale, 0.02 * 0.2 = 0.004, so physics keeps its number
  // of steps per real second and the slowed fall stays smooth.
  EXPECT_FLOAT_EQ(game.Time().timeScale, c.slowMotion ? 0.2f : 1.0f);
  EXPECT_FLOAT_EQ(game.Time().fixedDeltaTime, c.slowMotion ? 0.004f : 0.02f);

  auto* body = part->GetComponent<Rigidbody>();
  EXPECT_FALSE(body->isKinematic);
  // One frame lets the physics apply the impulse. The hit pointed along -z, so a headshot of 50
  // should show a z velocity near -50.
  game.Frame();
  EXPECT_NEAR(body->GetVelocity().z, -c.impulse, 1.0f) << "the hit part takes the death impulse";

  const double died = game.Time().time;
  // Without slow motion the condition already holds, so only the slow cases are timed. At a scale
  // of 0.2, 1.5 s of game time last 7.5 s of real time.
  ASSERT_TRUE(StepUntil([&] { return game.Time().timeScale == 1.0f; }, 3.0));
  if (c.slowMotion) {
    EXPECT_NEAR(game.Time().time - died, 1.5, 0.02) << "1.5 s of game time";
  }
  EXPECT_FLOAT_EQ(game.Time().fixedDeltaTime, 0.02f);
}

// The body shot is the plain case, the headshot adds badge, slow motion, its own sound and a
// stronger impulse, and the explosion adds the slow motion alone.
INSTANTIATE_TEST_SUITE_P(Kills, KillTest,
                         ::testing::Values(KillCase{"Headshot", "mixamorig:Head", DamageSource::Bullet, true, true,
                                                    "Enemy_Hit_Headshot", 50.0f},
                                           KillCase{"BodyShot", "Hit Box", DamageSource::Bullet, false, false,
                                                    "Enemy Death Scream", 30.0f},
                                           KillCase{"Explosion", "Hit Box", DamageSource::Explosion, false, true,
                                                    "Enemy Death Scream", 30.0f}),
                         CaseName<KillCase>);

TEST_F(CombatTest, ADeathByAnimationResetsTheAnimatorAndStopsTheSoldier) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 10}, .death = DeathType::Animation});
  game.Step(2);
  // Taken before the fight because other objects may be listening too; only the drop of two
  // belongs to this soldier.
  const size_t listeners = HostageEvents::Of(game).ListenerCount();
  OpenFire();
  // One second in, the look-out is over and the burst is running, so there are set parameters for
  // the death to reset.
  game.StepSeconds(1.0);
  s->TakeDamage(500.0f, Vector3::zero(), nullptr);
  EXPECT_FALSE(s->IsEnabled());
  EXPECT_EQ(HostageEvents::Of(game).ListenerCount(), listeners - 2) << "no longer hears the hostages";
  EXPECT_FALSE(s->animator->GetBool("LookOut")) << "every parameter reset";
  // Unlike in a ragdoll death, the animator has to keep running here: 0.3 s lets it pass into the
  // state tagged Dead.
  game.StepSeconds(0.3);
  EXPECT_TRUE(s->animator->GetCurrentAnimatorStateInfo(0).IsTag("Dead"));
  const int shots = Count("enemy_shot");
  // A live soldier at 8 shots or more per 3 s would fire at least twice in this second, or be in a
  // pause after its burst.
  game.StepSeconds(1.0);
  EXPECT_EQ(Count("enemy_shot"), shots) << "a dead soldier fires no more";
}

TEST_F(CombatTest, APracticeDummyNeverMovesAndSoundsItsHits) {
  // The cover 3 m away and the open fire flag would set an ordinary soldier running and shooting;
  // the dummy must ignore both.
  SoldierCoverShootingAI* s =
      MakeSoldier({.at = {0, 0, 10}, .type = EnemyType::ShootingTarget, .cover = Vector3{3, 0, 10}});
  OpenFire();
  game.StepSeconds(2.0);
  EXPECT_FLOAT_EQ(s->health, 100.0f) << "keeps its own health";
  EXPECT_LT(Vector3::Distance(s->GetTransform()->GetPosition(), {0, 0, 10}), 0.01f);
  EXPECT_EQ(Count("enemy_shot"), 0);
  s->TakeDamage(40.0f, Vector3::zero(), nullptr);
  EXPECT_EQ(sound->Count("Shooting Range Hit"), 1);
  EXPECT_FALSE(s->isStunned);
  // 100 - 40 leaves 60, so 80 more kills. The killing hit makes the same range sound as the first
  // one, hence a count of 2.
  s->TakeDamage(80.0f, Vector3::zero(), nullptr);
  EXPECT_TRUE(s->isDead);
  EXPECT_EQ(sound->Count("Shooting Range Hit"), 2);
  EXPECT_EQ(manager->EnemiesKillReward, 40);
}

// A rescue wave: two hostages (each aim point the child of a hostage), two soldiers taking one each.
class RetargetTest : public SoldierWorld {
 protected:
  // The three lists run in parallel: entry i holds a hostage, the aim point on it and the soldier
  // that starts out aiming at it.
  std::vector<RecHostage*> hostages;
  std::vector<Transform*> points;
  std::vector<SoldierCoverShootingAI*> soldiers;
  void SetUp() override {
    SoldierWorld::SetUp();
    GameObject* wave = Group("Wave");
    for (int i = 0; i < 2; ++i) {
      GameObject* girl = game.CreateGameObject("Girl " + std::to_string(i));
      girl->GetTransform()->SetPosition({-2.0f + 4 * i, 0, 5});
      hostages.push_back(girl->AddComponent<RecHostage>());
      points.push_back(Point("Aim", {-2.0f + 4 * i, 1, 5}, girl->GetTransform()));
      soldiers.push_back(MakeSoldier({.name = "Soldier " + std::to_string(i), .at = {-3.0f + 6 * i, 0, 12}}, wave));
    }
    BuildLevel({wave}, true);
    // Must come after BuildLevel, which makes the patches, and before StartLevel, which hands the
    // targets to the soldiers.
    for (Transform* p : points) level->Patches[0].taskenemiesTarget.push_back(p);
    StartLevel();
  }
};

TEST_F(RetargetTest, AGuardOfADeadHostageTakesTheNextLiveOneAndTheOtherKeepsItsTarget) {
  // The event names no hostage, so the flag has to be set before it is raised: each guard looks at
  // its own target to decide whether it is concerned.
  hostages[0]->isDead = true;
  HostageEvents::Of(game).Raise(HostageEvents::Kind::AnyTargetDeath);
  EXPECT_TRUE(Logged(LogType::Info, "Soldier 0: Girl 0 dead/missing! Searching next alive target..."));
  EXPECT_EQ(soldiers[0]->enemiesTarget.Get(), points[1]);
  EXPECT_EQ(soldiers[0]->localTaskIndex, 1);
  EXPECT_EQ(soldiers[1]->enemiesTarget.Get(), points[1]);
  // Time for the turn toward the new target. The task is closed at the end of that turn, so
  // checking right after the event would be too early.
  game.StepSeconds(0.5);
  EXPECT_FALSE(level->Patches[0].istask) << "the turn's end completes the task";
  EXPECT_TRUE(player->isAiStartFire);
  EXPECT_EQ(soldiers[0]->aimIK->solver.target.Get(), points[1]);

  // Both soldiers aim at this hostage by now, so both must search, find nobody alive and fall back
  // to the player.
  hostages[1]->isDead = true;
  HostageEvents::Of(game).Raise(HostageEvents::Kind::AnyTargetDeath);
  for (SoldierCoverShootingAI* s : soldiers) {
    EXPECT_TRUE(Logged(LogType::Info, s->GetName() + ": Girl 1 dead/missing! Searching next alive target..."));
    EXPECT_TRUE(
        Logged(LogType::Info, s->GetName() + ": No alive RescueGirl targets left → switching to Player target."));
    EXPECT_EQ(s->enemiesTarget.Get(), aimPoint) << "all hostages dead: the player's aim point";
  }
}

TEST_F(RetargetTest, WithNoPlayerTargetLeftTheSoldierWarnsAndIdles) {
  // Both ways to a player target are closed: the level's aim point and the player object itself.
  // The frame after Destroy lets the player be gone before the soldiers search.
  level->enemiesTarget = nullptr;
  game.Destroy(player->GetGameObject());
  game.Frame();
  for (RecHostage* h : hostages) h->isDead = true;
  HostageEvents::Of(game).Raise(HostageEvents::Kind::AnyTargetDeath);
  EXPECT_TRUE(Logged(LogType::Warning, "Soldier 0: No player target found! Enemy will idle."));
  EXPECT_EQ(soldiers[0]->enemiesTarget.Get(), nullptr);
  const int shots = Count("enemy_shot");
  // Called directly, without waiting for the shooting animation, so that only the missing target
  // can hold the shot back.
  soldiers[0]->ShootBullet();
  game.Step(2);
  EXPECT_EQ(Count("enemy_shot"), shots) << "a shot needs a target";
}

TEST_F(RetargetTest, TheHostagesRunningFreeSendEveryGuardBackToThePlayer) {
  // Raised by hand first, so that the event's clearing of it can be seen; it comes back once the
  // soldiers have turned, within 0.6 s.
  player->isAiStartFire = true;
  HostageEvents::Of(game).Raise(HostageEvents::Kind::AnyRescueRun);
  EXPECT_FALSE(player->isAiStartFire);
  for (SoldierCoverShootingAI* s : soldiers) EXPECT_EQ(s->enemiesTarget.Get(), aimPoint);
  game.StepSeconds(0.6);
  EXPECT_TRUE(player->isAiStartFire) << "the turn's end completes the task";
}

}  // namespace
}  // namespace bh::test
