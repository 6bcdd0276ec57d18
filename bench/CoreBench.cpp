// The engine core's per-frame costs: component updates, routines and scheduled calls.
#include <benchmark/benchmark.h>

#include "platform/core/Game.h"

namespace bh {
namespace {

// Does the same tiny addition in three ways, from a per-frame update, a routine and a call by
// name, so the benchmarks measure how the engine dispatches the work and not the work itself.
class Spinner : public Component {
  BH_COMPONENT(Spinner, Component)

 public:
  float angle = 0;
  void Update() override { angle += GetGame().Time().deltaTime * 90.0f; }
  // The routine never finishes. It gives control back at each co_await, and without that the loop
  // would hang the frame.
  Routine Loop() {
    for (;;) {
      angle += 1.0f;
      co_await NextFrame();
    }
  }
  void Tick() { angle += 1.0f; }
  // Invoke and InvokeRepeating are given the string "Tick", so the method needs this entry.
  static void RegisterMethods(MethodTableBuilder<Spinner>& m) { m.Add("Tick", &Spinner::Tick); }
};

void BM_FrameWith1000UpdatesAnd1000Routines(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  for (int i = 0; i < 1000; ++i) {
    auto* s = game.CreateGameObject("spinner")->AddComponent<Spinner>();
    s->StartRoutine(s->Loop());
  }
  game.Frame();
  for (auto _ : state) game.Frame();
  // Each of the 1000 spinners counts twice, once for its update and once for its routine.
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FrameWith1000UpdatesAnd1000Routines)->Unit(benchmark::kMicrosecond);

void BM_FrameWith10000PendingScheduledCalls(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  auto* s = game.CreateGameObject("caller")->AddComponent<Spinner>();
  // Spread far in the future so the frame pays for the pending set, plus a steady trickle of due ones.
  for (int i = 0; i < 10000; ++i) s->Invoke("Tick", 1000.0f + static_cast<float>(i));
  // With frames of 1/60 s, a period of 0.001 s makes about 16 calls due per frame.
  s->InvokeRepeating("Tick", 0.0f, 0.001f);
  game.Frame();
  for (auto _ : state) game.Frame();
}
BENCHMARK(BM_FrameWith10000PendingScheduledCalls)->Unit(benchmark::kMicrosecond);

void BM_ScheduleAndCancel10000Calls(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  auto* s = game.CreateGameObject("caller")->AddComponent<Spinner>();
  for (auto _ : state) {
    // Due times take 100 different values, from 5 to 104 s, with 100 calls on each. No frame runs
    // in the loop, so none fires, and the cancel leaves the next pass an empty set.
    for (int i = 0; i < 10000; ++i) s->Invoke("Tick", 5.0f + static_cast<float>(i % 100));
    s->CancelInvoke();
  }
}
BENCHMARK(BM_ScheduleAndCancel10000Calls)->Unit(benchmark::kMillisecond);

void BM_SpawnAndDestroyPrefab(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  GameObject* tpl = game.CreateGameObject("enemy");
  for (int i = 0; i < 8; ++i) game.CreateGameObject("part", tpl->GetTransform())->AddComponent<Spinner>();
  tpl->SetActive(false);
  for (auto _ : state) {
    GameObject* copy = game.Instantiate(*tpl);
    // No frame runs here to carry out a deferred destroy, so the copy is removed at once and
    // copies don't pile up.
    game.DestroyImmediate(copy);
  }
}
BENCHMARK(BM_SpawnAndDestroyPrefab)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
