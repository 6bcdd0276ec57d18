// Navigation costs: building a level-sized mesh, and moving a level's worth of agents.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Game.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshBuildCache.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/BoxCollider.h"

namespace bh {
namespace {

// A 60 x 60 m ground with 30 waist-high cover boxes and a few tall walls, as colliders.
void BuildLevel(Game& game) {
  GameObject* ground = game.CreateGameObject("ground");
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
  Random random(11);
  for (int i = 0; i < 30; ++i) {
    GameObject* cover = game.CreateGameObject("cover");
    const float x = -25.0f + (i % 6) * 10.0f + random.Range(-2.0f, 2.0f);
    const float z = -25.0f + (i / 6) * 12.0f + random.Range(-2.0f, 2.0f);
    cover->GetTransform()->SetPositionAndRotation({x, 0.6f, z}, Quaternion::Euler(0, random.Range(0.0f, 180.0f), 0));
    cover->AddComponent<BoxCollider>()->size = {2.0f, 1.2f, 0.6f};
  }
  for (int i = 0; i < 4; ++i) {
    GameObject* wall = game.CreateGameObject("wall");
    wall->GetTransform()->SetPosition({-20.0f + i * 13.0f, 2.0f, (i % 2 ? 8.0f : -8.0f)});
    wall->AddComponent<BoxCollider>()->size = {0.5f, 4.0f, 20.0f};
  }
}

void BM_BuildLevelNavMesh(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  BuildLevel(game);
  NavMeshSystem* nav = Navigation(game);
  nav->SetBuildThreads(static_cast<int>(state.range(0)));
  nav->SetBuildCache(nullptr);  // every iteration builds
  for (auto _ : state) {
    if (!nav->BuildForLoadedScenes()) state.SkipWithError("build failed");
  }
  state.counters["tiles"] = nav->LastBuild().tiles;
  state.counters["polygons"] = nav->LastBuild().polygons;
}
// 1 thread, and one per hardware thread (0).
BENCHMARK(BM_BuildLevelNavMesh)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same level built again: the whole mesh kept from before (0), or one cover box moved so
// only the tiles under it are built (1), on one thread.
void BM_RebuildLevelNavMeshFromTheCache(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  BuildLevel(game);
  GameObject* moved = game.CreateGameObject("moved cover");
  moved->AddComponent<BoxCollider>()->size = {2.0f, 1.2f, 0.6f};
  NavMeshBuildCache cache;
  NavMeshSystem* nav = Navigation(game);
  nav->SetBuildThreads(1);
  nav->SetBuildCache(&cache);
  nav->BuildForLoadedScenes();
  float x = 0.0f;
  for (auto _ : state) {
    if (state.range(0) == 1) moved->GetTransform()->SetPosition({x += 1e-3f, 0.6f, 3.0f});  // never the same twice
    if (!nav->BuildForLoadedScenes()) state.SkipWithError("build failed");
  }
}
BENCHMARK(BM_RebuildLevelNavMeshFromTheCache)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 50 agents walking the level from one random point to the next; with avoidance they also
// steer around each other where they meet.
void Move50Agents(benchmark::State& state, ObstacleAvoidanceType avoidance) {
  Game game{GameOptions{.consoleLog = false}};
  BuildLevel(game);
  NavMeshSystem* nav = Navigation(game);
  nav->BuildForLoadedScenes();
  Random random(5);
  auto anywhere = [&] { return Vector3(random.Range(-28.0f, 28.0f), 0, random.Range(-28.0f, 28.0f)); };
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 50; ++i) {
    GameObject* go = game.CreateGameObject("soldier");
    go->GetTransform()->SetPosition(anywhere());
    auto* a = go->AddComponent<NavMeshAgent>();
    a->stoppingDistance = 0.35f;
    a->obstacleAvoidanceType = avoidance;
    agents.push_back(a);
  }
  game.Frame();
  // Everyone walks from one random point to the next for the whole run, so the frames measured
  // include path planning at the rate the agents arrive.
  for (auto _ : state) {
    for (NavMeshAgent* a : agents)
      if (!a->PathPending() && (!a->HasPath() || a->RemainingDistance() <= a->stoppingDistance))
        a->SetDestination(anywhere());
    nav->Animate(1.0f / 60.0f);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
void BM_Move50AgentsOneFrame(benchmark::State& state) {
  Move50Agents(state, ObstacleAvoidanceType::NoObstacleAvoidance);
}
BENCHMARK(BM_Move50AgentsOneFrame)->Unit(benchmark::kMicrosecond);
void BM_Move50AgentsOneFrameAvoidingEachOther(benchmark::State& state) {
  Move50Agents(state, ObstacleAvoidanceType::HighQualityObstacleAvoidance);
}
BENCHMARK(BM_Move50AgentsOneFrameAvoidingEachOther)->Unit(benchmark::kMicrosecond);

void BM_CalculatePathAcrossLevel(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  BuildLevel(game);
  NavMeshSystem* nav = Navigation(game);
  nav->BuildForLoadedScenes();
  NavMeshPath path;
  for (auto _ : state) {
    nav->CalculatePath({-28, 0, -28}, {28, 0, 28}, path);
    benchmark::DoNotOptimize(path.corners.data());
  }
  state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_CalculatePathAcrossLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
