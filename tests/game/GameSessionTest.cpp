#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/ContentCheck.h"
#include "game/GameComponents.h"
#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelBridge.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/menu/MenuState.h"
#include "platform/display/Screen.h"

namespace bh::test {
namespace {

class GameSessionTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  std::vector<GameplayEvent> events;
  std::vector<std::string> warnings;

  void SetUp() override {
    SessionOptions o;
    o.consoleLog = false;
    ContentError e;
    session = GameSession::Create(std::move(o), &e);
    ASSERT_NE(session, nullptr) << e.ToString();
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

TEST(ShippedContentTest, EveryContentFileIsValid) {
  RuntimeOptions o;
  o.registerGameComponents = RegisterGameComponents;
  int checked = 0;
  for (const ContentError& p : CheckContent(o, &checked)) ADD_FAILURE() << p.ToString();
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
  EXPECT_EQ(Names(), (std::vector<std::string>{"scene_loaded", "scene_loaded", "level_started", "wave_activated", "group_shown"}));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(GameSessionTest, SavedProgressPicksTheLevelOfTheMission) {
  DataController::SetTutorialMission(false);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 1);
  session->StartFromSave();
  session->StepSeconds(0.5);
  auto* bridge = session->FindComponent<LevelBridge>("Desert:Level Bridge");
  ASSERT_NE(bridge->ShownLevel(), nullptr);
  EXPECT_EQ(bridge->ShownLevel()->GetName(), "Level 2");
  EXPECT_FALSE(session->Find("Desert:Level 1")->ActiveSelf());
}

TEST_F(GameSessionTest, UnknownEnvironmentNameLoadsNothingAndIsReported) {
  DataController::SetSelectedEnvironment("../scenes/Desert");
  session->StartFromSave();
  session->StepSeconds(0.5);
  EXPECT_EQ(session->GetGame().FindScene("Desert"), nullptr);
  EXPECT_EQ(LevelManagerBrasshold::Instance(), nullptr);
  EXPECT_FALSE(warnings.empty());
}

TEST(HeadlessGameTest, EventsFileHasOneJsonLinePerEventWithItsGameTime) {
  std::string dir = std::filesystem::temp_directory_path() / ("bh-headless-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::string eventsFile = dir + "/events.jsonl";
  std::filesystem::create_directories(dir);
  std::string cmd = std::string(BRASSHOLD_GAME_EXE) + " --headless --data-dir " + dir + " --quit-after 3 --seed 7 --events " +
                    eventsFile + " > " + dir + "/out.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(eventsFile);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0]["event"], "scene_loaded");
  EXPECT_EQ(lines[0]["scene"], "Gameplay");
  EXPECT_EQ(lines[2]["event"], "level_started");
  EXPECT_EQ(lines[2]["level"], "Tutorial Level");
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
  ASSERT_NE(session->Find("Menu:Canvas/Play"), nullptr);
  Screen& screen = session->GetGame().State<Screen>();
  // The button sits 60 reference pixels below the centre of a 1280x720 canvas.
  Vector2 centre{screen.width / 2.0f, screen.height / 2.0f - 60.0f * screen.height / 720.0f};
  session->TouchBegin(0, centre);
  session->StepFrames(1);
  session->TouchEnd(0, centre);
  session->StepFrames(3);
  EXPECT_NE(session->GetGame().FindScene("Gameplay"), nullptr);
  EXPECT_EQ(session->GetGame().FindScene("Menu"), nullptr);
}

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
