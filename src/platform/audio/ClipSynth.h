#pragma once
// Procedural sound: the building blocks the desktop game uses to make its clips at start-up
// instead of shipping sound files. Every generator is deterministic (fixed seeds, no global
// state) and writes mono float samples in [-1, 1]. One-shots start and end silent, so they never
// click when they start or stop; the looping generators wrap every event's tail around the end of
// the buffer, so the last sample joins the first one without a step.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bh::synth {

/// The rate every generator works at unless told otherwise.
constexpr int kSampleRate = 48000;

/// Deterministic white noise in [-1, 1] (xorshift32). A zero seed is replaced by a fixed one.
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed);
  float Next();
  /// A uniform number in [0, 1).
  float Unit();

 private:
  uint32_t state_;
};

/// A gunshot: a bright noise crack, a filtered noise body, a low pitch-dropping thump and a
/// quiet reverberant tail.
struct GunshotRecipe {
  float seconds = 0.6f;
  float crackDecay = 0.010f;    // seconds for the crack to fall to 1/e
  float crackCutoff = 2500.0f;  // high-pass of the crack, Hz
  float bodyDecay = 0.05f;
  float bodyCutoff = 1800.0f;  // low-pass of the body, Hz
  float thumpHz = 70.0f;       // the thump drops to this pitch from twice it
  float thumpDecay = 0.07f;
  float thumpLevel = 0.8f;
  float tailDecay = 0.20f;
  float tailLevel = 0.15f;
  uint32_t seed = 1;
};

/// An explosion: noise through a low-pass that closes over time, a sub rumble and early crackles.
struct ExplosionRecipe {
  float seconds = 2.5f;
  float startCutoff = 3000.0f;
  float endCutoff = 140.0f;
  float decay = 0.7f;
  float rumbleHz = 45.0f;
  float rumbleLevel = 0.7f;
  int crackles = 14;
  float crackleWindow = 0.5f;  // crackles fall within this many seconds of the start
  uint32_t seed = 7;
};

/// A hit on something: a band-passed noise burst, an optional ringing tone and an optional thud.
struct ImpactRecipe {
  float seconds = 0.3f;
  float noiseDecay = 0.02f;
  float bandHz = 1500.0f;
  float bandQ = 1.2f;
  float toneHz = 0.0f;  // 0: no ring
  float toneDecay = 0.06f;
  float toneLevel = 0.4f;
  float thudHz = 0.0f;  // 0: no thud
  float thudDecay = 0.08f;
  float thudLevel = 0.6f;
  uint32_t seed = 3;
};

/// Short mechanical or interface clicks: a tone blip with a touch of noise, repeated at a gap.
struct ClickRecipe {
  float toneHz = 1800.0f;
  float decay = 0.012f;
  float noiseLevel = 0.3f;
  int repeats = 1;
  float gap = 0.09f;       // seconds between repeats
  float pitchStep = 1.0f;  // each repeat's pitch is the previous one's times this
  float tail = 0.05f;      // silence after the last click
  uint32_t seed = 5;
};

/// Tone colours of the note renderer.
enum class Timbre {
  Sine,    // pure
  Soft,    // a few gentle harmonics: pads
  Bright,  // saw-like, band-limited: leads
  Pluck,   // bright attack that mellows quickly: arpeggios
  Bass,    // sine with a little second and third harmonic
  Square,  // odd harmonics: game-like beeps
};

struct Note {
  float beat = 0.0f;   // start, in beats
  float beats = 1.0f;  // held length, in beats
  int midi = 69;       // 69 = A4 (440 Hz)
  float velocity = 1.0f;
};

/// A phrase of notes on one timbre. With 'loop' the buffer is exactly lengthBeats long and note
/// tails wrap to the start; otherwise it runs until the last release (and echoes) have died.
struct PhraseRecipe {
  float bpm = 120.0f;
  float lengthBeats = 4.0f;
  Timbre timbre = Timbre::Soft;
  std::vector<Note> notes;
  bool loop = false;
  float attack = 0.005f;
  float release = 0.12f;
  float echoLevel = 0.0f;   // each echo repeat is this much quieter [0..0.9]
  float echoBeats = 0.75f;  // delay between repeats
  int echoes = 3;
};

/// A looping music bed: one chord a bar as a pad, a bass on the strong beats, an optional
/// arpeggio and an optional drum pattern.
struct MusicLoopRecipe {
  float bpm = 96.0f;
  int beatsPerBar = 4;
  std::vector<std::vector<int>> chords;  // midi notes of each bar's chord, lowest first
  bool arpeggio = true;
  int arpeggioPerBeat = 2;
  bool drums = false;
  float padLevel = 0.22f;
  float bassLevel = 0.45f;
  float arpeggioLevel = 0.22f;
  float drumLevel = 0.5f;
  uint32_t seed = 11;
};

/// A looping run of footsteps: 'steps' evenly spaced thuds with grit, lasting steps x interval.
struct FootstepsRecipe {
  int steps = 2;
  float interval = 0.32f;
  float thudHz = 95.0f;
  float grit = 0.5f;
  float gritCutoff = 3000.0f;
  uint32_t seed = 9;
};

/// A looping engine or rotor: periodic noise thumps over a steady hum, lasting 'seconds' rounded
/// to a whole number of thumps so the pattern joins at the end.
struct EngineLoopRecipe {
  float seconds = 2.0f;
  float thumpsPerSecond = 11.0f;
  float thumpCutoff = 400.0f;
  float humHz = 160.0f;
  float humLevel = 0.25f;
  uint32_t seed = 13;
};

/// A vocal-ish cry: a buzzy tone through two formant band-passes, its pitch rising then falling.
struct CryRecipe {
  float seconds = 0.8f;
  float startHz = 220.0f;
  float peakHz = 330.0f;
  float endHz = 140.0f;
  float formant1 = 700.0f;
  float formant2 = 1200.0f;
  float breath = 0.15f;  // noise mixed in
  uint32_t seed = 17;
};

/// A swell of filtered noise (cloth, whoosh), rising then falling.
struct WhooshRecipe {
  float seconds = 0.45f;
  float peakAt = 0.4f;  // fraction of the length where it is loudest
  float lowHz = 300.0f;
  float highHz = 1800.0f;
  uint32_t seed = 19;
};

/// While one lives, the clip functions on its thread give their result its full length but
/// leave it silent, skipping the synthesis: for a game that reads clips' lengths and never
/// plays their samples. Nests.
class LengthOnly {
 public:
  LengthOnly();
  ~LengthOnly();
  LengthOnly(const LengthOnly&) = delete;
  LengthOnly& operator=(const LengthOnly&) = delete;

 private:
  bool outer_;
};

std::vector<float> Gunshot(const GunshotRecipe& recipe, int rate = kSampleRate);
std::vector<float> Explosion(const ExplosionRecipe& recipe, int rate = kSampleRate);
std::vector<float> Impact(const ImpactRecipe& recipe, int rate = kSampleRate);
std::vector<float> Clicks(const ClickRecipe& recipe, int rate = kSampleRate);
std::vector<float> Phrase(const PhraseRecipe& recipe, int rate = kSampleRate);
std::vector<float> MusicLoop(const MusicLoopRecipe& recipe, int rate = kSampleRate);
/// Sample frames MusicLoop makes of this recipe, known without making them.
size_t MusicLoopFrames(const MusicLoopRecipe& recipe, int rate = kSampleRate);
std::vector<float> Footsteps(const FootstepsRecipe& recipe, int rate = kSampleRate);
std::vector<float> EngineLoop(const EngineLoopRecipe& recipe, int rate = kSampleRate);
std::vector<float> Cry(const CryRecipe& recipe, int rate = kSampleRate);
std::vector<float> Whoosh(const WhooshRecipe& recipe, int rate = kSampleRate);

/// Adds 'layer' x gain into 'base' starting 'offsetSeconds' in, growing 'base' when needed.
void Layer(std::vector<float>& base, const std::vector<float>& layer, float gain, float offsetSeconds,
           int rate = kSampleRate);
/// Scales so the largest magnitude is 'peak' (silence stays silent).
void NormalizePeak(std::vector<float>& samples, float peak);
/// Fades the last 'seconds' to zero (a smooth cosine), so a one-shot stops without a click.
void FadeOut(std::vector<float>& samples, float seconds, int rate = kSampleRate);
/// The largest magnitude.
float Peak(const std::vector<float>& samples);
/// Root mean square level.
float Rms(const std::vector<float>& samples);
/// Frequency in Hz of a midi note (69 = 440 Hz).
float MidiToHz(float midi);

}  // namespace bh::synth
