/*
 * Checks when the trackpad counts as held, by injecting touches and letting a frame carry them
 * through the event system. SetUp builds the panel and runs a frame before any touch arrives.
 * Begin and End each step one frame, so the flag and the log can be read straight after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/TrackpadChecker.h"
#include "platform/EngineServices.h"
#include "platform/ui/UiWorld.h"

namespace bh::test {
namespace {

// A trackpad over the right half of a 1280x720 screen, pressed through the real event system.
class TrackpadTest : public ::testing::Test {
 protected:
  UiWorld ui;
  TrackpadChecker* trackpad = nullptr;
  std::vector<std::string> infos;
  const Vector2 onPad{960, 360};
  const Vector2 offPad{200, 360};

  void SetUp() override {
    InstallEngineServices(ui.game);
    ui.game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Info) infos.push_back(e.message);
    });
    Canvas* canvas = ui.MakeCanvas("HUD");
    // The panel is offset 320 from the canvas centre at 640 and is 640 wide, so it covers x from
    // 640 to 1280: onPad at 960 is its middle, offPad at 200 is outside.
    trackpad = ui.MakeImage("Trackpad", canvas, {320, 0}, {640, 720})->GetGameObject()->AddComponent<TrackpadChecker>();
    ui.game.Frame();
  }
  void Begin(Vector2 at) {
    ui.GetInput().InjectTouchBegin(0, at);
    ui.game.Frame();
  }
  void End(Vector2 at) {
    ui.GetInput().InjectTouchEnd(0, at);
    ui.game.Frame();
  }
};

TEST_F(TrackpadTest, APressOnThePanelHoldsUntilReleasedWhereverTheFingerGoes) {
  Begin(onPad);
  EXPECT_TRUE(trackpad->isPointerDown);
  EXPECT_EQ(infos, std::vector<std::string>{"Pointer Down on Trackpad"});
  ui.GetInput().InjectTouchMove(0, offPad);
  ui.game.Frame();
  EXPECT_TRUE(trackpad->isPointerDown) << "leaving the panel does not release it";
  End(offPad);
  EXPECT_FALSE(trackpad->isPointerDown) << "the release reaches the panel that took the press";

  Begin(onPad);
  End(onPad);
  EXPECT_EQ(infos.size(), 2u) << "each press logs once";
}

TEST_F(TrackpadTest, APressElsewhereLeavesItUp) {
  Begin(offPad);
  // Sliding onto the panel is not a press; only the place where the touch began matters.
  ui.GetInput().InjectTouchMove(0, onPad);
  ui.game.Frame();
  EXPECT_FALSE(trackpad->isPointerDown);
  EXPECT_TRUE(infos.empty());
}

TEST_F(TrackpadTest, DisablingThePanelWhilePressedReleasesIt) {
  Begin(onPad);
  trackpad->GetGameObject()->SetActive(false);
  // No frame is stepped before this check, so the release must happen during the deactivation
  // itself.
  EXPECT_FALSE(trackpad->isPointerDown);
}

TEST_F(TrackpadTest, OverOnlyPanelIsThePressWhateverThePosition) {
  EXPECT_FALSE(trackpad->IsPointerOverOnlyPanel(onPad));
  Begin(onPad);
  EXPECT_TRUE(trackpad->IsPointerOverOnlyPanel(offPad));
}

TEST_F(TrackpadTest, InstanceIsTheLastCreatedAndForgetsADestroyedOne) {
  EXPECT_EQ(TrackpadChecker::Instance(), trackpad);
  auto* second = ui.game.CreateGameObject("Second")->AddComponent<TrackpadChecker>();
  EXPECT_EQ(TrackpadChecker::Instance(), second);
  ui.game.DestroyImmediate(second->GetGameObject());
  // The first trackpad still exists, yet the instance does not fall back to it.
  EXPECT_EQ(TrackpadChecker::Instance(), nullptr);
}

}  // namespace
}  // namespace bh::test
