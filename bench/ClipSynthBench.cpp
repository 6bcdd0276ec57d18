// Start-up cost of the synthesised sounds: the generators the desktop game runs for its clips.
#include <benchmark/benchmark.h>

#include "platform/audio/ClipSynth.h"

namespace bh {
namespace {

void BM_SynthGunshot(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(synth::Gunshot({}));
}
BENCHMARK(BM_SynthGunshot)->Unit(benchmark::kMillisecond);

void BM_SynthExplosion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(synth::Explosion({.seconds = 3.0f}));
}
BENCHMARK(BM_SynthExplosion)->Unit(benchmark::kMillisecond);

void BM_SynthReloadClicks(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(synth::Clicks({.repeats = 3}));
}
BENCHMARK(BM_SynthReloadClicks)->Unit(benchmark::kMillisecond);

/// Four bars at 120 bpm (8 s): pad, bass, sixteenth-note arpeggio and drums.
void BM_SynthMusicLoop(benchmark::State& state) {
  synth::MusicLoopRecipe s;
  s.bpm = 120.0f;
  s.chords = {{45, 52, 57, 60}, {41, 48, 53, 57}, {48, 52, 55, 60}, {43, 50, 55, 59}};
  s.arpeggioPerBeat = 4;
  s.drums = true;
  for (auto _ : state) benchmark::DoNotOptimize(synth::MusicLoop(s));
}
BENCHMARK(BM_SynthMusicLoop)->Unit(benchmark::kMillisecond);

void BM_SynthEngineLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(synth::EngineLoop({}));
}
BENCHMARK(BM_SynthEngineLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bh
