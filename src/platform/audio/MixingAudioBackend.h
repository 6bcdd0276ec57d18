#pragma once
// A software mixer: keeps the voices it is told about and mixes their samples into a float
// buffer on request. A device front end opens an output stream and calls Mix from the device's
// callback thread; the game thread's commands and the callback are serialised by a lock.
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace bh {

class MixingAudioBackend final : public AudioBackend {
 public:
  /// Output format [Limits: sampleRate > 0; channels 1 or 2].
  explicit MixingAudioBackend(int sampleRate = 48000, int channels = 2);

  void StartVoice(const VoiceStart& voice) override;
  void StopVoice(VoiceId id) override;
  void EndVoice(VoiceId id) override { StopVoice(id); }
  void SetVoiceVolume(VoiceId id, float volume) override;
  void SetVoicePitch(VoiceId id, float pitch) override;
  void SetVoicePaused(VoiceId id, bool paused) override;
  void SetVoicePan(VoiceId id, float pan) override;
  void SeekVoice(VoiceId id, double position) override;

  /// Writes 'frames' frames of interleaved output (channels() floats each), clamped to [-1, 1].
  /// Voices without samples are silent but advance; non-looping voices that run out are dropped.
  void Mix(float* out, size_t frames);

  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  /// Voices the mixer still holds.
  size_t VoiceCount() const;

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double frame = 0.0;  // read position in clip sample frames
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    bool loop = false;
    bool paused = false;
  };
  Voice* Find(VoiceId id);
  /// Adds one voice into 'out'; false once a non-looping voice has run out.
  bool MixVoice(Voice& v, float* out, size_t frames) const;

  int sampleRate_;
  int channels_;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
};

}  // namespace bh
