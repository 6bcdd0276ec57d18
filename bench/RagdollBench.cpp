// Cost of ragdoll deaths: the frame a soldier's ragdoll is switched on and the frames while it falls,
// with ten settled ragdolls lying around (the goal: no frame over 2 ms on one core). Each reports
// the slowest frame it saw as "max_ms".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "../tests/support/HumanSkeleton.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/LayerMask.h"

namespace bh {
namespace {

using Clock = std::chrono::steady_clock;

// A floor with ten settled ragdolls and 'standing' soldiers still alive, a few metres apart.
struct Field {
  std::unique_ptr<Game> game;
  std::vector<Ragdoll*> standing;

  explicit Field(int standingCount) {
    GameOptions o;
    o.consoleLog = false;
    o.clock = std::make_unique<FixedClock>(0.02);
    game = std::make_unique<Game>(std::move(o));
    Animations(*game);
    game->State<PhysicsLayers>().names[11] = "Ragdoll";
    GameObject* floor = game->CreateGameObject("Floor");
    floor->GetTransform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    std::vector<Ragdoll*> dead;
    for (int i = 0; i < 10 + standingCount; ++i) {
      test::HumanSkeleton s = test::MakeHumanSkeleton(
          *game, "Soldier", {static_cast<float>(i % 8) * 3.0f, 0, static_cast<float>(i / 8) * 3.0f});
      auto* r = s.root->AddComponent<Ragdoll>();
      r->weapon = s.rifle;
      (i < 10 ? dead : standing).push_back(r);
    }
    game->Frame();
    for (Ragdoll* r : dead) r->Activate({0, 0, 40}, r->GetTransform()->GetPosition() + Vector3{0, 1.3f, 0});
    for (int i = 0; i < 1000 && !std::all_of(dead.begin(), dead.end(), [](Ragdoll* r) { return r->IsSettled(); }); ++i)
      game->Frame();
  }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The frame of the death: Activate and the frame it happens in.
void BM_RagdollActivationFrame(benchmark::State& state) {
  std::unique_ptr<Field> field;
  double worst = 0.0;
  for (auto _ : state) {
    if (!field || field->standing.empty()) {
      state.PauseTiming();
      field = std::make_unique<Field>(16);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    Ragdoll* r = field->standing.back();
    field->standing.pop_back();
    r->Activate({0, 0, 40}, r->GetTransform()->GetPosition() + Vector3{0, 1.3f, 0});
    field->game->Frame();
    worst = std::max(worst, Ms(Clock::now() - start));
  }
  state.counters["max_ms"] = worst;
}
BENCHMARK(BM_RagdollActivationFrame)->Unit(benchmark::kMicrosecond);

// The frames after it: one ragdoll falling and settling among the ten asleep.
void BM_RagdollFallingFrames(benchmark::State& state) {
  std::unique_ptr<Field> field;
  int sinceDeath = 0;
  double worst = 0.0;
  for (auto _ : state) {
    if (!field || (sinceDeath >= 200 && field->standing.empty())) {
      state.PauseTiming();
      field = std::make_unique<Field>(8);
      sinceDeath = 200;
      state.ResumeTiming();
    }
    if (sinceDeath >= 200) {
      state.PauseTiming();
      Ragdoll* r = field->standing.back();
      field->standing.pop_back();
      r->Activate({0, 0, 40}, r->GetTransform()->GetPosition() + Vector3{0, 1.3f, 0});
      field->game->Frame();
      sinceDeath = 0;
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    field->game->Frame();
    worst = std::max(worst, Ms(Clock::now() - start));
    ++sinceDeath;
  }
  state.counters["max_ms"] = worst;
}
BENCHMARK(BM_RagdollFallingFrames)->Unit(benchmark::kMicrosecond);

// A frame of ten settled ragdolls alone: what lying bodies cost.
void BM_TenSettledRagdolls(benchmark::State& state) {
  Field field(0);
  for (auto _ : state) field.game->Frame();
}
BENCHMARK(BM_TenSettledRagdolls)->Unit(benchmark::kMicrosecond);

// What the ragdolls of 50 living soldiers cost each frame (their kinematic bodies following the
// bones), less the same soldiers without ragdolls.
void BM_FiftyLivingRagdolls(benchmark::State& state) {
  GameOptions o;
  o.consoleLog = false;
  o.clock = std::make_unique<FixedClock>(0.02);
  Game game(std::move(o));
  Animations(game);
  for (int i = 0; i < 50; ++i) {
    test::HumanSkeleton s = test::MakeHumanSkeleton(
        game, "Soldier", {static_cast<float>(i % 10) * 3.0f, 0, static_cast<float>(i / 10) * 3.0f});
    if (state.range(0)) s.root->AddComponent<Ragdoll>();
  }
  game.Frame();
  for (auto _ : state) game.Frame();
}
BENCHMARK(BM_FiftyLivingRagdolls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
