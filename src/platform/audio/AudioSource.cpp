/*
 * Turns a source's authored fields into voices and keeps the back end informed of them. Play and
 * PlayOneShot resolve a clip name to shared data, fill a Voice with a fresh id and put the source
 * on the AudioSystem's list; after that the system calls Advance at the start of a frame and Sync
 * at its end. Positions are counted here in clip seconds, so voices run and end the same with no
 * back end. A voice id of 0 marks an empty slot.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Game.h"

namespace bh {

namespace {
// A clip counts as over this close to its end, so frame-sized steps that add up to its length
// in floating point end it on that frame and not the next.
constexpr double kEndTolerance = 1e-6;

// A pitch of 0 is allowed and holds a voice where it is without pausing it.
float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : 1.0f; }
// std::clamp lets NaN through, so the finite test comes first; a bad volume turns into silence.
float ClampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

void AudioSource::DescribeFields(FieldBuilder<AudioSource>& f) {
  f("clip", &AudioSource::clip)("loop", &AudioSource::loop)("volume", &AudioSource::volume)("pitch",
                                                                                            &AudioSource::pitch);
  f("mute", &AudioSource::mute)("playOnAwake", &AudioSource::playOnAwake)("spatialBlend", &AudioSource::spatialBlend);
  f("minDistance", &AudioSource::minDistance)("maxDistance", &AudioSource::maxDistance)("rolloffMode",
                                                                                        &AudioSource::rolloffMode);
  f("dopplerLevel", &AudioSource::dopplerLevel)("ignoreListenerPause", &AudioSource::ignoreListenerPause);
  f("ignoreListenerVolume", &AudioSource::ignoreListenerVolume)("outputAudioMixerGroup",
                                                                &AudioSource::outputAudioMixerGroup);
}

void AudioSource::RegisterMethods(MethodTableBuilder<AudioSource>& m) {
  m.Add("Play", &AudioSource::Play);
  m.Add("Stop", &AudioSource::Stop);
  m.Add("Pause", &AudioSource::Pause);
  m.Add("UnPause", &AudioSource::UnPause);
}

// 'what' completes the warning's sentence, so callers pass a verb phrase such as "play a one-shot
// on".
bool AudioSource::CanPlay(const char* what) {
  if (IsActiveAndEnabled()) return true;
  GetGame().GetLog().Warning(fmt::format("Can not {} a disabled audio source", what), GetName());
  return false;
}

void AudioSource::StartVoice(AudioSystem& system, Voice& v, std::shared_ptr<const AudioClip> clipData, bool oneShot,
                             float volumeScale) {
  // The sent values are filled in before the back end hears of the voice, so Describe can pass
  // them on and the next Sync sends only differences.
  v = Voice{};
  v.id = system.NextVoiceId();
  v.clip = std::move(clipData);
  v.oneShot = oneShot;
  v.volumeScale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  float gain = 1.0f, pan = 0.0f;
  system.Placement(*this, gain, pan);
  v.sentVolume = mute ? 0.0f : ClampVolume(volume) * v.volumeScale * gain;
  v.sentPitch = ClampPitch(pitch);
  v.sentPan = pan;
  v.sentPaused = IsHeld(system.IsListenerPaused());
  if (AudioBackend* backend = system.Backend()) backend->StartVoice(Describe(v));
  // Needed without a back end too: only tracked sources are advanced.
  system.Track(*this);
}

VoiceStart AudioSource::Describe(const Voice& v) const {
  VoiceStart start;
  start.id = v.id;
  start.clip = v.clip;
  start.volume = v.sentVolume;
  start.pitch = v.sentPitch;
  start.pan = v.sentPan;
  start.loop = !v.oneShot && loop;
  start.oneShot = v.oneShot;
  start.paused = v.sentPaused;
  // 0 for a new voice; when Announce hands a running one to another back end, the place it has
  // reached.
  start.startPosition = v.position;
  start.sourceName = GetName();
  return start;
}

void AudioSource::Announce(AudioBackend& backend) const {
  if (play_.main.id) backend.StartVoice(Describe(play_.main));
  for (const Voice& v : play_.oneShots) backend.StartVoice(Describe(v));
}

// Empties the slot but leaves a one-shot's entry in the vector. HasVoices counts entries, so the
// caller has to remove it.
void AudioSource::StopVoice(Voice& v) {
  if (v.id == 0) return;
  if (AudioSystem* system = GetGame().FindSystem<AudioSystem>())
    if (AudioBackend* backend = system->Backend()) backend->StopVoice(v.id);
  v = Voice{};
}

void AudioSource::Play() {
  if (!CanPlay("play")) return;
  // The old voice ends before the clip name is checked, so Play with an empty or unknown clip
  // silences the main slot. One-shots go on.
  StopVoice(play_.main);
  // The flag covers the whole source, so this also releases one-shots that Pause was holding.
  play_.paused = false;
  if (clip.empty()) return;
  std::shared_ptr<const AudioClip> data = AudioClips(GetGame()).Resolve(clip, GetName());
  if (!data) return;
  StartVoice(AudioSystem::Of(GetGame()), play_.main, std::move(data), false, 1.0f);
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
  if (clipName.empty()) {
    GetGame().GetLog().Warning("PlayOneShot was called with no audio clip", GetName());
    return;
  }
  if (!CanPlay("play a one-shot on")) return;
  std::shared_ptr<const AudioClip> data = AudioClips(GetGame()).Resolve(clipName, GetName());
  if (!data) return;
  // Added only once the clip is found, since any entry counts as a voice. On a paused source the
  // one-shot starts held, because the flag is not cleared here.
  Voice& v = play_.oneShots.emplace_back();
  StartVoice(AudioSystem::Of(GetGame()), v, std::move(data), true, volumeScale);
}

void AudioSource::Stop() {
  // The source stays on the system's list until the next BeginFrame, where Advance reports no
  // voices.
  StopVoice(play_.main);
  for (Voice& v : play_.oneShots) StopVoice(v);
  play_.oneShots.clear();
  play_.paused = false;
}

void AudioSource::Pause() {
  // A silent source is not marked, so a later PlayOneShot does not start held.
  if (HasVoices()) play_.paused = true;
}

void AudioSource::UnPause() { play_.paused = false; }

bool AudioSource::IsPlaying() const { return HasVoices() && !play_.paused; }

float AudioSource::GetTime() const { return play_.main.id ? static_cast<float>(play_.main.position) : 0.0f; }

void AudioSource::SetTime(float seconds) {
  Voice& v = play_.main;
  if (!v.id || !std::isfinite(seconds)) return;
  // The very end is a valid target: the next Advance that is not held ends the clip, or wraps it
  // if it loops.
  v.position = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(v.clip->length));
  if (AudioSystem* system = GetGame().FindSystem<AudioSystem>())
    if (AudioBackend* backend = system->Backend()) backend->SeekVoice(v.id, v.position);
}

const AudioClip* AudioSource::GetClip() const { return clip.empty() ? nullptr : AudioClips(GetGame()).Get(clip); }

AudioSource* AudioSource::PlayClipAtPoint(Game& game, std::string_view clipName, Vector3 position, float volume) {
  // Resolved before the object is made, so an unknown name leaves nothing in the scene.
  std::shared_ptr<const AudioClip> data = AudioClips(game).Resolve(clipName, "PlayClipAtPoint");
  if (!data) return nullptr;
  GameObject* go = game.CreateGameObject("One shot audio");
  go->GetTransform()->SetPosition(position);
  auto* source = go->AddComponent<AudioSource>();
  source->clip = std::string(clipName);
  source->spatialBlend = 1.0f;
  source->volume = volume;
  source->Play();
  const float scale = game.Time().timeScale;
  // The delay is the length times the scale: a 2 s clip gets 1 at scale 0.5, and 0.02 at scale 0
  // through the floor.
  game.Destroy(go, data->length * (scale < 0.01f ? 0.01f : scale));
  return source;
}

void AudioSource::OnEnable() {
  if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
  if (HasVoices()) Stop();
  play_.paused = false;
}

bool AudioSource::Advance(double realSeconds, bool listenerPaused) {
  // A held source still reports its voices, otherwise the system would drop it and it could not
  // continue.
  if (IsHeld(listenerPaused)) return HasVoices();
  const double step = realSeconds * ClampPitch(pitch);
  AudioBackend* backend = nullptr;
  if (AudioSystem* system = GetGame().FindSystem<AudioSystem>()) backend = system->Backend();
  auto finish = [&](Voice& v) {
    // EndVoice tells of a clip that ran out by itself; StopVoice is for one cut short.
    if (backend) backend->EndVoice(v.id);
    v = Voice{};
  };
  if (Voice& v = play_.main; v.id) {
    const double length = v.clip->length;
    v.position += step;
    if (loop) {
      // The overshoot is kept so the loop stays in time: a 2 s clip at 1.99 stepped by 0.02 lands
      // on 0.01. A zero-length loop stays at 0.
      if (v.position >= length) v.position = length > 0.0 ? std::fmod(v.position, length) : 0.0;
    } else if (v.position >= length - kEndTolerance) {
      finish(v);
    }
  }
  for (Voice& v : play_.oneShots) {
    v.position += step;
    if (v.position >= v.clip->length - kEndTolerance) finish(v);
  }
  // Erased after the loop, because erasing inside it would invalidate its iterators.
  play_.oneShots.erase(
      std::remove_if(play_.oneShots.begin(), play_.oneShots.end(), [](const Voice& v) { return v.id == 0; }),
      play_.oneShots.end());
  return HasVoices();
}

void AudioSource::Sync(AudioBackend* backend, const AudioSystem& system) {
  if (!backend) return;
  float gain = 1.0f, pan = 0.0f;
  system.Placement(*this, gain, pan);
  const bool held = IsHeld(system.IsListenerPaused());
  const float p = ClampPitch(pitch);
  const float base = mute ? 0.0f : ClampVolume(volume) * gain;
  auto sync = [&](Voice& v) {
    if (!v.id) return;
    const float vol = base * v.volumeScale;
    // The assignment in the argument records the value as it is sent, so unchanged values cost no
    // call next frame.
    if (vol != v.sentVolume) backend->SetVoiceVolume(v.id, v.sentVolume = vol);
    if (p != v.sentPitch) backend->SetVoicePitch(v.id, v.sentPitch = p);
    if (pan != v.sentPan) backend->SetVoicePan(v.id, v.sentPan = pan);
    if (held != v.sentPaused) backend->SetVoicePaused(v.id, v.sentPaused = held);
  };
  sync(play_.main);
  for (Voice& v : play_.oneShots) sync(v);
}

}  // namespace bh
