// Per-frame costs of the audio model, the software mixer, particle effects and scene loads.
#include <benchmark/benchmark.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixingAudioBackend.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Game.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/SceneManager.h"

namespace bh {
namespace {

void BM_FrameWithPlayingSources(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  // The backend is set before any source plays, so every voice of the run starts on the software
  // mixer.
  AudioSystem::Of(game).SetBackend(std::make_unique<MixingAudioBackend>());
  AudioClips(game).Register(AudioClip::WithLength("Engine", 3.0f));
  AudioClips(game).Register(AudioClip::WithLength("Shot", 0.2f));
  std::vector<AudioSource*> sources;
  for (int i = 0; i < state.range(0); ++i) {
    auto* s = game.CreateGameObject("src")->AddComponent<AudioSource>();
    s->clip = "Engine";
    s->loop = true;
    s->spatialBlend = 1.0f;
    s->Play();
    sources.push_back(s);
  }
  int frame = 0;
  for (auto _ : state) {
    // A few one-shots and a volume change a frame, as a firefight does.
    sources[frame % sources.size()]->PlayOneShot("Shot");
    // The stride of 7 shares no factor with 32 or 256, so the volume changes reach every source
    // before one repeats. On frame 5 with 32 sources, source 35 % 32 = 3 gets volume 0.5.
    sources[(frame * 7) % sources.size()]->volume = (frame % 10) * 0.1f;
    game.Frame();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithPlayingSources)->Arg(32)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_MixerMix512Frames(benchmark::State& state) {
  MixingAudioBackend mixer(48000, 2);
  // One second of mono sound at 44.1 kHz, shared by all voices. The mixer runs at 48 kHz in
  // stereo, so the clip's rate differs from the output's even at pitch 1.
  auto clip =
      std::make_shared<const AudioClip>(AudioClip::FromSamples("tone", std::vector<float>(44100, 0.01f), 1, 44100));
  for (int i = 0; i < state.range(0); ++i) {
    VoiceStart v;
    // Voice ids start at 1, which leaves 0 unused.
    v.id = static_cast<VoiceId>(i + 1);
    v.clip = clip;
    v.loop = true;
    // Pitches run from 0.90 to 1.09 and repeat after 20 voices, so the voices read the shared clip
    // at different speeds. Pan starts at -1 and stops one step short of 1: with 8 voices the last
    // is at 0.75.
    v.pitch = 0.9f + 0.01f * static_cast<float>(i % 20);
    v.pan = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(state.range(0));
    mixer.StartVoice(v);
  }
  // Two floats per frame, to match the mixer's two channels; Mix takes the count in frames, not
  // floats.
  std::vector<float> out(512 * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 512 * state.range(0));
}
BENCHMARK(BM_MixerMix512Frames)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_FrameWithParticleSystems(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  for (int i = 0; i < state.range(0); ++i) {
    auto* ps = game.CreateGameObject("smoke")->AddComponent<ParticleSystem>();
    // 50 particles a second, each living 2 s, hold the count near 100. The item count below
    // multiplies by that 100, and the warm-up must outlast one lifetime, so change these values
    // together.
    ps->emissionRate = 50.0f;
    ps->startLifetime = 2.0f;
    ps->gravityModifier = 0.2f;
    ps->simulationSpace = ParticleSimulationSpace::World;
  }
  game.StepSeconds(2.5);  // steady state: about 100 particles each
  for (auto _ : state) game.Frame();
  state.SetItemsProcessed(state.iterations() * state.range(0) * 100);
}
BENCHMARK(BM_FrameWithParticleSystems)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_FrameWithMovingTrails(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  std::vector<Transform*> movers;
  for (int i = 0; i < state.range(0); ++i) {
    auto* t = game.CreateGameObject("missile")->AddComponent<TrailRenderer>();
    t->time = 1.0f;
    movers.push_back(t->GetTransform());
  }
  for (auto _ : state) {
    // The move comes before the frame, so each frame finds every missile 0.3 units further along
    // x.
    for (Transform* t : movers) t->Translate({0.3f, 0, 0}, Space::World);
    game.Frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithMovingTrails)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SingleSceneReload(benchmark::State& state) {
  Game game{GameOptions{.consoleLog = false}};
  const int objects = static_cast<int>(state.range(0));
  // The builder is kept and run again on later loads, so it captures the object count by value.
  // Its index 2 must match the one passed to LoadScene.
  Scenes(game).RegisterScene("Gameplay", 2, [objects](Game& g, Scene& s, std::string*) {
    GameObject* root = g.CreateGameObjectForBuild("Level", nullptr, &s);
    for (int i = 0; i < objects; ++i) {
      GameObject* go = g.CreateGameObjectForBuild("Prop", root->GetTransform(), &s);
      // With playOnAwake off, the load creates the sources without starting 500 sounds.
      go->AddComponent<AudioSource>()->playOnAwake = false;
    }
    return true;
  });
  for (auto _ : state) {
    Scenes(game).LoadScene(2);
    // The frame is timed together with the request, so any loading work left for the next frame is
    // counted too.
    game.Frame();
  }
  state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_SingleSceneReload)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
