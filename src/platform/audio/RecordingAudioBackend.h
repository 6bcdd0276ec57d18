#pragma once
// An audio back end that plays nothing and remembers everything it was told: for headless runs
// and tests ("was 'Win' played, at what volume, when?").
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace bh {

enum class AudioEventKind { Start, Stop, End, Volume, Pitch, Pause, Resume, Pan, Seek };

const char* AudioEventKindName(AudioEventKind kind);

struct AudioEvent {
  AudioEventKind kind = AudioEventKind::Start;
  VoiceId voice = 0;
  std::string clip;
  std::string source;
  /// The voice's volume and pitch after this event.
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool oneShot = false;
  /// Seek target or start position, clip seconds.
  double position = 0.0;
  /// Game and real time at the event (0 until attached to a game).
  double time = 0.0;
  double unscaledTime = 0.0;
};

/// What the recorder knows about a voice that has not stopped or ended.
struct RecordedVoice {
  VoiceId id = 0;
  std::string clip;
  std::string source;
  float volume = 1.0f;
  float pitch = 1.0f;
  float pan = 0.0f;
  bool loop = false;
  bool oneShot = false;
  bool paused = false;
};

class RecordingAudioBackend final : public AudioBackend {
 public:
  void Attach(const GameTime& time) override { time_ = &time; }
  void StartVoice(const VoiceStart& voice) override;
  void StopVoice(VoiceId id) override { Finish(id, AudioEventKind::Stop); }
  void EndVoice(VoiceId id) override { Finish(id, AudioEventKind::End); }
  void SetVoiceVolume(VoiceId id, float volume) override;
  void SetVoicePitch(VoiceId id, float pitch) override;
  void SetVoicePaused(VoiceId id, bool paused) override;
  void SetVoicePan(VoiceId id, float pan) override;
  void SeekVoice(VoiceId id, double position) override;

  const std::vector<AudioEvent>& Events() const { return events_; }
  /// Events of one kind, optionally of one clip only.
  std::vector<AudioEvent> EventsOf(AudioEventKind kind, std::string_view clip = {}) const;
  /// Voices started with that clip (main plays and one-shots).
  int CountStarts(std::string_view clip) const;
  /// A voice still playing (possibly paused), or null.
  const RecordedVoice* Voice(VoiceId id) const;
  /// Voices still playing, in the order they started.
  std::vector<RecordedVoice> LiveVoices() const;
  /// Forgets the events so far; the live voices stay known.
  void ClearEvents();

 private:
  AudioEvent& Add(AudioEventKind kind, const RecordedVoice& v);
  void Finish(VoiceId id, AudioEventKind kind);

  const GameTime* time_ = nullptr;
  std::vector<AudioEvent> events_;
  std::unordered_map<VoiceId, RecordedVoice> live_;
};

}  // namespace bh
