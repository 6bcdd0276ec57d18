// A frame of the loaded level with fighting soldiers: each leans out, runs its bursts, pauses and
// reloads, and fires a projectile at each shot frame of its shooting clip (aimed at a point above
// the level, so the player lives and the level goes on).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "content/ContentRuntime.h"
#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/RoleActor.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/random/Random.h"

namespace bh {
namespace {

// The Desert's first level two seconds in, from a save past the tutorial, with a point high
// above the field for soldiers to fire at: their bullets fly off into the sky.
struct DesertField {
  std::unique_ptr<GameSession> session;
  GameObject* sky = nullptr;
};

DesertField StartDesertField() {
  SessionOptions o;
  o.consoleLog = false;
  ContentError e;
  DesertField field;
  field.session = GameSession::Create(std::move(o), &e);
  if (!field.session) return field;
  DataController::SetTutorialMission(false);
  field.session->StartFromSave();
  field.session->StepSeconds(2.0);
  field.sky = field.session->GetGame().CreateGameObject("Sky Target");
  field.sky->GetTransform()->SetPosition({0, 60, 80});
  return field;
}

void BM_FrameWithFightingSoldiers(benchmark::State& state) {
  DesertField field = StartDesertField();
  if (!field.session) {
    state.SkipWithError("the game does not start");
    return;
  }
  GameSession* session = field.session.get();
  Game& game = session->GetGame();
  SceneLoader& loader = *Content(game)->loader;
  GameObject* sky = field.sky;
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

// The squad fight at scale: each round spawns 'count' soldiers in rows and sends each to a cover
// point across the field, the rows crossing so every agent steers around the others on its way.
// Once at cover they lean out (the poses, the aim IK turning the spine) and fire their bursts at
// a point above the level. A round is eight seconds of game time, from the spawn through the run
// to cover into the bursts; the figure is the mean frame of the round, the spawning and the
// clearing up between rounds left out. The second argument is how many projectiles at least are
// in flight in every frame (0: only the soldiers' own).
// The counters say how many projectiles were in flight and soldiers on the move, on average, the
// most projectiles at once, and how many soldiers were at cover when the round ended.
void BM_StressFrameOfASquadFight(benchmark::State& state) {
  DesertField field = StartDesertField();
  if (!field.session) {
    state.SkipWithError("the game does not start");
    return;
  }
  GameSession* session = field.session.get();
  Game& game = session->GetGame();
  SceneLoader& loader = *Content(game)->loader;
  GameObject* sky = field.sky;
  const int count = static_cast<int>(state.range(0));
  constexpr int kPerRow = 20;
  constexpr int kRoundFrames = 480;
  const int inFlightAtLeast = static_cast<int>(state.range(1));
  Random& random = game.GetRandom();
  // Two sets of places 6 m apart; soldier i starts on one and takes cover at the mirrored slot
  // of the other, so the rows cross on the way.
  auto slot = [&](int i, float z) {
    return Vector3{-19.0f + static_cast<float>(i % kPerRow) * 2.0f, 0.0f, z + static_cast<float>(i / kPerRow) * 1.6f};
  };
  std::vector<GameObject*> covers;
  for (int i = 0; i < count; ++i) {
    GameObject* c = game.CreateGameObject("Stress Cover Point");
    c->GetTransform()->SetPosition(slot(count - 1 - i, 24.0f));
    covers.push_back(c);
  }
  if (LevelPlayer* player = RoleActor<LevelPlayer>(game)) player->isAiStartFire = true;

  double inFlight = 0, moving = 0, atCover = 0;
  int mostInFlight = 0;
  int64_t frames = 0;
  std::vector<GameObject*> squad;
  for (auto _ : state) {
    for (GameObject* s : squad) game.Destroy(s);
    for (auto* p : game.FindObjectsOfType<ECExplodingProjectile>()) game.Destroy(p->GetGameObject());
    squad.clear();
    game.Frame();
    for (int i = 0; i < count; ++i) {
      GameObject* s =
          loader.Spawn(i % 4 == 3 ? "Enemy Shotgunner" : "Enemy Rifleman", slot(i, 18.0f), Quaternion::identity());
      if (!s) {
        state.SkipWithError("no soldier prefab");
        return;
      }
      if (auto* ai = s->GetComponent<SoldierCoverShootingAI>()) {
        ai->coverPoint = covers[static_cast<size_t>(i)]->GetTransform();
        ai->enemiesTarget = sky->GetTransform();
      }
      squad.push_back(s);
    }
    std::chrono::duration<double> spent{0};
    for (int f = 0; f < kRoundFrames; ++f) {
      // The soldiers' own bursts are topped up to the stress figure with stray enemy bullets
      // crossing the field overhead (their spawning is left out of the time, their flight is not).
      for (int n = static_cast<int>(game.FindObjectsOfType<ECExplodingProjectile>().size()); n < inFlightAtLeast; ++n) {
        const Vector3 from{random.Range(-25.0f, 25.0f), random.Range(2.5f, 6.0f), random.Range(5.0f, 40.0f)};
        const Vector3 dir =
            Vector3{random.Range(-1.0f, 1.0f), random.Range(0.05f, 0.3f), random.Range(-1.0f, 1.0f)}.Normalized();
        if (GameObject* b = loader.Spawn("Enemy Bullet", from, Quaternion::LookRotation(dir, Vector3::up())))
          if (auto* body = b->GetComponent<Rigidbody>()) body->SetVelocity(dir * 60.0f);
      }
      const auto t0 = std::chrono::steady_clock::now();
      game.Frame();
      spent += std::chrono::steady_clock::now() - t0;
      if (f % 10 == 0) {
        const int flying = static_cast<int>(game.FindObjectsOfType<ECExplodingProjectile>().size());
        mostInFlight = std::max(mostInFlight, flying);
        inFlight += flying;
        for (GameObject* s : squad)
          if (auto* agent = s->GetComponent<NavMeshAgent>(); agent && agent->GetVelocity().Magnitude() > 0.2f) ++moving;
        ++frames;
      }
    }
    state.SetIterationTime(spent.count() / kRoundFrames);
    for (GameObject* s : squad)
      if (auto* ai = s->GetComponent<SoldierCoverShootingAI>(); ai && ai->isAtCover) ++atCover;
  }
  state.counters["soldiers"] = count;
  state.counters["bullets_mean"] = frames ? inFlight / static_cast<double>(frames) : 0;
  state.counters["bullets_most"] = mostInFlight;
  state.counters["at_cover_at_end"] = atCover / static_cast<double>(state.iterations());
  state.counters["moving_mean"] = frames ? moving / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_StressFrameOfASquadFight)
    ->Args({10, 300})
    ->Args({50, 300})
    ->Args({100, 300})
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({100, 0})
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
