/*
 * Checks how anchors, pivot, anchored position and size delta turn into a local rectangle, a local
 * position and screen pixels, and how changes travel back the other way. Most tests hang elements
 * under one centred panel and then resize it, move or reparent a child, or copy one. Results are
 * read straight after a change, with no frame run in between, so the rectangles have to be up to
 * date on reading. The last test covers the root rectangle, whose size the canvas controls while
 * it is enabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"

namespace bh::test {
namespace {

// A 1280x720 unscaled canvas with a 400x200 panel in its middle: the panel's rectangle is
// (-200, -100, 400, 200) and it covers screen pixels (440, 260) to (840, 460).
class RectTransformTest : public ::testing::Test {
 protected:
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* panel = ui.MakeRect("Panel", canvas, {.sizeDelta = {400, 200}});
};

// The rect is relative to the element's own pivot, and localPosition is that pivot relative to the
// panel's centre. The offsets measure the lower-left and upper-right corners from the matching
// anchors.
struct LayoutCase {
  std::string what;
  RectLayout layout;
  Rect rect;  // local
  Vector2 localPosition;
  Rect screen;
  Vector2 offsetMin, offsetMax;
};

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveTheRectAndPosition) {
  // The size is the span between the anchors plus sizeDelta, so the margins case gives 400 - 20 =
  // 380 by 200 - 40 = 160. The offsets are the anchored position minus pivot * sizeDelta, and plus
  // (1 - pivot) * sizeDelta: in the first case x runs from 10 - 25 = -15 to 10 + 25 = 35. For the
  // bottom-left case the anchor is the panel's corner (-200, -100), so the local position is
  // (-195, -95) and the screen corner (640 - 195, 360 - 95) = (445, 265).
  const std::vector<LayoutCase> cases = {
      {"point anchor in the middle",
       {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {50, 40}},
       {-25, -20, 50, 40},
       {10, 20},
       {625, 360, 50, 40},
       {-15, 0},
       {35, 40}},
      {"bottom-left anchor and pivot",
       {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 40}},
       {0, 0, 50, 40},
       {-195, -95},
       {445, 265, 50, 40},
       {5, 5},
       {55, 45}},
      {"top-right anchor and pivot",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {60, 30}},
       {-60, -30, 60, 30},
       {190, 90},
       {770, 420, 60, 30},
       {-70, -40},
       {-10, -10}},
      {"stretched over the whole parent",
       {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}},
       {-200, -100, 400, 200},
       {0, 0},
       {440, 260, 400, 200},
       {0, 0},
       {0, 0}},
      {"stretched with margins",
       {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}},
       {-190, -80, 380, 160},
       {0, 0},
       {450, 280, 380, 160},
       {10, 20},
       {-10, -20}},
      {"bottom strip stretched across",
       {{0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {0, 30}},
       {-200, 0, 400, 30},
       {0, -90},
       {440, 270, 400, 30},
       {0, 10},
       {0, 40}},
      {"pivot at the top-left of a centred element",
       {{.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 50}},
       {0, -50, 100, 50},
       {0, 0},
       {640, 310, 100, 50},
       {0, -50},
       {100, 0}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = ui.MakeRect(c.what, panel, c.layout);
    EXPECT_EQ(rt->GetRect(), c.rect);
    EXPECT_EQ(Vector2(rt->GetTransform()->GetLocalPosition()), c.localPosition);
    EXPECT_EQ(rt->GetScreenRect(), c.screen);
    EXPECT_EQ(rt->GetAnchoredPosition(), c.layout.anchoredPosition);
    EXPECT_EQ(rt->GetOffsetMin(), c.offsetMin);
    EXPECT_EQ(rt->GetOffsetMax(), c.offsetMax);
    // The corners run clockwise from the bottom left: top left, top right, bottom right. They can
    // be compared with screen pixels directly because this canvas is unscaled.
    const auto corners = rt->GetWorldCorners();
    EXPECT_EQ(Vector2(corners[0]), c.screen.min()) << "bottom-left first";
    EXPECT_EQ(Vector2(corners[1]), Vector2(c.screen.xMin(), c.screen.yMax()));
    EXPECT_EQ(Vector2(corners[2]), c.screen.max());
    EXPECT_EQ(Vector2(corners[3]), Vector2(c.screen.xMax(), c.screen.yMin()));
  }
}

TEST_F(RectTransformTest, ParentResizeMovesAnchoredChildrenAndStretchesStretchedOnes) {
  RectTransform* corner = ui.MakeRect("corner", panel, {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {60, 30}});
  RectTransform* fill = ui.MakeRect("fill", panel, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}});
  RectTransform* middle = ui.MakeRect("middle", panel, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {5, 5}, {10, 10}});
  RectTransform* grandchild = ui.MakeRect("grandchild", fill, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}});

  // The panel grows about its centre, so its corners move from (±200, ±100) to (±300, ±150).
  panel->SetSizeDelta({600, 300});

  EXPECT_EQ(corner->GetAnchoredPosition(), Vector2(-10, -10));
  // The new top-right corner (300, 150) plus the unchanged anchored position (-10, -10).
  EXPECT_EQ(Vector2(corner->GetTransform()->GetLocalPosition()), Vector2(290, 140));
  // The size delta of -20 now comes off 600 and 300, and the centred pivot puts half of the result
  // on either side.
  EXPECT_EQ(fill->GetRect(), Rect(-290, -140, 580, 280));
  EXPECT_EQ(Vector2(middle->GetTransform()->GetLocalPosition()), Vector2(5, 5));
  EXPECT_EQ(grandchild->GetScreenRect(), Rect(640 - 290, 360 - 140, 10, 10)) << "the change reaches every level";
}

TEST_F(RectTransformTest, MovesMadeThroughTheTransformBecomeTheAnchoredPosition) {
  RectTransform* rt = ui.MakeRect("r", panel, {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 40}});
  rt->GetTransform()->SetLocalPosition({-100, -50, 3});
  // The z of 3 has no counterpart in the anchored position and must survive the conversion
  // unchanged.
  EXPECT_EQ(rt->GetAnchoredPosition(), Vector2(100, 50)) << "local minus the bottom-left anchor (-200, -100)";
  EXPECT_FLOAT_EQ(rt->GetTransform()->GetLocalPosition().z, 3.0f);

  // A move taken in before a resize keeps its place relative to the anchor.
  rt->GetTransform()->SetPosition({640 - 150, 360 - 60, 0});
  // The move above has not been read back yet, so the resize has to take it in first. World (490,
  // 300) is (-150, -60) in the panel, which is (50, 40) from the old corner (-200, -100). From the
  // new corner (-300, -150) the same offset gives (-250, -110). Working from the earlier anchored
  // position (100, 50) would give (-200, -100) instead.
  panel->SetSizeDelta({600, 300});
  EXPECT_EQ(rt->GetAnchoredPosition(), Vector2(50, 40));
  EXPECT_EQ(Vector2(rt->GetTransform()->GetLocalPosition()), Vector2(-250, -110));
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPositionOrTheAnchoredPositionAsAsked) {
  RectTransform* other = ui.MakeRect("Other", canvas, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}});
  RectTransform* keepWorld = ui.MakeRect("keepWorld", panel, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20}});
  RectTransform* keepLocal = ui.MakeRect("keepLocal", panel, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20}});
  const Vector3 world = keepWorld->GetTransform()->GetPosition();

  // Passing true holds the world position, so the anchored position is recomputed against the new
  // parent. The element stood 10 in from the panel's screen corner (440, 260), hence (450, 270).
  keepWorld->GetTransform()->SetParent(other->GetTransform(), true);
  EXPECT_EQ(keepWorld->GetTransform()->GetPosition(), world);
  EXPECT_EQ(keepWorld->GetAnchoredPosition(), Vector2(450, 270))
      << "screen (450, 270) from the other panel's corner at (0, 0)";

  // Passing false holds the anchored position instead, so the element jumps on the screen to the
  // same place within its new parent.
  keepLocal->GetTransform()->SetParent(other->GetTransform(), false);
  EXPECT_EQ(keepLocal->GetAnchoredPosition(), Vector2(10, 10));
  EXPECT_EQ(keepLocal->GetScreenRect(), Rect(10, 10, 20, 20));
}

TEST_F(RectTransformTest, CopiesKeepTheAnchoredPositionUnderTheirNewParent) {
  RectTransform* list = ui.MakeRect("List", canvas, {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 500}});
  // Stretched across its parent with a size delta of 0 in x, so the row is 400 wide under the
  // panel and takes on the list's 300 when copied there.
  RectTransform* row = ui.MakeRect("Row", panel, {{0, 1}, {1, 1}, {.5f, 1}, {0, -20}, {0, 40}});
  row->GetGameObject()->SetActive(false);

  GameObject* copy = ui.game.Instantiate(*row->GetGameObject(), list->GetTransform());
  copy->SetActive(true);
  RectTransform* rt = copy->GetComponent<RectTransform>();
  EXPECT_EQ(rt->GetAnchoredPosition(), Vector2(0, -20));
  EXPECT_EQ(rt->GetRect(), Rect(-150, -40, 300, 40)) << "stretched to the list's width";
  // The row's top edge is 20 below the list's top and the row is 40 high, so its bottom edge lies
  // 60 below the top of the screen.
  EXPECT_EQ(rt->GetScreenRect(), Rect(0, 720 - 60, 300, 40));

  GameObject* placed =
      ui.game.Instantiate(*row->GetGameObject(), {100, 100, 0}, Quaternion::identity(), list->GetTransform());
  // The given position is where the pivot goes, and the pivot is in the middle of the top edge.
  // The centre is therefore half the height of 40 lower, at y 80.
  EXPECT_EQ(placed->GetComponent<RectTransform>()->GetScreenRect().center(), Vector2(100, 80))
      << "an explicit position wins and becomes the anchored position";
}

// The inset is the gap between the parent's edge and the element's nearest side, counted inwards
// for all four edges.
struct EdgeCase {
  std::string what;
  RectTransform::Edge edge;
  float inset, size;
  Rect screen;
};

TEST_F(RectTransformTest, InsetFromAParentEdgePinsTheElementThere) {
  // The panel covers (440, 260) to (840, 460). On the right the element begins at 840 - 10 - 50 =
  // 780, and at the top its lower side is at 460 - 5 - 20 = 435. The other axis keeps its centred
  // 100 units, as in x from 590 to 690.
  const std::vector<EdgeCase> cases = {
      {"left", RectTransform::Edge::Left, 10, 50, {450, 310, 50, 100}},
      {"right", RectTransform::Edge::Right, 10, 50, {780, 310, 50, 100}},
      {"top", RectTransform::Edge::Top, 5, 20, {590, 435, 100, 20}},
      {"bottom", RectTransform::Edge::Bottom, 5, 20, {590, 265, 100, 20}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = ui.MakeRect(c.what, panel, {.sizeDelta = {100, 100}});
    rt->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size);
    EXPECT_EQ(rt->GetScreenRect(), c.screen);
  }
  RectTransform* stretched = ui.MakeRect("stretched", panel, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
  // The anchors stay stretched, so a width of 100 has to be stored as a size delta of 100 - 400 =
  // -300. The height is left alone.
  stretched->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_EQ(stretched->GetRect(), Rect(-50, -100, 100, 200));
  EXPECT_EQ(stretched->GetSizeDelta(), Vector2(-300, 0));
}

TEST_F(RectTransformTest, RotationAndScaleOfTheTransformApplyToTheCorners) {
  RectTransform* rt = ui.MakeRect("r", panel, {.anchoredPosition = {0, 0}, .sizeDelta = {40, 20}});
  rt->GetTransform()->SetLocalScale({2, 2, 1});
  // The scale works about the centred pivot at (640, 360): 40x20 becomes 80x40 and starts at (600,
  // 340).
  EXPECT_EQ(rt->GetScreenRect(), Rect(600, 340, 80, 40));
  rt->GetTransform()->SetLocalEulerAngles({0, 0, 90});
  // A quarter turn exchanges the scaled width and height around the same centre, and the screen
  // rectangle encloses the turned corners.
  EXPECT_EQ(rt->GetScreenRect(), Rect(620, 320, 40, 80));
  EXPECT_EQ(rt->GetRect(), Rect(-20, -10, 40, 20)) << "the local rectangle does not change";
}

TEST_F(RectTransformTest, TheRootCanvasRectangleIsTheScreenAndRefusesChanges) {
  auto* root = canvas->GetComponent<RectTransform>();
  EXPECT_TRUE(root->IsDrivenByCanvas());
  EXPECT_EQ(root->GetRect(), Rect(-640, -360, 1280, 720));
  EXPECT_EQ(root->GetScreenRect(), Rect(0, 0, 1280, 720));
  // The count is taken first so that the check sees the one warning from the refused change,
  // whatever was logged earlier.
  const int warnings = ui.game.GetLog().WarningCount();
  root->SetSizeDelta({10, 10});
  EXPECT_EQ(ui.game.GetLog().WarningCount(), warnings + 1);
  EXPECT_EQ(root->GetRect(), Rect(-640, -360, 1280, 720));

  canvas->SetEnabled(false);
  EXPECT_FALSE(root->IsDrivenByCanvas()) << "a disabled canvas leaves its rectangle as it was";
  // The same call that was refused above now takes effect, and the centred pivot gives a rectangle
  // from -5 to 5.
  root->SetSizeDelta({10, 10});
  EXPECT_EQ(root->GetRect(), Rect(-5, -5, 10, 10));
}

}  // namespace
}  // namespace bh::test
