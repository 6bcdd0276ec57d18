/*
 * Mixes playing voices into one block of float samples by resampling each clip to the output rate.
 * Commands add, remove or change entries in a shared voice list, and Mix walks that list, adding
 * each unpaused voice to the output and dropping those that report their end. Each voice carries
 * its own fractional read position from one block to the next. One mutex guards the list, so a
 * command takes effect between blocks, not within one.
 */
#include "platform/audio/MixingAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace bh {

MixingAudioBackend::MixingAudioBackend(int sampleRate, int channels)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000), channels_(channels == 1 ? 1 : 2) {}

// Callers hold mutex_ while calling this and using the result, since adding or erasing a voice can
// invalidate the pointer.
MixingAudioBackend::Voice* MixingAudioBackend::Find(VoiceId id) {
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void MixingAudioBackend::StartVoice(const VoiceStart& start) {
  if (!start.clip) return;
  Voice v;
  v.id = start.id;
  v.clip = start.clip;
  // Seconds become clip frames at the clip's own rate: 0.5 s at 44100 Hz is frame 22050.
  v.frame = std::max(0.0, start.startPosition) * start.clip->frequency;
  v.volume = start.volume;
  v.pitch = start.pitch;
  v.pan = start.pan;
  v.loop = start.loop;
  v.paused = start.paused;
  std::lock_guard lock(mutex_);
  voices_.push_back(std::move(v));
}

void MixingAudioBackend::StopVoice(VoiceId id) {
  std::lock_guard lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                voices_.end());
}

void MixingAudioBackend::SetVoiceVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->volume = volume;
}

void MixingAudioBackend::SetVoicePitch(VoiceId id, float pitch) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->pitch = pitch;
}

void MixingAudioBackend::SetVoicePaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->paused = paused;
}

void MixingAudioBackend::SetVoicePan(VoiceId id, float pan) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->pan = std::clamp(pan, -1.0f, 1.0f);
}

void MixingAudioBackend::SeekVoice(VoiceId id, double position) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->frame = std::max(0.0, position) * v->clip->frequency;
}

size_t MixingAudioBackend::VoiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

bool MixingAudioBackend::MixVoice(Voice& v, float* out, size_t frames) const {
  const AudioClip& clip = *v.clip;
  // Clip frames per output frame: a 24000 Hz clip at pitch 1 into 48000 Hz output steps by 0.5. A
  // negative pitch counts as 0, which holds the position.
  const double step = static_cast<double>(std::max(0.0f, v.pitch)) * clip.frequency / sampleRate_;
  const size_t clipFrames = clip.Samples();
  const double total =
      clipFrames > 0 ? static_cast<double>(clipFrames) : static_cast<double>(clip.length) * clip.frequency;
  if (total <= 0.0) return v.loop;
  if (clipFrames == 0) {  // known by length only: silent, but it still runs out
    v.frame += step * static_cast<double>(frames);
    if (v.frame < total) return true;
    if (!v.loop) return false;
    v.frame = std::fmod(v.frame, total);
    return true;
  }
  const int ch = clip.channels;
  // Pan only lowers the opposite side: 0.5 halves the left and leaves the right at full volume.
  const float leftGain = v.volume * (v.pan > 0.0f ? 1.0f - v.pan : 1.0f);
  const float rightGain = v.volume * (v.pan < 0.0f ? 1.0f + v.pan : 1.0f);
  auto sampleAt = [&](size_t frame, int channel) -> float {
    // Interpolation reads one frame ahead, so the last frame blends into the first when looping,
    // or into silence otherwise.
    if (frame >= clipFrames) {
      if (!v.loop) return 0.0f;
      frame %= clipFrames;
    }
    return clip.data[frame * ch + std::min(channel, ch - 1)];
  };
  for (size_t i = 0; i < frames; ++i) {
    if (v.frame >= total) {
      if (!v.loop) return false;
      // The remainder keeps the overshoot: 100.5 in a 100-frame clip resumes at 0.5.
      v.frame = std::fmod(v.frame, total);
    }
    const size_t f0 = static_cast<size_t>(v.frame);
    const float t = static_cast<float>(v.frame - static_cast<double>(f0));
    const float l = sampleAt(f0, 0) + (sampleAt(f0 + 1, 0) - sampleAt(f0, 0)) * t;
    const float r = sampleAt(f0, 1) + (sampleAt(f0 + 1, 1) - sampleAt(f0, 1)) * t;
    if (channels_ == 1) {
      out[i] += 0.5f * (l * leftGain + r * rightGain);
    } else {
      out[2 * i] += l * leftGain;
      out[2 * i + 1] += r * rightGain;
    }
    v.frame += step;
  }
  return v.loop || v.frame < total;
}

void MixingAudioBackend::Mix(float* out, size_t frames) {
  const size_t n = frames * static_cast<size_t>(channels_);
  std::fill(out, out + n, 0.0f);
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < voices_.size();) {
    Voice& v = voices_[i];
    if (v.paused || MixVoice(v, out, frames)) {
      ++i;
    } else {
      // The next voice slides into this slot, so i stays put.
      voices_.erase(voices_.begin() + static_cast<long>(i));
    }
  }
  // Clamping waits until all voices are summed, so opposite peaks can still cancel.
  for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace bh
