/*
 * Tests how the sound manager picks clips, scales volumes and saves the volume settings, with a
 * recording backend in place of real output. Each test calls Build first, which wires a gameplay
 * manager and a separate engine source, activates both and runs a frame. The tests then call the
 * manager and compare its sources, the saved settings, the log warnings and the backend's events.
 */
#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "game/presentation/SoundManager.h"
#include "platform/EngineServices.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

class SoundManagerTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  RecordingAudioBackend* audio = nullptr;
  SoundManager* manager = nullptr;
  AudioSource* sfx = nullptr;
  AudioSource* music = nullptr;
  std::vector<std::string> warnings;

  void SetUp() override {
    InstallEngineServices(game);
    audio = static_cast<RecordingAudioBackend*>(
        AudioSystem::Of(game).SetBackend(std::make_unique<RecordingAudioBackend>()));
    for (const char* clip : {"shot_a", "shot_b", "shot_c", "click", "engine", "music"})
      AudioClips(game).Register(AudioClip::WithLength(clip, 0.5f));
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
  }
  // A gameplay scene's manager with an engine loop at volume 0.8 in the scene.
  AudioSource* Build() {
    GameObject* go = game.CreateGameObjectForBuild("SoundManager");
    // Makes a child source of the manager that stays silent until told to play, so starts seen by
    // the backend come from the test's own calls.
    auto make = [&](const char* name, const char* clip, float volume) {
      auto* s = game.CreateGameObjectForBuild(name, go->GetTransform())->AddComponent<AudioSource>();
      s->clip = clip;
      s->playOnAwake = false;
      s->volume = volume;
      return s;
    };
    sfx = make("Sfx", "", 1.0f);
    music = make("Music", "music", 0.6f);
    manager = go->AddComponent<SoundManager>();
    manager->isGameplay = true;
    manager->sfxSource = sfx;
    manager->GameplaymusicSource = music;
    // "Empty" is a known row without clips, which is a different case from a name that has no row
    // at all.
    manager->soundEffects = {
        {"Enemy_Akm_Shot", {"shot_a", "shot_b", "shot_c"}, 0.5f}, {"Click", {"click"}, 1.0f}, {"Empty", {}, 1.0f}};
    GameObject* jeep = game.CreateGameObjectForBuild("Jeep");
    auto* engine = jeep->AddComponent<AudioSource>();
    engine->clip = "engine";
    engine->volume = 0.8f;
    engine->playOnAwake = false;
    jeep->SetActive(false);  // hidden sources are scaled too
    game.ActivateBuilt(*go);
    game.ActivateBuilt(*jeep);
    game.Frame();
    return engine;
  }
};

TEST_F(SoundManagerTest, UnknownOrEmptyRowWarnsAndPlaysNothing) {
  Build();
  manager->PlaySFX("Explosion");
  manager->PlaySFX("Empty");
  game.Frame();
  EXPECT_EQ(warnings, (std::vector<std::string>{"Sound not found: Explosion", "Sound not found: Empty"}));
  EXPECT_EQ(sfx->OneShotCount(), 0);
}

TEST_F(SoundManagerTest, SeveralClipsNeverRepeatAndTheFirstPlayAvoidsClipZero) {
  Build();
  std::vector<std::string> played;
  // With three clips and free choice, 40 plays without a repeat would happen about once in seven
  // million runs, so a missing rule shows up here.
  for (int i = 0; i < 40; ++i) {
    manager->PlaySFX("Enemy_Akm_Shot");
    // A frame per play hands each start to the backend separately and in order.
    game.Frame();
  }
  for (auto& e : audio->EventsOf(AudioEventKind::Start)) played.push_back(e.clip);
  ASSERT_EQ(played.size(), 40u);
  // Nothing has played yet, but the manager behaves as if clip zero had been the last one.
  EXPECT_NE(played[0], "shot_a");
  for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << i;
  EXPECT_NEAR(audio->EventsOf(AudioEventKind::Start)[0].volume, 0.5f, 1e-4f) << "defaultVolume x effects volume";
}

TEST_F(SoundManagerTest, EffectsVolumeZeroMutesEverythingAndRaisingItRestoresBaseTimesValue) {
  AudioSource* engine = Build();
  GameObject* sliderObject = game.CreateGameObject("SfxSlider");
  auto* slider = sliderObject->AddComponent<Slider>();
  manager->sfxSlider = slider;
  // Set without notification, so the explicit SetSFXVolume call is what applies the value.
  slider->SetValueWithoutNotify(0.0f);
  manager->SetSFXVolume();
  EXPECT_TRUE(engine->mute);
  EXPECT_TRUE(sfx->mute);
  manager->PlaySFX("Click");
  // At volume zero the effect is not even started, rather than started silently.
  EXPECT_EQ(sfx->OneShotCount(), 0);
  slider->SetValueWithoutNotify(0.5f);
  manager->SetSFXVolume();
  EXPECT_FALSE(engine->mute);
  // The manager has to remember the source's original volume: scaling the current one after the
  // mute could leave it at 0 x 0.5 = 0.
  EXPECT_FLOAT_EQ(engine->volume, 0.4f) << "its own 0.8 x 0.5";
  EXPECT_FLOAT_EQ(DataController::SfxVolume(), 0.5f);
  EXPECT_FLOAT_EQ(music->volume, 0.6f) << "music is not an effect";
}

TEST_F(SoundManagerTest, FirstStartSeedsTheSavedMusicVolumeAndSlidersShowRoundedPercentages) {
  Build();
  // The value comes from the music source's own volume in Build, stored when the manager started.
  EXPECT_FLOAT_EQ(DataController::GameplayMusicVolume(), 0.6f);
  auto* slider = game.CreateGameObject("MusicSlider")->AddComponent<Slider>();
  auto* label = game.CreateGameObject("MusicLabel")->AddComponent<Text>();
  manager->musicSlider = slider;
  manager->MusicVolumeText = label;
  slider->SetValueWithoutNotify(0.125f);
  manager->SetMusicVolume();
  // 0.125 is exact in binary, so this is a true tie at 12.5, and rounding halves up would give 13.
  EXPECT_EQ(label->text, "12%") << "halves go to the even neighbour";
  EXPECT_FLOAT_EQ(music->volume, 0.125f);
  EXPECT_FLOAT_EQ(DataController::GameplayMusicVolume(), 0.125f);
  // 13.5 gives 14 under either rounding rule, so the 12.5 case above is the one that tells them
  // apart.
  EXPECT_EQ(PercentText(0.135f), "14%");
}

TEST_F(SoundManagerTest, LateSourceWithAutoRegisterJoinsTheScaling) {
  Build();
  // Written to the settings without telling the manager, so the late source must pick up the saved
  // value when it joins.
  DataController::SetSfxVolume(0.5f);
  GameObject* late = game.CreateGameObjectForBuild("Helicopter");
  auto* rotor = late->AddComponent<AudioSource>();
  rotor->clip = "engine";
  rotor->volume = 0.6f;
  late->AddComponent<AutoRegisterAudioSource>();
  game.ActivateBuilt(*late);
  // Already scaled to 0.6 x 0.5 on activation, before any frame has run.
  EXPECT_FLOAT_EQ(rotor->volume, 0.3f);
  late->SetActive(false);
  // Deactivating the object must take it off the manager's list, not just silence it.
  EXPECT_TRUE(std::none_of(manager->AllGameAudioSource.begin(), manager->AllGameAudioSource.end(),
                           [&](auto& h) { return h.Get() == rotor; }));
}

TEST_F(SoundManagerTest, SecondManagerRemovesItself) {
  Build();
  GameObject* dup = game.CreateGameObject("Duplicate");
  dup->AddComponent<SoundManager>();
  // A handle can be asked whether its object still exists; the raw pointer would dangle after the
  // frame below.
  Handle<GameObject> h(dup);
  game.Frame();
  EXPECT_FALSE(h);
  // The first manager stays the instance, so the duplicate must neither replace it nor clear it
  // while being removed.
  EXPECT_EQ(SoundManager::Instance(), manager);
}

}  // namespace
}  // namespace bh::test
