// The camera rig's costs: projecting points (the crosshair projects every aim point each frame),
// a frame of many following virtual cameras with a brain, and sampling long cutscene tracks.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraImpulseListener.h"
#include "platform/camera/CameraImpulseSource.h"
#include "platform/camera/CutsceneTrack.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"

namespace bh {
namespace {

void BM_WorldToScreenPoint(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  auto* camera = game.CreateGameObject("cam")->AddComponent<Camera>();
  // A pitch of 10 and a yaw of 20 degrees, away from the origin, keep the view transform from
  // being a trivial one.
  camera->GetTransform()->SetPositionAndRotation({1, 2, -5}, Quaternion::Euler(10, 20, 0));
  std::vector<Vector3> points;
  // The points form a grid of 16 by 16: x from -8 to 7, height from 0 to 7.5, and depth growing
  // with the index from 10 to 35.5.
  for (int i = 0; i < 256; ++i)
    points.push_back({static_cast<float>(i % 16) - 8.0f, static_cast<float>(i / 16) * 0.5f, 10.0f + i * 0.1f});
  for (auto _ : state)
    for (const Vector3& p : points) benchmark::DoNotOptimize(camera->WorldToScreenPoint(p));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_WorldToScreenPoint);

void BM_ScreenPointToRay(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  auto* camera = game.CreateGameObject("cam")->AddComponent<Camera>();
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(camera->ScreenPointToRay({x, 360.0f, 0.0f}));
    // x climbs to 1281 before it returns to 0, so the ray sweeps across the screen on a fixed row.
    x = x > 1280.0f ? 0.0f : x + 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenPointToRay);

// A frame with N third-person virtual cameras (damped, composing on a moving target), one of them
// live, a brain blending between them and a shake running.
void BM_CameraFrame(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  GameObject* main = game.CreateGameObject("Main Camera");
  main->SetTag("MainCamera");
  main->AddComponent<Camera>();
  auto* brain = main->AddComponent<CameraBrain>();
  // A blend lasts half a second, the same as the gap between takeovers at 60 frames a second, so
  // the brain is blending for nearly the whole run.
  brain->defaultBlend = 0.5f;
  main->AddComponent<CameraImpulseListener>();
  Transform* player = game.CreateGameObject("player")->GetTransform();
  Transform* enemy = game.CreateGameObject("enemy")->GetTransform();
  enemy->SetPosition({3, 1, 20});
  std::vector<VirtualCamera*> cams;
  for (int i = 0; i < state.range(0); ++i) {
    auto* v = game.CreateGameObject("vcam")->AddComponent<VirtualCamera>();
    v->follow.Reset(player);
    v->lookAt.Reset(enemy);
    // Equal priorities leave the choice of live camera to the order in the queue, which is what
    // MoveToTopOfPrioritySubqueue changes below.
    v->priority = 10;
    cams.push_back(v);
  }
  auto* source = game.CreateGameObject("blast")->AddComponent<CameraImpulseSource>();
  // One untimed frame takes the first-frame work of the new components out of the measurement.
  game.Frame();
  int frame = 0;
  for (auto _ : state) {
    player->SetPosition({0, 0, static_cast<float>(frame) * 0.01f});
    // Frame 0 counts as well, so the run opens with a takeover and a shake. Frame 60 picks camera
    // 2, and with 8 cameras the cycle starts over at frame 240.
    if (frame % 30 == 0) {
      // Twice a second another camera takes over (a blend) and something explodes.
      cams[static_cast<size_t>(frame / 30) % cams.size()]->MoveToTopOfPrioritySubqueue();
      source->GenerateImpulse();
    }
    game.Frame();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CameraFrame)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_CutsceneTrackEvaluate(benchmark::State& state) {
  CutsceneTrack track;
  // The second argument picks the interpolation, 0 for linear and 1 for smooth; the first is the
  // number of keys.
  track.interpolation = state.range(1) ? CutsceneInterpolation::Smooth : CutsceneInterpolation::Linear;
  for (int i = 0; i < state.range(0); ++i) {
    CutsceneKey k;
    // Keys are added in rising time, 0.1 apart: 16 keys end at 1.5 and 4096 keys at 409.5.
    // Comparing the two shows how the cost of finding a key grows with the track's length.
    k.time = static_cast<float>(i) * 0.1f;
    k.position = {static_cast<float>(i), static_cast<float>(i % 7), 0};
    k.rotation = {0, static_cast<float>(i * 3), 0};
    track.keys.push_back(k);
  }
  const float end = track.EndTime();
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(track.Evaluate(t));
    // The step is no whole fraction of the key spacing, so about eight samples fall in each gap,
    // at shifting places. Past the end, time returns to 0.
    t += 0.0123f;
    if (t > end) t = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CutsceneTrackEvaluate)->Args({16, 0})->Args({16, 1})->Args({4096, 0})->Args({4096, 1});

}  // namespace
}  // namespace bh
