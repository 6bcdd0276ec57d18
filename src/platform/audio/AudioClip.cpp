/*
 * Builds audio clips and stores them by name, either ready-made or as a function that makes the
 * clip on first request. Get, Share and Resolve go through Find, which runs such a function and
 * moves the result among the ready clips. Registering a name in one form drops its entry in the
 * other, so the latest registration wins.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Game.h"

namespace bh {

AudioClip AudioClip::WithLength(std::string name, float seconds, int channels, int frequency) {
  AudioClip c;
  c.name = std::move(name);
  c.length = seconds;
  c.channels = channels;
  c.frequency = frequency;
  return c;
}

AudioClip AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels, int frequency) {
  AudioClip c;
  c.name = std::move(name);
  c.channels = channels;
  c.frequency = frequency;
  c.data = std::move(interleaved);
  // The guard avoids dividing by zero; a clip with such values is turned down later by Problem.
  if (channels > 0 && frequency > 0) c.length = static_cast<float>(c.Samples()) / static_cast<float>(frequency);
  return c;
}

// Returns the first reason for refusal, or null if the clip is acceptable. Channels are checked
// before the remainder, which would otherwise divide by zero. Five values in two channels are
// refused, but no data at all passes, so a clip with just a length is valid.
const char* AudioClipLibrary::Problem(const AudioClip& clip) {
  if (clip.name.empty()) return "it has no name";
  if (!std::isfinite(clip.length) || clip.length < 0.0f) return "its length is not a number of seconds >= 0";
  if (clip.channels < 1 || clip.channels > 8) return "its channel count is not 1..8";
  if (clip.frequency <= 0) return "its frequency is not positive";
  if (clip.data.size() % static_cast<size_t>(clip.channels) != 0)
    return "its sample count is not a multiple of its channels";
  return nullptr;
}

bool AudioClipLibrary::Register(AudioClip clip) {
  if (const char* problem = Problem(clip)) {
    LogWarning(fmt::format("Audio clip '{}' refused: {}", clip.name, problem));
    return false;
  }
  std::string key = clip.name;
  // Forgetting the earlier report lets Resolve warn again should the name go missing later.
  reportedMissing_.erase(key);
  deferred_.erase(key);
  clips_[std::move(key)] = std::make_shared<const AudioClip>(std::move(clip));
  return true;
}

bool AudioClipLibrary::RegisterDeferred(std::string name, std::function<AudioClip()> make) {
  if (name.empty() || !make) {
    LogWarning(fmt::format("Audio clip '{}' refused: {}", name, name.empty() ? "it has no name" : "nothing makes it"));
    return false;
  }
  reportedMissing_.erase(name);
  clips_.erase(name);
  deferred_[std::move(name)] = std::move(make);
  return true;
}

const std::shared_ptr<const AudioClip>* AudioClipLibrary::Find(std::string_view name) const {
  const std::string key(name);
  if (auto it = clips_.find(key); it != clips_.end()) return &it->second;
  auto pending = deferred_.find(key);
  if (pending == deferred_.end()) return nullptr;
  // The function is taken out and its entry erased before the call, so it runs once even if its
  // clip is refused; later lookups then find nothing.
  const std::function<AudioClip()> make = std::move(pending->second);
  deferred_.erase(pending);
  AudioClip clip = make();
  clip.name = key;
  if (const char* problem = Problem(clip)) {
    LogWarning(fmt::format("Audio clip '{}' refused: {}", key, problem));
    return nullptr;
  }
  return &(clips_[key] = std::make_shared<const AudioClip>(std::move(clip)));
}

const AudioClip* AudioClipLibrary::Get(std::string_view name) const {
  const auto* clip = Find(name);
  return clip ? clip->get() : nullptr;
}

std::shared_ptr<const AudioClip> AudioClipLibrary::Share(std::string_view name) const {
  const auto* clip = Find(name);
  return clip ? *clip : nullptr;
}

// A deferred name counts without being made, so Get may still return null if its clip turns out
// unacceptable.
bool AudioClipLibrary::Contains(std::string_view name) const {
  const std::string key(name);
  return clips_.contains(key) || deferred_.contains(key);
}

std::vector<std::string> AudioClipLibrary::Names() const {
  std::vector<std::string> out;
  out.reserve(clips_.size() + deferred_.size());
  for (auto& [name, clip] : clips_) out.push_back(name);
  for (auto& [name, make] : deferred_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void AudioClipLibrary::Clear() {
  clips_.clear();
  deferred_.clear();
  reportedMissing_.clear();
}

std::shared_ptr<const AudioClip> AudioClipLibrary::Resolve(std::string_view name, std::string_view who) const {
  if (auto clip = Share(name)) return clip;
  // insert reports true for a new name alone, so a sound requested each frame is logged once, with
  // its first player.
  if (reportedMissing_.insert(std::string(name)).second)
    LogWarning(fmt::format("Audio clip '{}' is not loaded (played by '{}')", name, who));
  return nullptr;
}

AudioClipLibrary& AudioClips(Game& game) { return game.State<AudioClipLibrary>(); }
AudioClipLibrary& AudioClips() { return AudioClips(Game::Current()); }

}  // namespace bh
