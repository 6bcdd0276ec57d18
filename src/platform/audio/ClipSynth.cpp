/*
 * Turns recipes into single-channel float samples: gunshots, explosions, impacts, clicks, phrases,
 * music loops, footsteps, engines, cries and whooshes. Each generator first works out its buffer
 * length, returns that buffer silent while a LengthOnly lives on the thread, then mixes table
 * oscillators and filtered noise into it and scales the result to a fixed peak. Because of that
 * last step, the levels in a recipe set the balance between layers, not the loudness. One-off
 * sounds end with a fade to zero; looping ones skip it and are built so that their end runs on
 * into their start. Noise comes from a generator seeded by the recipe, so adding, removing or
 * reordering draws changes the sounds that follow.
 */
#include "platform/audio/ClipSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace bh::synth {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Set while a LengthOnly lives on this thread.
thread_local bool tLengthOnly = false;

// Rounds to the nearest sample, so 0.25 s at 44100 gives 11025. Negative seconds give 0, which
// keeps the cast to an unsigned type in range.
size_t SamplesFor(float seconds, int rate) {
  return static_cast<size_t>(std::max(0.0, std::round(static_cast<double>(std::max(0.0f, seconds)) * rate)));
}

/// One-pole low-pass; its complement is a gentle high-pass.
struct OnePole {
  // The share of the distance to the input covered per sample: a 900 Hz cutoff at 44100 gives 1 -
  // exp(-0.128), about 0.12.
  float a = 1.0f;
  float y = 0.0f;
  OnePole(float cutoff, int rate) { SetCutoff(cutoff, rate); }
  // Replaces the coefficient and keeps the state y, so the cutoff can move in the middle of a
  // sound without a jump.
  void SetCutoff(float cutoff, int rate) {
    a = 1.0f -
        std::exp(-kTwoPi * std::clamp(cutoff, 1.0f, 0.45f * static_cast<float>(rate)) / static_cast<float>(rate));
  }
  float Low(float x) { return y += a * (x - y); }
  // Goes through Low and so advances the same state. Call either Low or High once per sample, not
  // both, or the filter runs at double speed.
  float High(float x) { return x - Low(x); }
};

/// State-variable filter (trapezoidal form): stable while its cutoff moves.
struct Svf {
  float a1 = 0, a2 = 0, a3 = 0, k = 1;
  // The two integrator memories. Set leaves them alone, which lets a sweep change the coefficients
  // between samples.
  float ic1 = 0, ic2 = 0;
  float low = 0, band = 0;
  Svf(float cutoff, float q, int rate) { Set(cutoff, q, rate); }
  void Set(float cutoff, float q, int rate) {
    // The upper limit stays below half the sample rate, where the tangent on the next line would
    // grow without bound.
    const float fc = std::clamp(cutoff, 5.0f, 0.45f * static_cast<float>(rate));
    const float g = std::tan(std::numbers::pi_v<float> * fc / static_cast<float>(rate));
    // Damping is the inverse of q, and the floor of 0.05 caps it at 20. The band output has a gain
    // of about q at the cutoff, so a higher q is louder as well as narrower.
    k = 1.0f / std::max(0.05f, q);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  // Advances the filter by one sample and leaves the results in low and band; read them after the
  // call.
  void Run(float x) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
  }
};

/// exp(-t / seconds) sample by sample, by a constant factor instead of an exp call per sample.
struct Decay {
  float value = 1.0f;
  float factor = 0.0f;
  // The first Next returns 1, and the value falls to about 0.37 after 'seconds'. With 0.09 s at
  // 44100 that takes 3969 samples. Zero or negative seconds give 1 once and then 0.
  Decay(float seconds, int rate)
      : factor(seconds > 0.0f ? std::exp(-1.0f / (seconds * static_cast<float>(rate))) : 0.0f) {}
  float Next() {
    const float v = value;
    value *= factor;
    return v;
  }
};

/// A phase in cycles kept in [0, 1).
struct Phase {
  double value = 0.0;
  // Returns the phase from before the step, so a note starts at phase 0.
  double Advance(double step) {
    const double v = value;
    value += step;
    // Below a step of 1 the sum stays under 2 and one subtraction is enough: 0.9 + 0.25 becomes
    // 0.15. Larger steps need floor. Negative steps are not wrapped, so the frequency must not be
    // negative.
    if (value >= 1.0) value = step < 1.0 ? value - 1.0 : value - std::floor(value);
    return v;
  }
};

constexpr size_t kTableSize = 2048;
using Table = std::array<float, kTableSize + 1>;  // one guard sample for interpolation

// Sums sine harmonics into one cycle; amps[h] is the strength of harmonic h + 1. The short lists
// limit aliasing: twelve harmonics stay under half of a 44100 rate up to a fundamental of about
// 1837 Hz.
Table BuildTable(Timbre timbre) {
  std::vector<float> amps;
  switch (timbre) {
    case Timbre::Sine:
      amps = {1.0f};
      break;
    case Timbre::Soft:
      amps = {1.0f, 0.35f, 0.15f, 0.06f};
      break;
    case Timbre::Bass:
      amps = {1.0f, 0.3f, 0.12f};
      break;
    case Timbre::Bright:
    case Timbre::Pluck:
      for (int h = 1; h <= 12; ++h) amps.push_back(1.0f / static_cast<float>(h));
      break;
    case Timbre::Square:
      for (int h = 1; h <= 11; ++h) amps.push_back(h % 2 == 1 ? 1.0f / static_cast<float>(h) : 0.0f);
      break;
  }
  Table t{};
  float peak = 0.0f;
  for (size_t i = 0; i < kTableSize; ++i) {
    const float phase = kTwoPi * static_cast<float>(i) / static_cast<float>(kTableSize);
    float v = 0.0f;
    for (size_t h = 0; h < amps.size(); ++h) v += amps[h] * std::sin(phase * static_cast<float>(h + 1));
    t[i] = v;
    peak = std::max(peak, std::abs(v));
  }
  // Scales each timbre to a peak of 1. A new timbre needs its own case above, since an empty
  // amplitude list would leave the peak at 0 and make this a division by zero.
  for (size_t i = 0; i < kTableSize; ++i) t[i] /= peak;
  // The guard repeats the first sample, so interpolation from the last entry leads back to the
  // start of the cycle.
  t[kTableSize] = t[0];
  return t;
}

// Builds the tables on the first call and keeps them for the rest of the run. The list is indexed
// by the numeric value of the timbre, so its order must follow the enum's.
const Table& TableOf(Timbre timbre) {
  static const std::array<Table, 6> tables = {BuildTable(Timbre::Sine),   BuildTable(Timbre::Soft),
                                              BuildTable(Timbre::Bright), BuildTable(Timbre::Pluck),
                                              BuildTable(Timbre::Bass),   BuildTable(Timbre::Square)};
  return tables[static_cast<size_t>(timbre)];
}

/// The table at a phase in [0, 1).
float Lookup(const Table& t, double phase) {
  const double p = phase * static_cast<double>(kTableSize);
  // A phase of 0.25 lands on entry 512. The cap keeps i + 1 on the guard sample even for a phase
  // of exactly 1.
  const size_t i = std::min(static_cast<size_t>(p), kTableSize - 1);
  const float f = static_cast<float>(p - static_cast<double>(i));
  return t[i] + (t[i + 1] - t[i]) * f;
}

float SineAt(double phase) { return Lookup(TableOf(Timbre::Sine), phase); }

/// Adds 'value' at 'index' of 'out': wrapped around for loops, dropped past the end otherwise.
inline void Put(std::vector<float>& out, size_t index, float value, bool wrap) {
  // Also protects the modulo below from a size of zero.
  if (out.empty()) return;
  if (wrap) {
    // Adds instead of assigning, so overlapping notes and hits mix. The modulo runs only for an
    // index past the end.
    out[index < out.size() ? index : index % out.size()] += value;
  } else if (index < out.size()) {
    out[index] += value;
  }
}

// Lengths in samples. The attack lies inside the note rather than before it, so a note lasts hold
// + release.
struct ToneShape {
  size_t attack = 1;
  size_t hold = 0;
  size_t release = 1;
};

/// One note of a timbre: linear attack, held, then a smooth release to zero.
void RenderTone(std::vector<float>& out, size_t start, const ToneShape& shape, float hz, Timbre timbre, float gain,
                bool wrap, int rate) {
  const Table& table = TableOf(timbre);
  // Cycles per sample: 440 Hz at 44100 advances by about 0.00998.
  const double step = static_cast<double>(hz) / rate;
  const size_t total = shape.hold + shape.release;
  OnePole mellow(hz * 9.0f, rate);
  Decay fade(0.4f, rate);
  Decay brightness(1.0f / 9.0f, rate);
  Phase phase;
  const float attackStep = 1.0f / static_cast<float>(std::max<size_t>(1, shape.attack));
  const float releaseStep = 1.0f / static_cast<float>(std::max<size_t>(1, shape.release));
  for (size_t i = 0; i < total; ++i) {
    float env = std::min(1.0f, static_cast<float>(i) * attackStep);
    if (i >= shape.hold) {
      // Falls from 1 at the end of the hold to 1 / release on the last sample. Squaring it brings
      // that last step close to zero, 0.0001 for a release of 100 samples.
      const float r = 1.0f - static_cast<float>(i - shape.hold) * releaseStep;
      env *= r * r;
    }
    float v = Lookup(table, phase.Advance(step));
    // A pluck loses brightness faster than loudness: the filter closes with a time constant of 1/9
    // s, the level with 0.4 s.
    if (timbre == Timbre::Pluck) {
      const float b = brightness.Next();
      // Recomputed each 32 samples to save exp calls, while brightness still advances per sample.
      // The cutoff moves from 11.5 times the note's frequency towards 1.5 times, or 5060 Hz
      // towards 660 Hz for a 440 Hz note.
      if ((i & 31) == 0) mellow.SetCutoff(hz * (1.5f + 10.0f * b), rate);
      v = mellow.Low(v) * fade.Next();
    }
    Put(out, start + i, v * env * gain, wrap);
  }
}

/// A kick drum: a sine that drops in pitch, decaying.
void RenderKick(std::vector<float>& out, size_t start, float gain, int rate) {
  const size_t n = SamplesFor(0.25f, rate);
  Phase phase;
  Decay drop(0.03f, rate), decay(0.09f, rate);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    // Drops from 120 Hz towards 45 Hz. Phase accumulates the changing step, so the sweep leaves no
    // jumps in the wave.
    const float hz = 45.0f + 75.0f * drop.Next();
    const float env =
        std::min(1.0f, t / 0.002f) * decay.Next() * (1.0f - static_cast<float>(i) / static_cast<float>(n));
    Put(out, start + i, SineAt(phase.Advance(static_cast<double>(hz) / rate)) * env * gain, true);
  }
}

/// A noise hit (snare, hat, footstep grit): band-passed noise with an exponential decay.
void RenderNoiseHit(std::vector<float>& out, size_t start, float seconds, float decay, float bandHz, float q,
                    float gain, NoiseSource& noise, bool wrap, int rate) {
  // Draws one noise value per sample from the caller's generator, even for samples that Put drops.
  // Changing the length of a hit therefore alters the later noise of the same sound.
  const size_t n = SamplesFor(seconds, rate);
  Svf f(bandHz, q, rate);
  Decay fall(decay, rate);
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    f.Run(noise.Next());
    // A 1 ms rise avoids a click at the start; the linear factor brings the exponential tail down
    // to nearly zero by the last sample.
    const float env = std::min(1.0f, t / 0.001f) * fall.Next() * (1.0f - static_cast<float>(i) / static_cast<float>(n));
    Put(out, start + i, f.band * env * gain, wrap);
  }
}

// A whole number of samples, so that bars and loops built from beats line up exactly: 130 bpm at
// 44100 gives 20354. Tempos below 1 count as 1.
size_t SamplesPerBeat(float bpm, int rate) {
  return static_cast<size_t>(std::max(1.0, std::round(60.0 * rate / std::max(1.0f, bpm))));
}

}  // namespace

// A state of zero would stay zero through the shifts and XORs in Unit, so seed 0 is replaced by a
// nonzero constant.
NoiseSource::NoiseSource(uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}

// Spreads Unit over [-1, 1).
float NoiseSource::Next() { return Unit() * 2.0f - 1.0f; }

float NoiseSource::Unit() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits divided by 2^24. A float holds 24 bits exactly, so the result never rounds up
  // to 1.
  return static_cast<float>(state_ >> 8) / 16777216.0f;
}

// Note 69 is 440 Hz and 12 semitones double the frequency, so note 57 gives 220 Hz.
float MidiToHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

float Peak(const std::vector<float>& samples) {
  float p = 0.0f;
  for (float s : samples) p = std::max(p, std::abs(s));
  return p;
}

float Rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0.0f;
  // Summed in double, because a float total would lose small squares over a long buffer.
  double sum = 0.0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

void NormalizePeak(std::vector<float>& samples, float peak) {
  const float p = Peak(samples);
  // A silent or empty buffer has no peak to scale by and stays as it is.
  if (p <= 0.0f) return;
  const float g = peak / p;
  for (float& s : samples) s *= g;
}

void FadeOut(std::vector<float>& samples, float seconds, int rate) {
  const size_t n = std::min(samples.size(), SamplesFor(seconds, rate));
  if (n == 0) return;
  const size_t first = samples.size() - n;
  for (size_t i = 0; i < n; ++i) {
    // From 1 at the first faded sample to exactly 0 at the last one.
    const float x = static_cast<float>(i) / static_cast<float>(std::max<size_t>(1, n - 1));
    // Half a cosine, flat at both ends: the middle of the fade is at 0.5, and the level meets the
    // unfaded part without a corner.
    samples[first + i] *= 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * x));
  }
}

void Layer(std::vector<float>& base, const std::vector<float>& layer, float gain, float offsetSeconds, int rate) {
  const size_t offset = SamplesFor(offsetSeconds, rate);
  // Grows the base when the layer reaches past its end and never shortens it. A layer of 10000
  // samples at offset 22050 stretches a base of 30000 to 32050. The sum is not rescaled and may
  // exceed 1.
  if (base.size() < offset + layer.size()) base.resize(offset + layer.size(), 0.0f);
  for (size_t i = 0; i < layer.size(); ++i) base[offset + i] += layer[i] * gain;
}

// Remembers the previous flag so that scopes can nest: an inner one ending leaves the outer one in
// force. The flag is per thread, so create and destroy a scope on the same thread.
LengthOnly::LengthOnly() : outer_(tLengthOnly) { tLengthOnly = true; }
LengthOnly::~LengthOnly() { tLengthOnly = outer_; }

// Mixes a high-passed crack, a low-passed body, a darker tail and a sine thump, each with its own
// decay.
std::vector<float> Gunshot(const GunshotRecipe& recipe, int rate) {
  std::vector<float> out(SamplesFor(recipe.seconds, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  OnePole crackFilter(recipe.crackCutoff, rate);
  OnePole bodyFilter(recipe.bodyCutoff, rate);
  OnePole tailFilter(900.0f, rate);
  Phase phase;
  Decay crackFall(recipe.crackDecay, rate), bodyFall(recipe.bodyDecay, rate), tailFall(recipe.tailDecay, rate);
  Decay drop(0.02f, rate), thumpFall(recipe.thumpDecay, rate);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    // One noise value feeds the three noise layers, so they come from the same burst and one draw
    // is used per sample.
    const float n = noise.Next();
    const float crack = crackFilter.High(n) * crackFall.Next();
    const float body = bodyFilter.Low(n) * 1.6f * bodyFall.Next();
    const float tail = tailFilter.Low(n) * 3.0f * recipe.tailLevel * tailFall.Next();
    // Starts at twice thumpHz and settles towards it with a time constant of 0.02 s.
    const float hz = recipe.thumpHz * (1.0f + drop.Next());
    const float thump = SineAt(phase.Advance(static_cast<double>(hz) / rate)) * recipe.thumpLevel * thumpFall.Next();
    // A 0.5 ms ramp from zero, about 22 samples at 44100, removes the step at the start.
    const float attack = std::min(1.0f, t / 0.0005f);
    out[i] = attack * (crack + body + tail + thump);
  }
  NormalizePeak(out, 0.95f);
  // At most a fifth of the sound, so a short shot is not mostly fade: 0.1 s gets 0.02 s.
  FadeOut(out, std::min(0.05f, recipe.seconds * 0.2f), rate);
  return out;
}

// Noise through a closing low-pass makes the blast, over a falling sine rumble and a short crack;
// small noise hits are then scattered on top.
std::vector<float> Explosion(const ExplosionRecipe& recipe, int rate) {
  std::vector<float> out(SamplesFor(recipe.seconds, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  Svf body(recipe.startCutoff, 0.8f, rate);
  OnePole crackFilter(2000.0f, rate);
  Phase phase;
  Decay close(0.35f, rate), fall(recipe.decay, rate), drop(0.3f, rate), rumbleFall(recipe.decay * 1.3f, rate);
  Decay crackFall(0.015f, rate);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    const float closing = close.Next();
    // The cutoff glides from startCutoff towards endCutoff as 'closing' falls from 1. Updating
    // each 32 samples saves tan calls, and the filter state carries over between updates.
    if ((i & 31) == 0) body.Set(recipe.endCutoff + (recipe.startCutoff - recipe.endCutoff) * closing, 0.8f, rate);
    const float n = noise.Next();
    body.Run(n);
    const float env = std::min(1.0f, t / 0.004f) * fall.Next();
    const float hz = recipe.rumbleHz * (1.0f + 0.6f * drop.Next());
    const float rumble = SineAt(phase.Advance(static_cast<double>(hz) / rate)) * recipe.rumbleLevel * rumbleFall.Next();
    const float crack = crackFilter.High(n) * 0.8f * crackFall.Next();
    // Staggered attacks let the crack lead: 0.5 ms for the whole mix, 4 ms for the blast and 10 ms
    // for the rumble.
    out[i] = std::min(1.0f, t / 0.0005f) * (body.low * 1.5f * env + rumble * std::min(1.0f, t / 0.01f) + crack);
  }
  // Debris crackles scattered over the first moments.
  for (int c = 0; c < recipe.crackles; ++c) {
    const float at = 0.03f + noise.Unit() * recipe.crackleWindow;
    // Later crackles tend to be quieter. The draws for time, gain and band stand in separate
    // statements, which fixes their order; several in one argument list could be evaluated in any
    // order.
    const float gain = 0.15f + 0.35f * noise.Unit() * std::exp(-at / recipe.crackleWindow);
    RenderNoiseHit(out, SamplesFor(at, rate), 0.04f, 0.006f, 1500.0f + 3000.0f * noise.Unit(), 1.0f, gain, noise, false,
                   rate);
  }
  NormalizePeak(out, 0.95f);
  FadeOut(out, std::min(0.3f, recipe.seconds * 0.2f), rate);
  return out;
}

// Band-passed noise for the contact, plus an optional ringing tone and an optional thud. A
// frequency of 0 or less leaves out that layer.
std::vector<float> Impact(const ImpactRecipe& recipe, int rate) {
  std::vector<float> out(SamplesFor(recipe.seconds, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  Svf band(recipe.bandHz, recipe.bandQ, rate);
  Phase tonePhase, thudPhase;
  Decay noiseFall(recipe.noiseDecay, rate), toneFall(recipe.toneDecay, rate), thudFall(recipe.thudDecay, rate);
  Decay drop(0.015f, rate);
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    band.Run(noise.Next());
    float v = band.band * 2.0f * noiseFall.Next();
    if (recipe.toneHz > 0.0f) {
      v += SineAt(tonePhase.Advance(static_cast<double>(recipe.toneHz) / rate)) * recipe.toneLevel * toneFall.Next();
    }
    if (recipe.thudHz > 0.0f) {
      // The thud starts at 1.5 times its frequency and drops quickly towards it.
      const float hz = recipe.thudHz * (1.0f + 0.5f * drop.Next());
      v += SineAt(thudPhase.Advance(static_cast<double>(hz) / rate)) * recipe.thudLevel * thudFall.Next();
    }
    out[i] = v * std::min(1.0f, t / 0.0005f);
  }
  NormalizePeak(out, 0.9f);
  FadeOut(out, std::min(0.03f, recipe.seconds * 0.2f), rate);
  return out;
}

std::vector<float> Clicks(const ClickRecipe& recipe, int rate) {
  const int repeats = std::max(1, recipe.repeats);
  // Eight time constants bring the decay to about 0.0003, so little is lost where the click ends.
  // The 4 ms floor keeps very short decays audible.
  const float clickSeconds = std::max(0.004f, recipe.decay * 8.0f);
  // Three clicks with a gap of 0.1 s, a decay of 0.005 s and a tail of 0.05 s take 0.2 + 0.04 +
  // 0.05 = 0.29 s.
  std::vector<float> out(SamplesFor(recipe.gap * static_cast<float>(repeats - 1) + clickSeconds + recipe.tail, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  float hz = recipe.toneHz;
  for (int r = 0; r < repeats; ++r) {
    const size_t start = SamplesFor(recipe.gap * static_cast<float>(r), rate);
    const size_t n = SamplesFor(clickSeconds, rate);
    // Filter, phase and decays restart per click, while the noise runs on, so the clicks share a
    // shape but differ in grit.
    OnePole hp(3000.0f, rate);
    Phase phase;
    Decay toneFall(recipe.decay, rate), gritFall(recipe.decay * 0.4f, rate);
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(rate);
      const float tone = SineAt(phase.Advance(static_cast<double>(hz) / rate)) * toneFall.Next();
      const float grit = hp.High(noise.Next()) * recipe.noiseLevel * gritFall.Next();
      const float edge = std::min(1.0f, t / 0.0003f) * (1.0f - static_cast<float>(i) / static_cast<float>(n));
      Put(out, start + i, (tone + grit) * edge, false);
    }
    // Compounds from click to click: a pitchStep of 1.5 takes 1000 Hz to 1500 and then 2250.
    hz *= recipe.pitchStep;
  }
  NormalizePeak(out, 0.8f);
  FadeOut(out, 0.005f, rate);
  return out;
}

std::vector<float> Phrase(const PhraseRecipe& recipe, int rate) {
  const size_t beat = SamplesPerBeat(recipe.bpm, rate);
  const size_t release = std::max<size_t>(1, SamplesFor(recipe.release, rate));
  const size_t attack = std::max<size_t>(1, SamplesFor(recipe.attack, rate));
  const size_t echoDelay = static_cast<size_t>(std::round(recipe.echoBeats * static_cast<float>(beat)));
  const int echoes = recipe.echoLevel > 0.0f ? std::max(0, recipe.echoes) : 0;
  size_t length = 0;
  if (recipe.loop) {
    // A loop's length comes from lengthBeats alone. Notes, releases and echoes that run past it
    // wrap to the start.
    length = static_cast<size_t>(std::round(recipe.lengthBeats * static_cast<float>(beat)));
  } else {
    for (const Note& n : recipe.notes) {
      const size_t end = static_cast<size_t>(std::round((n.beat + n.beats) * static_cast<float>(beat))) + release;
      // Leaves room for the release and the last echo. At 120 bpm and 44100, a one-beat note at
      // beat 2 with a release of 4410 samples and two half-beat echoes ends at 66150 + 4410 +
      // 22050 = 92610.
      length = std::max(length, end + static_cast<size_t>(echoes) * echoDelay);
    }
  }
  std::vector<float> out(length);
  if (tLengthOnly) return out;
  // Capped at 0.9 so that each echo is weaker than the one before.
  const float echoLevel = std::clamp(recipe.echoLevel, 0.0f, 0.9f);
  for (const Note& n : recipe.notes) {
    ToneShape shape;
    shape.attack = attack;
    shape.hold = static_cast<size_t>(std::round(n.beats * static_cast<float>(beat)));
    shape.release = release;
    const size_t start = static_cast<size_t>(std::round(n.beat * static_cast<float>(beat)));
    float gain = n.velocity;
    // Pass 0 is the note itself and the others are its echoes. A velocity of 0.8 with an echo
    // level of 0.5 plays at 0.8, 0.4 and 0.2.
    for (int e = 0; e <= echoes; ++e) {
      RenderTone(out, start + static_cast<size_t>(e) * echoDelay, shape, MidiToHz(static_cast<float>(n.midi)),
                 recipe.timbre, gain, recipe.loop, rate);
      gain *= echoLevel;
    }
  }
  NormalizePeak(out, 0.85f);
  // Fading a loop would put a dip at the seam.
  if (!recipe.loop) FadeOut(out, 0.01f, rate);
  return out;
}

// One bar per chord. Four chords of four beats at 120 bpm and 44100 make 352800 frames, or 8 s.
// MusicLoop sizes its buffer with this, so its bar length must be computed the same way.
size_t MusicLoopFrames(const MusicLoopRecipe& recipe, int rate) {
  return SamplesPerBeat(recipe.bpm, rate) * static_cast<size_t>(std::max(1, recipe.beatsPerBar)) * recipe.chords.size();
}

std::vector<float> MusicLoop(const MusicLoopRecipe& recipe, int rate) {
  const size_t beat = SamplesPerBeat(recipe.bpm, rate);
  const int beatsPerBar = std::max(1, recipe.beatsPerBar);
  const size_t bar = beat * static_cast<size_t>(beatsPerBar);
  std::vector<float> out(MusicLoopFrames(recipe, rate));
  if (tLengthOnly) return out;
  if (out.empty()) return out;
  NoiseSource noise(recipe.seed);
  for (size_t b = 0; b < recipe.chords.size(); ++b) {
    const std::vector<int>& chord = recipe.chords[b];
    // An empty chord starts nothing in its bar, drums included, though earlier notes may ring into
    // it. Skipping it also protects chord.front() and the modulo by chord.size() below.
    if (chord.empty()) continue;
    const size_t barStart = b * bar;
    // Pad: the whole chord, its release overlapping the next bar (wrapping past the last one).
    ToneShape pad{SamplesFor(0.12f, rate), bar, SamplesFor(0.35f, rate)};
    for (int m : chord)
      RenderTone(out, barStart, pad, MidiToHz(static_cast<float>(m)), Timbre::Soft, recipe.padLevel, true, rate);
    // Bass: the root an octave down on the bar's strong beats.
    const int bassEvery = std::max(1, beatsPerBar / 2);
    // Four beats give bass notes on beats 0 and 2; three beats give one on each beat.
    for (int k = 0; k < beatsPerBar; k += bassEvery) {
      // The hold stops 0.06 s early and the release takes 0.08 s, so a note overlaps the next by
      // just 0.02 s.
      ToneShape bass{SamplesFor(0.01f, rate), beat * static_cast<size_t>(bassEvery) - SamplesFor(0.06f, rate),
                     SamplesFor(0.08f, rate)};
      RenderTone(out, barStart + static_cast<size_t>(k) * beat, bass, MidiToHz(static_cast<float>(chord.front() - 12)),
                 Timbre::Bass, recipe.bassLevel, true, rate);
    }
    if (recipe.arpeggio) {
      const int per = std::max(1, recipe.arpeggioPerBeat);
      // Rounds down: 22050 / 4 is 5512, which puts the fifth step 2 samples before the second
      // beat. Steps count from barStart, so the difference does not build up from bar to bar.
      const size_t step = beat / static_cast<size_t>(per);
      static constexpr std::array<int, 4> pattern = {0, 1, 2, 1};
      for (int s = 0; s < beatsPerBar * per; ++s) {
        // The modulo fits the pattern to small chords: with two notes, index 2 falls back to the
        // root.
        const size_t idx = static_cast<size_t>(pattern[static_cast<size_t>(s) % pattern.size()]) % chord.size();
        // Notes play an octave up, but in every second group of four steps the root goes up two
        // octaves.
        const int octaveUp = (s / 4) % 2 == 1 && idx == 0 ? 24 : 12;
        ToneShape note{SamplesFor(0.003f, rate), step / 2, SamplesFor(0.15f, rate)};
        RenderTone(out, barStart + static_cast<size_t>(s) * step, note,
                   MidiToHz(static_cast<float>(chord[idx] + octaveUp)), Timbre::Pluck, recipe.arpeggioLevel, true,
                   rate);
      }
    }
    if (recipe.drums) {
      // A kick on each beat, a noise hit on the odd-numbered k (the second and fourth of four
      // beats) and a hat half a beat after each kick.
      for (int k = 0; k < beatsPerBar; ++k) {
        const size_t at = barStart + static_cast<size_t>(k) * beat;
        RenderKick(out, at, recipe.drumLevel, rate);
        if (k % 2 == 1)
          RenderNoiseHit(out, at, 0.18f, 0.06f, 1800.0f, 0.7f, recipe.drumLevel * 0.9f, noise, true, rate);
        // Varies each hat between 0.2 and 0.3 of the drum level, so the pattern sounds less
        // mechanical.
        const float hat = recipe.drumLevel * (0.2f + 0.1f * noise.Unit());
        RenderNoiseHit(out, at + beat / 2, 0.05f, 0.012f, 8000.0f, 1.5f, hat, noise, true, rate);
      }
    }
  }
  NormalizePeak(out, 0.7f);
  return out;
}

std::vector<float> Footsteps(const FootstepsRecipe& recipe, int rate) {
  const int steps = std::max(1, recipe.steps);
  std::vector<float> out(SamplesFor(recipe.interval * static_cast<float>(steps), rate));
  if (tLengthOnly) return out;
  if (out.empty()) return out;
  NoiseSource noise(recipe.seed);
  for (int s = 0; s < steps; ++s) {
    const size_t start = SamplesFor(recipe.interval * static_cast<float>(s), rate);
    const float velocity = 0.8f + 0.2f * noise.Unit();
    // A step may ring on into the next one and, for the last step, wrap to the start.
    const size_t n = std::min(out.size(), SamplesFor(0.15f, rate));
    OnePole grit(recipe.gritCutoff, rate);
    Phase phase;
    Decay drop(0.01f, rate), thudFall(0.035f, rate), scrapeFall(0.025f, rate);
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(rate);
      // Starts at 1.6 times thudHz and falls within a few hundredths of a second.
      const float hz = recipe.thudHz * (1.0f + 0.6f * drop.Next());
      const float thud = SineAt(phase.Advance(static_cast<double>(hz) / rate)) * thudFall.Next();
      const float scrape = grit.Low(noise.Next()) * 2.0f * recipe.grit * scrapeFall.Next();
      const float edge = std::min(1.0f, t / 0.001f) * (1.0f - static_cast<float>(i) / static_cast<float>(n));
      Put(out, start + i, (thud + scrape) * velocity * edge, true);
    }
  }
  NormalizePeak(out, 0.8f);
  return out;
}

std::vector<float> EngineLoop(const EngineLoopRecipe& recipe, int rate) {
  const float tps = std::max(0.5f, recipe.thumpsPerSecond);
  const size_t period = std::max<size_t>(1, static_cast<size_t>(std::round(static_cast<float>(rate) / tps)));
  // A whole number of thumps keeps the rhythm even across the seam, so 'seconds' is approximate:
  // 1.03 s at 12 thumps a second becomes 12 periods of 3675 samples, exactly 1 s at 44100.
  const size_t thumps = std::max<size_t>(1, static_cast<size_t>(std::round(recipe.seconds * tps)));
  std::vector<float> out(period * thumps);
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  // The hum runs a whole number of cycles over the loop, so it joins without a step.
  const double loopSeconds = static_cast<double>(out.size()) / rate;
  // Rounds the hum to whole cycles: 50.3 Hz over a 1 s loop becomes 50. The overtone at twice the
  // step then completes whole cycles too.
  const double cycles = std::max(1.0, std::round(recipe.humHz * loopSeconds));
  const double step = cycles / static_cast<double>(out.size());
  Phase first, second;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = recipe.humLevel * (SineAt(first.Advance(step)) + 0.3f * SineAt(second.Advance(2.0 * step)));
  }
  for (size_t k = 0; k < thumps; ++k) {
    // No longer than the period, so thumps do not overlap even at high rates.
    const size_t n = std::min(period, SamplesFor(0.09f, rate));
    OnePole lp(recipe.thumpCutoff, rate);
    const float velocity = 0.85f + 0.15f * noise.Unit();
    Decay fall(0.025f, rate);
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(rate);
      const float env =
          std::min(1.0f, t / 0.002f) * fall.Next() * (1.0f - static_cast<float>(i) / static_cast<float>(n));
      Put(out, k * period + i, lp.Low(noise.Next()) * 4.0f * env * velocity, true);
    }
  }
  NormalizePeak(out, 0.7f);
  return out;
}

// A saw-like wave with breath noise passes through two resonant filters side by side, which give
// it a voice-like colour, while its pitch rises to a peak and falls away.
std::vector<float> Cry(const CryRecipe& recipe, int rate) {
  std::vector<float> out(SamplesFor(recipe.seconds, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  Svf f1(recipe.formant1, 5.0f, rate);
  Svf f2(recipe.formant2, 6.0f, rate);
  const Table& saw = TableOf(Timbre::Bright);
  Phase phase;
  const float rise = 0.3f * recipe.seconds;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    float hz;
    if (t < rise) {
      // A quarter sine flattens out at the peak, and the quadratic fall below starts just as flat,
      // so the pitch turns without a kink.
      hz = recipe.startHz + (recipe.peakHz - recipe.startHz) * std::sin(0.5f * std::numbers::pi_v<float> * t / rise);
    } else {
      const float x = (t - rise) / std::max(1e-4f, recipe.seconds - rise);
      hz = recipe.peakHz + (recipe.endHz - recipe.peakHz) * x * x;
    }
    hz *= 1.0f + 0.015f * std::sin(kTwoPi * 5.5f * t);  // a little vibrato
    const float source = Lookup(saw, phase.Advance(static_cast<double>(hz) / rate)) + recipe.breath * noise.Next();
    f1.Run(source);
    f2.Run(source);
    const float x = t / recipe.seconds;
    // Full level until 60% of the length, then a straight line to zero: 0.5 at 80%.
    const float env = std::min(1.0f, t / 0.03f) * (x < 0.6f ? 1.0f : 1.0f - (x - 0.6f) / 0.4f);
    out[i] = (f1.band + 0.6f * f2.band) * env;
  }
  NormalizePeak(out, 0.9f);
  FadeOut(out, std::min(0.05f, recipe.seconds * 0.2f), rate);
  return out;
}

std::vector<float> Whoosh(const WhooshRecipe& recipe, int rate) {
  std::vector<float> out(SamplesFor(recipe.seconds, rate));
  if (tLengthOnly) return out;
  NoiseSource noise(recipe.seed);
  Svf band(recipe.lowHz, 1.2f, rate);
  // Keeps the peak off both ends, so neither division in 'shape' is by zero.
  const float p = std::clamp(recipe.peakAt, 0.05f, 0.95f);
  for (size_t i = 0; i < out.size(); ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(std::max<size_t>(1, out.size() - 1));
    // A triangle that is 1 at the peak. With p = 0.4, x = 0.2 gives 0.5; the level is then 0.25
    // and the band sits halfway between lowHz and highHz, so pitch and loudness crest together.
    const float shape = x < p ? x / p : (1.0f - x) / (1.0f - p);
    const float env = shape * shape;
    if ((i & 15) == 0) band.Set(recipe.lowHz + (recipe.highHz - recipe.lowHz) * shape, 1.2f, rate);
    band.Run(noise.Next());
    out[i] = band.band * env;
  }
  NormalizePeak(out, 0.8f);
  FadeOut(out, 0.01f, rate);
  return out;
}

}  // namespace bh::synth
