/*
 * These tests run the game on its shipped content, on deliberately broken copies of it, and as the
 * headless executable. The in-process tests start a quiet session, put progress into the save or
 * touches on the screen, step game time forward and then look at the loaded scenes, the recorded
 * events and the warnings. The headless tests build a shell command, wait for the process and
 * judge it by its exit status and the files it leaves. Whatever goes into the save has to be set
 * before StartFromSave, which picks the level from it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "content/ContentCheck.h"
#include "game/GameContentRules.h"
#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelBridge.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/menu/MenuState.h"
#include "platform/display/Screen.h"
#include "support/MutatedContent.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

class GameSessionTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  std::vector<GameplayEvent> events;
  std::vector<std::string> warnings;

  // Both subscriptions are made before a test loads its first scene, so the recorded list starts
  // with the first scene_loaded. The assertion is fatal: without a session GoogleTest skips the
  // test body, which uses the pointer unchecked.
  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    Events(session->GetGame()).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
    session->GetGame().GetLog().Subscribe([this](const LogEntry& l) {
      // The clips are synthesised by the front end, which these sessions do without.
      if (l.type == LogType::Warning && !l.message.starts_with("Audio clip '")) warnings.push_back(l.message);
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (auto& e : events) n.push_back(e.name);
    return n;
  }
};

TEST(ShippedContentTest, EveryContentFileIsValidAndHasWhatAFreshStartNeeds) {
  RuntimeOptions o;
  AddGameContentRules(o);
  int checked = 0;
  // Each problem becomes its own non-fatal failure, so one run lists them all.
  for (const ContentError& p : CheckContent(o, &checked)) ADD_FAILURE() << p.ToString();
  // An empty error list would also come from checking no files at all; the minimum count rules
  // that out.
  EXPECT_GE(checked, 9);
}

TEST_F(GameSessionTest, FreshSavePlaysTheTutorialLevelOfTheDesert) {
  session->StartFromSave();
  session->StepSeconds(0.5);
  ASSERT_NE(session->Find("Desert:Level Bridge"), nullptr);
  auto* bridge = session->FindComponent<LevelBridge>("Desert:Level Bridge");
  ASSERT_NE(bridge->ShownLevel(), nullptr);
  EXPECT_EQ(bridge->ShownLevel()->GetName(), "Tutorial Level");
  EXPECT_EQ(session->GetGame().GetActiveScene()->GetName(), "Desert") << "the environment becomes the active scene";
  EXPECT_NE(session->GetGame().FindScene("Gameplay"), nullptr) << "the gameplay scene stays loaded";
  EXPECT_EQ(LevelManagerBrasshold::Instance()->GetName(), "Tutorial Level");

  session->StepSeconds(1.0);
  EXPECT_TRUE(session->Find("Desert:Tutorial Level/Wave 1")->ActiveSelf());
  // The whole list is compared, so an extra, missing or reordered event fails as well. The two
  // scene loads are the gameplay scene and the environment that is added to it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"scene_loaded", "scene_loaded", "level_started", "wave_activated",
                                               "group_shown"}));
  // The streamed front() is evaluated only when the check fails, and then the list has at least
  // one entry.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(GameSessionTest, SavedProgressPicksTheLevelOfTheMission) {
  // The tutorial flag has to be cleared, or the tutorial level would be chosen as on a fresh save.
  // Progress counts from zero: 0 plays Level 1, so the 1 stored here plays Level 2.
  DataController::SetTutorialMission(false);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 1);
  session->StartFromSave();
  session->StepSeconds(0.5);
  auto* bridge = session->FindComponent<LevelBridge>("Desert:Level Bridge");
  ASSERT_NE(bridge->ShownLevel(), nullptr);
  EXPECT_EQ(bridge->ShownLevel()->GetName(), "Level 2");
  EXPECT_FALSE(session->Find("Desert:Level 1")->ActiveSelf());
}

class SavedEnvironmentTest : public GameSessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SavedEnvironmentTest, ANameThatIsNotAnEnvironmentIsReportedOnceAndTheDesertPlays) {
  DataController::SetSelectedEnvironment(GetParam());
  session->StartFromSave();
  session->StepSeconds(0.5);
  EXPECT_NE(session->GetGame().FindScene("Desert"), nullptr);
  ASSERT_NE(LevelManagerBrasshold::Instance(), nullptr);
  EXPECT_EQ(LevelManagerBrasshold::Instance()->GetName(), "Tutorial Level");
  int gameplayScenes = 0;
  // The comparison adds 1 for each loaded scene of that name. The saved name "Gameplay" is the
  // case that matters here, since taking it as an environment would load a second copy.
  for (Scene* scene : session->GetGame().LoadedScenes()) gameplayScenes += scene->GetName() == "Gameplay";
  EXPECT_EQ(gameplayScenes, 1) << "the gameplay scene never loads on top of itself";

  // Restarting the level reads the save again; the warning is not repeated.
  session->LoadScene(2);
  session->StepSeconds(0.5);
  EXPECT_NE(session->GetGame().FindScene("Desert"), nullptr);
  ASSERT_EQ(warnings.size(), 1u) << warnings.back();
  EXPECT_NE(warnings[0].find(std::string("'") + GetParam() + "' is not an environment scene; playing 'Desert'"),
            std::string::npos)
      << warnings[0];
}

// Some of these name real scenes that are no environments, such as Gameplay and Menu. The relative
// path spells a way to the Desert scene and must be refused too, not resolved.
INSTANTIATE_TEST_SUITE_P(Names, SavedEnvironmentTest,
                         ::testing::Values("Gameplay", "Menu", "Splash", "City", "../scenes/Desert", ""));

// A copy of the shipped content whose named scene cannot be loaded.
struct BrokenScene {
  // Becomes the test's name suffix and part of the content copy's name, so it must be unique and
  // use only letters and digits.
  const char* name;
  // Relative to the content root; the headless test expects the error to give this path right
  // after the root.
  const char* file;
  const char* from;
  const char* to;
};

// The two cases break at different moments: Gameplay fails as the first scene to load, Desert as
// the one loaded on top of it. The number 1e999 is well-formed JSON but lies beyond the largest
// double, about 1.8e308; the other case names a component that does not exist.
const BrokenScene kBrokenScenes[] = {
    {"Environment", "scenes/Desert.json", "\"agentRadius\": 0.3", "\"agentRadius\": 1e999"},
    {"Gameplay", "scenes/Gameplay.json", "\"component\": \"LoadAditiveSceneController\"", "\"component\": \"Nope\""},
};

class BrokenSceneTest : public ::testing::TestWithParam<BrokenScene> {
 protected:
  std::filesystem::path Shipped() const { return std::filesystem::path(BRASSHOLD_SOURCE_DIR) / "content"; }
};

TEST_P(BrokenSceneTest, TheGameStopsAtTheFailedLoadWithTheError) {
  const BrokenScene& b = GetParam();
  MutatedContent content(Shipped(), std::string("session-") + b.name, b.file, b.from, b.to);
  SessionOptions o;
  o.contentRoot = content.Root();
  auto session = StartQuietSession(std::move(o));
  ASSERT_NE(session, nullptr);
  // Creating the session loads no scene yet, so the failure can only appear after StartFromSave.
  EXPECT_EQ(session->LoadFailure(), nullptr);
  session->StartFromSave();
  // Far more time than the frame limit below allows for; the count stays under ten only if
  // stepping stops at the failed load.
  session->StepSeconds(60);
  ASSERT_NE(session->LoadFailure(), nullptr);
  EXPECT_NE(session->LoadFailure()->file.find(std::filesystem::path(b.file).filename().string()), std::string::npos)
      << session->LoadFailure()->ToString();
  EXPECT_LT(session->GetGame().Time().frameCount, 10) << "no frame runs after the failure";
}

TEST_P(BrokenSceneTest, TheHeadlessGameExitsWithStatusOneAndTheError) {
  const BrokenScene& b = GetParam();
  MutatedContent content(Shipped(), std::string("headless-") + b.name, b.file, b.from, b.to);
  const std::string dir = content.Root() + "/data";
  const std::string out = content.Root() + "/out.txt";
  const std::string cmd = std::string(BRASSHOLD_GAME_EXE) + " --headless --autoplay --content '" + content.Root() +
                          "' --data-dir '" + dir + "' > '" + out + "' 2>&1";
  // std::system returns a wait status, not an exit code. WIFEXITED has to hold before WEXITSTATUS
  // means anything, and the output file is complete once the call returns.
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 1) << text;
  EXPECT_NE(text.find("brasshold: the game cannot go on: " + content.Root() + "/" + b.file), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, BrokenSceneTest, ::testing::ValuesIn(kBrokenScenes),
                         [](const ::testing::TestParamInfo<BrokenScene>& p) { return std::string(p.param.name); });

TEST(HeadlessGameTest, EventsFileHasOneJsonLinePerEventWithItsGameTime) {
  std::string dir = std::filesystem::temp_directory_path() / ("bh-headless-" + std::to_string(::getpid()));
  // A save left by an earlier run with the same process id could select another level than the
  // tutorial expected below.
  std::filesystem::remove_all(dir);
  std::string eventsFile = dir + "/events.jsonl";
  // The shell opens out.txt inside this folder before the game starts, so the folder must exist by
  // then.
  std::filesystem::create_directories(dir);
  std::string cmd = std::string(BRASSHOLD_GAME_EXE) + " --headless --data-dir " + dir +
                    " --quit-after 3 --seed 7 --events " + eventsFile + " > " + dir + "/out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(eventsFile);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // Fatal, because the lines are indexed below.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0]["event"], "scene_loaded");
  EXPECT_EQ(lines[0]["scene"], "Gameplay");
  EXPECT_EQ(lines[2]["event"], "level_started");
  EXPECT_EQ(lines[2]["level"], "Tutorial Level");
  // Equal times pass, since several events can fall in one frame; only a step backwards fails.
  double last = 0;
  for (auto& l : lines) {
    EXPECT_GE(l["time"].get<double>(), last) << "in game-time order";
    last = l["time"].get<double>();
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/save.db")) << "the save lives in --data-dir";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bh::test

namespace bh::test {
namespace {

TEST_F(GameSessionTest, TouchOnTheMenuPlayButtonLoadsTheGameplayScene) {
  session->LoadScene(1);
  session->StepFrames(2);
  ASSERT_NE(session->Find("Menu:Canvas/Panels/Home/Play"), nullptr);
  Screen& screen = session->GetGame().State<Screen>();
  // The button sits 60 reference pixels below the centre of a 1280x720 canvas.
  Vector2 centre{screen.width / 2.0f, screen.height / 2.0f - 60.0f * screen.height / 720.0f};
  // Screen y grows upwards, so the offset is subtracted, scaled by the screen height. At 1280x720
  // the touch lands at (640, 300); at a height of 1440 the offset would be 120 pixels. The frame
  // stepped before TouchEnd lets the menu see the press before the release.
  session->TouchBegin(0, centre);
  session->StepFrames(1);
  session->TouchEnd(0, centre);
  session->StepFrames(3);
  GameObject* loading = session->Find("Menu:Canvas/Panels/Loading");
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->ActiveSelf()) << "the level loads behind the menu's loading bar";
  // The bar's 0.4 s of real time.
  session->StepSeconds(0.5);
  EXPECT_NE(session->GetGame().FindScene("Gameplay"), nullptr);
  // The menu has to be gone as well: the level replaces it instead of loading on top of it.
  EXPECT_EQ(session->GetGame().FindScene("Menu"), nullptr);
}

// The same steps as the test above with only the touch point changed, here close to the bottom
// left corner.
TEST_F(GameSessionTest, TouchBesideTheButtonDoesNothing) {
  session->LoadScene(1);
  session->StepFrames(2);
  session->TouchBegin(0, {20, 20});
  session->StepFrames(1);
  session->TouchEnd(0, {20, 20});
  session->StepFrames(3);
  EXPECT_EQ(session->GetGame().FindScene("Gameplay"), nullptr);
}

}  // namespace
}  // namespace bh::test
