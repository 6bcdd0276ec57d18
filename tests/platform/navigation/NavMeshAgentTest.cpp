/*
 * Builds small worlds of boxes, bakes them with NavWorld and runs a NavMeshAgent frame by frame,
 * comparing where its body goes with what it reports about itself. The usual order is to lay the
 * boxes, build the mesh, create the agent, give it a destination and step until it has no path and
 * no search pending; the tests that change this order are about placement, rebuilding or
 * disabling. A destination only queues a search, which the planner works on during later frames,
 * so a test must run frames before it can read a path. The zigzag tests search the mesh again each
 * frame and hold the agent's running figures against the result. Tolerances come from three
 * sources: the step of one frame, the voxel size of the mesh and the agent radius.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavWorld.h"

namespace bh::test {
namespace {

// At the 3.5 m/s the agents walk by default, one frame moves them 3.5 / 60 = 0.058 m, which is the
// scale of the tolerances below that depend on a single step.
constexpr float kDt = 1.0f / 60.0f;  // the test clock's frame

// Height is left out because the mesh surface may lie up to a voxel above the real ground, and
// base offsets raise the body further; neither should count as missing the goal.
float Flat(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

// Works along the x and z axes only, so a turned box needs its point brought into the box's own
// frame first. The comparison is strict: a point exactly on the grown edge is outside.
bool InsideFootprint(Vector3 p, Vector3 center, Vector3 half, float grow) {
  return std::fabs(p.x - center.x) < half.x + grow && std::fabs(p.z - center.z) < half.z + grow;
}

// ---- paths around obstacles ---------------------------------------------------------------

struct ObstacleCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and hold only
  // characters that googletest accepts there.
  const char* name;
  float yaw;        // turn of the wall about the vertical, degrees
  float offsetX;    // the wall's centre beside the straight line
  bool detours;     // the path must bend around it
  // Read only when detours is true; a straight path is held to 10 m instead.
  float minLength;  // around the nearer end of the wall, a radius off it
};

class PathAroundObstacle : public ::testing::TestWithParam<ObstacleCase> {};

// The same route is read in three ways that must agree: as the mesh plans it, as the agent gives
// it back, and as the agent's running distance. Only then is it walked, with the wall's footprint
// checked on each frame.
TEST_P(PathAroundObstacle, CornersGoAroundTheWallAndTheAgentNeverEntersIt) {
  const ObstacleCase& c = GetParam();
  NavWorld w;
  w.Ground(20.0f);
  // The long side of 6 m lies along x until the wall is turned. At 90 degrees and offset 1.5 only
  // the 1 m thickness lies across the way, from x = 1.0 to 2.0, so the straight line at x = 0
  // clears it by 1 m, more than the 0.5 m radius.
  const Vector3 wallCenter(c.offsetX, 1, 0), wallSize(6, 2, 1);
  GameObject* wall = w.Box("wall", wallCenter, wallSize, Quaternion::Euler(0, c.yaw, 0));
  ASSERT_TRUE(w.Build());

  const Vector3 start(0, 0, -5), goal(0, 0, 5);
  NavMeshPath path;
  ASSERT_TRUE(w.nav->CalculatePath(start, goal, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  if (c.detours) {
    // Corners include both ends of the path, so two of them make a straight line and a third means
    // a bend.
    EXPECT_GT(path.corners.size(), 2u);
    EXPECT_GT(path.Length(), c.minLength) << "a straight line would be 10 m";
  } else {
    EXPECT_EQ(path.corners.size(), 2u);
    EXPECT_NEAR(path.Length(), 10.0f, 0.05f);
  }

  NavMeshAgent* agent = w.Agent(start);
  w.game.Frame();
  ASSERT_TRUE(agent->IsOnNavMesh());
  ASSERT_TRUE(agent->SetDestination(goal));
  // The search is only queued by SetDestination. This frame plans it and also takes the first
  // step.
  w.game.Frame();
  ASSERT_FALSE(agent->PathPending());
  // One frame in, the agent's path is the one the mesh gives, less the first step.
  NavMeshPath own;
  ASSERT_TRUE(agent->GetPath(own));
  EXPECT_EQ(own.corners.size(), path.corners.size());
  EXPECT_NEAR(agent->RemainingDistance(), own.Length(), 1e-3f);
  EXPECT_NEAR(agent->RemainingDistance(), path.Length() - agent->GetVelocity().Magnitude() * kDt, 0.02f);
  // corners[0] is the place the path starts from, so corners[1] is the first point to walk
  // towards; on a straight path that is the goal itself.
  EXPECT_LT(Flat(agent->SteeringTarget(), path.corners[1]), 0.02f);
  // In the wall's own frame the agent must keep out of the wall's footprint by about its radius
  // (less a voxel of rasterisation slack).
  Transform* wt = wall->GetTransform();
  const Vector3 half = wallSize * 0.5f;
  int inside = 0;
  int frames = w.StepUntil([&] {
    Vector3 local = wt->InverseTransformPoint(agent->GetTransform()->GetPosition());
    local.y = 0;
    // The growth is the 0.5 m radius less 0.25 m of slack. For this wall the agent's centre counts
    // as inside when its local x is within 3.25 m and its local z within 0.75 m of the middle.
    if (InsideFootprint(local, Vector3::zero(), half, 0.5f - 0.25f)) ++inside;
    // Both are asked because an agent whose search is still pending has not arrived, even if it
    // has no path to show yet.
    return !agent->PathPending() && !agent->HasPath();
  });
  ASSERT_GT(frames, 0) << "the agent did not arrive";
  EXPECT_EQ(inside, 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.05f);
}

// The 3.5 is half the wall's length plus the radius; off centre, the nearer end is at 2 - 3 = -1,
// and the radius makes it -1.5. For the wall turned by 45 degrees the end of its centre line is
// 2.12 m away in both x and z, so even a path through that bare end takes 3.58 + 7.43 = 11.0 m,
// above the 10.5 asked for. Each minimum sits a little under its true length to leave room for
// voxels.
INSTANTIATE_TEST_SUITE_P(NavMeshAgentTest, PathAroundObstacle,
                         // across: 2 * sqrt(5^2 + 3.5^2) = 12.2; off centre: 2 * sqrt(5^2 + 1.5^2) = 10.44
                         ::testing::Values(ObstacleCase{"across", 0.0f, 0.0f, true, 12.0f},
                                           ObstacleCase{"turned45", 45.0f, 0.0f, true, 10.5f},
                                           ObstacleCase{"offCentreAcross", 0.0f, 2.0f, true, 10.3f},
                                           ObstacleCase{"besideThePath", 90.0f, 1.5f, false, 10.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NavMeshAgentTest, RemainingDistanceAndSteeringFollowTheLivePathEveryFrameOfAZigzag) {
  NavWorld w;
  w.Ground(30.0f);
  w.Box("wall A", {-3, 1, -4}, {14, 2, 1});  // open on the right
  w.Box("wall B", {3, 1, 4}, {14, 2, 1});    // open on the left
  ASSERT_TRUE(w.Build());
  // At 4 m/s^2 the agent takes 3.5 / 4 = 0.88 s to reach full speed, so its velocity follows a
  // change of direction more slowly than in the other tests.
  NavMeshAgent* agent = w.Agent({-6, 0, -10}, [](NavMeshAgent& a) { a.acceleration = 4.0f; });
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination({6, 0, 10}));
  int checked = 0, worstFrame = -1, lagging = 0, longestLag = 0;
  float worst = 0.0f;
  const int frames = w.StepUntil([&] {
    // Without a path there is nothing to compare. A pending search keeps the loop going, and
    // having neither a path nor a search ends it.
    if (agent->PathPending() || !agent->HasPath()) return !agent->PathPending() && !agent->HasPath();
    NavMeshPath live;  // found afresh from where the agent stands
    EXPECT_TRUE(agent->GetPath(live));
    const float off = std::fabs(agent->RemainingDistance() - live.Length());
    // The comma keeps both assignments under the if, so worstFrame stays the frame in which worst
    // was measured.
    if (off > worst) worst = off, worstFrame = w.game.Time().frameCount;
    // The corner the agent steers for is the live one, but for the frame in which it passed it.
    const bool steersLive = live.corners.size() < 2 || Flat(agent->SteeringTarget(), live.corners[1]) < 0.05f;
    // Counts frames in a row, not in total: lagging, lagging, live gives 1, 2, 0 and leaves
    // longestLag at 2, which fails the limit of one below.
    lagging = steersLive ? 0 : lagging + 1;
    longestLag = std::max(longestLag, lagging);
    ++checked;
    return false;
  });
  ASSERT_GT(frames, 0) << "the agent did not arrive";
  // If no frame had been compared, worst and longestLag would still be 0 and the checks below
  // would pass without having tested anything.
  EXPECT_GT(checked, 100);
  EXPECT_LT(worst, 0.05f) << "at frame " << worstFrame;
  EXPECT_LE(longestLag, 1);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {6, 0, 10}), 0.05f);
}

// Two agents meet at the zigzag's gaps and push each other about near the corners they round;
// each still steers by, and counts the length of, the path found afresh from where it stands.
TEST(NavMeshAgentTest, AgentsPushedAboutNearTheirCornersStillFollowTheLivePath) {
  NavWorld w;
  w.Ground(30.0f);
  w.Box("wall A", {-3, 1, -4}, {14, 2, 1});
  w.Box("wall B", {3, 1, 4}, {14, 2, 1});
  ASSERT_TRUE(w.Build());
  // The two routes are each other's reverse, which is what brings the agents together on the way.
  struct Walker {
    Vector3 from, to;
    NavMeshAgent* agent = nullptr;
  } walkers[] = {{{-6, 0, -10}, {6, 0, 10}}, {{6, 0, 10}, {-6, 0, -10}}};
  for (Walker& k : walkers)
    k.agent = w.Agent(k.from, [](NavMeshAgent& a) {
      a.acceleration = 4.0f;
      a.obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    });
  w.game.Frame();
  for (Walker& k : walkers) ASSERT_TRUE(k.agent->SetDestination(k.to));
  int nearCorner = 0;
  float worst = 0.0f;
  const int frames = w.StepUntil([&] {
    bool walking = false;
    for (Walker& k : walkers) {
      NavMeshAgent* a = k.agent;
      if (a->PathPending() || !a->HasPath()) {
        // A walker still waiting for its search has no distance to compare, but it must keep the
        // loop running. One that has finished adds nothing, so the loop ends when both are done.
        walking = walking || a->PathPending();
        continue;
      }
      walking = true;
      NavMeshPath live;
      EXPECT_TRUE(a->GetPath(live));
      worst = std::max(worst, std::fabs(a->RemainingDistance() - live.Length()));
      // With only two corners, corners[1] is the destination. Requiring a third keeps the final
      // approach from being counted as time spent near a bend.
      if (live.corners.size() > 2 && Flat(a->GetTransform()->GetPosition(), live.corners[1]) < 1.0f) ++nearCorner;
    }
    return !walking;
  });
  ASSERT_GT(frames, 0) << "the agents did not arrive";
  // Shows that the case the test is about really came up; a run in which the agents kept clear of
  // the corners would prove nothing about worst.
  EXPECT_GT(nearCorner, 20) << "the agents should spend frames near their corners";
  EXPECT_LT(worst, 0.05f);
  // Wider than the 0.05 m given to a lone agent in the zigzag, since these two also steer around
  // each other.
  for (Walker& k : walkers) EXPECT_LT(Flat(k.agent->GetTransform()->GetPosition(), k.to), 0.5f);
}

// ---- arrival ------------------------------------------------------------------------------

struct StopCase {
  const char* name;
  float stoppingDistance;
  bool autoBraking;
};

class Arrival : public ::testing::TestWithParam<StopCase> {};

// Follows one straight walk of 16 m from the request to rest. The cases vary where the agent
// should stop and whether it brakes for it, and the bounds at the end are worked out from those
// two settings.
TEST_P(Arrival, RemainingDistanceShrinksAndTheAgentStopsAtItsStoppingDistance) {
  const StopCase& c = GetParam();
  NavWorld w;
  w.Ground(30.0f);
  ASSERT_TRUE(w.Build());
  const Vector3 goal(8, 0, 0);
  NavMeshAgent* agent = w.Agent({-8, 0, 0}, [&](NavMeshAgent& a) {
    a.stoppingDistance = c.stoppingDistance;
    a.autoBraking = c.autoBraking;
  });
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_TRUE(agent->PathPending());
  // Infinity also keeps a test such as remaining <= stoppingDistance from reading as arrival in
  // the moment between asking for a path and getting it.
  EXPECT_EQ(agent->RemainingDistance(), Mathf::Infinity) << "unknown while the path is pending";

  w.game.Frame();
  ASSERT_FALSE(agent->PathPending());
  ASSERT_TRUE(agent->HasPath());
  float last = agent->RemainingDistance();
  EXPECT_NEAR(last, 16.0f, 0.2f);
  bool shrinking = true;
  float topSpeed = 0;
  // Each reading is held against the one before, so one frame of growth anywhere on the walk is
  // caught, with 1e-4 left for rounding.
  int frames = w.StepUntil([&] {
    float r = agent->RemainingDistance();
    if (r > last + 1e-4f) shrinking = false;
    last = r;
    topSpeed = std::max(topSpeed, agent->GetVelocity().Magnitude());
    // The frame above has already set the agent moving, so a speed of exactly zero means that it
    // has come to rest and not that it has yet to start.
    return agent->GetVelocity().SqrMagnitude() == 0.0f;
  });
  ASSERT_GT(frames, 0);
  EXPECT_TRUE(shrinking);
  EXPECT_NEAR(topSpeed, agent->speed, 0.01f) << "accelerates up to speed, never beyond";

  const float left = Flat(agent->GetTransform()->GetPosition(), goal);
  EXPECT_LE(left, c.stoppingDistance + 0.01f);
  // Braking ends at the stopping distance; without it the agent may run on by one frame's step.
  const float overshoot = c.autoBraking ? 0.02f : agent->speed * kDt + 0.01f;
  // For a stopping distance of 2 without braking the slack is 3.5 / 60 + 0.01 = 0.068 m, so the
  // agent has to rest between 1.93 and 2.01 m from the goal. With braking the lower end is 1.98 m.
  EXPECT_GE(left, c.stoppingDistance - overshoot);
  EXPECT_LE(agent->RemainingDistance(), c.stoppingDistance) << "arrival reads as within the stopping distance";
  // An agent with a stopping distance keeps the rest of its path when it stops, so the loss of the
  // path cannot serve as the sign of arrival for it. The tests that wait on HasPath leave the
  // stopping distance at its default.
  EXPECT_EQ(agent->HasPath(), c.stoppingDistance > 0.0f) << "a path walked to its very end is finished";

  const Vector3 rest = agent->GetTransform()->GetPosition();
  w.game.Step(30);
  EXPECT_EQ(agent->GetTransform()->GetPosition(), rest) << "stays put after arriving";
}

INSTANTIATE_TEST_SUITE_P(NavMeshAgentTest, Arrival,
                         ::testing::Values(StopCase{"toTheEnd", 0.0f, true}, StopCase{"short", 0.35f, true},
                                           StopCase{"far", 2.0f, true}, StopCase{"noBrakesToTheEnd", 0.0f, false},
                                           StopCase{"noBrakesFar", 2.0f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(NavMeshAgentTest, AutoBrakingSlowsDownBeforeTheEndAndNotBefore) {
  NavWorld w;
  w.Ground(30.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-10, 0, 0});
  w.game.Frame();
  agent->SetDestination({10, 0, 0});
  // v^2 = 2 a d: at full speed 3.5 the agent starts braking 3.5^2 / 16 = 0.77 m before the end.
  float speedAt2m = -1, speedAtHalfMetre = -1;
  // Each speed is taken once, in the first frame under its mark, and -1 means not taken yet. While
  // the search is pending the distance is infinite, so neither sample can be taken too early.
  w.StepUntil([&] {
    float r = agent->RemainingDistance();
    float v = agent->GetVelocity().Magnitude();
    if (speedAt2m < 0 && r < 2.0f) speedAt2m = v;
    if (speedAtHalfMetre < 0 && r < 0.5f) speedAtHalfMetre = v;
    return !agent->HasPath();
  });
  EXPECT_NEAR(speedAt2m, agent->speed, 0.01f);
  // With half a metre left the braking curve allows sqrt(2 * 8 * 0.5) = 2.83 m/s. Adding 0.2 gives
  // 3.03, still clearly below the full 3.5, so an agent that did not brake would fail.
  EXPECT_LT(speedAtHalfMetre, std::sqrt(2.0f * agent->acceleration * 0.5f) + 0.2f);
  // Also fails when the sample was never taken, because -1 would pass the upper bound on its own.
  EXPECT_GT(speedAtHalfMetre, 0.5f);
}

// ---- stopping and velocity ----------------------------------------------------------------

TEST(NavMeshAgentTest, StoppedAgentHaltsKeepsItsPathAndResumesIt) {
  NavWorld w;
  w.Ground(40.0f);
  ASSERT_TRUE(w.Build());
  const Vector3 goal(15, 0, 0);
  NavMeshAgent* agent = w.Agent({-15, 0, 0});
  w.game.Frame();
  agent->SetDestination(goal);
  // One second, well past the 3.5 / 8 = 0.44 s, or about 26 frames, that reaching full speed
  // takes.
  w.game.Step(60);
  ASSERT_NEAR(agent->GetVelocity().Magnitude(), agent->speed, 0.01f);

  agent->SetStopped(true);
  EXPECT_TRUE(agent->IsStopped());
  int frames = w.StepUntil([&] { return agent->GetVelocity().SqrMagnitude() == 0.0f; }, 120);
  ASSERT_GT(frames, 0);
  // It brakes at its acceleration: 3.5 m/s gone at 8 m/s^2 takes about 0.44 s.
  EXPECT_NEAR(frames * kDt, agent->speed / agent->acceleration, 3 * kDt);
  const Vector3 held = agent->GetTransform()->GetPosition();
  const float remaining = agent->RemainingDistance();
  w.game.Step(60);
  EXPECT_EQ(agent->GetTransform()->GetPosition(), held);
  EXPECT_TRUE(agent->HasPath());
  EXPECT_FLOAT_EQ(agent->RemainingDistance(), remaining);
  // The path is still there, but a stopped agent wants no motion along it.
  EXPECT_EQ(agent->DesiredVelocity(), Vector3::zero());

  agent->SetStopped(false);
  ASSERT_GT(w.StepUntil([&] { return !agent->HasPath(); }), 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.02f);
}

TEST(NavMeshAgentTest, VelocitySetToZeroRestartsTheAcceleration) {
  NavWorld w;
  w.Ground(40.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-15, 0, 0});
  w.game.Frame();
  agent->SetDestination({15, 0, 0});
  w.game.Step(60);
  ASSERT_NEAR(agent->GetVelocity().Magnitude(), agent->speed, 0.01f);

  // Takes effect at once, before any frame runs. The path is kept, so the next frame starts the
  // agent off again from rest.
  agent->SetVelocity(Vector3::zero());
  EXPECT_EQ(agent->GetVelocity(), Vector3::zero());
  Vector3 before = agent->GetTransform()->GetPosition();
  w.game.Frame();
  const float step = Vector3::Distance(before, agent->GetTransform()->GetPosition());
  // The velocity grows before the position moves: 8 / 60 = 0.133 m/s after the frame, times 1 / 60
  // s, gives a step of 0.0022 m. Moving by the mean velocity of the frame would give half of that.
  EXPECT_NEAR(step, agent->acceleration * kDt * kDt, 1e-4f) << "one frame of acceleration from rest";

  // Stopping and zeroing together halts at once (how soldiers stop on reaching cover).
  agent->SetStopped(true);
  // Neither call is enough alone: a stopped agent would coast for up to 0.44 s while braking, and
  // one with only its velocity cleared would speed up again in the next frame.
  agent->SetVelocity(Vector3::zero());
  before = agent->GetTransform()->GetPosition();
  w.game.Step(5);
  EXPECT_EQ(agent->GetTransform()->GetPosition(), before);
}

// ---- turning ------------------------------------------------------------------------------

TEST(NavMeshAgentTest, UpdateRotationTurnsTheBodyAtAngularSpeedAndOffLeavesItAlone) {
  struct Case {
    bool updateRotation;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.updateRotation ? "turning on" : "turning off");
    NavWorld w;
    w.Ground(30.0f);
    ASSERT_TRUE(w.Build());
    const Quaternion initial = Quaternion::Euler(0, 180, 0);  // facing -z, the goal is along +x
    NavMeshAgent* agent = w.Agent({-8, 0, 0}, [&](NavMeshAgent& a) {
      a.updateRotation = c.updateRotation;
      a.angularSpeed = 120.0f;
    });
    agent->GetTransform()->SetRotation(initial);
    w.game.Frame();
    agent->SetDestination({8, 0, 0});
    float largestTurn = 0;
    Quaternion prev = agent->GetTransform()->GetRotation();
    // The turn from -z to +x is 90 degrees, which takes 0.75 s or 45 frames at 120 degrees a
    // second. The other half of the 90 frames lets the facing settle.
    for (int i = 0; i < 90; ++i) {
      w.game.Frame();
      Quaternion now = agent->GetTransform()->GetRotation();
      largestTurn = std::max(largestTurn, Quaternion::Angle(prev, now));
      prev = now;
    }
    if (c.updateRotation) {
      // The limit for one frame is 120 / 60 = 2 degrees. The largest turn must lie between 1.8 and
      // 2.01, so the body neither snaps round nor turns more slowly than it is told to.
      EXPECT_LE(largestTurn, 120.0f * kDt + 0.01f);
      EXPECT_GT(largestTurn, 120.0f * kDt * 0.9f);
      EXPECT_LT(Vector3::Angle(agent->GetTransform()->Forward(), Vector3::right()), 0.5f) << "faces its motion";
    } else {
      EXPECT_EQ(largestTurn, 0.0f);
      EXPECT_LT(Quaternion::Angle(agent->GetTransform()->GetRotation(), initial), 1e-3f);
      // In 1.5 s the agent covers roughly 4.5 m, so it should be near x = -3.5 by now. Its heading
      // therefore does not depend on which way the body faces.
      EXPECT_GT(agent->GetTransform()->GetPosition().x, -6.0f) << "moved all the same";
    }
  }
}

TEST(NavMeshAgentTest, WithUpdatePositionOffOnlyTheSimulatedPositionMoves) {
  NavWorld w;
  w.Ground(20.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-5, 0, 0}, [](NavMeshAgent& a) { a.updatePosition = false; });
  w.game.Frame();
  agent->SetDestination({5, 0, 0});
  w.game.Step(60);
  EXPECT_LT(Vector3::Distance(agent->GetTransform()->GetPosition(), {-5, 0, 0}), 1e-3f);
  // After 1 s the simulated agent has gone about 2.7 m, to around x = -2.3, while the body has
  // stayed where it was.
  EXPECT_GT(agent->GetNextPosition().x, -3.5f);
  // The distance is counted from the simulated position; from the body it would still be 10 m.
  EXPECT_NEAR(agent->RemainingDistance(), 5.0f - agent->GetNextPosition().x, 0.01f);
  // Game code that drives the body itself copies the simulated position over.
  agent->GetTransform()->SetPosition(agent->GetNextPosition());
  // Switched on only after the copy, so that the body and the simulated position agree when the
  // agent starts to write the Transform again.
  agent->updatePosition = true;
  ASSERT_GT(w.StepUntil([&] { return !agent->HasPath(); }), 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {5, 0, 0}), 0.02f);
}

// ---- height on the mesh ---------------------------------------------------------------------

TEST(NavMeshAgentTest, BodyStandsAtTheSurfaceHeightPlusBaseOffset) {
  struct Case {
    float groundTop;
    float baseOffset;
  };
  for (Case c : {Case{0.0f, 0.0f}, Case{0.0f, 1.0f}, Case{2.5f, 0.0f}, Case{-3.0f, 0.9f}}) {
    SCOPED_TRACE(testing::Message() << "ground " << c.groundTop << " offset " << c.baseOffset);
    NavWorld w;
    w.Ground(20.0f, c.groundTop);
    // Placed from a little above the ground: it drops onto the surface.
    NavMeshAgent* agent =
        w.Agent({0, c.groundTop + c.baseOffset + 0.3f, 0}, [&](NavMeshAgent& a) { a.baseOffset = c.baseOffset; });
    // The agent exists before the mesh in this test. Building places it at once, so its height can
    // be read without running a frame.
    ASSERT_TRUE(w.Build());
    ASSERT_TRUE(agent->IsOnNavMesh());
    // Within a voxel's height above the surface.
    const float voxel = w.nav->Settings().cellHeight;
    // Centred half a voxel up with half a voxel of tolerance, this accepts any height from the
    // true surface to one voxel above it, and no more than a millimetre outside that range.
    EXPECT_NEAR(agent->GetTransform()->GetPosition().y, c.groundTop + c.baseOffset + voxel / 2, voxel / 2 + 1e-3f);
    agent->SetDestination({5, c.groundTop, 5});
    w.game.Step(30);
    EXPECT_NEAR(agent->GetTransform()->GetPosition().y, c.groundTop + c.baseOffset + voxel / 2, voxel / 2 + 1e-3f);
    // The simulated position includes the base offset, so it can be copied to a Transform as it
    // is.
    EXPECT_EQ(agent->GetNextPosition(), agent->GetTransform()->GetPosition());
  }
}

TEST(NavMeshAgentTest, AgentWalksUpARampOntoAPlatform) {
  NavWorld w;
  w.Ground(30.0f);
  w.Box("platform", {6, 0.75f, 0}, {6, 1.5f, 6});
  // A 20 degree ramp from the ground up to the platform's edge at x = 3.
  const float len = 1.5f / std::sin(20.0f * Mathf::Deg2Rad);
  // With a height of 1.5 m and 20 degrees, the ramp is 4.39 m long and covers 4.12 m of ground,
  // which puts its foot at x = 3 - 4.12 = -1.12.
  const float run = len * std::cos(20.0f * Mathf::Deg2Rad);
  Quaternion tilt = Quaternion::Euler(0, 0, 20);
  if ((tilt * Vector3::right()).y < 0) tilt = Quaternion::Euler(0, 0, -20);  // raise the +x end
  // The box is centred halfway along the slope and lowered by half its thickness, so that its top
  // face, not its middle, runs from the ground to the platform's edge.
  w.Box("ramp", {3 - run / 2, 0.75f - 0.05f, 0}, {len, 0.1f, 3}, tilt);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-6, 0, 0});
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination({7, 1.5f, 0}));
  // On the slope the agent keeps to its surface step by step, not at the height it came on at.
  const float foot = 3 - run, rise = std::tan(20.0f * Mathf::Deg2Rad);
  float worst = 0.0f;
  int onSlope = 0;
  ASSERT_GT(w.StepUntil([&] {
    const Vector3 p = agent->GetTransform()->GetPosition();
    // Leaves out the foot and the last half metre, where the mesh passes from the slope to level
    // ground and the height need not follow the ramp's line.
    if (p.x > foot + 0.5f && p.x < 2.5f) {
      ++onSlope;
      // At x = 1, for example, the ramp is (1 + 1.12) * 0.364 = 0.77 m high. An agent that kept
      // the height at which it stepped on would be far outside the 0.15 m allowed.
      worst = std::max(worst, std::abs(p.y - (p.x - foot) * rise));
    }
    return !agent->PathPending() && !agent->HasPath();
  }),
            0);
  EXPECT_GT(onSlope, 10);
  EXPECT_LT(worst, 0.15f);
  EXPECT_EQ(agent->PathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(agent->GetTransform()->GetPosition().y, 1.5f, 0.12f);
}

// ---- off-mesh links -----------------------------------------------------------------------

// Two slabs 3 m apart along x with a link across the gap, made by a component or by the settings.
struct GapWorld {
  NavWorld w;
  // Stays null when the link comes from the settings list, so a comparison with it serves both
  // sources.
  OffMeshLink* link = nullptr;
  // On the slabs' very edges, as links are authored: the mesh stands back from a ledge by the
  // agent radius, so the ends are moved onto it.
  Vector3 linkStart{-1.5f, 0, 0}, linkEnd{1.5f, 0, 0};

  // Only lays out the scene. The caller builds the mesh afterwards, and must do so for the link to
  // become part of it.
  explicit GapWorld(bool fromComponent, bool biDirectional = true) {
    // The slabs span x = -11.5 to -1.5 and 1.5 to 11.5, with their tops at y = 0.
    w.Box("west", {-6.5f, -0.5f, 0}, {10, 1, 10});
    w.Box("east", {6.5f, -0.5f, 0}, {10, 1, 10});
    if (fromComponent) {
      GameObject* a = w.game.CreateGameObject("linkStart");
      a->GetTransform()->SetPosition(linkStart);
      GameObject* b = w.game.CreateGameObject("linkEnd");
      b->GetTransform()->SetPosition(linkEnd);
      link = a->AddComponent<OffMeshLink>();
      // Only the far end is set here; the link starts at the object that carries the component,
      // which is why that object was placed at linkStart first.
      link->endTransform.Reset(b->GetTransform());
      link->biDirectional = biDirectional;
    } else {
      auto* settings = w.game.CreateGameObject("navigation")->AddComponent<NavMeshSettings>();
      settings->offMeshLinks.push_back({linkStart, linkEnd, biDirectional, 1.0f});
    }
  }
};

// The parameter says where the link comes from: true for a component on an object, false for an
// entry in the settings list. The agent must behave the same for both.
class LinkSource : public ::testing::TestWithParam<bool> {};

TEST_P(LinkSource, AgentStopsAtTheLinkReportsItAndGoesOnOnlyWhenCompleted) {
  GapWorld g(GetParam());
  NavWorld& w = g.w;
  ASSERT_TRUE(w.Build());
  EXPECT_EQ(w.nav->LastBuild().offMeshLinks, 1);
  const Vector3 goal(6, 0, 0);
  NavMeshAgent* agent = w.Agent({-6, 0, 0}, [](NavMeshAgent& a) {
    a.autoTraverseOffMeshLink = false;
    // A clear offset separates a point on the mesh from the position of the body, so mixing up the
    // two would show as an error of a metre.
    a.baseOffset = 1.0f;
  });
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination(goal));
  ASSERT_GT(w.StepUntil([&] { return agent->IsOnOffMeshLink(); }), 0);
  EXPECT_EQ(agent->PathStatus(), NavMeshPathStatus::PathComplete);

  // Kept as a copy, because the agent's own data turns invalid once the link is completed and the
  // end position is still needed after that.
  const OffMeshLinkData data = agent->CurrentOffMeshLinkData();
  EXPECT_TRUE(data.valid);
  // The mesh's edge stands back from the ledge by the radius, or a voxel more.
  const float radius = w.nav->Settings().agentRadius, voxel = w.nav->Settings().cellSize;
  // Each end is moved away from the gap, so the start may only lie further west than the ledge and
  // the end further east: by at least the radius and at most the radius plus a voxel, give or take
  // 0.02.
  EXPECT_LE(data.startPos.x, g.linkStart.x - radius + 0.02f);
  EXPECT_GE(data.startPos.x, g.linkStart.x - radius - voxel - 0.02f);
  EXPECT_GE(data.endPos.x, g.linkEnd.x + radius - 0.02f);
  EXPECT_LE(data.endPos.x, g.linkEnd.x + radius + voxel + 0.02f);
  EXPECT_NEAR(data.startPos.z, 0.0f, 0.02f);
  EXPECT_NEAR(data.endPos.y, 0.0f, 0.12f) << "ends lie on the mesh, without the base offset";
  EXPECT_EQ(data.offMeshLink.Get(), g.link) << "the authoring component, when there is one";
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), data.startPos), 0.06f) << "stands at the link's start";
  EXPECT_EQ(agent->GetVelocity(), Vector3::zero());

  // The crossing belongs to game code: the agent waits and leaves the Transform to it.
  const Vector3 midAir = (data.startPos + data.endPos) * 0.5f + Vector3(0, 1.5f, 0);
  agent->GetTransform()->SetPosition(midAir);
  w.game.Step(20);
  EXPECT_TRUE(agent->IsOnOffMeshLink());
  // Compared exactly: if the agent wrote the Transform even once during these frames, it would
  // pull the object back from the crossing.
  EXPECT_EQ(agent->GetTransform()->GetPosition(), midAir);

  agent->CompleteOffMeshLink();
  EXPECT_FALSE(agent->IsOnOffMeshLink());
  EXPECT_FALSE(agent->CurrentOffMeshLinkData().valid);
  // The object moves within the call itself, from wherever the crossing had left it, and the base
  // offset is added back to the mesh point.
  EXPECT_EQ(agent->GetTransform()->GetPosition(), data.endPos + Vector3(0, 1.0f, 0)) << "handed back at the link's end";

  ASSERT_GT(w.StepUntil([&] { return !agent->HasPath(); }), 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.02f);
}

TEST_P(LinkSource, AutoTraversalCrossesTheLinkWithoutHelp) {
  GapWorld g(GetParam());
  NavWorld& w = g.w;
  ASSERT_TRUE(w.Build());
  const Vector3 goal(6, 0, 0);
  NavMeshAgent* agent = w.Agent({-6, 0, 0});  // autoTraverseOffMeshLink is on by default
  w.game.Frame();
  agent->SetDestination(goal);
  // The ends lie about 2 m to either side of the middle, so the crossing is about 4 m long: 4 /
  // 3.5 = 1.14 s, or close to 69 frames.
  int framesOnLink = 0;
  float lowest = 0;
  OffMeshLinkData data;
  ASSERT_GT(w.StepUntil([&] {
    framesOnLink += agent->IsOnOffMeshLink();
    if (agent->IsOnOffMeshLink()) {
      // Overwritten on each frame of the crossing, so the last valid data is still at hand after
      // the agent has left the link.
      data = agent->CurrentOffMeshLinkData();
      lowest = std::min(lowest, agent->GetTransform()->GetPosition().y);
    }
    return !agent->HasPath();
  }),
            0);
  ASSERT_TRUE(data.valid);
  // The link's length at full speed.
  EXPECT_NEAR(framesOnLink * kDt, Vector3::Distance(data.startPos, data.endPos) / agent->speed, 2 * kDt);
  EXPECT_GT(lowest, -0.12f) << "crosses in a straight line, not through the gap";
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(NavMeshAgentTest, LinkSource, ::testing::Values(true, false),
                         [](const auto& p) { return std::string(p.param ? "component" : "settingsList"); });

// The link runs from west to east and the agent starts in the east, so it needs the link in
// reverse. The bidirectional case shows that direction alone makes the difference.
TEST(NavMeshAgentTest, OneWayLinkIsNotTakenBackwards) {
  struct Case {
    const char* name;
    bool biDirectional;
    NavMeshPathStatus expected;
  };
  for (Case c : {Case{"bidirectional", true, NavMeshPathStatus::PathComplete},
                 Case{"oneWay", false, NavMeshPathStatus::PathPartial}}) {
    SCOPED_TRACE(c.name);
    GapWorld g(true, c.biDirectional);
    ASSERT_TRUE(g.w.Build());
    NavMeshPath path;
    // True means that a path was found, even one that falls short. Whether it reaches the goal is
    // told only by the status.
    ASSERT_TRUE(g.w.nav->CalculatePath({6, 0, 0}, {-6, 0, 0}, path));
    EXPECT_EQ(path.status, c.expected);
    NavMeshAgent* agent = g.w.Agent({6, 0, 0}, [](NavMeshAgent& a) { a.autoTraverseOffMeshLink = false; });
    g.w.game.Frame();
    agent->SetDestination({-6, 0, 0});
    // Ends on either outcome: standing at the link, or having walked the partial path to its end.
    g.w.StepUntil([&] { return agent->IsOnOffMeshLink() || (!agent->PathPending() && !agent->HasPath()); });
    EXPECT_EQ(agent->PathStatus(), c.expected);
    EXPECT_EQ(agent->IsOnOffMeshLink(), c.biDirectional);
    if (!c.biDirectional) {
      EXPECT_GT(agent->GetTransform()->GetPosition().x, 1.4f) << "waits at the gap's edge";
    }
  }
}

// ---- partial paths, placement, warps ------------------------------------------------------

TEST(NavMeshAgentTest, UnreachableDestinationGivesAPartialPathToTheNearestPoint) {
  NavWorld w;
  w.Box("main", {0, -0.5f, 0}, {10, 1, 10});
  w.Box("island", {10, -0.5f, 0}, {6, 1, 6});  // 2 m of water between them
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-3, 0, 0});
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination({10, 0, 0}));
  ASSERT_GT(w.StepUntil([&] { return !agent->PathPending() && agent->GetVelocity().SqrMagnitude() == 0.0f; }), 0);
  EXPECT_EQ(agent->PathStatus(), NavMeshPathStatus::PathPartial);
  // The destination reads back as the point the agent can reach, not as the x = 10 that was asked
  // for. The main slab ends at x = 5, and the radius of 0.5 gives 4.5.
  EXPECT_NEAR(agent->GetDestination().x, 4.5f, 0.3f) << "the edge of the main slab, less the agent radius";
  EXPECT_NEAR(agent->GetTransform()->GetPosition().x, 4.5f, 0.3f);
}

TEST(NavMeshAgentTest, DestinationFarFromAnyMeshIsRefusedAndTheOldPathKept) {
  NavWorld w;
  w.Ground(20.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-5, 0, 0});
  w.game.Frame();
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  w.game.Frame();
  // One point is far above the ground and the other far to the side. The refusal has to leave no
  // trace, or a bad request would halt an agent that is already on its way.
  EXPECT_FALSE(agent->SetDestination({5, 50, 0}));
  EXPECT_FALSE(agent->SetDestination({100, 0, 0}));
  EXPECT_TRUE(agent->HasPath());
  EXPECT_FALSE(agent->PathPending());
  EXPECT_NEAR(agent->GetDestination().x, 5.0f, 0.01f);
}

TEST(NavMeshAgentTest, WarpMovesAtOnceAndDropsThePath) {
  NavWorld w;
  w.Ground(20.0f);
  w.Box("block", {0, 1.5f, 5}, {4, 3, 4});  // too tall for its top to count as near the ground
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-5, 0, -5}, [](NavMeshAgent& a) { a.baseOffset = 0.5f; });
  w.game.Frame();
  agent->SetDestination({5, 0, -5});
  w.game.Step(10);
  ASSERT_TRUE(agent->HasPath());

  ASSERT_TRUE(agent->Warp({-4, 0.2f, 6}));
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {-4, 0, 6}), 1e-4f);
  EXPECT_NEAR(agent->GetTransform()->GetPosition().y, 0.5f, 0.12f) << "on the surface, plus the base offset";
  EXPECT_FALSE(agent->HasPath());
  EXPECT_EQ(agent->GetVelocity(), Vector3::zero());
  w.game.Step(10);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {-4, 0, 6}), 1e-4f) << "without a path it stays";

  // Into the block: it lands on the nearest walkable point outside, about a radius from its side.
  ASSERT_TRUE(agent->Warp({0, 0, 3.3f}));
  const Vector3 p = agent->GetTransform()->GetPosition();
  // The block reaches from z = 3 to 7, so the requested point is 0.3 m inside its near face. Grown
  // by 0.3 the footprint starts at z = 2.7, and a point half a metre off the face, at z = 2.5, is
  // outside it.
  EXPECT_FALSE(InsideFootprint(p, {0, 0, 5}, {2, 0, 2}, 0.3f)) << p.x << " " << p.y << " " << p.z;
  EXPECT_NEAR(p.y, 0.5f, 0.12f);
  // Far off the mesh: refused, nothing changes.
  EXPECT_FALSE(agent->Warp({0, 30, 0}));
  EXPECT_EQ(agent->GetTransform()->GetPosition(), p);
}

TEST(NavMeshAgentTest, ObjectMovedByGameCodeTakesTheAgentAlongAndItPlansAgain) {
  NavWorld w;
  w.Ground(30.0f);
  ASSERT_TRUE(w.Build());
  const Vector3 goal(10, 0, 0);
  NavMeshAgent* agent = w.Agent({-10, 0, 0});
  w.game.Frame();
  agent->SetDestination(goal);
  w.game.Step(10);
  agent->GetTransform()->SetPosition({0, 0, 8});
  w.game.Frame();
  // The agent may already have taken a step from the new place, so one frame's travel is allowed.
  // Without following the move it would have put the object back on its old route, 8 m away.
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {0, 0, 8}), agent->speed * kDt + 1e-3f);
  ASSERT_GT(w.StepUntil([&] { return !agent->PathPending() && !agent->HasPath(); }), 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.02f);
}

TEST(NavMeshAgentTest, DisabledAgentRefusesDestinationsAndIsPlacedAgainWhereItStandsWhenEnabled) {
  NavWorld w;
  w.Ground(20.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-5, 0, 0});
  w.game.Frame();
  agent->SetDestination({5, 0, 0});
  w.game.Step(10);
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->IsOnNavMesh());
  EXPECT_FALSE(agent->HasPath());
  // Disabling takes the agent off the mesh's list at once, with no frame in between.
  EXPECT_EQ(w.nav->AgentCount(), 0);
  const int errors = w.game.GetLog().ErrorCount();
  EXPECT_FALSE(agent->SetDestination({5, 0, 5}));
  // A refused request from a disabled agent is also reported, once for each call, so game code
  // that goes on asking fills the log.
  EXPECT_EQ(w.game.GetLog().ErrorCount(), errors + 1);

  // Moved while disabled (as the level flow places the player), then enabled: it starts there.
  const Vector3 frozen = agent->GetTransform()->GetPosition();
  w.game.Step(10);
  EXPECT_EQ(agent->GetTransform()->GetPosition(), frozen);
  agent->GetTransform()->SetPosition({3, 0.4f, -3});
  agent->SetEnabled(true);
  // Enabling finds the agent's place from its Transform straight away, but does not bring back the
  // destination it had before, as the next check shows.
  EXPECT_TRUE(agent->IsOnNavMesh());
  EXPECT_FALSE(agent->HasPath());
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), {3, 0, -3}), 1e-4f);
  EXPECT_NEAR(agent->GetTransform()->GetPosition().y, 0.0f, 0.12f);
}

TEST(NavMeshAgentTest, AgentEnabledBeforeTheMeshExistsIsPlacedWhenItIsBuilt) {
  NavWorld w;
  w.Ground(20.0f);
  NavMeshAgent* agent = w.Agent({-5, 0, 0});
  w.game.Frame();
  EXPECT_FALSE(agent->IsOnNavMesh());
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  ASSERT_TRUE(w.Build());
  // No frame runs between the build and this check: building the mesh is itself what places the
  // agents that are waiting for one.
  EXPECT_TRUE(agent->IsOnNavMesh());
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  EXPECT_GT(w.StepUntil([&] { return !agent->PathPending() && !agent->HasPath(); }), 0);
}

TEST(NavMeshAgentTest, RebuildingTheMeshKeepsAgentsGoingToTheirDestinations) {
  NavWorld w;
  w.Ground(30.0f);
  ASSERT_TRUE(w.Build());
  const Vector3 goal(0, 0, 10);
  NavMeshAgent* agent = w.Agent({0, 0, -10});
  w.game.Frame();
  agent->SetDestination(goal);
  w.game.Step(20);
  // A wall appears across the way; the new mesh makes the agent plan around it.
  const Vector3 wallCenter(0, 1, 0), wallHalf(4, 1, 0.5f);
  w.Box("wall", wallCenter, wallHalf * 2.0f);
  ASSERT_TRUE(w.Build());
  EXPECT_TRUE(agent->IsOnNavMesh());
  // Unlike disabling, a rebuild keeps the destination. The search is queued again by the build,
  // since the old path was planned through ground that the wall now covers.
  EXPECT_TRUE(agent->PathPending());
  int inside = 0;
  ASSERT_GT(w.StepUntil([&] {
    inside += InsideFootprint(agent->GetTransform()->GetPosition(), wallCenter, wallHalf, 0.25f);
    return !agent->PathPending() && !agent->HasPath();
  }),
            0);
  EXPECT_EQ(inside, 0);
  EXPECT_LT(Flat(agent->GetTransform()->GetPosition(), goal), 0.02f);
}

TEST(NavMeshAgentTest, LongSearchesAreSpreadOverFramesWithinThePlannerBudget) {
  NavWorld w;
  w.Ground(40.0f);
  // The walls stand at x = -15 to 15 in steps of 6. Even ones reach from z = -19 to 11 and odd
  // ones from -11 to 19, so the wider way past alternates between z = 11 and z = -11.
  for (int i = 0; i < 6; ++i) w.Box("wall", {-15.0f + i * 6.0f, 1, (i % 2 ? 4.0f : -4.0f)}, {1, 2, 30});
  ASSERT_TRUE(w.Build());
  w.nav->SetPathIterationsPerFrame(2);
  NavMeshAgent* a = w.Agent({-18, 0, 0});
  NavMeshAgent* b = w.Agent({18, 0, 0});
  w.game.Frame();
  a->SetDestination({18, 0, 0});
  b->SetDestination({-18, 0, 0});
  int pendingFrames = 0;
  // The cap turns a search that never finishes into a failed check instead of a test that hangs.
  while ((a->PathPending() || b->PathPending()) && pendingFrames < 500) {
    w.game.Frame();
    ++pendingFrames;
  }
  EXPECT_GT(pendingFrames, 3) << "the zig-zag needs more than a few expansions";
  EXPECT_LT(pendingFrames, 500);
  EXPECT_EQ(a->PathStatus(), NavMeshPathStatus::PathComplete);
  EXPECT_EQ(b->PathStatus(), NavMeshPathStatus::PathComplete);
  NavMeshPath pa;
  ASSERT_TRUE(a->GetPath(pa));
  // The straight line between the two ends is 36 m; the other 20 is a low bound for the detours
  // between the walls.
  EXPECT_GT(pa.Length(), 36.0f + 20.0f) << "weaves through the walls";
}

TEST(NavMeshAgentTest, DestroyingAnAgentDuringItsSearchLeavesTheOthersPlanning) {
  NavWorld w;
  w.Ground(40.0f);
  for (int i = 0; i < 6; ++i) w.Box("wall", {-15.0f + i * 6.0f, 1, (i % 2 ? 4.0f : -4.0f)}, {1, 2, 30});
  ASSERT_TRUE(w.Build());
  w.nav->SetPathIterationsPerFrame(2);
  NavMeshAgent* doomed = w.Agent({-18, 0, 0});
  NavMeshAgent* other = w.Agent({-18, 0, 2});
  w.game.Frame();
  doomed->SetDestination({18, 0, 0});
  other->SetDestination({18, 0, 2});
  w.game.Frame();
  // The small budget is what makes this hold. Had the search already finished, destroying the
  // agent would not touch the planner's queue and the test would miss its case.
  ASSERT_TRUE(doomed->PathPending());
  w.game.Destroy(doomed->GetGameObject());
  w.game.Frame();
  EXPECT_EQ(w.nav->AgentCount(), 1);
  ASSERT_GT(w.StepUntil([&] { return !other->PathPending(); }), 0);
  EXPECT_EQ(other->PathStatus(), NavMeshPathStatus::PathComplete);
}

TEST(NavMeshAgentTest, SpawnedCopyOfAnAgentGetsItsOwnPlaceAndPath) {
  NavWorld w;
  w.Ground(30.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* original = w.Agent({-5, 0, -5}, [](NavMeshAgent& a) { a.speed = 2.0f; });
  w.game.Frame();
  original->SetDestination({5, 0, -5});
  w.game.Step(5);
  // Copied in the middle of a walk, so that the original has a path and a place on the mesh which
  // the copy must not take over; settings such as the speed do carry across.
  GameObject* copy = w.game.Instantiate(*original->GetGameObject(), {-5, 0, 5}, Quaternion::identity());
  auto* twin = copy->GetComponent<NavMeshAgent>();
  ASSERT_NE(twin, nullptr);
  EXPECT_FLOAT_EQ(twin->speed, 2.0f);
  EXPECT_TRUE(twin->IsOnNavMesh());
  EXPECT_FALSE(twin->HasPath());
  EXPECT_EQ(w.nav->AgentCount(), 2);
  twin->SetDestination({5, 0, 5});
  // The original was given its path long before and cannot be pending here. The copy has only just
  // asked, so both of its states are checked.
  ASSERT_GT(w.StepUntil([&] { return !original->HasPath() && !twin->PathPending() && !twin->HasPath(); }), 0);
  EXPECT_LT(Flat(twin->GetTransform()->GetPosition(), {5, 0, 5}), 0.02f);
  EXPECT_LT(Flat(original->GetTransform()->GetPosition(), {5, 0, -5}), 0.02f);
}

TEST(NavMeshAgentTest, PausedTimeFreezesAgentsButPathsAreStillPlanned) {
  NavWorld w;
  w.Ground(20.0f);
  ASSERT_TRUE(w.Build());
  NavMeshAgent* agent = w.Agent({-5, 0, 0});
  w.game.Frame();
  w.game.Time().timeScale = 0.0f;
  agent->SetDestination({5, 0, 0});
  const Vector3 at = agent->GetTransform()->GetPosition();
  w.game.Step(10);
  // Planning runs by frames and not by game time, so a path asked for during a pause is ready when
  // the pause ends.
  EXPECT_FALSE(agent->PathPending());
  EXPECT_EQ(agent->GetTransform()->GetPosition(), at);
  w.game.Time().timeScale = 1.0f;
  w.game.Step(10);
  // Ten frames from rest add up to 8 / 3600 * (1 + 2 + ... + 10) = 0.122 m, just over the 0.1
  // asked for. Fewer frames or a lower acceleration would need a smaller bound.
  EXPECT_GT(agent->GetTransform()->GetPosition().x, at.x + 0.1f);
}

}  // namespace
}  // namespace bh::test
