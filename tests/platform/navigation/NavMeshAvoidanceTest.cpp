/*
 * Steps small crowds of NavMeshAgents through a built world and checks on each step that no two
 * sink into each other beyond a tolerance, then that the walkers reached their goals and a
 * standing agent kept its place. A CrowdCase holds the agents as data and feeds one parameterized
 * test, which builds the mesh, adds the agents, runs a frame and then sets destinations. A second
 * test records one agent's motion over 400 frames and wants it identical with and without
 * avoidance while nobody is near.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavWorld.h"

namespace bh::test {
namespace {

float Flat(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

// Touching agents may sink into each other by this much within a frame before they are pushed apart.
constexpr float kTolerance = 0.05f;

// The cases fill these fields by position and leave off trailing ones, so a new field belongs at
// the end with a default.
struct Walker {
  Vector3 start;
  Vector3 goal;  // none when it stands where it starts
  bool walks = true;
  ObstacleAvoidanceType avoidance = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
  int priority = 50;
};

struct CrowdCase {
  const char* name;
  std::vector<Walker> walkers;
};

class Crowd : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(Crowd, AgentsNeverOverlapAndAllArrive) {
  const CrowdCase& c = GetParam();
  NavWorld w;
  w.Ground(30.0f);
  // A wall across the far side with a door 2.4 m wide in its middle.
  w.Box("wall west", {-5.6f, 1, 8}, {8.8f, 2, 0.5f});
  // Centre 5.6 and width 8.8 put this half from x = 1.2 to x = 10, the mirror of the west one.
  w.Box("wall east", {5.6f, 1, 8}, {8.8f, 2, 0.5f});
  ASSERT_TRUE(w.Build());
  std::vector<NavMeshAgent*> agents;
  for (const Walker& k : c.walkers)
    agents.push_back(w.Agent(k.start, [&](NavMeshAgent& a) {
      a.stoppingDistance = 0.1f;
      a.obstacleAvoidanceType = k.avoidance;
      a.avoidancePriority = k.priority;
    }));
  w.game.Frame();
  for (size_t i = 0; i < agents.size(); ++i)
    if (c.walkers[i].walks) {
      ASSERT_TRUE(agents[i]->SetDestination(c.walkers[i].goal));
    }

  float closest = 1e9f;
  // A standing agent counts as arrived at once. For a walker the remaining distance alone is not
  // enough: the path must be settled and the agent really within 0.3 m of its goal.
  auto arrived = [&](size_t i) {
    const NavMeshAgent& a = *agents[i];
    return !c.walkers[i].walks || (!a.PathPending() && a.RemainingDistance() <= a.stoppingDistance + 1e-3f &&
                                   Flat(a.GetTransform()->GetPosition(), c.walkers[i].goal) < 0.3f);
  };
  const int frames = w.StepUntil([&] {
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j) {
        const float d = Flat(agents[i]->GetTransform()->GetPosition(), agents[j]->GetTransform()->GetPosition());
        // The gap between the rims, negative in an overlap: radii of 0.5 at 0.98 m give -0.02,
        // which the tolerance of 0.05 still allows.
        closest = std::min(closest, d - agents[i]->radius - agents[j]->radius);
        EXPECT_GE(d, agents[i]->radius + agents[j]->radius - kTolerance)
            << "agents " << i << " and " << j << " at frame " << w.game.Time().frameCount;
      }
    for (size_t i = 0; i < agents.size(); ++i)
      if (!arrived(i)) return false;
    return true;
  });
  EXPECT_GT(frames, 0) << "every walker reaches its goal";
  // Without this a case whose agents never come close would pass and prove nothing about
  // avoidance.
  EXPECT_LT(closest, 1.0f) << "the case brings the agents near each other";
  for (size_t i = 0; i < agents.size(); ++i)
    if (!c.walkers[i].walks) {
      EXPECT_LT(Flat(agents[i]->GetTransform()->GetPosition(), c.walkers[i].start), 1e-4f) << "it held its ground";
    }
}

constexpr auto kNone = ObstacleAvoidanceType::NoObstacleAvoidance;
constexpr auto kLow = ObstacleAvoidanceType::LowQualityObstacleAvoidance;
constexpr auto kHigh = ObstacleAvoidanceType::HighQualityObstacleAvoidance;

// In the door case the straight lines pass the wall's middle at x = -0.7 and 0.7 and cross near z
// = 10.2, so both agents want the opening together.
INSTANTIATE_TEST_SUITE_P(
    NavMeshAvoidanceTest, Crowd,
    ::testing::Values(
        CrowdCase{"HeadOn", {{{-6, 0, 0}, {6, 0, 0}}, {{6, 0, 0}, {-6, 0, 0}}}},
        CrowdCase{"HeadOnAtLowQuality", {{{-6, 0, 0}, {6, 0, 0}, true, kLow}, {{6, 0, 0}, {-6, 0, 0}, true, kLow}}},
        CrowdCase{"CrossingAtRightAngles", {{{-6, 0, 0}, {6, 0, 0}}, {{0, 0, -6}, {0, 0, 6}}}},
        CrowdCase{"NeighbouringCoversAcrossTheField", {{{-8, 0, -3}, {7, 0, 0.6f}}, {{-8, 0, 3}, {7, 0, -0.6f}}}},
        CrowdCase{"CrossingInTheDoor", {{{-2, 0, 4}, {0.6f, 0, 12}}, {{2, 0, 4}, {-0.6f, 0, 12}}}},
        CrowdCase{"PastOneStandingInTheWay", {{{-6, 0, 0}, {6, 0, 0}}, {{0, 0, 0.2f}, {}, false}}},
        CrowdCase{"AroundOneThatDoesNotAvoid", {{{-6, 0, 0}, {6, 0, 0}}, {{6, 0, 0.1f}, {-6, 0, 0.1f}, true, kNone}}},
        CrowdCase{"UnequalPriorities",
                  {{{-6, 0, 0}, {6, 0, 0}, true, kHigh, 10}, {{6, 0, 0}, {-6, 0, 0}, true, kHigh, 90}}},
        CrowdCase{"ThreeCrossingToNeighbouringSpots",
                  {{{-6, 0, -2}, {5, 0, 1.1f}}, {{-6, 0, 0}, {5, 0, 0}}, {{-6, 0, 2}, {5, 0, -1.1f}}}}),
    [](const ::testing::TestParamInfo<CrowdCase>& param) { return std::string(param.param.name); });

// What an agent does frame by frame: its Transform's position and rotation.
std::vector<float> Trace(ObstacleAvoidanceType avoidance, bool farAgent) {
  NavWorld w;
  w.Ground(60.0f);
  // It spans z = -4 to 4 between start and goal, so the traced agent has to turn a corner; the far
  // one's line stays 21 m from the nearer end.
  w.Box("wall", {0, 1, 0}, {0.5f, 2, 8});
  EXPECT_TRUE(w.Build());
  NavMeshAgent* a = w.Agent({-6, 0, 1}, [&](NavMeshAgent& x) {
    x.stoppingDistance = 0.2f;
    x.obstacleAvoidanceType = avoidance;
  });
  NavMeshAgent* far = farAgent ? w.Agent({-25, 0, -25}) : nullptr;
  w.game.Frame();
  EXPECT_TRUE(a->SetDestination({6, 0, -1}));
  if (far) {
    EXPECT_TRUE(far->SetDestination({25, 0, -25}));
  }
  std::vector<float> trace;
  for (int i = 0; i < 400; ++i) {
    w.game.Frame();
    const Vector3 p = a->GetTransform()->GetPosition();
    const Quaternion q = a->GetTransform()->GetRotation();
    trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  EXPECT_LT(a->RemainingDistance(), 0.25f) << "it arrived";
  return trace;
}

TEST(NavMeshAvoidanceTest, AnAgentWithNoOtherNearMovesExactlyAsWithoutAvoidance) {
  const std::vector<float> plain = Trace(ObstacleAvoidanceType::NoObstacleAvoidance, false);
  // Compared float by float without slack, so even a last-digit nudge from avoidance fails.
  EXPECT_EQ(Trace(ObstacleAvoidanceType::HighQualityObstacleAvoidance, false), plain);
  EXPECT_EQ(Trace(ObstacleAvoidanceType::HighQualityObstacleAvoidance, true), plain) << "one far off changes nothing";
}

}  // namespace
}  // namespace bh::test
