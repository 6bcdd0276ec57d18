// The tween system's per-frame cost with many running tweens, and the cost of making them.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenManager.h"

namespace bh {
namespace {

constexpr int kTweens = 1000;

// One tween pass over 1,000 float tweens (endless yoyo loops, so none ever finishes).
void BM_Update1000FloatTweens(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  TweenManager& tweens = Tweens(game);
  std::vector<float> values(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f + 0.001f * static_cast<float>(i))
        .SetEase(Ease::InOutSine)
        .SetLoops(-1, LoopType::Yoyo);
  }
  game.Frame();  // start values read
  for (auto _ : state) tweens.AfterLateUpdate();
  benchmark::DoNotOptimize(values.data());
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_Update1000FloatTweens)->Unit(benchmark::kMicrosecond);

// One tween pass over 1,000 world-position tweens of objects under a moving parent.
void BM_Update1000TransformMoveTweens(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  Transform* root = game.CreateGameObject("root")->GetTransform();
  for (int i = 0; i < kTweens; ++i) {
    Transform* t = game.CreateGameObject("mover", root)->GetTransform();
    DOMove(t, Vector3(static_cast<float>(i), 1.0f, 2.0f), 2.0f).SetLoops(-1, LoopType::Yoyo);
  }
  game.Frame();
  for (auto _ : state) Tweens(game).AfterLateUpdate();
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_Update1000TransformMoveTweens)->Unit(benchmark::kMicrosecond);

// Whole frames while 1,000 short scale tweens keep finishing and being replaced: making, running
// and freeing tween records.
void BM_Frame1000ShortScaleTweensReplaced(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  std::vector<Transform*> objects;
  for (int i = 0; i < kTweens; ++i) objects.push_back(game.CreateGameObject("pulse")->GetTransform());
  size_t next = 0;
  for (auto _ : state) {
    // About 1000 alive at any time: each lasts 0.25 s (15 frames), so replace 1/15 of them a frame.
    for (int i = 0; i < kTweens / 15; ++i) {
      DOScale(objects[next], 1.1f, 0.25f);
      next = (next + 1) % objects.size();
    }
    game.Frame();
  }
  state.SetItemsProcessed(state.iterations() * (kTweens / 15));
}
BENCHMARK(BM_Frame1000ShortScaleTweensReplaced)->Unit(benchmark::kMicrosecond);

// A 3-tween sequence played from start to end, made each time (the UI's title animation).
void BM_MakeAndPlayTitleSequence(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  Transform* t = game.CreateGameObject("title")->GetTransform();
  for (auto _ : state) {
    Sequence s = Tweens(game).CreateSequence();
    s.Append(DOScale(t, 1.2f, 0.3f).SetEase(Ease::OutBack))
        .Append(DOPunchScale(t, Vector3(0.2f, 0.2f, 0.2f), 0.3f, 5, 0.8f))
        .Join(DOMoveY(t, 50.0f, 0.6f).SetRelative());
    s.Complete();
  }
}
BENCHMARK(BM_MakeAndPlayTitleSequence)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
