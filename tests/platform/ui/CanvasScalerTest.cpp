/*
 * Checks how a canvas scaler turns a screen size and density into a scale factor, and how that
 * factor reaches the rectangles under the canvas. The first test calls the calculation directly on
 * a table of cases, and the other two lay out real canvases and compare screen rectangles. Layout
 * sizes are in reference units, and the factor converts them to pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiWorld.h"

namespace bh::test {
namespace {

struct ScaleCase {
  std::string what;
  CanvasScaler::ScaleMode mode;
  CanvasScaler::ScreenMatchMode match;
  float matchWidthOrHeight;
  Vector2 screen;
  float dpi;
  float expected;
};

TEST(CanvasScalerTest, ScaleFactorFollowsTheModeAndTheScreen) {
  using M = CanvasScaler::ScaleMode;
  using S = CanvasScaler::ScreenMatchMode;
  // Most cases put a 1920x720 screen against a 1280x720 reference, so width asks for 1.5 and
  // height for 1. Expand takes the smaller and Shrink the larger. A match of 0.5 averages the
  // logarithms, giving the square root of 1.5, about 1.22, and not 1.25. In points, 144 dpi over
  // 72 gives 2.
  const std::vector<ScaleCase> cases = {
      {"reference size", M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0, {1280, 720}, 96, 1},
      {"twice the reference", M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0.3f, {2560, 1440}, 96, 2},
      {"wider screen matched on width", M::ScaleWithScreenSize, S::MatchWidthOrHeight, 0, {1920, 720}, 96, 1.5f},
      {"wider screen matched on height", M::ScaleWithScreenSize, S::MatchWidthOrHeight, 1, {1920, 720}, 96, 1},
      {"half way blends logarithmically",
       M::ScaleWithScreenSize,
       S::MatchWidthOrHeight,
       0.5f,
       {1920, 720},
       96,
       std::sqrt(1.5f)},
      {"match beyond 1 is clamped", M::ScaleWithScreenSize, S::MatchWidthOrHeight, 3, {1920, 720}, 96, 1},
      {"expand keeps the whole reference visible", M::ScaleWithScreenSize, S::Expand, 0, {1920, 720}, 96, 1},
      {"shrink fills the screen", M::ScaleWithScreenSize, S::Shrink, 0, {1920, 720}, 96, 1.5f},
      {"portrait phone on a landscape reference",
       M::ScaleWithScreenSize,
       S::MatchWidthOrHeight,
       0,
       {720, 1280},
       96,
       0.5625f},
      {"constant pixel size", M::ConstantPixelSize, S::MatchWidthOrHeight, 0, {1920, 720}, 96, 2},
      {"physical size in points", M::ConstantPhysicalSize, S::MatchWidthOrHeight, 0, {1920, 720}, 144, 2},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasScaler s;
    s.uiScaleMode = c.mode;
    s.screenMatchMode = c.match;
    s.matchWidthOrHeight = c.matchWidthOrHeight;
    s.referenceResolution = {1280, 720};
    // Set in every case but expected to count just for constant pixel size; the screen-scaled
    // cases that expect 1 or 1.5 would fail if it leaked in.
    s.scaleFactor = 2;
    EXPECT_NEAR(s.ComputeScaleFactor(c.screen, c.dpi), c.expected, 1e-5f);
  }
  CanvasScaler physical;
  physical.uiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
  physical.physicalUnit = CanvasScaler::Unit::Inches;
  EXPECT_FLOAT_EQ(physical.ComputeScaleFactor({100, 100}, 0), 96.0f) << "no reported density: the fallback";
}

TEST(CanvasScalerTest, ScaledCanvasLaysOutInReferenceUnitsOverTheWholeScreen) {
  UiWorld ui(1920, 1080);
  Canvas* canvas = ui.MakeScaledCanvas("Canvas", {1280, 720}, 0.5f);
  // Both axes ask for 1.5 here, so the half-way match does not affect the result.
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->GetRect(), Rect(-640, -360, 1280, 720));

  RectTransform* full = ui.MakeRect("full", canvas, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
  EXPECT_EQ(full->GetScreenRect(), Rect(0, 0, 1920, 1080));
  RectTransform* box = ui.MakeRect("box", canvas, {.anchoredPosition = {100, 0}, .sizeDelta = {100, 100}});
  // The centre lies 100 units right of the middle, 150 pixels after scaling, and half of the
  // scaled 150 pixel side is 75, so the left edge is at 1035.
  EXPECT_EQ(box->GetScreenRect(), Rect(960 + 150 - 75, 540 - 75, 150, 150));
}

TEST(CanvasScalerTest, ScreenResizeRelaysTheCanvasAndItsAnchoredChildren) {
  UiWorld ui(1280, 720);
  Canvas* canvas = ui.MakeScaledCanvas("Canvas", {1280, 720}, 0);
  RectTransform* topRight = ui.MakeRect("topRight", canvas, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}});
  EXPECT_EQ(topRight->GetScreenRect(), Rect(1170, 660, 100, 50));

  ui.game.State<Screen>() = Screen{2560, 1080, 96};
  // Matching on width gives 2560 / 1280 = 2, while the height would have given 1.5. The 10 unit
  // margin becomes 20 pixels below.
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f) << "queries see the new screen at once";
  EXPECT_EQ(topRight->GetAnchoredPosition(), Vector2(-10, -10));
  EXPECT_EQ(topRight->GetScreenRect(), Rect(2560 - 20 - 200, 1080 - 20 - 100, 200, 100));

  // A Transform read without any layout query is brought up to date at the next frame.
  ui.game.State<Screen>() = Screen{1280, 720, 96};
  ui.game.Frame();
  // The pivot is the top right corner, so the position is the screen corner less the margin: 1280
  // - 10 and 720 - 10.
  EXPECT_EQ(Vector2(topRight->GetTransform()->GetPosition()), Vector2(1270, 710));
}

}  // namespace
}  // namespace bh::test
