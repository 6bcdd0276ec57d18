// Whole-game costs: the bot playing a Desert level headless (simulated seconds per wall-clock
// second), and one frame of the loaded level with 200 player bullets in flight.
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/ContentRuntime.h"
#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "platform/physics/Rigidbody.h"

namespace bh {
namespace {

std::unique_ptr<GameSession> NewSession() {
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  return GameSession::Create(std::move(o), &e);
}

void BM_BotPlaysDesertLevel1(benchmark::State& state) {
  double simulated = 0, wall = 0;
  for (auto _ : state) {
    auto session = NewSession();
    bool won = false;
    Events(session->GetGame()).Subscribe([&](const GameplayEvent& e) { won = won || e.name == "victory_sequence"; });
    DataController::SetTutorialMission(false);
    AutoplayBot::Install(session->GetGame());
    const auto start = std::chrono::steady_clock::now();
    session->StartFromSave();
    while (!won && session->GetGame().Time().time < 600) session->StepSeconds(0.5);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    simulated += session->GetGame().Time().time;
    if (!won) state.SkipWithError("the bot did not win the level");
  }
  state.counters["sim_s_per_wall_s"] = simulated / wall;
  state.counters["level_game_s"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotPlaysDesertLevel1)->Unit(benchmark::kSecond)->Iterations(1);

// Bullets fired high over the level, so they stay in flight (each one lives 3 s; the dead are replaced).
void KeepBulletsInFlight(Game& game, SceneLoader& loader, std::vector<Handle<GameObject>>& bullets, int count) {
  std::erase_if(bullets, [](const Handle<GameObject>& h) { return !h; });
  Random& random = game.GetRandom();
  while (static_cast<int>(bullets.size()) < count) {
    const Vector3 from{random.Range(-40.0f, 40.0f), 30.0f, random.Range(-40.0f, 40.0f)};
    const Vector3 dir = Vector3(random.Range(-1.0f, 1.0f), 0.05f, random.Range(-1.0f, 1.0f)).Normalized();
    GameObject* b = loader.Spawn("Player Bullet", from, Quaternion::LookRotation(dir));
    b->GetComponent<Rigidbody>()->AddForce(dir * 3000.0f);
    bullets.emplace_back(b);
  }
}

void BM_FrameWith200Projectiles(benchmark::State& state) {
  auto session = NewSession();
  DataController::SetTutorialMission(false);
  session->StartFromSave();
  session->StepSeconds(2.0);
  Game& game = session->GetGame();
  SceneLoader& loader = *Content(game)->loader;
  std::vector<Handle<GameObject>> bullets;
  for (auto _ : state) {
    state.PauseTiming();
    KeepBulletsInFlight(game, loader, bullets, 200);
    state.ResumeTiming();
    game.Frame();
  }
  state.counters["bullets"] = static_cast<double>(bullets.size());
}
BENCHMARK(BM_FrameWith200Projectiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
