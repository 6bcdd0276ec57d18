/*
 * Checks the conversion of screen points into a rectangle's own coordinates, the test whether a
 * point lies inside, and the conversion from world to screen. Local points are measured from the
 * pivot in canvas units, so position, pivot, canvas scale and rotation all enter the result. A
 * conversion that cannot be done returns false, and callers have to look at the return value
 * before they use the point.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/RectTransformUtility.h"

namespace bh::test {
namespace {

struct LocalPointCase {
  std::string what;
  Vector2 screenSize;
  float canvasScale;  // from a reference resolution of screenSize / canvasScale
  RectLayout layout;
  Vector2 screenPoint;
  Vector2 local;
};

TEST(RectTransformUtilityTest, ScreenPointToLocalPointAtKnownPoints) {
  // In the scaled case the point lies (1300 - 1280, 760 - 720) = (20, 40) pixels from the centre,
  // which is (10, 20) units at scale 2, and taking off the anchored position (10, 10) leaves (0,
  // 10). For the top-right pivot the origin is the screen corner, so x is 1180 - 1280 = -100 and y
  // is 670 - 720 = -50.
  const std::vector<LocalPointCase> cases = {
      {"canvas centre is the local origin of a centred element", {1280, 720}, 1, {}, {640, 360}, {0, 0}},
      {"offsets are in canvas units", {1280, 720}, 1, {}, {700, 300}, {60, -60}},
      {"relative to the element's pivot, not its centre",
       {1280, 720},
       1,
       {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {200, 100}},
       {150, 100},
       {50, 50}},
      {"pivot at the top-right corner",
       {1280, 720},
       1,
       {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {200, 100}},
       {1180, 670},
       {-100, -50}},
      {"anchored position moves the origin", {1280, 720}, 1, {.anchoredPosition = {-40, 30}}, {640, 360}, {40, -30}},
      {"a scaled canvas divides screen pixels by its scale",
       {2560, 1440},
       2,
       {.anchoredPosition = {10, 10}},
       {1300, 760},
       {0, 10}},
      {"points outside the rectangle convert too", {1280, 720}, 1, {.sizeDelta = {10, 10}}, {0, 0}, {-640, -360}},
  };
  for (const LocalPointCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen size is given when the world is built, so each case needs a world of its own.
    UiWorld ui(static_cast<int>(c.screenSize.x), static_cast<int>(c.screenSize.y));
    Canvas* canvas = ui.MakeScaledCanvas("Canvas", c.screenSize / c.canvasScale, 0);
    RectTransform* rt = ui.MakeRect("r", canvas, c.layout);
    // Starts with a value that no case expects, so a call that reported success without writing
    // the point would be noticed.
    Vector2 local{123, 456};
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, c.screenPoint, nullptr, local));
    EXPECT_EQ(local, c.local);
  }
}

TEST(RectTransformUtilityTest, TheCanvasRectangleGivesCanvasPositionsForAnchoredElements) {
  // Screen points converted into the canvas's own rectangle are positions an element anchored
  // at the canvas centre can take as its anchored position.
  UiWorld ui(1920, 1080);
  Canvas* canvas = ui.MakeScaledCanvas("Canvas", {1280, 720}, 0.5f);
  auto* canvasRect = canvas->GetComponent<RectTransform>();
  RectTransform* crosshair = ui.MakeRect("crosshair", canvas, {.sizeDelta = {40, 40}});
  Vector2 p;
  // The scale is 1920 / 1280 = 1.5, so the point becomes ((1200 - 960) / 1.5, (300 - 540) / 1.5) =
  // (160, -160). Setting that as the anchored position must lead back to the same pixel.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {1200, 300}, nullptr, p));
  crosshair->SetAnchoredPosition(p);
  EXPECT_EQ(crosshair->GetScreenRect().center(), Vector2(1200, 300));
}

TEST(RectTransformUtilityTest, TurnedRectanglesConvertInTheirOwnAxesOrNotAtAll) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* rt = ui.MakeRect("r", canvas, {.sizeDelta = {100, 50}});
  // After this turn the element's x axis points up the screen and its y axis points left.
  rt->GetTransform()->SetLocalEulerAngles({0, 0, 90});
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {660, 360}, nullptr, local));
  EXPECT_NEAR(local.x, 0.0f, 1e-3f);
  EXPECT_NEAR(local.y, -20.0f, 1e-3f) << "20 px right of the centre is 20 units down its turned y axis";

  rt->GetTransform()->SetLocalEulerAngles({0, 90, 0});
  // Set away from zero so that the check below can tell that a failed conversion resets the point
  // to (0, 0).
  local = {1, 1};
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {660, 360}, nullptr, local))
      << "edge-on to the screen";
  EXPECT_EQ(local, Vector2(0, 0));
  // The point is the centre of the rectangle itself, and still does not count as inside while the
  // rectangle is edge-on.
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {640, 360}));
}

struct ContainsCase {
  Vector2 point;
  bool inside;
};

TEST(RectTransformUtilityTest, ContainsCountsTheMinimumEdgesButNotTheMaximumOnes) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* rt =
      ui.MakeRect("r", canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {50, 20}});  // screen (100,100)-(150,120)
  // Inside means x from 100 up to but not including 150, and y from 100 up to but not including
  // 120. Two rectangles that share an edge therefore do not both contain a point on it.
  const std::vector<ContainsCase> cases = {
      {{100, 100}, true},    {{149.9f, 119.9f}, true}, {{150, 110}, false}, {{120, 120}, false},
      {{99.9f, 110}, false}, {{125, 99.9f}, false},    {{125, 110}, true},
  };
  for (const ContainsCase& c : cases)
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*rt, c.point), c.inside)
        << c.point.x << ", " << c.point.y;
}

TEST(RectTransformUtilityTest, WorldPointsOfAnOverlayCanvasAreScreenPoints) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* rt = ui.MakeRect("r", canvas, {.anchoredPosition = {-100, 50}});
  // The centre (640, 360) moved by (-100, 50), with no further conversion needed.
  EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, rt->GetTransform()->GetPosition()), Vector2(540, 410));
}

}  // namespace
}  // namespace bh::test
