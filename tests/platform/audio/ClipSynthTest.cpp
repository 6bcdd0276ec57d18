#include "platform/audio/ClipSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bh::test {
namespace {

using synth::kSampleRate;
using Samples = std::vector<float>;

constexpr size_t kRate = static_cast<size_t>(kSampleRate);

synth::MusicLoopRecipe FourBars(bool drums) {
  synth::MusicLoopRecipe s;
  s.bpm = 120.0f;
  s.chords = {{45, 52, 57, 60}, {41, 48, 53, 57}, {48, 52, 55, 60}, {43, 50, 55, 59}};
  s.drums = drums;
  s.arpeggioPerBeat = 4;
  return s;
}

float RmsOf(const Samples& s, size_t from, size_t to) {
  return synth::Rms(
      Samples(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to)));
}

struct OneShotCase {
  const char* name;
  std::function<Samples()> make;
  size_t expectedSamples;
  bool decays = true;  // louder early than late (hits); swells and held tunes are not
};

std::vector<OneShotCase> OneShots() {
  synth::PhraseRecipe stinger;
  stinger.bpm = 120.0f;  // half a second a beat
  stinger.timbre = synth::Timbre::Bright;
  stinger.release = 0.1f;
  stinger.notes = {{0, 1, 60, 1}, {1, 1, 64, 1}, {2, 2, 67, 1}};  // last note ends at 2 s
  synth::PhraseRecipe echoed = stinger;
  echoed.echoLevel = 0.5f;
  echoed.echoBeats = 0.5f;
  echoed.echoes = 2;  // two repeats a quarter second apart follow the last note
  synth::ClickRecipe triple;
  triple.repeats = 3;
  triple.gap = 0.1f;
  triple.decay = 0.01f;  // each click lasts 8 decays
  triple.tail = 0.05f;
  return {
      {"Gunshot", [] { return synth::Gunshot({}); }, kRate * 6 / 10},
      {"Explosion", [] { return synth::Explosion({}); }, kRate * 25 / 10},
      {"Impact", [] { return synth::Impact({.toneHz = 900.0f, .thudHz = 90.0f}); }, kRate * 3 / 10},
      {"Clicks", [triple] { return synth::Clicks(triple); }, kRate * (20 + 8 + 5) / 100},
      {"Cry", [] { return synth::Cry({}); }, kRate * 8 / 10},
      {"Whoosh", [] { return synth::Whoosh({}); }, kRate * 45 / 100, false},
      {"Phrase", [stinger] { return synth::Phrase(stinger); }, kRate * 21 / 10, false},
      {"PhraseWithEchoes", [echoed] { return synth::Phrase(echoed); }, kRate * 26 / 10, false},
  };
}

TEST(ClipSynthTest, OneShotsHaveTheirLengthStayInRangeDecayAndEndSilent) {
  for (const OneShotCase& c : OneShots()) {
    SCOPED_TRACE(c.name);
    const Samples s = c.make();
    ASSERT_EQ(s.size(), c.expectedSamples);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
    const float peak = synth::Peak(s);
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f) << "audible at full scale";
    // Starts from silence and stops exactly at it: no click at either end of a one-shot.
    EXPECT_LT(std::abs(s.front()), 0.05f);
    EXPECT_EQ(s.back(), 0.0f);
    // Louder in its first tenth than in its last fifth.
    if (c.decays) {
      EXPECT_GT(RmsOf(s, 0, s.size() / 10), 2.0f * RmsOf(s, s.size() * 8 / 10, s.size()));
    }
  }
}

struct LoopCase {
  const char* name;
  std::function<Samples()> make;
  size_t expectedSamples;
};

std::vector<LoopCase> Loops() {
  synth::PhraseRecipe loopPhrase;
  loopPhrase.bpm = 100.0f;  // 28800 samples a beat
  loopPhrase.loop = true;
  loopPhrase.lengthBeats = 4.0f;
  loopPhrase.release = 0.5f;
  loopPhrase.notes = {{0, 1, 64, 1}, {2, 2, 67, 1}};  // the last note rings on past the end
  synth::MusicLoopRecipe slow = FourBars(false);
  slow.bpm = 90.0f;  // 32000 samples a beat
  slow.arpeggioPerBeat = 2;
  return {
      {"MusicWithDrums", [] { return synth::MusicLoop(FourBars(true)); }, 16 * kRate / 2},
      {"MusicSlow", [slow] { return synth::MusicLoop(slow); }, 16 * 32000},
      // Steps closer than their own length: the last one rings across the seam.
      {"Footsteps", [] { return synth::Footsteps({.steps = 4, .interval = 0.1f}); }, kRate * 4 / 10},
      {"Engine", [] { return synth::EngineLoop({.seconds = 2.0f, .thumpsPerSecond = 12.0f}); }, 24 * 4000},
      {"LoopingPhrase", [loopPhrase] { return synth::Phrase(loopPhrase); }, 4 * 28800},
  };
}

TEST(ClipSynthTest, MusicLoopLengthIsKnownWithoutMakingIt) {
  synth::MusicLoopRecipe waltz = FourBars(false);
  waltz.beatsPerBar = 3;
  waltz.bpm = 137.0f;
  waltz.chords.pop_back();
  synth::MusicLoopRecipe silent = FourBars(false);
  silent.chords.clear();
  for (const synth::MusicLoopRecipe& r : {FourBars(true), waltz, silent})
    for (int rate : {kSampleRate, 22050})
      EXPECT_EQ(synth::MusicLoopFrames(r, rate), synth::MusicLoop(r, rate).size()) << rate;
}

TEST(ClipSynthTest, LoopsHaveExactLengthsAndJoinWithoutAStep) {
  constexpr size_t kWindow = 64;
  for (const LoopCase& c : Loops()) {
    SCOPED_TRACE(c.name);
    const Samples s = c.make();
    ASSERT_EQ(s.size(), c.expectedSamples);
    const float peak = synth::Peak(s);
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    // The step across the seam (last sample to first) is no bigger than the steps the signal
    // takes around it; a tail cut off at the end instead of wrapped shows as a jump here.
    float local = 0.0f;
    for (size_t i = s.size() - kWindow; i + 1 < s.size(); ++i) local = std::max(local, std::abs(s[i + 1] - s[i]));
    for (size_t i = 0; i + 1 < kWindow; ++i) local = std::max(local, std::abs(s[i + 1] - s[i]));
    const float seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, 2.0f * local + 1e-4f) << "seam " << seam << " local " << local;
    // And the loop is not silent where it joins (the check above would pass trivially).
    EXPECT_GT(RmsOf(s, s.size() - kRate / 20, s.size()), 0.005f);
  }
}

TEST(ClipSynthTest, SameSpecGivesSameSamplesAndTheSeedVariesThem) {
  const std::vector<std::pair<const char*, std::function<Samples(uint32_t)>>> seeded = {
      {"Gunshot", [](uint32_t seed) { return synth::Gunshot({.seed = seed}); }},
      {"Explosion", [](uint32_t seed) { return synth::Explosion({.seed = seed}); }},
      {"Impact", [](uint32_t seed) { return synth::Impact({.seed = seed}); }},
      {"Footsteps", [](uint32_t seed) { return synth::Footsteps({.seed = seed}); }},
      {"Music",
       [](uint32_t seed) {
         synth::MusicLoopRecipe s = FourBars(true);
         s.seed = seed;
         return synth::MusicLoop(s);
       }},
  };
  for (const auto& [name, make] : seeded) {
    SCOPED_TRACE(name);
    EXPECT_EQ(make(5), make(5));
    EXPECT_NE(make(5), make(6));
  }
}

TEST(ClipSynthTest, NotesSoundAtTheirPitch) {
  struct Case {
    int midi;
    float hz;
  };
  for (const Case& c : {Case{69, 440.0f}, Case{57, 220.0f}, Case{81, 880.0f}, Case{60, 261.63f}}) {
    SCOPED_TRACE(c.midi);
    EXPECT_NEAR(synth::MidiToHz(static_cast<float>(c.midi)), c.hz, 0.01f);
    synth::PhraseRecipe p;
    p.bpm = 60.0f;
    p.timbre = synth::Timbre::Sine;
    p.notes = {{0, 1, c.midi, 1}};
    const Samples s = synth::Phrase(p);
    // Rising zero crossings over the held half second from 0.25 s to 0.75 s.
    int crossings = 0;
    for (size_t i = kRate / 4; i < kRate * 3 / 4; ++i) crossings += s[i] <= 0.0f && s[i + 1] > 0.0f ? 1 : 0;
    EXPECT_NEAR(static_cast<float>(crossings), c.hz * 0.5f, 1.5f);
  }
}

TEST(ClipSynthTest, ExplosionDarkensAndGunshotCrackIsBrighterThanItsTail) {
  // Brightness as the mean step between samples relative to the level: high frequencies step more.
  const auto brightness = [](const Samples& s, size_t from, size_t to) {
    double steps = 0.0, level = 0.0;
    for (size_t i = from; i + 1 < to; ++i) {
      steps += std::abs(s[i + 1] - s[i]);
      level += std::abs(s[i]);
    }
    return steps / std::max(1e-9, level);
  };
  const Samples boom = synth::Explosion({});
  EXPECT_GT(brightness(boom, 0, kRate / 20), 2.0 * brightness(boom, kRate, kRate * 3 / 2));
  const Samples shot = synth::Gunshot({});
  EXPECT_GT(brightness(shot, 0, kRate / 200), 2.0 * brightness(shot, kRate / 5, kRate * 3 / 10));
}

TEST(ClipSynthTest, LayerFadeAndNormalizeHelpers) {
  Samples base(10, 0.1f);
  synth::Layer(base, Samples(8, 0.5f), 2.0f, 5.0f / kSampleRate);
  ASSERT_EQ(base.size(), 13u);
  EXPECT_FLOAT_EQ(base[4], 0.1f);
  EXPECT_FLOAT_EQ(base[5], 1.1f);
  EXPECT_FLOAT_EQ(base[12], 1.0f);

  synth::NormalizePeak(base, 0.5f);
  EXPECT_FLOAT_EQ(synth::Peak(base), 0.5f);
  Samples silent(4, 0.0f);
  synth::NormalizePeak(silent, 0.9f);
  EXPECT_EQ(silent, Samples(4, 0.0f));

  Samples tone(100, 1.0f);
  synth::FadeOut(tone, 10.0f / kSampleRate);
  EXPECT_FLOAT_EQ(tone[89], 1.0f);
  EXPECT_FLOAT_EQ(tone[90], 1.0f);
  EXPECT_FLOAT_EQ(tone[99], 0.0f);
  for (size_t i = 90; i < 99; ++i) EXPECT_GE(tone[i], tone[i + 1]);
}

TEST(ClipSynthTest, NoiseIsDeterministicBoundedAndRoughlyCentred) {
  synth::NoiseSource a(42), b(42), zero(0);
  double sum = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const float v = a.Next();
    ASSERT_EQ(v, b.Next());
    ASSERT_GE(v, -1.0f);
    ASSERT_LT(v, 1.0f);
    sum += v;
    ASSERT_NE(zero.Next(), zero.Next()) << "a zero seed must not stick at zero";
  }
  EXPECT_NEAR(sum / 100000.0, 0.0, 0.01);
}

}  // namespace
}  // namespace bh::test
