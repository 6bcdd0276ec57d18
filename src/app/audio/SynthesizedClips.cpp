/*
 * Builds a table of named sound recipes and hands the resulting clips to the game's audio clip
 * library. Small helper functions turn a few numbers into the parameter structs of the synth
 * namespace, and each table entry wraps such a call in a function, so building the table makes no
 * samples. RegisterSynthesizedClips then takes one of two paths. The deferred path stores a
 * callback per clip that yields only a length when called, while the other runs the recipes on
 * several threads and registers the finished samples from the calling thread. Recipes share no
 * mutable state and carry fixed seeds, which is what lets them run in parallel or later.
 */
#include "app/audio/SynthesizedClips.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/Game.h"
#include "platform/log/Log.h"

namespace bh {
namespace {

using synth::Note;
using Samples = std::vector<float>;

// One table entry. The seconds member comes last with an empty default, so most entries can be
// written as just a name and a function.
struct Recipe {
  // A plain pointer that is not owned here. The entries pass string literals, which live for the
  // whole program, so a name stays valid after the table is gone.
  const char* name;
  // May run on a worker thread or long after the table is destroyed, so a recipe must hold what it
  // needs by value and touch no shared mutable data.
  std::function<Samples()> make;
  /// Seconds of the clip when known without making it (the music beds); else empty.
  std::function<float()> seconds = {};
};

// The chord numbers are MIDI notes: 48, 52, 55, 60 is C, E, G, C. At 84 beats a minute with two
// arpeggio notes per beat, this bed plays 2.8 arpeggio notes a second.
synth::MusicLoopRecipe MenuMusic() {
  synth::MusicLoopRecipe s;
  s.bpm = 84.0f;
  // C major, A minor, F major, G major.
  s.chords = {{48, 52, 55, 60}, {45, 52, 57, 60}, {41, 48, 53, 57}, {43, 50, 55, 59}};
  s.arpeggioPerBeat = 2;
  s.seed = 501;
  return s;
}

// Uses the same four chord voicings as MenuMusic in a different order. With 120 beats a minute and
// four arpeggio notes per beat it runs at 8 arpeggio notes a second.
synth::MusicLoopRecipe GameplayMusic() {
  synth::MusicLoopRecipe s;
  s.bpm = 120.0f;
  // A minor, F major, C major, G major.
  s.chords = {{45, 52, 57, 60}, {41, 48, 53, 57}, {48, 52, 55, 60}, {43, 50, 55, 59}};
  s.arpeggioPerBeat = 4;
  s.drums = true;
  s.padLevel = 0.16f;
  s.seed = 502;
  return s;
}

// Both functions call the same recipe builder again when they run, so the reported length follows
// the music when tempo or chords change. The cast to float before the division keeps the fraction
// of a second.
Recipe Music(const char* name, synth::MusicLoopRecipe (*recipe)()) {
  return {name, [recipe] { return synth::MusicLoop(recipe()); },
          [recipe] { return static_cast<float>(synth::MusicLoopFrames(recipe())) / synth::kSampleRate; }};
}

// The defaults suit a plain rifle, and other guns shift two numbers: a pistol uses a 95 Hz thump
// with a 0.12 tail, the marksman rifle 55 Hz with 0.3. Fields not set here keep the GunshotRecipe
// defaults.
Samples RifleShot(uint32_t seed, float thumpHz = 75.0f, float tail = 0.18f) {
  synth::GunshotRecipe s;
  s.seconds = 0.55f;
  s.thumpHz = thumpHz;
  s.tailDecay = tail;
  s.seed = seed;
  return synth::Gunshot(s);
}

// Only the seed varies between callers, so the player and enemy shotguns share every other
// setting, and an edit here changes them all.
Samples ShotgunShot(uint32_t seed) {
  synth::GunshotRecipe s;
  s.seconds = 0.9f;
  s.crackDecay = 0.015f;
  s.crackCutoff = 1800.0f;
  s.bodyDecay = 0.11f;
  s.bodyCutoff = 1200.0f;
  s.thumpHz = 55.0f;
  s.thumpDecay = 0.12f;
  s.thumpLevel = 1.0f;
  s.tailDecay = 0.3f;
  s.tailLevel = 0.25f;
  s.seed = seed;
  return synth::Gunshot(s);
}

Samples SniperShot(uint32_t seed) {
  synth::GunshotRecipe s;
  s.seconds = 1.4f;
  s.crackDecay = 0.008f;
  s.crackCutoff = 3500.0f;
  s.bodyDecay = 0.07f;
  s.thumpHz = 60.0f;
  s.thumpDecay = 0.1f;
  s.tailDecay = 0.45f;
  s.tailLevel = 0.3f;
  s.seed = seed;
  return synth::Gunshot(s);
}

Samples Blast(float seconds, float rumbleHz, float decay, int crackles, uint32_t seed) {
  synth::ExplosionRecipe s;
  s.seconds = seconds;
  s.rumbleHz = rumbleHz;
  s.decay = decay;
  s.crackles = crackles;
  s.seed = seed;
  return synth::Explosion(s);
}

// The float arguments are positional, so swapping two still compiles. Mind toneHz before thudHz:
// HeadShot passes a tone of 1800 and a thud of 0, BodyShot a tone of 0 and a thud of 110.
Samples Hit(float seconds, float bandHz, float noiseDecay, float toneHz, float thudHz, uint32_t seed) {
  synth::ImpactRecipe s;
  s.seconds = seconds;
  s.bandHz = bandHz;
  s.noiseDecay = noiseDecay;
  s.toneHz = toneHz;
  s.thudHz = thudHz;
  s.seed = seed;
  return synth::Impact(s);
}

// Entries with a single click pass 0 for gap and 1 for pitchStep, since there is no second click
// to space or shift.
Samples Click(float hz, int repeats, float gap, float pitchStep, float noise, float decay, uint32_t seed) {
  synth::ClickRecipe s;
  s.toneHz = hz;
  s.repeats = repeats;
  s.gap = gap;
  s.pitchStep = pitchStep;
  s.noiseLevel = noise;
  s.decay = decay;
  s.seed = seed;
  return synth::Clicks(s);
}

// The tempo sets the scale for note times: at 480 beats a minute a beat lasts 0.125 seconds, so
// these short jingles use high tempos. The note list is taken by value and moved on to avoid a
// second copy.
Samples Tune(float bpm, synth::Timbre timbre, std::vector<Note> notes, float echo = 0.0f, float release = 0.15f) {
  synth::PhraseRecipe s;
  s.bpm = bpm;
  s.timbre = timbre;
  s.notes = std::move(notes);
  s.echoLevel = echo;
  s.release = release;
  return synth::Phrase(s);
}

/// A reload: the magazine out, a slide, the magazine in and the bolt.
Samples Reload(float pitch, uint32_t seed) {
  // This first click is the base the other parts are mixed into. Pitch scales the three clicks but
  // not the slide, so a pitch of 0.6 gives 1320, 960 and 1560 Hz. The parts use seed to seed + 3,
  // which keeps their noise from sharing a seed.
  Samples out = Click(2200.0f * pitch, 1, 0.0f, 1.0f, 0.6f, 0.008f, seed);
  synth::WhooshRecipe slide;
  slide.seconds = 0.25f;
  slide.lowHz = 1500.0f;
  slide.highHz = 4000.0f;
  slide.seed = seed + 1;
  synth::Layer(out, synth::Whoosh(slide), 0.25f, 0.12f);
  synth::Layer(out, Click(1600.0f * pitch, 1, 0.0f, 1.0f, 0.7f, 0.01f, seed + 2), 1.0f, 0.45f);
  synth::Layer(out, Click(2600.0f * pitch, 2, 0.07f, 0.8f, 0.7f, 0.007f, seed + 3), 0.9f, 0.75f);
  // Normalising has to wait until every part is mixed in, because each layer can raise the peak.
  // The fade comes last and tapers the end of the finished clip.
  synth::NormalizePeak(out, 0.8f);
  synth::FadeOut(out, 0.01f);
  return out;
}

// Mixes top into base at the given gain and offset, then sets the peak and fades the end, in that
// order. The base is taken by value because it is changed and returned; callers can move a buffer
// in, while top is only read.
Samples Layered(Samples base, const Samples& top, float gain, float at, float peak) {
  synth::Layer(base, top, gain, at);
  synth::NormalizePeak(base, peak);
  synth::FadeOut(base, 0.01f);
  return base;
}

// The order of entries is the order of registration on both paths. Names are used exactly as
// written, including their mixed spaces, underscores and hyphens, so tidying one changes the name
// its clip is registered under.
std::vector<Recipe> Recipes() {
  using synth::Timbre;
  std::vector<Recipe> r;
  // Interface.
  r.push_back({"Click", [] { return Click(1400.0f, 1, 0.0f, 1.0f, 0.2f, 0.010f, 101); }});
  r.push_back({"Typing", [] { return Click(3200.0f, 1, 0.0f, 1.0f, 0.6f, 0.004f, 102); }});
  r.push_back({"Number", [] { return Click(1900.0f, 1, 0.0f, 1.0f, 0.05f, 0.025f, 103); }});
  r.push_back(
      {"Dialogues", [] {
         return Tune(480.0f, Timbre::Square, {{0, 0.5f, 72, 0.7f}, {0.6f, 0.5f, 76, 0.6f}, {1.2f, 0.6f, 79, 0.7f}});
       }});
  r.push_back({"UI_Claim", [] {
                 return Tune(360.0f, Timbre::Pluck, {{0, 1, 76, 0.8f}, {1, 1, 79, 0.8f}, {2, 2, 84, 1}}, 0.35f);
               }});
  r.push_back({"UI_Reward", [] { return Tune(300.0f, Timbre::Soft, {{0, 1, 79, 0.7f}, {1, 2, 84, 0.9f}}, 0.3f); }});
  r.push_back({"UI_GunPurchase", [] {
                 Samples cash = Tune(400.0f, Timbre::Square, {{0, 0.6f, 84, 0.7f}, {0.7f, 2.0f, 91, 0.9f}}, 0.3f);
                 return Layered(std::move(cash), Reload(1.0f, 104), 0.7f, 0.0f, 0.85f);
               }});
  r.push_back({"UI_Game_Complete", [] {
                 return Tune(240.0f, Timbre::Bright,
                             {{0, 1, 72, 0.7f}, {1, 1, 76, 0.7f}, {2, 1, 79, 0.8f}, {3, 3, 84, 1}, {3, 3, 76, 0.5f}},
                             0.25f, 0.3f);
               }});
  // The last four notes share a start at beat 1.5 and so sound as a C major chord. At 150 beats a
  // minute a beat is 0.4 seconds, so the chord enters at 0.6 seconds and is held for one second.
  r.push_back({"Win", [] {
                 return Tune(150.0f, Timbre::Soft,
                             {{0, 0.5f, 67, 0.7f},
                              {0.5f, 0.5f, 72, 0.7f},
                              {1, 0.5f, 76, 0.8f},
                              {1.5f, 2.5f, 79, 1},
                              {1.5f, 2.5f, 72, 0.6f},
                              {1.5f, 2.5f, 64, 0.6f},
                              {1.5f, 2.5f, 48, 0.7f}},
                             0.2f, 0.5f);
               }});
  // Three falling notes lead to a G minor chord at beat 3, which is two seconds in at 90 beats a
  // minute. The first three last 0.9 of a beat, leaving a small gap before the next.
  r.push_back({"Lose", [] {
                 return Tune(90.0f, Timbre::Soft,
                             {{0, 0.9f, 67, 0.8f},
                              {1, 0.9f, 63, 0.8f},
                              {2, 0.9f, 62, 0.8f},
                              {3, 3, 55, 0.9f},
                              {3, 3, 58, 0.6f},
                              {3, 3, 43, 0.7f}},
                             0.0f, 0.6f);
               }});
  r.push_back({"HeadShot", [] {
                 return Layered(Hit(0.25f, 3500.0f, 0.01f, 1800.0f, 0.0f, 105),
                                Tune(600.0f, Timbre::Square, {{0, 0.5f, 88, 0.6f}, {0.5f, 1, 95, 0.7f}}), 0.6f, 0.02f,
                                0.9f);
               }});
  r.push_back({"BodyShot", [] {
                 return Layered(Hit(0.25f, 900.0f, 0.02f, 0.0f, 110.0f, 106),
                                Tune(600.0f, Timbre::Square, {{0, 1, 81, 0.5f}}), 0.5f, 0.02f, 0.9f);
               }});
  r.push_back(
      {"Health Pickup", [] {
         return Tune(420.0f, Timbre::Sine, {{0, 1, 72, 0.6f}, {1, 1, 76, 0.7f}, {2, 1, 79, 0.8f}, {3, 2, 84, 1}}, 0.4f);
       }});

  // The player.
  r.push_back({"Player GunChange", [] { return Click(1700.0f, 2, 0.11f, 1.3f, 0.7f, 0.008f, 201); }});
  r.push_back({"Player Rpg Pick", [] {
                 Samples out = Click(900.0f, 2, 0.14f, 0.8f, 0.8f, 0.015f, 202);
                 return Layered(std::move(out), Hit(0.3f, 500.0f, 0.03f, 0.0f, 90.0f, 203), 0.6f, 0.25f, 0.85f);
               }});
  r.push_back({"Player Rpg Release", [] {
                 synth::WhooshRecipe w;
                 w.seconds = 1.1f;
                 w.peakAt = 0.15f;
                 w.lowHz = 400.0f;
                 w.highHz = 2500.0f;
                 w.seed = 204;
                 synth::GunshotRecipe pop;
                 pop.seconds = 0.5f;
                 pop.thumpHz = 50.0f;
                 pop.crackCutoff = 1200.0f;
                 pop.seed = 205;
                 return Layered(synth::Gunshot(pop), synth::Whoosh(w), 0.9f, 0.02f, 0.95f);
               }});
  r.push_back({"Player Rpg Reload", [] { return Reload(0.6f, 206); }});
  r.push_back({"Player Body Physics", [] {
                 synth::WhooshRecipe w;
                 w.seconds = 0.5f;
                 w.lowHz = 250.0f;
                 w.highHz = 1400.0f;
                 w.seed = 207;
                 synth::FootstepsRecipe step;
                 step.steps = 1;
                 step.interval = 0.2f;
                 step.seed = 208;
                 return Layered(synth::Whoosh(w), synth::Footsteps(step), 0.7f, 0.35f, 0.8f);
               }});
  r.push_back({"Player Damage", [] {
                 synth::CryRecipe c;
                 c.seconds = 0.35f;
                 c.startHz = 160.0f;
                 c.peakHz = 190.0f;
                 c.endHz = 120.0f;
                 c.formant1 = 550.0f;
                 c.formant2 = 1000.0f;
                 c.seed = 209;
                 return Layered(Hit(0.3f, 700.0f, 0.02f, 0.0f, 80.0f, 210), synth::Cry(c), 0.6f, 0.02f, 0.9f);
               }});
  r.push_back({"Player Rifle Shot", [] { return RifleShot(211); }});
  r.push_back({"Player Shotgun Shot", [] { return ShotgunShot(212); }});
  r.push_back({"Player Sniper Shot", [] { return SniperShot(213); }});
  r.push_back({"Player Pistol Shot", [] { return RifleShot(214, 95.0f, 0.12f); }});
  r.push_back({"Player Carbine Shot", [] { return RifleShot(218, 90.0f, 0.14f); }});
  r.push_back({"Player Battle Rifle Shot", [] { return RifleShot(219, 60.0f, 0.24f); }});
  r.push_back({"Player Auto Shotgun Shot", [] { return ShotgunShot(220); }});
  r.push_back({"Player Combat Shotgun Shot", [] { return ShotgunShot(221); }});
  r.push_back({"Player Marksman Shot", [] { return RifleShot(222, 55.0f, 0.3f); }});
  r.push_back({"Player Heavy Sniper Shot", [] { return SniperShot(223); }});
  r.push_back({"Player Reload", [] { return Reload(1.0f, 215); }});
  // Four steps 0.3 seconds apart make a cycle of 1.2 seconds.
  r.push_back({"Player Run", [] {
                 synth::FootstepsRecipe s;
                 s.steps = 4;
                 s.interval = 0.3f;
                 s.seed = 216;
                 return synth::Footsteps(s);
               }});
  r.push_back({"Low Ammo", [] { return Click(1100.0f, 2, 0.12f, 1.0f, 0.0f, 0.03f, 217); }});

  // Enemies and their weapons.
  r.push_back({"Enemy Body Hit", [] { return Hit(0.3f, 800.0f, 0.025f, 0.0f, 100.0f, 301); }});
  r.push_back({"Enemy_Hit_Headshot", [] { return Hit(0.3f, 2800.0f, 0.012f, 0.0f, 140.0f, 302); }});
  // Uses the CryRecipe defaults untouched, seed included, so changing those defaults in the synth
  // changes this clip.
  r.push_back({"Enemy Death Scream", [] { return synth::Cry(synth::CryRecipe{}); }});
  r.push_back({"Shooting Range Hit", [] { return Hit(0.5f, 2500.0f, 0.01f, 1250.0f, 0.0f, 303); }});
  r.push_back({"Enemy_Akm_Shot", [] { return RifleShot(304, 70.0f); }});
  r.push_back({"Enemy_Shotgun_Shot", [] { return ShotgunShot(305); }});
  r.push_back({"Jeep_LMG-Shot", [] { return RifleShot(306, 65.0f, 0.14f); }});
  r.push_back({"Enemy_Akm_Reload", [] { return Reload(0.9f, 307); }});
  r.push_back({"Enemy_Shotgun_Reload", [] { return Reload(0.75f, 308); }});
  r.push_back({"Enemy Taunt", [] {
                 synth::CryRecipe c;
                 c.seconds = 0.6f;
                 c.startHz = 180.0f;
                 c.peakHz = 260.0f;
                 c.endHz = 200.0f;
                 c.formant1 = 800.0f;
                 c.formant2 = 1300.0f;
                 c.seed = 309;
                 return synth::Cry(c);
               }});
  // Length times thump rate is a whole number, 2.0 x 12 = 24 thumps, so the beat stays even where
  // the loop wraps. Keep that when changing either value; the vehicle engine below has 1.5 x 28 =
  // 42.
  r.push_back({"Helicopter Fly", [] {
                 synth::EngineLoopRecipe s;
                 s.seconds = 2.0f;
                 s.thumpsPerSecond = 12.0f;
                 s.seed = 310;
                 return synth::EngineLoop(s);
               }});
  r.push_back({"Vehicle Engine", [] {
                 synth::EngineLoopRecipe s;
                 s.seconds = 1.5f;
                 s.thumpsPerSecond = 28.0f;
                 s.thumpCutoff = 250.0f;
                 s.humHz = 70.0f;
                 s.humLevel = 0.5f;
                 s.seed = 311;
                 return synth::EngineLoop(s);
               }});

  // Scenery and explosives.
  r.push_back({"Bullet Hit Concrete", [] { return Hit(0.25f, 3000.0f, 0.012f, 0.0f, 0.0f, 401); }});
  r.push_back({"DoorKick", [] {
                 return Layered(Hit(0.45f, 600.0f, 0.04f, 180.0f, 70.0f, 402),
                                Hit(0.3f, 2200.0f, 0.02f, 0.0f, 0.0f, 403), 0.5f, 0.015f, 0.9f);
               }});
  r.push_back({"Grenade", [] { return Blast(1.8f, 55.0f, 0.45f, 10, 404); }});
  r.push_back({"BarrelBlast", [] {
                 return Layered(Blast(2.2f, 48.0f, 0.6f, 14, 405), Hit(1.0f, 1200.0f, 0.02f, 420.0f, 0.0f, 406), 0.3f,
                                0.0f, 0.95f);
               }});
  r.push_back({"ExplosionCar", [] { return Blast(3.0f, 40.0f, 0.85f, 20, 407); }});
  r.push_back({"Missile Launch", [] {
                 synth::WhooshRecipe w;
                 w.seconds = 1.5f;
                 w.peakAt = 0.2f;
                 w.lowHz = 300.0f;
                 w.highHz = 2000.0f;
                 w.seed = 408;
                 return synth::Whoosh(w);
               }});

  // Music beds (looping).
  r.push_back(Music("Menu Music", MenuMusic));
  r.push_back(Music("Gameplay Music", GameplayMusic));
  return r;
}

}  // namespace

// Any value of when other than OnFirstUse makes all the samples before returning, and the caller's
// thread takes part in the work.
void RegisterSynthesizedClips(Game& game, ClipSynthesis when) {
  if (when == ClipSynthesis::OnFirstUse) {
    AudioClipLibrary& library = AudioClips(game);
    // Nothing hears these clips: each is given only its length, worked out (without synthesis)
    // when the game first plays or measures it.
    for (Recipe& r : Recipes())
      library.RegisterDeferred(r.name, [make = std::move(r.make), seconds = std::move(r.seconds)] {
        // Entries that know their length, the music beds, answer here and never run make.
        if (seconds) return AudioClip::WithLength("", seconds(), 1, synth::kSampleRate);
        // Never used by name: it works through its lifetime, so it must be created before make()
        // runs and stay in scope during the call.
        const synth::LengthOnly silent;
        const Samples frames = make();
        // One channel means one sample per frame, so the sample count divided by the rate is the
        // length in seconds.
        return AudioClip::WithLength("", static_cast<float>(frames.size()) / synth::kSampleRate, 1, synth::kSampleRate);
      });
    return;
  }
  const auto began = std::chrono::steady_clock::now();
  // Every recipe is independent and deterministic, so they are made on several threads and
  // registered in table order on this one.
  const std::vector<Recipe> recipes = Recipes();
  // Sized in full before any thread starts and not resized afterwards, so each worker can write
  // its own slot without a lock.
  std::vector<Samples> made(recipes.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // The atomic increment hands each index to exactly one thread, and a thread that finishes
    // early simply takes the next one. The counter ends above the table size, because every thread
    // takes one index past the end before it stops.
    for (size_t i = next++; i < recipes.size(); i = next++) made[i] = recipes[i].make();
  };
  // The standard library may report 0 when the core count is unknown, and the clamp turns that
  // into 1. With 16 cores the result is 8: seven pool threads plus this one.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  // The calling thread works as well, which is why the pool loop starts at 1. With a thread count
  // of 1 the pool is empty and this call makes every clip.
  work();
  // Joining must come before the loop below reads the samples: it guarantees that all slots are
  // written and visible here, and the threads use locals of this function by reference.
  for (std::thread& t : pool) t.join();
  AudioClipLibrary& library = AudioClips(game);
  int registered = 0;
  for (size_t i = 0; i < recipes.size(); ++i) {
    // The samples are moved out, leaving the slot empty, so each is used once. Only registrations
    // that report success are counted, so the logged number can be lower than the table size.
    if (library.Register(AudioClip::FromSamples(recipes[i].name, std::move(made[i]), 1, synth::kSampleRate)))
      ++registered;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  // Adding 0.5 before the cast rounds to the nearest millisecond: 412.6 becomes 413 instead of
  // 412.
  LogInfo("Synthesised " + std::to_string(registered) + " sound clips in " +
          std::to_string(static_cast<int>(ms + 0.5)) + " ms");
}

}  // namespace bh
