/*
 * Mixes small hand-built clips through MixingAudioBackend into float buffers and compares the
 * samples, then registers clips with a Game's clip library and checks what it accepts and returns.
 * The mixers run at 100 frames a second, so one frame is 10 ms and positions can be counted by
 * hand. A voice keeps its position between Mix calls, so the order and size of those calls decide
 * what later assertions see. The library tests read the Game's warning count to check refusals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/MixingAudioBackend.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

// Samples are interleaved, so the vector holds frames times channels values. A constant level
// hides resampling and leaves only gain, pan and clamping visible. The default frequency matches
// the mixers' rate, so a voice at normal pitch moves one clip frame per output frame.
std::shared_ptr<const AudioClip> ConstantClip(float value, size_t frames, int channels = 1, int frequency = 100) {
  return std::make_shared<const AudioClip>(AudioClip::FromSamples(
      "c", std::vector<float>(frames * static_cast<size_t>(channels), value), channels, frequency));
}

// Everything except id and clip keeps its VoiceStart default. Several expected levels rely on
// those defaults meaning full volume, normal pitch and no loop.
VoiceStart Start(VoiceId id, std::shared_ptr<const AudioClip> clip) {
  VoiceStart v;
  v.id = id;
  v.clip = std::move(clip);
  return v;
}

// The expected values are for a clip held at 0.5, so they must be recalculated if the clip level
// in the test changes.
struct MixCase {
  const char* name;
  float volume;
  float pan;
  float expectLeft;
  float expectRight;
};

class MixLevelTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixLevelTest, AMonoVoiceLandsOnBothChannelsScaledByVolumeAndBalancedByPan) {
  const MixCase& c = GetParam();
  MixingAudioBackend mixer(100, 2);
  // 50 frames outlast the 10 that are mixed, so the voice cannot end and bring silence into the
  // comparison.
  VoiceStart v = Start(1, ConstantClip(0.5f, 50));
  v.volume = c.volume;
  v.pan = c.pan;
  mixer.StartVoice(v);
  // Mix counts frames while the buffer counts floats: 10 frames of 2 channels need 20 floats, left
  // at even indices and right at odd ones.
  std::vector<float> out(20);
  mixer.Mix(out.data(), 10);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(out[2 * i], c.expectLeft, 1e-6f) << "frame " << i;
    EXPECT_NEAR(out[2 * i + 1], c.expectRight, 1e-6f) << "frame " << i;
  }
}

// Pan only lowers the side it moves away from. At -0.25 the left stays at 0.5 and the right
// becomes 0.5 x (1 - 0.25) = 0.375; at centre both sides keep the full level.
INSTANTIATE_TEST_SUITE_P(MixingAudioBackendTest, MixLevelTest,
                         ::testing::Values(MixCase{"Full", 1.0f, 0.0f, 0.5f, 0.5f},
                                           MixCase{"Half", 0.5f, 0.0f, 0.25f, 0.25f},
                                           MixCase{"HardRight", 1.0f, 1.0f, 0.0f, 0.5f},
                                           MixCase{"QuarterLeft", 1.0f, -0.25f, 0.5f, 0.375f},
                                           MixCase{"Muted", 0.0f, 0.0f, 0.0f, 0.0f}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(MixingAudioBackendTest, PitchResamplesAndANonLoopingVoiceIsDroppedWhenItRunsOut) {
  MixingAudioBackend mixer(100, 1);
  // A ramp 0, 0.1, 0.2, ... at the output rate: pitch 2 reads every other sample.
  std::vector<float> ramp(10);
  // Each value is its index divided by ten, so an output sample tells which clip position was
  // read.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.1f * static_cast<float>(i);
  VoiceStart v = Start(1, std::make_shared<const AudioClip>(AudioClip::FromSamples("ramp", ramp, 1, 100)));
  v.pitch = 2.0f;
  mixer.StartVoice(v);
  std::vector<float> out(3);
  mixer.Mix(out.data(), 3);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 0.2f, 1e-6f);
  EXPECT_NEAR(out[2], 0.4f, 1e-6f);
  // The first call read positions 0, 2 and 4, so this one must continue at 6. The next position,
  // 8, is still inside the 10 samples, which is why the voice survives.
  mixer.Mix(out.data(), 1);
  EXPECT_NEAR(out[0], 0.6f, 1e-6f);
  EXPECT_EQ(mixer.VoiceCount(), 1u);
  mixer.Mix(out.data(), 2);  // the last sample, then silence, and the voice is gone
  EXPECT_NEAR(out[0], 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST(MixingAudioBackendTest, HalfPitchInterpolatesBetweenSamples) {
  MixingAudioBackend mixer(100, 1);
  // At pitch 0.5 the output reads positions 0, 0.5 and 1. The middle one lies halfway between 0
  // and 1, giving 0.5.
  VoiceStart v = Start(1, std::make_shared<const AudioClip>(AudioClip::FromSamples("two", {0.0f, 1.0f, 1.0f}, 1, 100)));
  v.pitch = 0.5f;
  mixer.StartVoice(v);
  std::vector<float> out(3);
  mixer.Mix(out.data(), 3);
  EXPECT_NEAR(out[1], 0.5f, 1e-6f);
  EXPECT_NEAR(out[2], 1.0f, 1e-6f);
}

TEST(MixingAudioBackendTest, LoopingVoicesWrapPausedOnesHoldAndTheSumIsClamped) {
  MixingAudioBackend mixer(100, 1);
  // Four frames against ten mixed means the loop wraps twice within the first call.
  VoiceStart loop = Start(1, ConstantClip(0.6f, 4));
  loop.loop = true;
  mixer.StartVoice(loop);
  mixer.StartVoice(Start(2, ConstantClip(0.6f, 100)));
  std::vector<float> out(10);
  mixer.Mix(out.data(), 10);
  for (float s : out) EXPECT_FLOAT_EQ(s, 1.0f) << "0.6 + 0.6 is clamped";
  EXPECT_EQ(mixer.VoiceCount(), 2u) << "the 4-frame loop is still there after 10 frames";

  // Voice 2 now adds nothing, so the buffer drops to the loop's 0.6 alone. It stays in the mixer
  // and can be resumed below.
  mixer.SetVoicePaused(2, true);
  mixer.Mix(out.data(), 10);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.6f);
  mixer.StopVoice(1);
  mixer.Mix(out.data(), 10);
  for (float s : out) EXPECT_FLOAT_EQ(s, 0.0f);
  mixer.SetVoicePaused(2, false);
  // Seek takes seconds: 0.98 s at 100 frames a second is frame 98 of 100. Outputs 0 and 1 still
  // sound, output 2 is silent, and the voice is dropped.
  mixer.SeekVoice(2, 0.98);  // two frames left
  mixer.Mix(out.data(), 4);
  EXPECT_FLOAT_EQ(out[1], 0.6f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST(MixingAudioBackendTest, StereoClipsKeepTheirChannelsAndClipsWithoutSamplesRunSilently) {
  MixingAudioBackend mixer(100, 2);
  // Four interleaved values in two channels make only two frames, so this voice ends within the
  // first Mix call.
  mixer.StartVoice(
      Start(1, std::make_shared<const AudioClip>(AudioClip::FromSamples("st", {0.25f, -0.5f, 0.25f, -0.5f}, 2, 100))));
  // A clip with a length but no samples still occupies a voice for its duration: 0.05 s is 5
  // frames. It adds silence, so the stereo levels below are unaffected.
  mixer.StartVoice(Start(2, std::make_shared<const AudioClip>(AudioClip::WithLength("silent", 0.05f, 1, 100))));
  std::vector<float> out(4);
  mixer.Mix(out.data(), 2);
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], -0.5f);
  EXPECT_EQ(mixer.VoiceCount(), 1u) << "the stereo clip ran out; the silent one has 3 frames left";
  std::vector<float> more(8);
  mixer.Mix(more.data(), 4);
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

// The label is separate from the clip's own name so that a failure message can say which case
// broke.
struct BadClip {
  const char* name;
  AudioClip clip;
};

TEST(AudioClipLibraryTest, RefusesClipsThatCannotPlayAndNamesTheRest) {
  Game game{GameOptions{.consoleLog = false}};
  AudioClip noName = AudioClip::WithLength("", 1.0f);
  AudioClip negative = AudioClip::WithLength("neg", -1.0f);
  AudioClip notANumber = AudioClip::WithLength("nan", std::nanf(""));
  AudioClip noChannels = AudioClip::WithLength("ch", 1.0f, 0);
  AudioClip noRate = AudioClip::WithLength("rate", 1.0f, 1, 0);
  // Three samples cannot be split into whole two-channel frames.
  AudioClip ragged = AudioClip::FromSamples("ragged", {0.1f, 0.2f, 0.3f}, 2, 100);
  const std::vector<BadClip> bad = {{"no name", noName},        {"negative length", negative},
                                    {"NaN length", notANumber}, {"no channels", noChannels},
                                    {"no frequency", noRate},   {"ragged samples", ragged}};
  for (const BadClip& b : bad) {
    // Warnings accumulate over the loop, so the count is read again before each attempt. Each
    // refusal must add exactly one.
    const int before = game.GetLog().WarningCount();
    EXPECT_FALSE(AudioClips(game).Register(b.clip)) << b.name;
    EXPECT_EQ(game.GetLog().WarningCount(), before + 1) << b.name;
  }
  EXPECT_EQ(AudioClips(game).Count(), 0u);

  // Length is derived from the data: 4410 frames at 44100 a second is 0.1 s.
  EXPECT_TRUE(AudioClips(game).Register(AudioClip::FromSamples("b", std::vector<float>(4410, 0.0f), 1, 44100)));
  EXPECT_TRUE(AudioClips(game).Register(AudioClip::WithLength("a", 2.0f)));
  EXPECT_NEAR(AudioClips(game).Get("b")->length, 0.1f, 1e-6f);
  // Names come back sorted, not in order of registration: "b" was added first.
  EXPECT_EQ(AudioClips(game).Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(AudioClips(game).Get("c"), nullptr);
}

TEST(AudioClipLibraryTest, DeferredClipIsMadeOnceWhenFirstAskedForAndCheckedLikeAnyOther) {
  Game game{GameOptions{.consoleLog = false}};
  AudioClipLibrary& clips = AudioClips(game);
  // Counts how often the maker runs, which is how the test tells a deferred clip from one built at
  // registration.
  int made = 0;
  auto tenth = [&made] {
    ++made;
    return AudioClip::FromSamples("", std::vector<float>(4410, 0.0f), 1, 44100);
  };
  ASSERT_TRUE(clips.RegisterDeferred("shot", tenth));
  // Registration succeeds because the samples do not exist yet; the check can only run once the
  // clip is made.
  ASSERT_TRUE(clips.RegisterDeferred("ragged", [] { return AudioClip::FromSamples("", {0.1f, 0.2f, 0.3f}, 2, 100); }));
  ASSERT_TRUE(clips.RegisterDeferred("replaced", tenth));
  ASSERT_TRUE(clips.Register(AudioClip::WithLength("replaced", 2.0f)));
  EXPECT_TRUE(clips.Contains("shot"));
  EXPECT_EQ(clips.Names(), (std::vector<std::string>{"ragged", "replaced", "shot"}));
  EXPECT_EQ(made, 0) << "naming and counting make nothing";

  // The first request runs the maker and keeps the result, so the later Get returns the same
  // object and the count stays at 1.
  std::shared_ptr<const AudioClip> shot = clips.Share("shot");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->name, "shot");
  EXPECT_NEAR(shot->length, 0.1f, 1e-6f);
  EXPECT_EQ(clips.Get("shot"), shot.get());
  EXPECT_EQ(made, 1);
  // The deferred maker would give 0.1 s, so a length of 2 s shows that the direct registration
  // won.
  EXPECT_NEAR(clips.Get("replaced")->length, 2.0f, 1e-6f);
  EXPECT_EQ(made, 1) << "a clip registered over a deferred one replaces it";

  const int warnings = game.GetLog().WarningCount();
  // A deferred clip that fails its check yields null, logs one warning and loses its entry. With
  // "shot" made and "replaced" overwritten, nothing deferred is left.
  EXPECT_EQ(clips.Get("ragged"), nullptr);
  EXPECT_EQ(game.GetLog().WarningCount(), warnings + 1);
  EXPECT_FALSE(clips.Contains("ragged"));
  EXPECT_EQ(clips.DeferredCount(), 0u);
  EXPECT_FALSE(clips.RegisterDeferred("", tenth));
}

// The library is found through the Game passed in, so registering in one must not be visible in
// another.
TEST(AudioClipLibraryTest, EachGameHasItsOwnClips) {
  Game a{GameOptions{.consoleLog = false}};
  Game b{GameOptions{.consoleLog = false}};
  AudioClips(a).Register(AudioClip::WithLength("Win", 1.0f));
  EXPECT_TRUE(AudioClips(a).Contains("Win"));
  EXPECT_FALSE(AudioClips(b).Contains("Win"));
}

}  // namespace
}  // namespace bh::test
