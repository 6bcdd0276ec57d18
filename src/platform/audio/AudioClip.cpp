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
  if (channels > 0 && frequency > 0) c.length = static_cast<float>(c.Samples()) / static_cast<float>(frequency);
  return c;
}

bool AudioClipLibrary::Register(AudioClip clip) {
  const char* problem = nullptr;
  if (clip.name.empty()) problem = "it has no name";
  else if (!std::isfinite(clip.length) || clip.length < 0.0f) problem = "its length is not a number of seconds >= 0";
  else if (clip.channels < 1 || clip.channels > 8) problem = "its channel count is not 1..8";
  else if (clip.frequency <= 0) problem = "its frequency is not positive";
  else if (clip.data.size() % static_cast<size_t>(clip.channels) != 0) problem = "its sample count is not a multiple of its channels";
  if (problem) {
    LogWarning(fmt::format("Audio clip '{}' refused: {}", clip.name, problem));
    return false;
  }
  std::string key = clip.name;
  reportedMissing_.erase(key);
  clips_[std::move(key)] = std::make_shared<const AudioClip>(std::move(clip));
  return true;
}

const AudioClip* AudioClipLibrary::Get(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it == clips_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const AudioClip> AudioClipLibrary::Share(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AudioClipLibrary::Names() const {
  std::vector<std::string> out;
  out.reserve(clips_.size());
  for (auto& [name, clip] : clips_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void AudioClipLibrary::Clear() {
  clips_.clear();
  reportedMissing_.clear();
}

std::shared_ptr<const AudioClip> AudioClipLibrary::Resolve(std::string_view name, std::string_view who) const {
  if (auto clip = Share(name)) return clip;
  if (reportedMissing_.insert(std::string(name)).second)
    LogWarning(fmt::format("Audio clip '{}' is not loaded (played by '{}')", name, who));
  return nullptr;
}

AudioClipLibrary& AudioClips(Game& game) { return game.State<AudioClipLibrary>(); }
AudioClipLibrary& AudioClips() { return AudioClips(Game::Current()); }

}  // namespace bh
