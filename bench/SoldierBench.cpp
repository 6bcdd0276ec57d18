// A frame of the loaded level with fighting soldiers: each leans out, runs its bursts, pauses and
// reloads, and fires a projectile at each shot frame of its shooting clip (aimed at a point above
// the level, so the player lives and the level goes on).
#include <benchmark/benchmark.h>

#include "content/ContentRuntime.h"
#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/RoleActor.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/player/roles/LevelPlayer.h"

namespace bh {
namespace {

void BM_FrameWithFightingSoldiers(benchmark::State& state) {
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  auto session = GameSession::Create(std::move(o), &e);
  DataController::SetTutorialMission(false);
  Game& game = session->GetGame();
  session->StartFromSave();
  session->StepSeconds(2.0);
  SceneLoader& loader = *Content(game)->loader;
  GameObject* sky = game.CreateGameObject("Sky Target");
  sky->GetTransform()->SetPosition({0, 60, 80});
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const Vector3 at{-20.0f + (i % 20) * 2.0f, 0.0f, 20.0f + (i / 20) * 2.0f};
    GameObject* s = loader.Spawn("Enemy Rifleman", at, Quaternion::Euler(0, 180, 0));
    if (!s) state.SkipWithError("no soldier prefab");
  }
  session->StepSeconds(0.5);
  for (auto* s : game.FindObjectsOfType<SoldierCoverShootingAI>()) s->enemiesTarget = sky->GetTransform();
  if (LevelPlayer* player = RoleActor<LevelPlayer>(game)) player->isAiStartFire = true;
  session->StepSeconds(2.0);  // in the middle of their first bursts
  for (auto _ : state) game.Frame();
  state.counters["soldiers"] = count;
  state.counters["bullets"] = static_cast<double>(game.FindObjectsOfType<ECExplodingProjectile>().size());
}
BENCHMARK(BM_FrameWithFightingSoldiers)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
