#pragma once
// Where the game's voices go: a sound device, a software mixer, or a recorder for tests. The
// audio system owns the playback model (positions, ends, pauses); a back end is told what starts,
// what stops and how each voice's final volume, pitch, pan and pause change.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace bh {

struct GameTime;

/// Identifies one playing sound: a source's main clip or one of its one-shots. Never reused in a game.
using VoiceId = uint32_t;

struct VoiceStart {
  VoiceId id = 0;
  std::shared_ptr<const AudioClip> clip;
  /// Final gain: the source's volume x one-shot scale x listener volume x distance, 0 when muted.
  float volume = 1.0f;
  /// Playback speed [Limits: 0..3; 1 normal].
  float pitch = 1.0f;
  /// -1 full left .. 1 full right.
  float pan = 0.0f;
  bool loop = false;
  bool oneShot = false;
  /// Starts paused (its source or the listener is paused).
  bool paused = false;
  /// Clip seconds to start from.
  double startPosition = 0.0;
  /// The playing object's name, for records and diagnostics.
  std::string sourceName;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// The game clock, for back ends that stamp what they receive.
  virtual void Attach(const GameTime& time) {}
  virtual void StartVoice(const VoiceStart& voice) = 0;
  /// The voice was stopped by the game (Stop, a disabled or destroyed source, a restart).
  virtual void StopVoice(VoiceId id) = 0;
  /// The voice reached the end of its clip; a back end that plays samples may be done already.
  virtual void EndVoice(VoiceId id) { StopVoice(id); }
  virtual void SetVoiceVolume(VoiceId id, float volume) = 0;
  virtual void SetVoicePitch(VoiceId id, float pitch) = 0;
  virtual void SetVoicePaused(VoiceId id, bool paused) = 0;
  virtual void SetVoicePan(VoiceId id, float pan) {}
  /// The voice jumps to a clip position in seconds.
  virtual void SeekVoice(VoiceId id, double position) {}
  /// Called once a frame after the changes of the frame were sent.
  virtual void EndFrame() {}
};

}  // namespace bh
