/*
 * Plays named effects and the scene's music, and keeps the saved volumes, sliders, labels and
 * audio sources in step. The saved effects volume is the shared state: it is read back from
 * DataController whenever something is played or scaled. Start loads the saved values, scans the
 * scene for sources and scales them; a slider change saves the new value and repeats the scan.
 * Each scaled source has a recorded base volume, so scaling always starts from that base and not
 * from the previous result.
 */
#include "game/presentation/SoundManager.h"

#include <algorithm>

#include "game/core/DataController.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Game.h"
#include "platform/core/Scene.h"
#include "platform/core/Singleton.h"

namespace bh {

std::string PercentText(float value) { return std::to_string(Mathf::RoundToInt(value * 100.0f)) + "%"; }

void SoundManager::DescribeFields(FieldBuilder<SoundManager>& f) {
  f("musicSource", &SoundManager::musicSource)("GameplaymusicSource", &SoundManager::GameplaymusicSource)(
      "sfxSource", &SoundManager::sfxSource)("isGameplay", &SoundManager::isGameplay)(
      "musicSlider", &SoundManager::musicSlider)("sfxSlider", &SoundManager::sfxSlider)(
      "MusicVolumeText", &SoundManager::MusicVolumeText)("SFXVolumeText", &SoundManager::SFXVolumeText)(
      "soundEffects", &SoundManager::soundEffects)("defaultClickSFX", &SoundManager::defaultClickSFX);
}

void SoundManager::RegisterMethods(MethodTableBuilder<SoundManager>& m) {
  m.Add("Click", &SoundManager::Click);
  m.Add("PlaySFX", &SoundManager::PlaySFX);
  m.Add("PlayMusic", &SoundManager::PlayMusic);
  m.Add("StopMusic", &SoundManager::StopMusic);
  m.Add("SetMusicVolume", &SoundManager::SetMusicVolume);
  m.Add("SetSFXVolume", &SoundManager::SetSFXVolume);
}

SoundManager* SoundManager::Instance() { return Singleton::Registered<SoundManager>(); }

void SoundManager::Awake() { Singleton::KeepFirst(*this); }

// The isGameplay flag picks the source here and the matching saved volume elsewhere, so the two
// kinds of music keep separate settings.
AudioSource* SoundManager::SceneMusic() const { return isGameplay ? GameplaymusicSource.Get() : musicSource.Get(); }

// The manager's own sources must stay out of the tracked list, or the effects volume would scale
// the music and scale the one-shots twice.
bool SoundManager::IsManagerSource(const AudioSource* s) const {
  return s == musicSource.Get() || s == GameplaymusicSource.Get() || s == sfxSource.Get();
}

void SoundManager::Start() {
  if (AudioSource* music = SceneMusic()) {
    // The first start seeds the saved music volume from the authored source.
    std::string_view key = isGameplay ? SaveKeys::GameplayMusicVolume : SaveKeys::MusicVolume;
    // Seeding has to come before the read below, so that a first run keeps the authored volume.
    if (!GetGame().Prefs().HasKey(key)) {
      if (isGameplay)
        DataController::SetGameplayMusicVolume(music->volume);
      else
        DataController::SetMusicVolume(music->volume);
    }
    float saved = isGameplay ? DataController::GameplayMusicVolume() : DataController::MusicVolume();
    music->volume = saved;
    // Set without notifying, because showing a saved value is not a change made by the player.
    if (Slider* s = musicSlider.Get()) s->SetValueWithoutNotify(saved);
    if (Text* label = MusicVolumeText.Get()) label->text = PercentText(saved);
  }
  if (Slider* s = sfxSlider.Get()) s->SetValueWithoutNotify(DataController::SfxVolume());
  if (Text* label = SFXVolumeText.Get()) label->text = PercentText(DataController::SfxVolume());
  RegisterAllSceneSources();
  ApplySfxVolume();
}

void SoundManager::PlaySFX(const std::string& name) {
  const SoundEffect* row = nullptr;
  // The first row with the name wins; later duplicates are not reached.
  for (const SoundEffect& e : soundEffects)
    if (e.name == name) {
      row = &e;
      break;
    }
  if (!row || row->clips.empty()) {
    LogWarning("Sound not found: " + name);
    return;
  }
  AudioSource* sfx = sfxSource.Get();
  const float volume = DataController::SfxVolume();
  // Leaves before a clip is chosen, so a muted effect does not alter the record of the last clip.
  if (!sfx || volume <= kOffVolume) return;
  int index = 0;
  const int count = static_cast<int>(row->clips.size());
  // With two or more clips the draw repeats until it differs from the last index: with 3 clips and
  // last 2, it ends on 0 or 1. A single clip must skip this loop, which could never end for it. A
  // name without a record counts as 0, so its first play does not take clip 0.
  if (count > 1) {
    int last = 0;
    if (auto it = lastClipIndexBySound.find(name); it != lastClipIndexBySound.end()) last = it->second;
    do {
      index = GetGame().GetRandom().Range(0, count);
    } while (index == last);
  }
  lastClipIndexBySound[name] = index;
  // The row's volume times the setting: 0.8 at a setting of 0.5 plays at 0.4.
  sfx->PlayOneShot(row->clips[index], row->defaultVolume * volume);
}

void SoundManager::PlayMusic() {
  if (AudioSource* music = SceneMusic()) {
    music->loop = true;
    music->Play();
  }
}

void SoundManager::StopMusic() {
  if (AudioSource* music = SceneMusic()) music->Stop();
}

void SoundManager::SetMusicVolume() {
  Slider* slider = musicSlider.Get();
  if (!slider) return;
  const float v = slider->GetValue();
  if (Text* label = MusicVolumeText.Get()) label->text = PercentText(v);
  if (AudioSource* music = SceneMusic()) music->volume = v;
  if (isGameplay)
    DataController::SetGameplayMusicVolume(v);
  else
    DataController::SetMusicVolume(v);
}

void SoundManager::SetSFXVolume() {
  Slider* slider = sfxSlider.Get();
  if (!slider) return;
  const float v = slider->GetValue();
  // Saved first, because ApplySfxVolume reads the setting back from DataController.
  DataController::SetSfxVolume(v);
  if (Text* label = SFXVolumeText.Get()) label->text = PercentText(v);
  RegisterAllSceneSources();
  ApplySfxVolume();
}

// Records the source's current volume the first time its id is seen and returns that record
// afterwards. It must therefore be called before the source's volume is scaled.
float& SoundManager::BaseVolume(AudioSource& s) {
  auto [it, inserted] = sceneAudioBaseVolumes.try_emplace(s.GetInstanceID(), s.volume);
  return it->second;
}

void SoundManager::RegisterAllSceneSources() {
  // Only the list is rebuilt; the base volumes stay, since by now the sources may carry scaled
  // volumes.
  AllGameAudioSource.clear();
  // Every source of the manager's own scene, hidden ones included (no registry lists those);
  // this runs at start and when the volume slider moves, never per frame.
  Scene* scene = GetGameObject()->GetScene();
  if (!scene) return;
  std::vector<AudioSource*> sources;
  for (GameObject* root : scene->GetRootGameObjects())
    for (AudioSource* s : root->GetComponentsInChildren<AudioSource>(true)) sources.push_back(s);
  for (AudioSource* s : sources) {
    if (IsManagerSource(s)) continue;
    if (std::find(AllGameAudioSource.begin(), AllGameAudioSource.end(), Handle<AudioSource>(s)) !=
        AllGameAudioSource.end())
      continue;
    AllGameAudioSource.emplace_back(s);
    BaseVolume(*s);  // a source seen before keeps its recorded base
  }
}

void SoundManager::ApplySfxVolume() {
  const float v = DataController::SfxVolume();
  const bool off = v <= kOffVolume;
  if (AudioSource* sfx = sfxSource.Get()) {
    // Kept at full volume because PlaySFX already multiplies the setting into each one-shot.
    sfx->volume = 1.0f;
    sfx->mute = off;
  }
  // Runs backwards so that erasing a dead handle does not shift entries still to be visited.
  for (size_t i = AllGameAudioSource.size(); i-- > 0;) {
    AudioSource* s = AllGameAudioSource[i].Get();
    if (!s) {
      AllGameAudioSource.erase(AllGameAudioSource.begin() + static_cast<long>(i));
      continue;
    }
    s->mute = off;
    // A base of 0.6 gives 0.3 at a setting of 0.5 and returns to 0.6 at 1.
    s->volume = BaseVolume(*s) * v;
  }
}

// Adds one source between scans and scales it at once. A source already listed is not added again,
// but its mute and volume are still refreshed.
void SoundManager::RegisterAudioSource(AudioSource* source) {
  if (!source || IsManagerSource(source)) return;
  Handle<AudioSource> h(source);
  if (std::find(AllGameAudioSource.begin(), AllGameAudioSource.end(), h) == AllGameAudioSource.end())
    AllGameAudioSource.push_back(h);
  const float v = DataController::SfxVolume();
  source->mute = v <= kOffVolume;
  source->volume = BaseVolume(*source) * v;
}

void SoundManager::UnregisterAudioSource(AudioSource* source) {
  if (!source) return;
  Handle<AudioSource> h(source);
  AllGameAudioSource.erase(std::remove(AllGameAudioSource.begin(), AllGameAudioSource.end(), h),
                           AllGameAudioSource.end());
  sceneAudioBaseVolumes.erase(source->GetInstanceID());
}

void SoundManager::PauseAllNonMusicAudio() {
  AudioListener::SetPause(true, GetGame());
  if (AudioSource* sfx = sfxSource.Get()) sfx->Pause();
  // Handles whose source is gone are skipped here and stay listed until ApplySfxVolume removes
  // them.
  for (auto& h : AllGameAudioSource)
    if (AudioSource* s = h.Get()) s->Pause();
}

void SoundManager::ResumeAllNonMusicAudio() {
  AudioListener::SetPause(false, GetGame());
  // UnPause carries on a held sound, where Play would start it over.
  if (AudioSource* sfx = sfxSource.Get()) sfx->UnPause();
  for (auto& h : AllGameAudioSource)
    if (AudioSource* s = h.Get()) s->UnPause();
}

// Does nothing while no manager exists; the scan in the manager's Start still finds the source if
// it is in the same scene.
void AutoRegisterAudioSource::OnEnable() {
  if (SoundManager* m = SoundManager::Instance())
    if (AudioSource* s = source_.Get()) m->RegisterAudioSource(s);
}

void AutoRegisterAudioSource::OnDisable() {
  if (SoundManager* m = SoundManager::Instance())
    if (AudioSource* s = source_.Get()) m->UnregisterAudioSource(s);
}

}  // namespace bh
