/*
 * Runs the UI tween shortcuts against real elements and checks how values move, when tweens end
 * and what stops them early. The first test puts every table entry through the same life: run to
 * the end, be killed by target, and die with the destroyed element. The second covers shortcuts
 * that act through a slider and a scroll view, and the null element. Time passes only when a test
 * steps the game, so a value read straight after a start is still the starting one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UITweens.h"

namespace bh::test {
namespace {

// One shortcut on a fresh element: the start value, the end value, and how to read it.
struct ShortcutCase {
  std::string what;
  std::function<Tween(UiWorld&, Component*&)> start;  // makes the element, starts a 1 s tween
  // Casts without a check, so it must name the same component type that start stored.
  std::function<float(Component*)> read;
  float from, to;
};

// One loop body serves all shortcuts, since each case hides its element's type behind start and
// read.
TEST(UITweensTest, ShortcutsAnimateTheirElementAndDieWithIt) {
  const std::vector<ShortcutCase> cases = {
      {"fill amount",
       [](UiWorld& ui, Component*& e) {
         Image* i = ui.MakeImage("bar", ui.MakeCanvas("C"), {0, 0}, {10, 10});
         i->SetFillAmount(0);
         e = i;
         return DOFillAmount(i, 1, 1);
       },
       [](Component* e) { return static_cast<Image*>(e)->GetFillAmount(); }, 0, 1},
      {"graphic fade",
       [](UiWorld& ui, Component*& e) {
         Image* i = ui.MakeImage("flash", ui.MakeCanvas("C"), {0, 0}, {10, 10});
         e = i;
         return DOFade(i, 0, 1);
       },
       [](Component* e) { return static_cast<Image*>(e)->color.a; }, 1, 0},
      {"graphic colour",
       [](UiWorld& ui, Component*& e) {
         // A new image is white. Going to red leaves the red channel at 1, so green is read
         // because it moves, from 1 to 0.
         Image* i = ui.MakeImage("tint", ui.MakeCanvas("C"), {0, 0}, {10, 10});
         e = i;
         return DOColor(i, Color(1, 0, 0, 1), 1);
       },
       [](Component* e) { return static_cast<Image*>(e)->color.g; }, 1, 0},
      {"canvas group fade",
       [](UiWorld& ui, Component*& e) {
         auto* g = ui.MakeRect("panel", ui.MakeCanvas("C"))->GetGameObject()->AddComponent<CanvasGroup>();
         g->alpha = 0;
         e = g;
         return DOFade(g, 1, 1);
       },
       [](Component* e) { return static_cast<CanvasGroup*>(e)->alpha; }, 0, 1},
      {"anchored x",
       [](UiWorld& ui, Component*& e) {
         RectTransform* r = ui.MakeRect("arrow", ui.MakeCanvas("C"), {.anchoredPosition = {10, 5}});
         e = r;
         return DOAnchorPosX(r, 14, 1);
       },
       [](Component* e) { return static_cast<RectTransform*>(e)->GetAnchoredPosition().x; }, 10, 14},
      {"anchored position",
       [](UiWorld& ui, Component*& e) {
         RectTransform* r = ui.MakeRect("line", ui.MakeCanvas("C"), {.anchoredPosition = {0, 30}});
         e = r;
         return DOAnchorPos(r, {0, 90}, 1);
       },
       [](Component* e) { return static_cast<RectTransform*>(e)->GetAnchoredPosition().y; }, 30, 90},
      {"size",
       [](UiWorld& ui, Component*& e) {
         // Both anchors are at one point by default, so the rectangle's width equals the size
         // delta's x.
         RectTransform* r = ui.MakeRect("bar", ui.MakeCanvas("C"), {.sizeDelta = {100, 10}});
         e = r;
         return DOSizeDelta(r, {300, 10}, 1);
       },
       [](Component* e) { return static_cast<RectTransform*>(e)->GetRect().width; }, 100, 300},
  };
  for (const ShortcutCase& c : cases) {
    SCOPED_TRACE(c.what);
    UiWorld ui;
    Component* element = nullptr;
    // Linear easing puts the value exactly midway at half time, which the check after 0.5 s relies
    // on.
    Tween t = c.start(ui, element).SetEase(Ease::Linear);
    EXPECT_FLOAT_EQ(c.read(element), c.from) << "nothing moves before the tween system runs";
    ui.game.StepSeconds(0.5);
    // The margin of 4% of the range allows for time advancing in whole frames: from 100 to 300 the
    // value may be 192 to 208.
    EXPECT_NEAR(c.read(element), (c.from + c.to) / 2, std::abs(c.to - c.from) * 0.04f);
    // The total is now 1.1 s, past the tween's 1 s, so the value must be exactly the end value and
    // not just near it.
    ui.game.StepSeconds(0.6);
    EXPECT_FLOAT_EQ(c.read(element), c.to);
    EXPECT_FALSE(t.IsActive());

    // start builds a second element and repoints 'element' to it. The new element has one tween,
    // so killing by target must report 1.
    Tween again = c.start(ui, element);
    EXPECT_EQ(Tweens(ui.game).KillTarget(element), 1) << "the element is the target";
    EXPECT_FALSE(again.IsActive());
    Tween third = c.start(ui, element);
    ui.game.Destroy(element->GetGameObject());
    // Only 0.2 s of the 1 s pass, so the tween cannot have finished by itself.
    ui.game.StepSeconds(0.2);
    EXPECT_FALSE(third.IsActive()) << "dies with its element";
  }
}

TEST(UITweensTest, SliderAndScrollShortcutsGoThroughTheControls) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("C");
  auto* slider = ui.MakeRect("slider", canvas)->GetGameObject()->AddComponent<Slider>();
  int changes = 0;
  slider->onValueChanged.AddListener([&](float) { ++changes; });
  // The value heads for 3 but the slider stops it at 1, about 0.17 s into the 0.5 s. More than 5
  // changes show that listeners hear the steps on the way, not just the last value.
  DOValue(slider, 3, 0.5f).SetEase(Ease::Linear);
  ui.game.StepSeconds(0.6);
  EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f) << "clamped to the slider's range";
  EXPECT_GT(changes, 5);

  RectTransform* view = ui.MakeRect("view", canvas, {.sizeDelta = {100, 100}});
  // The content is 500 high, hangs from the top of a view 100 high and can scroll by 500 - 100 =
  // 400. Normalized position 0 is the bottom, so the content has to move up by 400.
  RectTransform* content = ui.MakeRect("content", view, {{0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 500}});
  auto* scroll = view->GetGameObject()->AddComponent<ScrollRect>();
  scroll->content.Reset(content);
  DOVerticalNormalizedPos(scroll, 0, 0.5f);
  ui.game.StepSeconds(0.6);
  EXPECT_NEAR(content->GetAnchoredPosition().y, 400, 1e-2f);

  // Counted as a difference, so earlier warnings do not matter. A null element gives an inactive
  // tween and exactly one warning.
  const int warnings = ui.game.GetLog().WarningCount();
  EXPECT_FALSE(DOFillAmount(nullptr, 1, 1).IsActive());
  EXPECT_EQ(ui.game.GetLog().WarningCount(), warnings + 1);
}

}  // namespace
}  // namespace bh::test
