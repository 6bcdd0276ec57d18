/*
 * Checks scrolling of a long list behind a smaller view, both by setting the normalized position
 * and by dragging with a simulated finger. The content's anchored y is the measure throughout: it
 * is 0 at the top of the list and 1000 - 200 = 800 at the end. Drags are fed in as touch events
 * with a frame after each one, and the movement type and inertia then decide where the content
 * comes to rest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/ScrollRect.h"

namespace bh::test {
namespace {

// A 300x200 view in the middle of the screen (screen y 260..460) over a 300x1000 list whose top
// starts at the view's top.
class ScrollRectTest : public ::testing::Test {
 protected:
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* view = ui.MakeRect("Scroll View", canvas, {.sizeDelta = {300, 200}});
  // The pivot is in the middle of the top edge and the anchors span the view's top, so the width
  // follows the view and a positive anchored y pushes the list up, showing lower rows.
  RectTransform* content = ui.MakeRect("Content", view, {{0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 1000}});
  ScrollRect* scroll = nullptr;

  void SetUp() override {
    view->GetGameObject()->AddComponent<Image>();
    scroll = view->GetGameObject()->AddComponent<ScrollRect>();
    scroll->content.Reset(content);
    scroll->horizontal = false;
  }

  // Moves the finger in equal steps and ends exactly on the target. The step count must be at
  // least 1 for any movement to happen, and it sets how many pixels are covered per frame, which
  // matters for the drag threshold.
  void Drag(Vector2 from, Vector2 to, int steps) {
    Input& in = ui.GetInput();
    in.InjectTouchBegin(0, from);
    ui.game.Frame();
    for (int i = 1; i <= steps; ++i) {
      in.InjectTouchMove(0, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
      ui.game.Frame();
    }
    in.InjectTouchEnd(0);
    ui.game.Frame();
  }
};

struct PositionCase {
  float normalized;
  float contentY;
};

TEST_F(ScrollRectTest, NormalizedPositionPlacesTheViewOverTheContent) {
  EXPECT_FLOAT_EQ(scroll->GetVerticalNormalizedPosition(), 1.0f) << "the top of the list shows";
  // The content's y is (1 - normalized) * 800, so 0.25 gives 600. The scale runs from 0 at the end
  // of the list to 1 at its top.
  const std::vector<PositionCase> cases = {{0, 800}, {0.5f, 400}, {1, 0}, {0.25f, 600}};
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.normalized);
    scroll->SetVerticalNormalizedPosition(c.normalized);
    EXPECT_NEAR(content->GetAnchoredPosition().y, c.contentY, 1e-3f);
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), c.normalized, 1e-5f);
  }
  scroll->SetHorizontalNormalizedPosition(0.3f);
  EXPECT_NEAR(content->GetAnchoredPosition().x, 0.0f, 1e-4f) << "as wide as the view: nothing to scroll";
}

TEST_F(ScrollRectTest, ContentSmallerThanTheViewDoesNotScroll) {
  content->SetSizeDelta({0, 100});
  EXPECT_FLOAT_EQ(scroll->GetVerticalNormalizedPosition(), 0.0f) << "counts as filling the view exactly";
  scroll->SetNormalizedPosition({0.5f, 0.5f});
  EXPECT_NEAR(content->GetAnchoredPosition().y, 0.0f, 1e-4f);
}

TEST_F(ScrollRectTest, DraggingMovesTheContentAndClampedMovementStopsAtTheEnds) {
  scroll->movementType = ScrollRect::MovementType::Clamped;
  // With inertia on, the content would glide on after the release and the exact positions below
  // would not hold.
  scroll->inertia = false;
  const Vector2 middle = ui.At({0, 0});
  Drag(middle, middle + Vector2(0, 150), 10);
  // The finger moves 15 px per frame. The first step crosses the threshold and starts the drag
  // without moving the content, so nine steps of 15 remain.
  EXPECT_NEAR(content->GetAnchoredPosition().y, 150 - 15, 1e-3f) << "follows the finger after the 10 px threshold";
  Drag(middle, middle + Vector2(0, -300), 10);
  EXPECT_NEAR(content->GetAnchoredPosition().y, 0.0f, 1e-3f) << "the top cannot be pulled below the view's top";
  // Far more than the 800 units there are to scroll. The finger also leaves the view on the way,
  // and the drag carries on.
  Drag(middle, middle + Vector2(0, 2000), 20);
  EXPECT_NEAR(content->GetAnchoredPosition().y, 800.0f, 1e-3f);
  EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 0.0f, 1e-5f);
}

TEST_F(ScrollRectTest, ReleasedContentGlidesOnAndElasticContentSpringsBack) {
  scroll->movementType = ScrollRect::MovementType::Elastic;
  const Vector2 middle = ui.At({0, 0});
  Drag(middle, middle + Vector2(0, 100), 4);
  const float released = content->GetAnchoredPosition().y;
  ui.game.Step(5);
  EXPECT_GT(content->GetAnchoredPosition().y, released + 1.0f) << "inertia carries it on";
  ui.game.StepSeconds(5.0);
  EXPECT_EQ(scroll->GetVelocity(), Vector2(0, 0)) << "and it comes to rest";

  // Back to the top, so that the downward pull starts from a known place and not from where the
  // glide ended.
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(content->GetAnchoredPosition().y, 0.0f, 1e-3f);
  Drag(middle, middle + Vector2(0, -200), 4);
  EXPECT_LT(content->GetAnchoredPosition().y, 0.0f) << "pulled past the top";
  EXPECT_GT(content->GetAnchoredPosition().y, -200.0f) << "but less than the finger moved";
  ui.game.StepSeconds(2.0);
  EXPECT_NEAR(content->GetAnchoredPosition().y, 0.0f, 0.5f) << "springs back to the top";

  std::vector<Vector2> heard;
  // Added after the drags, so the list holds nothing from them. The last entry is checked, after a
  // frame, so it does not matter whether the listener is called during the setter or in that
  // frame.
  scroll->onValueChanged.AddListener([&](Vector2 p) { heard.push_back(p); });
  scroll->SetVerticalNormalizedPosition(0.5f);
  ui.game.Frame();
  ASSERT_FALSE(heard.empty());
  EXPECT_NEAR(heard.back().y, 0.5f, 1e-4f);
}

}  // namespace
}  // namespace bh::test
