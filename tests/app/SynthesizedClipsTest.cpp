// The headless game knows its clips by length only; those lengths must be the ones the window
// game's synthesised clips have, since they time the game's sounds.
#include "app/audio/SynthesizedClips.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

TEST(SynthesizedClipsTest, ClipsMadeOnFirstUseHaveTheSynthesisedLengthsAndNoSamples) {
  // Each game has a clip library of its own, so the two ways of registering can be compared side
  // by side.
  Game heard{GameOptions{.consoleLog = false}};
  RegisterSynthesizedClips(heard, ClipSynthesis::AtOnce);
  Game silent{GameOptions{.consoleLog = false}};
  RegisterSynthesizedClips(silent, ClipSynthesis::OnFirstUse);
  AudioClipLibrary& made = AudioClips(heard);
  AudioClipLibrary& deferred = AudioClips(silent);
  ASSERT_EQ(deferred.Names(), made.Names());
  ASSERT_GT(made.Count(), 10u);
  // This must come before the loop, whose Get calls ask for the clips.
  EXPECT_EQ(deferred.DeferredCount(), deferred.Count()) << "nothing is made before it is asked for";
  for (const std::string& name : made.Names()) {
    const AudioClip* full = made.Get(name);
    const AudioClip* measured = deferred.Get(name);
    ASSERT_NE(full, nullptr) << name;
    ASSERT_NE(measured, nullptr) << name;
    EXPECT_GT(full->length, 0.0f) << name;
    EXPECT_EQ(measured->length, full->length) << name;
    EXPECT_EQ(measured->channels, full->channels) << name;
    EXPECT_EQ(measured->frequency, full->frequency) << name;
    // The length was compared above, so it has to be stored on the clip: with no samples it cannot
    // be worked out from them.
    EXPECT_TRUE(measured->data.empty()) << name;
    EXPECT_GT(synth::Peak(full->data), 0.1f) << name << " is heard in the window game";
  }
}

TEST(SynthesizedClipsTest, LengthOnlyLeavesClipsSilentAtFullLengthUntilTheLastScopeEnds) {
  synth::GunshotRecipe shot;
  const std::vector<float> heard = synth::Gunshot(shot);
  ASSERT_GT(synth::Peak(heard), 0.5f);
  {
    const synth::LengthOnly outer;
    {
      // Nested on purpose: ending this scope must not switch synthesis back on while the outer one
      // lives, as a plain flag cleared on exit would.
      const synth::LengthOnly inner;
      EXPECT_EQ(synth::Gunshot(shot).size(), heard.size());
    }
    const std::vector<float> stillSilent = synth::Gunshot(shot);
    EXPECT_EQ(stillSilent.size(), heard.size());
    EXPECT_EQ(synth::Peak(stillSilent), 0.0f) << "the outer scope still holds";
  }
  // Compares every sample, so the recipe must give the same sound on each call, not just one of
  // equal length.
  EXPECT_EQ(synth::Gunshot(shot), heard) << "synthesis is back once every scope has ended";
}

}  // namespace
}  // namespace bh::test
