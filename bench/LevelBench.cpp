// Whole-game costs: the bot playing a Desert level headless (simulated seconds per wall-clock
// second), one frame of the loaded level with 200 player bullets in flight, and the main menu:
// its rebuild on every return from a level, and one of its frames with the current level pulsing.
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/ContentRuntime.h"
#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"

namespace bh {
namespace {

std::unique_ptr<GameSession> NewSession() {
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  return GameSession::Create(std::move(o), &e);
}

// A session that has loaded the menu scene and waited (up to 10 s of game time) for the menu to
// show; 'shown' is set whenever the menu shows, then and later.
std::unique_ptr<GameSession> NewSessionAtTheMenu(bool& shown) {
  auto session = NewSession();
  Game& game = session->GetGame();
  Events(game).Subscribe([&shown](const GameplayEvent& e) { shown = shown || e.name == "menu_shown"; });
  session->LoadScene(1);
  while (!shown && game.Time().time < 10) game.Frame();
  return session;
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

// Loading the level again once the process has loaded it before: from the scene change to the
// level started (scene files, prefabs, navigation mesh, level set-up), on this thread.
void BM_LevelLoadAfterTheFirst(benchmark::State& state) {
  auto session = NewSession();
  DataController::SetTutorialMission(false);
  Game& game = session->GetGame();
  bool started = false;
  Events(game).Subscribe([&](const GameplayEvent& e) { started = started || e.name == "level_started"; });
  session->StartFromSave();
  while (!started && game.Time().time < 10) game.Frame();
  if (!started) state.SkipWithError("the first load did not start the level");
  for (auto _ : state) {
    started = false;
    SceneManager::Of(game).LoadScene(2);
    int frames = 0;
    while (!started && frames++ < 600) game.Frame();
    if (!started) state.SkipWithError("the level did not start again");
  }
}
BENCHMARK(BM_LevelLoadAfterTheFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame of the loaded level with this many enemy soldiers standing idle on a grid around it
// (0: the level alone, to subtract); with a second argument of 1 their skeletons hold still (the
// animators, IK and ragdolls switched off), which shows what the animated characters add.
void BM_FrameWithIdleEnemies(benchmark::State& state) {
  auto session = NewSession();
  DataController::SetTutorialMission(false);
  session->StartFromSave();
  session->StepSeconds(2.0);
  Game& game = session->GetGame();
  SceneLoader& loader = *Content(game)->loader;
  const int count = static_cast<int>(state.range(0));
  std::vector<Handle<GameObject>> enemies;
  for (int i = 0; i < count; ++i) {
    const Vector3 at{-40.0f + (i % 40) * 2.0f, 0.0f, 10.0f + (i / 40) * 1.2f};
    GameObject* enemy = loader.Spawn("Enemy Soldier", at, Quaternion::Euler(0, 180, 0));
    if (!enemy) state.SkipWithError("no enemy prefab");
    enemies.emplace_back(enemy);
  }
  session->StepSeconds(1.0);  // settled: every animator in its idle state, every pose reached
  if (state.range(1))
    for (Handle<GameObject>& e : enemies)
      if (GameObject* enemy = e.Get()) {
        for (Animator* a : enemy->GetComponentsInChildren<Animator>(true)) a->SetEnabled(false);
        for (AimIK* ik : enemy->GetComponentsInChildren<AimIK>(true)) ik->SetEnabled(false);
        for (LimbIK* ik : enemy->GetComponentsInChildren<LimbIK>(true)) ik->SetEnabled(false);
        for (Ragdoll* r : enemy->GetComponentsInChildren<Ragdoll>(true)) r->SetEnabled(false);
      }
  for (auto _ : state) game.Frame();
  state.counters["enemies"] = count;
}
BENCHMARK(BM_FrameWithIdleEnemies)->Args({0, 0})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// The menu scene is rebuilt on every return from a level: from the scene change to the menu shown
// (scene file, panels, missions and level buttons from the saved progress), on this thread.
void BM_MenuLoadAfterTheFirst(benchmark::State& state) {
  bool shown = false;
  auto session = NewSessionAtTheMenu(shown);
  Game& game = session->GetGame();
  if (!shown) state.SkipWithError("the first load did not show the menu");
  for (auto _ : state) {
    shown = false;
    SceneManager::Of(game).LoadScene(1);
    int frames = 0;
    while (!shown && frames++ < 600) game.Frame();
    if (!shown) state.SkipWithError("the menu did not show again");
  }
}
BENCHMARK(BM_MenuLoadAfterTheFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the missions panel: the current level's marker pulses, nothing else changes.
void BM_MenuMissionsFrame(benchmark::State& state) {
  bool shown = false;
  auto session = NewSessionAtTheMenu(shown);
  Game& game = session->GetGame();
  if (!shown) state.SkipWithError("the menu did not show");
  if (GameObject* menu = session->Find("Menu:Menu")) menu->SendMessage("SwitchPanel", 2);
  for (auto _ : state) game.Frame();
}
BENCHMARK(BM_MenuMissionsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
