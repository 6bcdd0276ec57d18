/*
 * Turns voice commands into an ordered event log and keeps a table of the voices still live.
 * StartVoice fills the table and Finish empties it for both stops and ends. The setters change the
 * stored voice before logging it, so a volume or pitch event carries the new value. Apart from
 * StartVoice, a command for an id that is not in the table is dropped without an event.
 */
#include "platform/audio/RecordingAudioBackend.h"

#include <algorithm>

#include "platform/time/GameTime.h"

namespace bh {

const char* AudioEventKindName(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Start:
      return "Start";
    case AudioEventKind::Stop:
      return "Stop";
    case AudioEventKind::End:
      return "End";
    case AudioEventKind::Volume:
      return "Volume";
    case AudioEventKind::Pitch:
      return "Pitch";
    case AudioEventKind::Pause:
      return "Pause";
    case AudioEventKind::Resume:
      return "Resume";
    case AudioEventKind::Pan:
      return "Pan";
    case AudioEventKind::Seek:
      return "Seek";
  }
  return "?";
}

// Copies the voice's fields, so the event stays true after the voice changes or is erased. The
// returned reference lets a caller fill in position, but it must be used at once: the next
// push_back may move the vector's storage.
AudioEvent& RecordingAudioBackend::Add(AudioEventKind kind, const RecordedVoice& v) {
  AudioEvent e;
  e.kind = kind;
  e.voice = v.id;
  e.clip = v.clip;
  e.source = v.source;
  e.volume = v.volume;
  e.pitch = v.pitch;
  e.loop = v.loop;
  e.oneShot = v.oneShot;
  if (time_) {
    e.time = time_->time;
    e.unscaledTime = time_->unscaledTime;
  }
  events_.push_back(std::move(e));
  return events_.back();
}

void RecordingAudioBackend::StartVoice(const VoiceStart& voice) {
  RecordedVoice v;
  v.id = voice.id;
  v.clip = voice.clip ? voice.clip->name : std::string();
  v.source = voice.sourceName;
  v.volume = voice.volume;
  v.pitch = voice.pitch;
  v.pan = voice.pan;
  v.loop = voice.loop;
  v.oneShot = voice.oneShot;
  v.paused = voice.paused;
  // Logged before the move below, which would leave the strings in v unspecified.
  Add(AudioEventKind::Start, v).position = voice.startPosition;
  live_[v.id] = std::move(v);
}

void RecordingAudioBackend::Finish(VoiceId id, AudioEventKind kind) {
  auto it = live_.find(id);
  // The first of stop and end wins: an EndVoice after a StopVoice finds nothing and logs nothing.
  if (it == live_.end()) return;
  Add(kind, it->second);
  live_.erase(it);
}

void RecordingAudioBackend::SetVoiceVolume(VoiceId id, float volume) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  it->second.volume = volume;
  Add(AudioEventKind::Volume, it->second);
}

void RecordingAudioBackend::SetVoicePitch(VoiceId id, float pitch) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  it->second.pitch = pitch;
  Add(AudioEventKind::Pitch, it->second);
}

void RecordingAudioBackend::SetVoicePaused(VoiceId id, bool paused) {
  auto it = live_.find(id);
  // Repeating the current state is not an event: pausing twice logs one Pause.
  if (it == live_.end() || it->second.paused == paused) return;
  it->second.paused = paused;
  Add(paused ? AudioEventKind::Pause : AudioEventKind::Resume, it->second);
}

void RecordingAudioBackend::SetVoicePan(VoiceId id, float pan) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  it->second.pan = pan;
  Add(AudioEventKind::Pan, it->second);
}

void RecordingAudioBackend::SeekVoice(VoiceId id, double position) {
  auto it = live_.find(id);
  if (it == live_.end()) return;
  // The target lives only in the event, since RecordedVoice keeps no position.
  Add(AudioEventKind::Seek, it->second).position = position;
}

std::vector<AudioEvent> RecordingAudioBackend::EventsOf(AudioEventKind kind, std::string_view clip) const {
  std::vector<AudioEvent> out;
  for (const AudioEvent& e : events_)
    if (e.kind == kind && (clip.empty() || e.clip == clip)) out.push_back(e);
  return out;
}

int RecordingAudioBackend::CountStarts(std::string_view clip) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
    return e.kind == AudioEventKind::Start && e.clip == clip;
  }));
}

// The pointer refers into live_: it survives other voices being added, but not this one being
// finished.
const RecordedVoice* RecordingAudioBackend::Voice(VoiceId id) const {
  auto it = live_.find(id);
  return it == live_.end() ? nullptr : &it->second;
}

std::vector<RecordedVoice> RecordingAudioBackend::LiveVoices() const {
  std::vector<RecordedVoice> out;
  out.reserve(live_.size());
  for (auto& [id, v] : live_) out.push_back(v);
  // The map has no useful order, so ids stand in for start order; this holds as long as later
  // voices get higher ids.
  std::sort(out.begin(), out.end(), [](const RecordedVoice& a, const RecordedVoice& b) { return a.id < b.id; });
  return out;
}

void RecordingAudioBackend::ClearEvents() { events_.clear(); }

}  // namespace bh
