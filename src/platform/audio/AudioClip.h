#pragma once
// Sound data and the per-game library that names it. Sources refer to clips by name, so authored
// fields stay plain text and a clip can be registered (from the sound table, or by a test) after
// the objects that play it were built.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bh {

class Game;

/// A piece of sound: its length and format, and optionally its samples.
struct AudioClip {
  std::string name;
  /// Seconds of sound at pitch 1 [Limits: >= 0].
  float length = 0.0f;
  /// Interleaved channels of 'data' [Limits: 1..8].
  int channels = 1;
  /// Sample frames a second [Limits: > 0].
  int frequency = 44100;
  /// Interleaved PCM in [-1, 1]; empty for clips known only by their length (headless runs).
  std::vector<float> data;

  /// Sample frames in 'data'.
  size_t Samples() const { return channels > 0 ? data.size() / static_cast<size_t>(channels) : 0; }

  /// A clip known by its length only.
  static AudioClip WithLength(std::string name, float seconds, int channels = 1, int frequency = 44100);
  /// A clip with samples; its length follows from their count.
  static AudioClip FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency);
};

/// The game's clips by name. A voice keeps its clip alive, so replacing a clip while it plays is safe.
class AudioClipLibrary {
 public:
  /// Adds a clip or replaces the one of that name. A clip without a name, with a negative or
  /// non-finite length, no channels, a non-positive frequency or a sample count that is not a
  /// multiple of its channels is refused with a warning.
  bool Register(AudioClip clip);
  /// Adds a clip that 'make' produces when it is first asked for (Get, Share, Resolve), so a
  /// game synthesises only the sounds it uses; the made clip is checked as Register checks it
  /// and keeps this name. Replaces any clip of that name. False for an empty name or no maker.
  bool RegisterDeferred(std::string name, std::function<AudioClip()> make);
  /// Clips registered deferred and not made yet.
  size_t DeferredCount() const { return deferred_.size(); }
  /// The clip of that name, or null.
  const AudioClip* Get(std::string_view name) const;
  /// The clip of that name as shared ownership (what a playing voice holds), or null.
  std::shared_ptr<const AudioClip> Share(std::string_view name) const;
  /// Known by that name (a deferred clip is not made for this).
  bool Contains(std::string_view name) const;
  size_t Count() const { return clips_.size() + deferred_.size(); }
  std::vector<std::string> Names() const;
  void Clear();

  /// Like Share, but a missing clip is reported (once per name) as a warning naming 'who' asked.
  std::shared_ptr<const AudioClip> Resolve(std::string_view name, std::string_view who) const;

 private:
  static const char* Problem(const AudioClip& clip);
  /// The made clip of that name, making a deferred one first; null when there is none.
  const std::shared_ptr<const AudioClip>* Find(std::string_view name) const;

  mutable std::unordered_map<std::string, std::shared_ptr<const AudioClip>> clips_;
  mutable std::unordered_map<std::string, std::function<AudioClip()>> deferred_;
  mutable std::unordered_set<std::string> reportedMissing_;
};

/// The clip library of a game (of the game running on this thread by default).
AudioClipLibrary& AudioClips(Game& game);
AudioClipLibrary& AudioClips();

}  // namespace bh
