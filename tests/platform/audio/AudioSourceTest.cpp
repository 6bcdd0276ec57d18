/*
 * Drives AudioSource components through a Game's frames and checks what reaches a
 * RecordingAudioBackend, which keeps both a history of events and the voices still alive. The
 * fixture installs the recorder and registers clips that have a length but no samples, so timing
 * follows from length, pitch and frames run. Play, Stop and SetTime are checked right after the
 * call, while changes to fields such as volume or pitch are checked after a frame has run.
 * Playback is measured in unscaled time, which the game's time scale does not affect.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/RecordingAudioBackend.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

class AudioSourceTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  // Borrowed: SetUp hands ownership to the AudioSystem, so the fixture must not delete it. A test
  // that installs another back end has to read from that one instead.
  RecordingAudioBackend* rec = nullptr;
  // Holds only warnings logged after SetUp subscribed, so tests can compare its size with exact
  // counts.
  std::vector<LogEntry> warnings;

  void SetUp() override {
    // SetBackend returns the back end it was given through a base pointer. The cast is valid
    // because the object created here is a RecordingAudioBackend.
    rec = static_cast<RecordingAudioBackend*>(
        AudioSystem::Of(game).SetBackend(std::make_unique<RecordingAudioBackend>()));
    AudioClips(game).Register(AudioClip::WithLength("Shot", 0.5f));
    AudioClips(game).Register(AudioClip::WithLength("Music", 2.0f));
    AudioClips(game).Register(AudioClip::WithLength("Voice", 1.0f));
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e);
    });
  }

  // With playOnAwake off, a voice starts only when the test asks for it, which keeps event counts
  // exact. The clip is set by name and need not exist; an unknown name shows up when it is played.
  AudioSource* MakeSource(const std::string& name, const std::string& clip) {
    auto* s = game.CreateGameObject(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    return s;
  }

  /// Frames until the source stops playing (at most 'limit'), measured in real seconds.
  double SecondsUntilSilent(AudioSource* s, int limit = 1000) {
    // Unscaled time keeps advancing at time scale zero, so the measurement works there too. The
    // limit of 1000 frames is about 16.7 s at 60 frames a second, longer than any clip measured
    // here; a source that never stopped would return that and fail the caller's check.
    const double start = game.Time().unscaledTime;
    for (int i = 0; i < limit && s->IsPlaying(); ++i) game.Frame();
    return game.Time().unscaledTime - start;
  }
};

TEST_F(AudioSourceTest, PlayOneShotAndStopReachTheBackEndWithClipVolumeAndPitch) {
  AudioSource* s = MakeSource("gun", "Music");
  s->volume = 0.8f;
  s->pitch = 1.25f;
  // Three frames put the clock at 3/60 s, so the start event's time stamp can be told apart from
  // zero.
  game.Step(3);
  s->Play();
  s->PlayOneShot("Shot", 0.5f);
  ASSERT_EQ(rec->EventsOf(AudioEventKind::Start).size(), 2u);
  const AudioEvent music = rec->EventsOf(AudioEventKind::Start, "Music").at(0);
  EXPECT_FLOAT_EQ(music.volume, 0.8f);
  EXPECT_FLOAT_EQ(music.pitch, 1.25f);
  EXPECT_FALSE(music.oneShot);
  EXPECT_EQ(music.source, "gun");
  EXPECT_NEAR(music.unscaledTime, 3.0 / 60.0, 1e-9);
  const AudioEvent shot = rec->EventsOf(AudioEventKind::Start, "Shot").at(0);
  EXPECT_TRUE(shot.oneShot);
  EXPECT_FLOAT_EQ(shot.volume, 0.4f) << "source volume x volume scale";
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(s->OneShotCount(), 1);

  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(rec->EventsOf(AudioEventKind::Stop).size(), 2u) << "Stop ends the one-shots too";
  EXPECT_TRUE(rec->LiveVoices().empty());
  // CountStarts looks at the history, so a stopped voice still counts.
  EXPECT_EQ(rec->CountStarts("Music"), 1);
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipButOneShotsOverlap) {
  AudioSource* s = MakeSource("s", "Voice");
  s->Play();
  game.Step(6);
  // Play does not rewind the voice: it stops this one and opens another with a new id, hence the
  // single Stop event. One-shots leave the main voice alone, so one main and two one-shots make
  // three live voices.
  VoiceId first = s->MainVoice();
  s->Play();
  EXPECT_NE(s->MainVoice(), first);
  EXPECT_FLOAT_EQ(s->GetTime(), 0.0f);
  EXPECT_EQ(rec->EventsOf(AudioEventKind::Stop).size(), 1u);
  s->PlayOneShot("Shot");
  s->PlayOneShot("Shot");
  EXPECT_EQ(s->OneShotCount(), 2);
  EXPECT_EQ(rec->LiveVoices().size(), 3u);
}

// The expected time is length divided by pitch; timeScale must not enter into it.
struct EndCase {
  const char* name;
  float length;
  float pitch;
  float timeScale;
  double expectedSeconds;  // real seconds until the clip is over
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from AudioSourceTest.
class ClipEndTest : public AudioSourceTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ClipEndTest, ANonLoopingClipStopsPlayingAtItsLengthOverPitchInRealTime) {
  const EndCase& c = GetParam();
  AudioClips(game).Register(AudioClip::WithLength("Clip", c.length));
  AudioSource* s = MakeSource("s", "Clip");
  s->pitch = c.pitch;
  game.Time().timeScale = c.timeScale;
  // Runs one frame under the new time scale before Play, so the clip is timed wholly with it in
  // effect.
  game.Frame();
  s->Play();
  const double elapsed = SecondsUntilSilent(s);
  // At 60 frames a second the end lands on the first frame at or after the expected time.
  EXPECT_GE(elapsed, c.expectedSeconds - 1e-6);
  EXPECT_LT(elapsed, c.expectedSeconds + 1.0 / 60.0 - 1e-6);
  ASSERT_EQ(rec->EventsOf(AudioEventKind::End, "Clip").size(), 1u);
  // Zero means the source has no main voice.
  EXPECT_EQ(s->MainVoice(), 0u);
}

// DoubleSpeed takes 0.5 / 2 = 0.25 s and HalfSpeed 0.5 / 0.5 = 1 s. The two time scale cases keep
// their plain length. An empty clip still counts as playing right after Play and is ended by the
// next frame, so it takes 1/60 s, not zero.
INSTANTIATE_TEST_SUITE_P(AudioSourceTest, ClipEndTest,
                         ::testing::Values(EndCase{"Normal", 0.5f, 1.0f, 1.0f, 0.5},
                                           EndCase{"DoubleSpeed", 0.5f, 2.0f, 1.0f, 0.25},
                                           EndCase{"HalfSpeed", 0.5f, 0.5f, 1.0f, 1.0},
                                           EndCase{"UnderTimeScaleZero", 0.5f, 1.0f, 0.0f, 0.5},
                                           EndCase{"UnderSlowMotion", 0.3f, 1.0f, 0.2f, 0.3},
                                           EndCase{"EmptyClip", 0.0f, 1.0f, 1.0f, 1.0 / 60.0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(AudioSourceTest, ALoopingClipKeepsPlayingAndItsTimeWraps) {
  AudioSource* s = MakeSource("s", "Shot");
  s->loop = true;
  s->Play();
  // 0.75 s into a 0.5 s clip is one full pass plus 0.25 s, leaving 0.25 s of the current pass to
  // run.
  game.StepSeconds(0.75);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_NEAR(s->GetTime(), 0.25f, 1e-4f);
  s->loop = false;  // read live: the current pass is the last
  const double elapsed = SecondsUntilSilent(s);
  EXPECT_NEAR(elapsed, 0.25, 1.0 / 60.0);
}

TEST_F(AudioSourceTest, PitchChangedWhilePlayingChangesSpeedFromThatMoment) {
  AudioSource* s = MakeSource("s", "Voice");
  s->Play();
  game.StepSeconds(0.25);
  EXPECT_NEAR(s->GetTime(), 0.25f, 1e-4f);
  s->pitch = 2.0f;
  // The first 0.25 s stays as played and the next 0.25 s counts double: 0.25 + 0.5 = 0.75. The
  // last 0.25 s of the clip then takes 0.125 s.
  game.StepSeconds(0.25);
  EXPECT_NEAR(s->GetTime(), 0.75f, 1e-4f);
  // Many frames have run since the change, but only the change itself is reported, not the pitch
  // on every frame.
  ASSERT_EQ(rec->EventsOf(AudioEventKind::Pitch).size(), 1u);
  EXPECT_FLOAT_EQ(rec->EventsOf(AudioEventKind::Pitch)[0].pitch, 2.0f);
  EXPECT_NEAR(SecondsUntilSilent(s), 0.125, 1.0 / 60.0);
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySourceExceptThoseThatIgnoreIt) {
  AudioSource* sfx = MakeSource("sfx", "Music");
  AudioSource* music = MakeSource("music", "Music");
  music->ignoreListenerPause = true;
  sfx->Play();
  music->Play();
  game.StepSeconds(0.5);

  AudioListener::SetPause(true, game);
  // The held position is read after this frame, so the test does not depend on whether the frame
  // that applies the pause still moves the clip.
  game.Frame();
  const float sfxHeld = sfx->GetTime();
  game.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(sfx->GetTime(), sfxHeld) << "held while the listener is paused";
  // 0.5 s before the pause, this one extra frame and 0.5 s after it add up to 1 + 1/60.
  EXPECT_NEAR(music->GetTime(), 1.0f + 1.0f / 60.0f, 1e-3f);
  EXPECT_TRUE(rec->Voice(sfx->MainVoice())->paused);
  EXPECT_FALSE(rec->Voice(music->MainVoice())->paused);
  EXPECT_TRUE(sfx->IsPlaying()) << "the listener pause does not change isPlaying";

  AudioSource* late = MakeSource("late", "Shot");
  late->Play();
  EXPECT_TRUE(rec->Voice(late->MainVoice())->paused) << "a sound started under the pause starts held";

  AudioListener::SetPause(false, game);
  // A quarter second is less than the 0.5 s length of "Shot", so the late source is still alive
  // when the events are counted.
  game.StepSeconds(0.25);
  EXPECT_NEAR(sfx->GetTime(), sfxHeld + 0.25f, 1e-3f);
  EXPECT_FALSE(rec->Voice(sfx->MainVoice())->paused);
  EXPECT_EQ(rec->EventsOf(AudioEventKind::Pause).size(), 1u) << "the late one started held: no pause of its own";
  // Both held voices resume, including the one that never had a Pause event.
  EXPECT_EQ(rec->EventsOf(AudioEventKind::Resume).size(), 2u);
}

TEST_F(AudioSourceTest, PauseHoldsMainClipAndOneShotsAndUnPauseContinues) {
  AudioSource* s = MakeSource("s", "Music");
  s->Play();
  s->PlayOneShot("Shot");
  game.StepSeconds(0.25);
  s->Pause();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(s->IsPaused());
  // One second is far more than the 0.25 s the one-shot has left, so it would have ended if Pause
  // held only the main clip.
  game.StepSeconds(1.0);
  EXPECT_NEAR(s->GetTime(), 0.25f, 1e-4f);
  EXPECT_EQ(s->OneShotCount(), 1) << "a held one-shot does not run out";
  s->UnPause();
  EXPECT_TRUE(s->IsPlaying());
  // The remaining 0.25 s brings the one-shot to its 0.5 s end, while the 2 s main clip plays on.
  game.StepSeconds(0.25);
  EXPECT_NEAR(s->GetTime(), 0.5f, 1e-4f);
  EXPECT_EQ(s->OneShotCount(), 0);
}

TEST_F(AudioSourceTest, MuteAndVolumeChangesReachPlayingVoicesWithoutStoppingThem) {
  AudioSource* s = MakeSource("s", "Music");
  s->volume = 0.8f;
  s->Play();
  game.Frame();
  s->mute = true;
  game.Frame();
  // Mute is sent as volume zero, not as a pause, so the position keeps moving.
  EXPECT_FLOAT_EQ(rec->Voice(s->MainVoice())->volume, 0.0f);
  EXPECT_TRUE(s->IsPlaying());
  const float t = s->GetTime();
  game.Frame();
  EXPECT_GT(s->GetTime(), t) << "a muted source goes on playing";
  s->mute = false;
  s->volume = 3.0f;  // clamped to 1
  game.Frame();
  EXPECT_FLOAT_EQ(rec->Voice(s->MainVoice())->volume, 1.0f);

  AudioSource* unscaled = MakeSource("ui", "Music");
  unscaled->ignoreListenerVolume = true;
  unscaled->Play();
  // The listener volume belongs to the game and needs no AudioListener component in the scene. It
  // multiplies the source's volume, 1 x 0.5 = 0.5, unless the source ignores it.
  AudioListener::SetVolume(0.5f, game);
  game.Frame();
  EXPECT_FLOAT_EQ(rec->Voice(s->MainVoice())->volume, 0.5f);
  EXPECT_FLOAT_EQ(rec->Voice(unscaled->MainVoice())->volume, 1.0f);
}

TEST_F(AudioSourceTest, ADisabledSourceRefusesToPlayAndDisablingStopsIt) {
  AudioSource* s = MakeSource("s", "Music");
  s->Play();
  s->SetEnabled(false);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(rec->EventsOf(AudioEventKind::Stop).size(), 1u);
  // Both calls are refused with one warning each and never reach the back end, so the start counts
  // stay as they were.
  s->Play();
  s->PlayOneShot("Shot");
  EXPECT_EQ(rec->CountStarts("Music"), 1);
  EXPECT_EQ(rec->CountStarts("Shot"), 0);
  EXPECT_EQ(warnings.size(), 2u);

  // Shown again with playOnAwake, it plays by itself.
  s->playOnAwake = true;
  s->SetEnabled(true);
  EXPECT_TRUE(s->IsPlaying());
  s->GetGameObject()->SetActive(false);
  EXPECT_TRUE(rec->LiveVoices().empty());
  s->GetGameObject()->SetActive(true);
  // The three starts are the first Play, enabling the component and activating its object. The
  // last two come from playOnAwake.
  EXPECT_EQ(rec->CountStarts("Music"), 3);
}

TEST_F(AudioSourceTest, DestroyingTheObjectStopsItsVoices) {
  AudioSource* s = MakeSource("s", "Music");
  s->Play();
  s->PlayOneShot("Shot");
  game.Destroy(s->GetGameObject());
  // The result is checked once a frame has run after Destroy. Both the recorder and the
  // AudioSystem's own count must be empty, so no voice is left behind on either side.
  game.Frame();
  EXPECT_TRUE(rec->LiveVoices().empty());
  EXPECT_EQ(AudioSystem::Of(game).VoiceCount(), 0);
}

TEST_F(AudioSourceTest, UnknownOrMissingClipsPlayNothingAndAreReportedOnce) {
  AudioSource* s = MakeSource("s", "Nope");
  s->Play();
  // Repeating the same unknown name adds no warning; the second one comes from the different name
  // below.
  s->Play();
  s->PlayOneShot("AlsoNope");
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(rec->Events().empty());
  EXPECT_EQ(warnings.size(), 2u) << "one warning per unknown name";
  s->clip.clear();
  s->Play();
  EXPECT_EQ(warnings.size(), 2u) << "no clip set is not a fault";
  s->PlayOneShot("");
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(AudioSourceTest, ReplacingAClipWhilePlayingKeepsTheVoiceOnTheOldOne) {
  AudioSource* s = MakeSource("s", "Shot");
  s->Play();
  // The name is looked up when Play is called. The running voice keeps the 0.5 s clip it started
  // with, and only the next Play picks up the 10 s one.
  AudioClips(game).Register(AudioClip::WithLength("Shot", 10.0f));
  EXPECT_NEAR(SecondsUntilSilent(s), 0.5, 1.0 / 60.0);
  s->Play();
  EXPECT_NEAR(SecondsUntilSilent(s), 10.0, 1.0 / 60.0);
}

TEST_F(AudioSourceTest, SetTimeSeeksTheMainClip) {
  AudioSource* s = MakeSource("s", "Music");
  s->Play();
  s->SetTime(1.5f);
  EXPECT_FLOAT_EQ(s->GetTime(), 1.5f);
  ASSERT_EQ(rec->EventsOf(AudioEventKind::Seek).size(), 1u);
  EXPECT_DOUBLE_EQ(rec->EventsOf(AudioEventKind::Seek)[0].position, 1.5);
  // A time past the end is clamped to the 2 s length. The source is not stopped by the call
  // itself; the next frame finds the clip over and ends it.
  s->SetTime(99.0f);
  EXPECT_FLOAT_EQ(s->GetTime(), 2.0f);
  game.Frame();
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, ABackEndSetLaterHearsTheVoicesAlreadyPlaying) {
  AudioSource* s = MakeSource("s", "Music");
  s->Play();
  game.StepSeconds(0.5);
  auto* late =
      static_cast<RecordingAudioBackend*>(AudioSystem::Of(game).SetBackend(std::make_unique<RecordingAudioBackend>()));
  ASSERT_EQ(late->EventsOf(AudioEventKind::Start).size(), 1u);
  EXPECT_NEAR(late->EventsOf(AudioEventKind::Start)[0].position, 0.5, 1e-4);
}

TEST_F(AudioSourceTest, ACopyOfAPlayingSourceKeepsItsSettingsButStartsSilent) {
  AudioSource* s = MakeSource("engine", "Music");
  s->loop = true;
  s->volume = 0.3f;
  s->Play();
  // Pausing the original lets the test check that neither the playing nor the paused state is
  // copied.
  s->Pause();
  GameObject* copy = game.Instantiate(*s->GetGameObject());
  auto* c = copy->GetComponent<AudioSource>();
  EXPECT_EQ(c->clip, "Music");
  EXPECT_TRUE(c->loop);
  EXPECT_FLOAT_EQ(c->volume, 0.3f);
  EXPECT_FALSE(c->IsPlaying());
  EXPECT_FALSE(c->IsPaused());
  EXPECT_EQ(c->MainVoice(), 0u);
  c->Play();
  // The copy needs a voice id of its own. With a shared one, playing or destroying the copy could
  // stop the original's voice.
  EXPECT_NE(c->MainVoice(), s->MainVoice());
  game.Destroy(copy);
  game.Frame();
  EXPECT_NE(rec->Voice(s->MainVoice()), nullptr) << "the original's voice is its own";
}

TEST_F(AudioSourceTest, PlayClipAtPointPlaysFromATemporaryObjectThatGoesAway) {
  AudioSource* s = AudioSource::PlayClipAtPoint(game, "Shot", {3, 0, 0}, 0.7f);
  ASSERT_NE(s, nullptr);
  // The handle turns false once the object is destroyed, so it can be tested after the temporary
  // object has gone, when s must no longer be used.
  Handle<GameObject> holder(s->GetGameObject());
  EXPECT_EQ(rec->CountStarts("Shot"), 1);
  // The clip lasts 0.5 s: the object must still exist at 0.45 s and be gone by 0.55 s.
  game.StepSeconds(0.45);
  EXPECT_TRUE(holder);
  game.StepSeconds(0.1);
  EXPECT_FALSE(holder);
}

struct PlacementCase {
  const char* name;
  AudioRolloffMode rolloff;
  float minDistance, maxDistance, spatialBlend;
  Vector3 sourcePosition;
  float expectedVolume;
  float expectedPan;
};

class PlacementTest : public AudioSourceTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, ThreeDimensionalSoundsFadeWithDistanceAndPanTowardsTheirSide) {
  const PlacementCase& c = GetParam();
  // The listener is left at its default placement, and the expected values treat that as the
  // origin with +X to the right and +Z ahead.
  game.CreateGameObject("ears")->AddComponent<AudioListener>();
  AudioSource* s = MakeSource("s", "Music");
  s->rolloffMode = c.rolloff;
  s->minDistance = c.minDistance;
  s->maxDistance = c.maxDistance;
  s->spatialBlend = c.spatialBlend;
  // The position is set before Play because the voice is read without running a frame: it must
  // start with the right volume and pan.
  s->GetTransform()->SetPosition(c.sourcePosition);
  s->Play();
  const RecordedVoice* v = rec->Voice(s->MainVoice());
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->volume, c.expectedVolume, 1e-5f);
  EXPECT_NEAR(v->pan, c.expectedPan, 1e-5f);
}

// Logarithmic fade is minDistance / distance, so 1/4 = 0.25, and past maxDistance it holds at
// 1/10. Linear fade falls to zero at maxDistance: (10 - 5) / 10 = 0.5. Blend mixes flat and faded
// volume: halfway between 1 and 0.25 is 0.625. Pan is the sideways share of the distance: (-3, 0,
// 4) is 5 away, giving volume 1/5 and pan -3/5.
INSTANTIATE_TEST_SUITE_P(
    AudioSourceTest, PlacementTest,
    ::testing::Values(
        PlacementCase{"TwoDimensional", AudioRolloffMode::Logarithmic, 1, 500, 0.0f, {40, 0, 0}, 1.0f, 0.0f},
        PlacementCase{"InsideMinDistance", AudioRolloffMode::Logarithmic, 5, 500, 1.0f, {0, 0, 3}, 1.0f, 0.0f},
        PlacementCase{"LogarithmicFade", AudioRolloffMode::Logarithmic, 1, 500, 1.0f, {0, 0, 4}, 0.25f, 0.0f},
        PlacementCase{"LogarithmicHeldPastMax", AudioRolloffMode::Logarithmic, 1, 10, 1.0f, {0, 0, 50}, 0.1f, 0.0f},
        PlacementCase{"LinearHalfway", AudioRolloffMode::Linear, 0, 10, 1.0f, {0, 0, 5}, 0.5f, 0.0f},
        PlacementCase{"LinearSilentPastMax", AudioRolloffMode::Linear, 1, 10, 1.0f, {0, 0, 20}, 0.0f, 0.0f},
        PlacementCase{"HalfBlended", AudioRolloffMode::Logarithmic, 1, 500, 0.5f, {0, 0, 4}, 0.625f, 0.0f},
        PlacementCase{"RightSide", AudioRolloffMode::Logarithmic, 1, 500, 1.0f, {2, 0, 0}, 0.5f, 1.0f},
        PlacementCase{"LeftFront", AudioRolloffMode::Logarithmic, 1, 500, 1.0f, {-3, 0, 4}, 0.2f, -0.6f}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace bh::test
