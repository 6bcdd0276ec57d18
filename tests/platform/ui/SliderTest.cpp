/*
 * Checks a slider's value, its change events and the rectangles that show the value, and then
 * drives it by touch. The value is clamped and, if asked, rounded before it is stored; a stored
 * change moves the fill and the handle and is announced to listeners and to calls bound by name.
 * In the touch tests the path runs backwards, from a screen x within the 200 px track to a value.
 * The fixture builds the rectangles first and then hands them to the slider.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/Slider.h"

namespace bh::test {
namespace {

// A horizontal 200x20 slider in the middle of the screen with a fill area and a handle area
// spanning its width (screen x 540..740).
class SliderTest : public ::testing::Test {
 protected:
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  Slider* slider = nullptr;
  RectTransform* fill = nullptr;
  RectTransform* handle = nullptr;
  // The values announced to the listener added at the end of SetUp, in order.
  std::vector<float> changes;

  void SetUp() override {
    RectTransform* root = ui.MakeRect("Slider", canvas, {.sizeDelta = {200, 20}});
    root->GetGameObject()->AddComponent<Image>();
    RectTransform* fillArea = ui.MakeRect("Fill Area", root, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
    // Both x anchors start at 0 and the size delta is 0, so the fill has no width of its own. Its
    // width comes entirely from the slider moving an anchor, whereas the handle below keeps a
    // fixed width of 20.
    fill = ui.MakeRect("Fill", fillArea, {{0, 0}, {0, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
    RectTransform* handleArea = ui.MakeRect("Handle Slide Area", root, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}});
    handle = ui.MakeRect("Handle", handleArea, {{0, 0}, {0, 1}, {.5f, .5f}, {0, 0}, {20, 0}});
    handle->GetGameObject()->AddComponent<Image>();
    slider = root->GetGameObject()->AddComponent<Slider>();
    slider->fillRect.Reset(fill);
    slider->handleRect.Reset(handle);
    slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
  }
};

struct ValueCase {
  std::string what;
  float min, max;
  bool whole;
  float set;
  float value, normalized;
};

TEST_F(SliderTest, ValueIsClampedToTheRangeAndRoundedForWholeNumbers) {
  // The value 12.5 in the range 10 to 20 is (12.5 - 10) / 10 = 0.25 when normalized. In the empty
  // range the normalized value has to be 0, since there is no width to divide by.
  const std::vector<ValueCase> cases = {
      {"inside the range", 0, 1, false, 0.25f, 0.25f, 0.25f},
      {"below the minimum", 0, 1, false, -3, 0, 0},
      {"above the maximum", 0, 1, false, 7, 1, 1},
      {"a shifted range", 10, 20, false, 12.5f, 12.5f, 0.25f},
      {"whole numbers round", 0, 10, true, 3.6f, 4, 0.4f},
      {"whole numbers round half to even", 0, 10, true, 2.5f, 2, 0.2f},
      {"whole numbers still clamp", 0, 10, true, 12.2f, 10, 1},
      {"an empty range", 5, 5, false, 9, 5, 0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    // One slider goes through all the cases, so the range and rounding are set before the value.
    // On the way from 0..1 to 10..20 the minimum is above the maximum for a moment, which is why
    // nothing is checked until all four setters have run.
    slider->SetMinValue(c.min);
    slider->SetMaxValue(c.max);
    slider->SetWholeNumbers(c.whole);
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->GetValue(), c.value);
    EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), c.normalized);
  }
}

TEST_F(SliderTest, ValueChangesAreAnnouncedOnlyWhenTheValueChanges) {
  slider->SetValue(0.5f);
  slider->SetValue(0.5f);
  slider->SetValue(3);  // clamps to 1
  slider->SetValue(2);  // still 1
  // Stored without an announcement, so the value is 0.2 when the maximum drops below it. The event
  // that follows carries 0.1, and 0.2 never appears in the list.
  slider->SetValueWithoutNotify(0.2f);
  slider->SetMaxValue(0.1f);  // the value no longer fits and is clamped, announced
  EXPECT_EQ(changes, (std::vector<float>{0.5f, 1.0f, 0.1f}));
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.1f);
}

// A sound settings component bound to the slider by name.
class Volume : public Component {
  BH_COMPONENT(Volume, Component)
 public:
  // Starts at a value outside the slider's range, so a call that never arrived would show.
  float level = -1;
  int refreshes = 0;
  void SetLevel(float v) { level = v; }
  void Refresh() { ++refreshes; }
  // The strings entered here are the ones the bound calls look up, so they must match the names
  // used in the test below. SetLevel takes the new value, while Refresh takes no argument and can
  // be bound all the same.
  static void RegisterMethods(MethodTableBuilder<Volume>& m) {
    m.Add("SetLevel", &Volume::SetLevel);
    m.Add("Refresh", &Volume::Refresh);
  }
};

TEST_F(SliderTest, BoundCallsWithoutAnArgumentReceiveTheNewValue) {
  auto* volume = ui.game.CreateGameObject("Sound")->AddComponent<Volume>();
  slider->onValueChanged.calls.push_back(EventCall{Handle<GameObject>(volume->GetGameObject()), "SetLevel"});
  slider->onValueChanged.calls.push_back(EventCall{Handle<GameObject>(volume->GetGameObject()), "Refresh"});
  slider->SetValue(0.125f);
  EXPECT_FLOAT_EQ(volume->level, 0.125f);
  EXPECT_EQ(volume->refreshes, 1);
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
  slider->SetValue(0.3f);
  EXPECT_EQ(fill->GetAnchorMax(), Vector2(0.3f, 1));
  // The track is 200 px wide, so 0.3 fills 60 px from x 540, and the handle is centred where the
  // fill ends.
  EXPECT_EQ(fill->GetScreenRect(), Rect(540, 350, 60, 20));
  EXPECT_EQ(handle->GetScreenRect().center(), Vector2(600, 360));

  slider->direction = Slider::Direction::RightToLeft;
  // The direction is assigned without a setter call, and the rectangles are checked after this new
  // value. A quarter of 200 is 50 px, so the fill starts at 740 - 50 = 690.
  slider->SetValue(0.25f);
  EXPECT_EQ(fill->GetScreenRect(), Rect(690, 350, 50, 20)) << "reversed: filled from the right";

  Image* filled = fill->GetGameObject()->AddComponent<Image>();
  filled->type = Image::Type::Filled;
  slider->SetValue(0.75f);
  EXPECT_FLOAT_EQ(filled->GetFillAmount(), 0.75f) << "a filled image shows the value by its fill";
  // The rectangle now spans the whole track, because the image's fill amount shows the value and
  // shrinking the rectangle too would apply it twice.
  EXPECT_EQ(fill->GetAnchorMax(), Vector2(1, 1));
}

struct DragCase {
  std::string what;
  Slider::Direction direction;
  float pressX, dragX;
  float afterPress, afterDrag;
};

TEST_F(SliderTest, PressingAndDraggingSetTheValueUnderTheFinger) {
  // The track covers x 540 to 740, so a press at 590 is 50 / 200 = 0.25 from the left, or 0.75
  // when the slider runs from right to left. A drag to 900 lies past the end and gives 1.
  const std::vector<DragCase> cases = {
      {"press jumps, drag follows", Slider::Direction::LeftToRight, 590, 690, 0.25f, 0.75f},
      {"dragging past the end stops at the end", Slider::Direction::LeftToRight, 640, 900, 0.5f, 1.0f},
      {"right to left", Slider::Direction::RightToLeft, 590, 540, 0.75f, 1.0f},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    slider->direction = c.direction;
    // The two calls put the handle at the left end, x 540, for either direction, well away from
    // the presses. Going through 0 first makes the 1 of the right-to-left case a real change, as
    // the case before it ends at 1.
    slider->SetValueWithoutNotify(0);
    slider->SetValueWithoutNotify(c.direction == Slider::Direction::LeftToRight ? 0.0f : 1.0f);
    Input& in = ui.GetInput();
    in.InjectTouchBegin(0, {c.pressX, 355});
    ui.game.Frame();
    EXPECT_NEAR(slider->GetValue(), c.afterPress, 1e-4f);
    in.InjectTouchMove(0, {c.dragX, 300});  // leaving the slider vertically does not matter
    ui.game.Frame();
    EXPECT_NEAR(slider->GetValue(), c.afterDrag, 1e-4f);
    // The touch is ended within the case, so the next one can begin a new press with the same
    // finger.
    in.InjectTouchEnd(0);
    ui.game.Frame();
  }
}

TEST_F(SliderTest, GrabbingTheHandleDoesNotJumpAndADisabledSliderDoesNotMove) {
  slider->SetValue(0.5f);  // handle centred at x 640
  Input& in = ui.GetInput();
  in.InjectTouchBegin(0, {645, 360});  // 5 px right of the handle's centre
  ui.game.Frame();
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
  in.InjectTouchMove(0, {665, 360});
  ui.game.Frame();
  // The 5 px between finger and handle centre are kept during the drag, so the finger at 665 puts
  // the handle at 660, and (660 - 540) / 200 = 0.6. Without that offset the value would be 0.625.
  EXPECT_NEAR(slider->GetValue(), 0.6f, 1e-4f);
  in.InjectTouchEnd(0);
  ui.game.Frame();

  slider->interactable = false;
  // On an interactable slider this tap would ask for (560 - 540) / 200 = 0.1, so an unchanged 0.6
  // shows that it was ignored.
  ui.Tap({560, 360});
  EXPECT_NEAR(slider->GetValue(), 0.6f, 1e-4f);
}

}  // namespace
}  // namespace bh::test
