/*
 * Drives a game's remote settings through their whole life: typed defaults are registered,
 * override JSON is handed over as text or as a file, and the values switch when the fetch
 * completes. The fixture owns one game, registers the defaults before each test and gathers the
 * logged warnings, so a test can start a fetch, run frames until it is done and then read values
 * and messages. Most reads pass a fallback that differs from the expected value, so a missing key
 * cannot pass for a correct one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Game.h"
#include "platform/remote/RemoteConfig.h"

namespace bh::test {
namespace {

// The kind of a default decides which overrides are accepted: false wants a boolean and 0 a whole
// number, while 0.5 also takes the whole number 3.
constexpr const char* kDefaults =
    R"({"Internet_Check": false, "Interstitial_Ad_Variants": 0, "RC_RevMaxValue": 0.5, "Greeting": "hello"})";

class RemoteConfigTest : public ::testing::Test {
 protected:
  Game game;
  RemoteConfig& remote = RemoteConfig::Of(game);
  std::vector<std::string> warnings;

  void SetUp() override {
    game.GetLog().SetConsoleEnabled(false);
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
    std::string error;
    ASSERT_TRUE(remote.SetDefaults(kDefaults, &error)) << error;
  }
  // Frames of the fixed 60 Hz clock until the fetch is done; -1 when it is not within 'limit'.
  int FramesUntilFetched(int limit = 600) {
    // The check comes before the frame, so a fetch that is already done gives 0; the default limit
    // of 600 frames is 10 seconds at 60 Hz.
    for (int i = 0; i < limit; ++i) {
      if (remote.IsFetched()) return i;
      game.Frame();
    }
    return -1;
  }
};

TEST_F(RemoteConfigTest, OverridesApplyOnlyOnceTheFetchDelayHasPassed) {
  remote.StartFetch(R"({"Internet_Check": true, "Interstitial_Ad_Variants": 2, "RC_RevMaxValue": 3})", "test", 0.5);
  game.Step(10);
  EXPECT_FALSE(remote.IsFetched());
  EXPECT_FALSE(remote.GetBool("Internet_Check", true)) << "the default stands while the fetch runs";
  EXPECT_EQ(remote.GetInt("Interstitial_Ad_Variants", -1), 0);
  const int frames = FramesUntilFetched();
  ASSERT_GE(frames, 0);
  // Completion is noticed on a frame boundary, so the time may miss 0.5 s by up to one frame.
  EXPECT_NEAR(game.Time().unscaledTime, 0.5, 1.0 / 60 + 1e-6);
  EXPECT_TRUE(remote.GetBool("Internet_Check", false));
  EXPECT_EQ(remote.GetInt("Interstitial_Ad_Variants", -1), 2);
  EXPECT_DOUBLE_EQ(remote.GetFloat("RC_RevMaxValue", -1), 3.0) << "a whole number stands for a number";
  EXPECT_EQ(remote.GetString("Greeting", ""), "hello") << "keys not overridden keep their default";
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RemoteConfigTest, TheFetchDelayRunsOnRealTimeNotOnTheTimeScale) {
  game.Time().timeScale = 0.0f;
  remote.StartFetch(R"({"Internet_Check": true})", "test", 0.5);
  EXPECT_GE(FramesUntilFetched(), 0) << "a frozen game still gets its remote values";
  EXPECT_TRUE(remote.GetBool("Internet_Check", false));
}

TEST_F(RemoteConfigTest, AMalformedOverridesTextIsReportedAndTheDefaultsStand) {
  for (const char* text : {"{\"Internet_Check\": tru", "[1, 2]", "\"Internet_Check\"", " "}) {
    warnings.clear();
    remote.StartFetch(text, "overrides.json", 0.0);
    // Checked before any frame runs: the text is parsed inside StartFetch, not when the delay
    // ends.
    ASSERT_EQ(warnings.size(), 1u) << text;
    EXPECT_NE(warnings[0].find("overrides.json is malformed"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("the defaults stand"), std::string::npos) << warnings[0];
    ASSERT_GE(FramesUntilFetched(), 0) << "the fetch still completes: nothing waits for it forever";
    EXPECT_FALSE(remote.GetBool("Internet_Check", true)) << text;
  }
}

TEST_F(RemoteConfigTest, UnknownKeysAndValuesOfTheWrongKindAreRefusedOneByOne) {
  remote.StartFetch(
      R"({"Internet_Check": "yes", "Interstitial_Ad_Variants": 1.5, "Scene": "../../etc/passwd", "Greeting": "hi"})",
      "overrides.json", 0.0);
  // Four keys give three warnings, in the order of the keys in the text; "Greeting" is well formed
  // and adds none.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("\"Internet_Check\" wants true or false"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("\"Interstitial_Ad_Variants\" wants a whole number"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("unknown key \"Scene\""), std::string::npos) << warnings[2];
  ASSERT_GE(FramesUntilFetched(), 0);
  EXPECT_FALSE(remote.GetBool("Internet_Check", true));
  EXPECT_EQ(remote.GetInt("Interstitial_Ad_Variants", -1), 0);
  EXPECT_EQ(remote.GetString("Scene", "none"), "none") << "a remote value cannot add a setting";
  EXPECT_EQ(remote.GetString("Greeting", ""), "hi") << "the good values of the file apply";
}

TEST_F(RemoteConfigTest, ReadsOfMissingKeysOrOfAnotherKindGiveTheCallersFallback) {
  EXPECT_TRUE(remote.GetBool("Double_Banner", true));
  EXPECT_EQ(remote.GetInt("Internet_Check", 7), 7);
  EXPECT_EQ(remote.GetString("Interstitial_Ad_Variants", "x"), "x");
  // The integer 0 can be read as a float, so the result is 0.0 and not the fallback -1; the
  // boolean above is not converted to an integer.
  EXPECT_DOUBLE_EQ(remote.GetFloat("Interstitial_Ad_Variants", -1), 0.0);
}

TEST_F(RemoteConfigTest, AnUnreadableOverridesFileIsReportedAndTheDefaultsStand) {
  remote.StartFetchFromFile("/nonexistent/remote.json", 0.0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("cannot read /nonexistent/remote.json"), std::string::npos) << warnings[0];
  ASSERT_GE(FramesUntilFetched(), 0);
  EXPECT_FALSE(remote.GetBool("Internet_Check", true));
}

TEST_F(RemoteConfigTest, DefaultsThatAreNotAnObjectOfPlainValuesAreRefusedWhole) {
  std::string error;
  // The valid "Internet_Check" comes before the nested object, so registering keys one by one
  // would leave true behind; the false from SetUp must survive.
  EXPECT_FALSE(remote.SetDefaults(R"({"Internet_Check": true, "Nested": {"a": 1}})", &error));
  EXPECT_NE(error.find("\"Nested\""), std::string::npos) << error;
  EXPECT_FALSE(remote.GetBool("Internet_Check", true)) << "nothing of a refused text is registered";
  EXPECT_FALSE(remote.SetDefaults("not json", &error));
}

}  // namespace
}  // namespace bh::test
