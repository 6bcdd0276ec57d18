#pragma once
// A sound player on an object: one main clip (Play, loop, pause, seek) and any number of
// overlapping one-shots (PlayOneShot). Playback runs on real time, so sounds keep going while the
// time scale is 0; they stop only when paused, by the listener pause, or when the source is
// disabled, hidden or destroyed. Authored fields are read every frame, so changing volume, pitch
// or mute takes effect on sounds already playing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class AudioSystem;
class Game;

/// How a 3D sound fades with distance.
enum class AudioRolloffMode {
  Logarithmic = 0,  // minDistance / distance, held from maxDistance on
  Linear = 1,       // full at minDistance, silent at maxDistance
};

class AudioSource : public Component {
  BH_COMPONENT(AudioSource, Component)

 public:
  // ---- authored ----
  /// Name of the clip Play uses (a name of the game's AudioClipLibrary); empty: none.
  std::string clip;
  bool loop = false;
  /// [Limits: 0..1; values outside are clamped when used].
  float volume = 1.0f;
  /// Playback speed [Limits: 0..3, clamped when used; reversed playback is not supported].
  float pitch = 1.0f;
  bool mute = false;
  /// Play the clip whenever the source becomes enabled and active.
  bool playOnAwake = true;
  /// 0: plain 2D sound; 1: fully placed in the world (distance fade and pan from the listener).
  float spatialBlend = 0.0f;
  /// Distances of the 3D fade, metres [Limits: 0 < minDistance <= maxDistance].
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  /// FIXME: kept for content; the mixer applies no Doppler shift yet.
  float dopplerLevel = 1.0f;
  /// Keeps playing while the listener is paused (music under a pause menu).
  bool ignoreListenerPause = false;
  /// Not scaled by the listener's global volume.
  bool ignoreListenerVolume = false;
  /// Name of the mixer group the sound belongs to (content data; no group mixing yet).
  std::string outputAudioMixerGroup;

  static void DescribeFields(FieldBuilder<AudioSource>& f);
  static void RegisterMethods(MethodTableBuilder<AudioSource>& m);

  // ---- playback ----
  /// Starts 'clip' from the beginning (a playing or paused main clip restarts). Nothing happens
  /// when 'clip' is empty; an unknown clip is reported once; a disabled source warns.
  void Play();
  /// Stops the main clip and every one-shot.
  void Stop();
  /// Holds the main clip and the one-shots where they are.
  void Pause();
  /// Continues after Pause.
  void UnPause();
  /// Same as UnPause.
  void Resume() { UnPause(); }
  /// Plays a clip once on top of whatever plays, at volume x volumeScale [Limits: volumeScale >= 0].
  void PlayOneShot(std::string_view clipName, float volumeScale = 1.0f);

  /// True while the main clip or a one-shot plays and the source is not paused. The listener
  /// pause does not change it.
  bool IsPlaying() const;
  bool IsPaused() const { return play_.paused; }
  /// Position of the main clip in clip seconds (0 when it is not playing).
  float GetTime() const;
  /// Moves the main clip to a position [Limits: 0..its length, clamped].
  void SetTime(float seconds);
  /// The clip named by 'clip', or null when there is none of that name.
  const AudioClip* GetClip() const;
  /// One-shots still playing.
  int OneShotCount() const { return static_cast<int>(play_.oneShots.size()); }
  /// The voice of the main clip while it plays, else 0.
  VoiceId MainVoice() const { return play_.main.id; }

  /// Plays a clip once at a point in the world from a temporary object that removes itself when
  /// the clip is over (after its length scaled by the time scale, at least 1% of it).
  static AudioSource* PlayClipAtPoint(Game& game, std::string_view clipName, Vector3 position, float volume = 1.0f);

  // ---- lifecycle ----
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0;  // clip seconds
    float volumeScale = 1.0f;
    bool oneShot = false;
    // What the back end was last told.
    float sentVolume = 0.0f;
    float sentPitch = 1.0f;
    float sentPan = 0.0f;
    bool sentPaused = false;
  };
  /// Advances every voice by 'realSeconds' unless held; ends those that ran out. False when none is left.
  bool Advance(double realSeconds, bool listenerPaused);
  /// Sends changed volume, pitch, pan and pause to the back end.
  void Sync(AudioBackend* backend, const AudioSystem& system);
  bool IsHeld(bool listenerPaused) const { return play_.paused || (listenerPaused && !ignoreListenerPause); }
  void StartVoice(AudioSystem& system, Voice& v, std::shared_ptr<const AudioClip> clipData, bool oneShot,
                  float volumeScale);
  void StopVoice(Voice& v);
  VoiceStart Describe(const Voice& v) const;
  /// Starts every voice of this source on a back end that does not know them yet.
  void Announce(AudioBackend& backend) const;
  bool CanPlay(const char* what);
  bool HasVoices() const { return play_.main.id != 0 || !play_.oneShots.empty(); }

  /// What is playing. A copy (spawning an object) starts silent.
  struct Playback {
    Playback() = default;
    Playback(const Playback&) {}
    Playback& operator=(const Playback&) { return *this; }
    Voice main;
    std::vector<Voice> oneShots;
    bool paused = false;
    bool tracked = false;  // in the audio system's list of sources with voices
  };
  Playback play_;
};

}  // namespace bh

BH_ENUM_NAMES(bh::AudioRolloffMode, {"Logarithmic", 0}, {"Linear", 1});
