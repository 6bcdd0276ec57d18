#pragma once
// The audio front of a scene: named one-shot effects from a table, the scene's music, the music
// and effects volume settings with their sliders, and every other audio source of the scene kept
// scaled to the effects volume.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/presentation/roles/LevelSound.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace bh {

/// One row of the sound table: a name and the clips one of which plays.
struct SoundEffect {
  std::string name;
  std::vector<std::string> clips;
  float defaultVolume = 1.0f;
  static void DescribeFields(FieldBuilder<SoundEffect>& f) {
    f("name", &SoundEffect::name)("clips", &SoundEffect::clips)("defaultVolume", &SoundEffect::defaultVolume);
  }
};

class SoundManager : public LevelSound {
  BH_COMPONENT(SoundManager, LevelSound)

 public:
  Handle<AudioSource> musicSource;
  Handle<AudioSource> GameplaymusicSource;
  Handle<AudioSource> sfxSource;
  bool isGameplay = false;
  Handle<Slider> musicSlider;
  Handle<Slider> sfxSlider;
  Handle<Text> MusicVolumeText;
  Handle<Text> SFXVolumeText;
  std::vector<SoundEffect> soundEffects;
  std::string defaultClickSFX = "Click";
  std::vector<Handle<AudioSource>> AllGameAudioSource;

  /// The scene's manager (the first one created; a later one removes its own object).
  static SoundManager* Instance();

  void Awake() override;
  void Start() override;

  void PlaySFX(const std::string& name) override;
  void Click() { PlaySFX(defaultClickSFX); }
  void PlayMusic();
  void StopMusic();
  void SetMusicVolume();
  void SetSFXVolume();
  void PauseAllNonMusicAudio();
  void ResumeAllNonMusicAudio();
  void RegisterAudioSource(AudioSource* source);
  void UnregisterAudioSource(AudioSource* source);

  /// The effects volume counts as off at or below this.
  static constexpr float kOffVolume = 0.0001f;

  static void DescribeFields(FieldBuilder<SoundManager>& f);
  static void RegisterMethods(MethodTableBuilder<SoundManager>& m);

 private:
  AudioSource* SceneMusic() const;
  bool IsManagerSource(const AudioSource* s) const;
  void RegisterAllSceneSources();
  void ApplySfxVolume();
  float& BaseVolume(AudioSource& s);

  std::unordered_map<uint64_t, float> sceneAudioBaseVolumes;  // by source instance id
  std::unordered_map<std::string, int> lastClipIndexBySound;
};

/// Puts its object's audio source under the effects volume while the object is shown.
class AutoRegisterAudioSource : public Component {
  BH_COMPONENT(AutoRegisterAudioSource, Component)

 public:
  void Awake() override { source_ = GetComponent<AudioSource>(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  Handle<AudioSource> source_;
};

/// "75%" for 0.75: value x 100 rounded to the nearest integer, halves to the even neighbour.
std::string PercentText(float value);

}  // namespace bh
