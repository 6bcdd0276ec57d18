// The soldier's set-up and movement: the run to cover with its turn first and its facing on
// arrival, the patrol walk, the alert and the stand-down, the task targets of a wave, the special
// soldier's cover changes at its health steps, and the failures the soldier reports.
#include "SoldierTestWorld.h"

namespace bh::test {
namespace {

using MovementTest = SoldierWorld;

// Size of the shortest turn between two yaws in degrees. It wraps at the full circle: 359 and 1
// are 2 apart, not 358.
float AngleBetween(float a, float b) { return std::abs(Mathf::DeltaAngle(a, b)); }

TEST_F(MovementTest, ASoldierTurnsFirstThenRunsToItsCoverAndFacesItsTarget) {
  // The cover lies 4 m straight along +x, which is a yaw of 90. The soldier is placed facing 180,
  // so there is a real quarter turn to make before the run.
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 12}, .cover = Vector3{4, 0, 12}});
  game.Frame();
  EXPECT_FLOAT_EQ(s->health, 150.0f) << "a fresh game's normal enemy health";
  EXPECT_EQ(s->enemiesTarget.Get(), aimPoint) << "without a level flow the soldier aims at the player";
  EXPECT_TRUE(s->isRotating);
  EXPECT_TRUE(s->agent->IsStopped()) << "the agent waits for the turn";
  // The soldier turns itself. An agent that also steered the rotation would fight that turn.
  EXPECT_FALSE(s->agent->updateRotation);
  // While it lives, its animation must own the limbs; a body that is not kinematic would drop
  // under gravity.
  for (Rigidbody* body : s->GetComponentsInChildren<Rigidbody>(true)) EXPECT_TRUE(body->isKinematic);

  ASSERT_TRUE(StepUntil([&] { return !s->isRotating; }, 1.0));
  EXPECT_LT(AngleBetween(Yaw(s), 90.0f), 1.0f) << "turned toward the cover before moving";
  EXPECT_FALSE(s->agent->IsStopped());
  EXPECT_FLOAT_EQ(s->agent->stoppingDistance, 0.35f);

  ASSERT_TRUE(StepUntil([&] { return s->isAtCover; }, 6.0));
  // Arrival counts a little outside the agent's stopping distance: 0.45 against 0.35. The 1e-4 is
  // for float rounding only.
  EXPECT_LE(Vector3::Distance(s->GetTransform()->GetPosition(), {4, 0, 12}), 0.45f + 1e-4f);
  EXPECT_FALSE(s->isReturningToStart);
  EXPECT_TRUE(s->animator->GetBool("IsStopping"));
  // The stopping flag is a short pulse set on arrival; within 0.4 s it must be gone and the
  // movement values back to rest.
  game.StepSeconds(0.4);
  EXPECT_FALSE(s->animator->GetBool("IsStopping"));
  EXPECT_FALSE(s->animator->GetBool("IsMove"));
  EXPECT_FLOAT_EQ(s->animator->GetFloat("MoveValue"), 0.0f);
  // Worked out from where the soldier really stopped, not from the cover point. Yaw 0 looks along
  // +z, hence x before z: a direction of (4, 0, 0) gives 90.
  const Vector3 toPlayer = aimPoint->GetPosition() - s->GetTransform()->GetPosition();
  EXPECT_LT(AngleBetween(Yaw(s), Mathf::Atan2(toPlayer.x, toPlayer.z) * Mathf::Rad2Deg), 2.0f)
      << "faces its target on arrival";
  // The soldier has been standing there for a while, so a count of one also shows that arrival is
  // not reported again on later frames.
  EXPECT_EQ(Count("enemy_at_cover"), 1);
}

// The environment chosen in the menu sets the starting health of every kind of soldier; a
// practice target keeps its own, and so does every soldier while either value is not above 0.
struct StartHealthCase {
  const char* name;
  EnemyType type;
  bool special;
  float normalHealth;
  float specialHealth;
  float expected;
};

class StartHealthTest : public SoldierWorld, public ::testing::WithParamInterface<StartHealthCase> {};

TEST_P(StartHealthTest, TheEnvironmentsEnemyHealthReachesEverySoldierKind) {
  const StartHealthCase& c = GetParam();
  // Both values have to be stored before the soldier's first frame, when its set-up reads them.
  DataController::SetNormalEnemyHealth(c.normalHealth);
  DataController::SetSpecialEnemyHealth(c.specialHealth);
  SoldierCoverShootingAI* s = MakeSoldier({.type = c.type});
  // Also before that frame, because the kind decides which of the two values is taken.
  if (c.special) s->specialEnemyType = SpecialEnemyType::ScriptedCover;
  game.Frame();
  EXPECT_FLOAT_EQ(s->maxHealth, c.expected);
  EXPECT_FLOAT_EQ(s->health, c.expected);
}

// 175 and 240 differ from each other and from the soldier's own 100, so a mix-up shows. With a
// normal value of 0 an ordinary soldier keeps 100 and does not borrow 240; with a special value of
// -1 a special one does not borrow 175.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StartHealthTest,
    ::testing::Values(StartHealthCase{"Soldier", EnemyType::Soldier, false, 175, 240, 175},
                      StartHealthCase{"PatrollingSoldier", EnemyType::PatrollingSoldier, false, 175, 240, 175},
                      StartHealthCase{"SpecialSoldier", EnemyType::Soldier, true, 175, 240, 240},
                      StartHealthCase{"SpecialPatrol", EnemyType::PatrollingSoldier, true, 175, 240, 240},
                      StartHealthCase{"PracticeTarget", EnemyType::ShootingTarget, false, 175, 240, 100},
                      StartHealthCase{"NoNormalHealth", EnemyType::Soldier, false, 0, 240, 100},
                      StartHealthCase{"NoSpecialHealth", EnemyType::Soldier, true, 175, -1, 100}),
    CaseName<StartHealthCase>);

struct NoTurnCase {
  const char* name;
  Vector3 cover;
  bool arrives;
};

class NoTurnTest : public SoldierWorld, public ::testing::WithParamInterface<NoTurnCase> {};

// With height left out, both goals lie at distance zero, so there is no direction to turn to. The
// soldier must keep its yaw of 180 and skip the turn instead of waiting for one.
TEST_P(NoTurnTest, AGoalWithoutAFlatDirectionIsRunToWithoutTurning) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 12}, .cover = GetParam().cover});
  game.Frame();
  EXPECT_FALSE(s->isRotating);
  EXPECT_LT(AngleBetween(Yaw(s), 180.0f), 0.01f);
  EXPECT_EQ(s->isAtCover, GetParam().arrives) << "arrives on the first late step when it stands there";
  // The goal 3 m overhead is not reached, so the run has to be under way: an agent still held for
  // a turn would be stopped here.
  if (!GetParam().arrives) {
    EXPECT_FALSE(s->agent->IsStopped());
  }
}

INSTANTIATE_TEST_SUITE_P(Goals, NoTurnTest,
                         ::testing::Values(NoTurnCase{"CoverWhereItStands", {0, 0, 12}, true},
                                           NoTurnCase{"CoverStraightAbove", {0, 3, 12}, false}),
                         CaseName<NoTurnCase>);

TEST_F(MovementTest, APatrolOfOneWaypointWaitsReFacesItsYawAndWaitsAgain) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 12}, .type = EnemyType::PatrollingSoldier});
  s->waypoints = {Point("Waypoint", {3, 0, 12})};
  // The walk to this waypoint heads along yaw 90, so a final yaw of 45 can only come from the
  // waypoint's own rotation.
  s->waypoints[0]->SetRotation(Quaternion::Euler(0, 45, 0));
  s->agent->stoppingDistance = 0.2f;
  game.Frame();
  EXPECT_FLOAT_EQ(s->agent->speed, 2.0f) << "patrol speed";
  // The second round shows that the wait starts afresh although the only waypoint is the one the
  // soldier already stands on: the next index is (0 + 1) % 1 = 0.
  for (int arrival = 0; arrival < 2; ++arrival) {
    ASSERT_TRUE(StepUntil([&] { return s->isWaitingAtWaypoint; }, 8.0)) << "arrival " << arrival;
    EXPECT_EQ(s->currentWaypointIndex, 0);
    EXPECT_TRUE(s->hasRotatedAtWaypoint);
    game.StepSeconds(0.6);
    EXPECT_LT(AngleBetween(Yaw(s), 45.0f), 1.0f) << "faces the waypoint's own yaw";
    EXPECT_FALSE(s->animator->GetBool("IsMove"));
    ASSERT_TRUE(StepUntil([&] { return !s->isWaitingAtWaypoint; }, 2.0));
    EXPECT_EQ(s->currentWaypointIndex, 0) << "the index wraps";
  }
}

TEST_F(MovementTest, APatrolAlertedDuringAWaitRunsToCoverAndStandsDownToItsNextWaypoint) {
  SoldierCoverShootingAI* s =
      MakeSoldier({.at = {0, 0, 12}, .type = EnemyType::PatrollingSoldier, .cover = Vector3{-3, 0, 10}});
  s->waypoints = {Point("A", {3, 0, 12}), Point("B", {3, 0, 16})};
  s->agent->stoppingDistance = 0.2f;
  // Stops the walk at A, with the index still 0 and the wait timer running when the alert comes.
  ASSERT_TRUE(StepUntil([&] { return s->isWaitingAtWaypoint; }, 8.0));

  OpenFire();
  game.Frame();
  EXPECT_TRUE(s->isReturningToStart);
  EXPECT_FALSE(s->isPatrolling);
  EXPECT_FLOAT_EQ(s->agent->speed, 5.0f) << "run speed";
  // Long enough for the wait to run out after the alert. The index may move on to B, but it must
  // not redirect the agent: B is about 8.5 m from the cover, far beyond the 0.3 m allowed.
  game.StepSeconds(2.1);
  EXPECT_EQ(s->currentWaypointIndex, 1) << "the wait ran out";
  EXPECT_LT(Vector3::Distance(s->agent->GetDestination(), {-3, 0, 10}), 0.3f) << "but the soldier keeps running";
  ASSERT_TRUE(StepUntil([&] { return s->isAtCover; }, 6.0));

  // Clearing the flag stands the soldier down. A single frame has to undo the cover, the pose and
  // the run speed together.
  player->isAiStartFire = false;
  game.Frame();
  EXPECT_FALSE(s->isAtCover);
  EXPECT_TRUE(s->isPatrolling);
  EXPECT_FLOAT_EQ(s->agent->speed, 2.0f);
  EXPECT_FALSE(s->animator->GetBool("IsShoot"));
  EXPECT_FALSE(s->animator->GetBool("LookOut"));
  // The index moved on during the alert, so the patrol goes to B and does not walk back to A.
  ASSERT_TRUE(StepUntil([&] { return s->isWaitingAtWaypoint; }, 10.0));
  EXPECT_LT(Vector3::Distance(s->GetTransform()->GetPosition(), {3, 0, 16}), 0.5f) << "resumes toward B";
}

TEST_F(MovementTest, APatrollingSoldierWithoutWaypointsReportsItStandsAndStillRunsToCoverOnAlert) {
  SoldierCoverShootingAI* s =
      MakeSoldier({.at = {0, 0, 12}, .type = EnemyType::PatrollingSoldier, .cover = Vector3{2, 0, 12}});
  // A second without an order shows that the error leaves the soldier standing. The alert still
  // works afterwards, because the run to cover needs no waypoints.
  game.StepSeconds(1.0);
  EXPECT_TRUE(Logged(LogType::Error, "Waypoints not assigned for patrolling soldier!"));
  EXPECT_LT(Vector3::Distance(s->GetTransform()->GetPosition(), {0, 0, 12}), 0.01f);
  OpenFire();
  EXPECT_TRUE(StepUntil([&] { return s->isAtCover; }, 6.0));
}

// Two ways for the run to fail: no agent component at all, or one that is there but switched off.
// Each has its own warning.
struct AgentFailure {
  const char* name;
  bool hasAgent;
  const char* warning;
};

class AgentFailureTest : public SoldierWorld, public ::testing::WithParamInterface<AgentFailure> {};

TEST_P(AgentFailureTest, ARunWithoutAWorkingAgentIsReportedAndTheSoldierStays) {
  SoldierCoverShootingAI* s = MakeSoldier({.at = {0, 0, 12}, .cover = Vector3{4, 0, 12}, .agent = GetParam().hasAgent});
  // Done before the first frame, so the soldier meets the disabled agent in its set-up. In the
  // case without an agent the lookup gives null and nothing is switched off.
  if (NavMeshAgent* a = s->GetComponent<NavMeshAgent>()) a->SetEnabled(false);
  game.StepSeconds(1.0);
  EXPECT_TRUE(Logged(LogType::Warning, GetParam().warning));
  // The failed run must not leave the soldier stuck in its turn; it ends the turn and stays where
  // it was.
  EXPECT_FALSE(s->isRotating) << "the turn completed";
  EXPECT_LT(Vector3::Distance(s->GetTransform()->GetPosition(), {0, 0, 12}), 0.01f);
  EXPECT_FALSE(s->isAtCover);
}

INSTANTIATE_TEST_SUITE_P(Agents, AgentFailureTest,
                         ::testing::Values(AgentFailure{"Missing", false, "Agent NULL hai!"},
                                           AgentFailure{"Disabled", true, "Agent disabled hai!"}),
                         CaseName<AgentFailure>);

TEST_F(MovementTest, ATaskWaveHandsItsTargetsOutInSetUpOrderAndTheNextTaskWaveStartsOver) {
  std::vector<GameObject*> groups{Group("Wave 1"), Group("Wave 2")};
  std::vector<std::vector<SoldierCoverShootingAI*>> soldiers(2);
  // Five soldiers share three targets in each wave, so some must go without one.
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 5; ++i)
      soldiers[w].push_back(MakeSoldier(
          {.name = "Soldier " + std::to_string(w) + std::to_string(i), .at = {-4.0f + 2.0f * i, 0, 12.0f + 4 * w}},
          groups[w]));
  BuildLevel(groups, true);
  std::vector<std::vector<Transform*>> targets(2);
  for (int w = 0; w < 2; ++w)
    for (int t = 0; t < 3; ++t) {
      targets[w].push_back(Point("Hostage " + std::to_string(w) + std::to_string(t), {-2.0f + 2 * t, 1, 6}));
      // Filled in before the level starts, as the soldiers receive their targets when their wave
      // is set up.
      level->Patches[w].taskenemiesTarget.push_back(targets[w][t]);
    }
  StartLevel();
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < 5; ++i) {
      SoldierCoverShootingAI* s = soldiers[w][i];
      // Soldiers 0 to 2 get targets 0 to 2; soldiers 3 and 4 get index -1 and aim at the player.
      // In the second wave the count must begin at 0 again, not go on from 3.
      EXPECT_EQ(s->localTaskIndex, i < 3 ? i : -1) << s->GetName();
      EXPECT_EQ(s->enemiesTarget.Get(), i < 3 ? targets[w][i] : aimPoint) << s->GetName();
    }
    // Killing the whole wave is what makes the level flow bring in the next one. The two steps let
    // that happen before the next pass looks at it.
    for (SoldierCoverShootingAI* s : soldiers[w]) s->TakeDamage(1000.0f, Vector3::zero(), nullptr);
    game.Step(2);
  }
}

// A special soldier: 150 health, steps at 100 (to cover B) and 50 (to cover C).
class SpecialSoldierTest : public SoldierWorld {
 protected:
  SoldierCoverShootingAI* special = nullptr;
  // Each step pairs a cover position with the health at which the soldier freezes, in falling
  // order of health. The list is filled before the soldier's first frame.
  void MakeSpecial(std::vector<std::pair<Vector3, float>> steps, GameObject* group = nullptr) {
    special = MakeSoldier({.name = "Special", .at = {0, 0, 12}}, group);
    special->specialEnemyType = SpecialEnemyType::ScriptedCover;
    for (auto [at, health] : steps)
      special->specialEnemyCover.push_back(
          {ShelterType::Sitting, ShelterDirection::Left, Point("Special Cover", at), health});
  }
};

TEST_F(SpecialSoldierTest, ItFreezesAtEachHealthStepAndTheLevelFlowSendsItToTheNextCover) {
  GameObject* first = Group("Wave 1");
  GameObject* second = Group("Wave 2");
  MakeSpecial({{{4, 0, 12}, 100.0f}, {{-4, 0, 12}, 50.0f}}, first);
  // The second wave needs someone in it, so that clearing the first has a wave to activate, and
  // that activation starts the cover change.
  MakeSoldier({.name = "Guard", .at = {0, 0, 16}}, second);
  BuildLevel({first, second});
  StartLevel();
  ASSERT_FLOAT_EQ(special->health, 150.0f);
  OpenFire();

  // 500 would kill outright from 150. The step at 100 has to catch the hit, whatever its size, and
  // lock the health there.
  special->TakeDamage(500.0f, Vector3::forward(), nullptr);
  EXPECT_FLOAT_EQ(special->health, 100.0f) << "a hit this large stops at the step";
  EXPECT_FALSE(special->isDead);
  EXPECT_TRUE(special->isHealthLocked);
  // The soldier is alive but counted as cleared; otherwise the flow would wait for its death and
  // the next wave would not start.
  EXPECT_EQ(Count("wave_cleared"), 1) << "the level flow counts the locked soldier as cleared";
  game.Step(2);
  EXPECT_EQ(level->currentPatchIndex, 1);
  EXPECT_FALSE(special->freezeFire) << "activating the next wave started the cover change";
  // The animator must already hold the shelter values of the new cover. A direction of 1 is the
  // left side.
  EXPECT_EQ(special->animator->GetInteger("ShelterType"), static_cast<int>(ShelterType::Sitting));
  EXPECT_FLOAT_EQ(special->animator->GetFloat("ShelterDirection"), 1.0f);
  // Without the lock this hit would leave 20.
  special->TakeDamage(80.0f, Vector3::forward(), nullptr);
  EXPECT_FLOAT_EQ(special->health, 100.0f) << "hits during the change are ignored";

  // The lock has to last until the new cover is reached; only then does the step index move on to
  // 1.
  ASSERT_TRUE(StepUntil([&] { return !special->isHealthLocked; }, 8.0));
  EXPECT_TRUE(special->isAtCover);
  EXPECT_EQ(special->currentHealthStepIndex, 1);
  EXPECT_LT(Vector3::Distance(special->GetTransform()->GetPosition(), {4, 0, 12}), 0.5f);

  // 100 - 60 is 40, which is below the next step, so the health is held at 50.
  special->TakeDamage(60.0f, Vector3::forward(), nullptr);
  EXPECT_FLOAT_EQ(special->health, 50.0f);
  // No new wave is activated at this point, so the test starts the change itself. The way from x =
  // 4 to x = -4 is twice as long, hence the longer limit.
  special->StartCoverChange();
  ASSERT_TRUE(StepUntil([&] { return !special->isHealthLocked; }, 12.0));
  EXPECT_EQ(special->currentHealthStepIndex, 2);
  // No step is left to catch the hit, so 60 against a health of 50 goes through and kills.
  special->TakeDamage(60.0f, Vector3::forward(), nullptr);
  EXPECT_TRUE(special->isDead) << "after its last step it dies the normal way";
}

TEST_F(SpecialSoldierTest, AUsedUpCoverListUnlocksItsHealthAndItStaysInPlace) {
  MakeSpecial({});
  game.Frame();
  // Both flags are set by hand, since with an empty list no health step can set them. If the
  // change did not release the lock, the soldier could not be hurt any more.
  special->freezeFire = true;
  special->isHealthLocked = true;
  special->StartCoverChange();
  game.StepSeconds(1.0);
  EXPECT_FALSE(special->isHealthLocked);
  EXPECT_FALSE(special->isReturningToStart);
  EXPECT_LT(Vector3::Distance(special->GetTransform()->GetPosition(), {0, 0, 12}), 0.01f);
}

}  // namespace
}  // namespace bh::test
