/*
 * Feeds touches into a small UI scene, runs frames, and checks which object hears them. The tests
 * cover hit order between overlapping elements, the rule that ties a click to its press, drags and
 * the scroll view that takes them over, questions the game may ask about a touch, and what happens
 * when the event system or a pressed button goes away. Injected input takes effect when a frame
 * runs, so each step of a gesture is followed by its own frame. Positions passed to At are offsets
 * from the middle of the screen.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/ScrollRect.h"

namespace bh::test {
namespace {

// Two 200x100 buttons overlapping in the middle of the screen: 'bottom' drawn first, 'top' over it.
struct Overlap {
  // Declared first because the canvas and buttons are made from it. The buttons are given the
  // addresses of the counters in this struct, so an Overlap has to stay where it was built and
  // must not be copied.
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  int bottomClicks = 0, topClicks = 0;
  Button* bottom = ui.MakeButton("bottom", canvas, {0, 0}, {200, 100}, &bottomClicks);
  Button* top = ui.MakeButton("top", canvas, {50, 0}, {200, 100}, &topClicks);
  // The x of 20 falls within -100 to 100 for the bottom button and within -50 to 150 for the top
  // one.
  Vector2 shared = ui.At({20, 0});  // inside both
};

// One change to the overlapping pair and the clicks expected from a single tap on their shared
// point. Zero for both means that the tap was swallowed, or blocked, without running a click.
struct ClickCase {
  std::string what;
  std::function<void(Overlap&)> setup;
  int bottomClicks, topClicks;
};

TEST(EventSystemTest, TheTopmostElementUnderThePointerTakesTheClick) {
  const std::vector<ClickCase> cases = {
      {"the later sibling draws on top", [](Overlap&) {}, 0, 1},
      {"moving a sibling last brings it on top", [](Overlap& o) { o.bottom->GetTransform()->SetAsLastSibling(); }, 1,
       0},
      {"a higher sorting order wins over hierarchy order",
       [](Overlap& o) {
         // Sorting order 5 lifts the bottom button over the canvas it came from, although it was
         // drawn first there.
         Canvas* high = o.ui.MakeCanvas("High", 5);
         o.bottom->GetTransform()->SetParent(high->GetTransform(), true);
       },
       1, 0},
      {"a button that is not interactable still blocks", [](Overlap& o) { o.top->interactable = false; }, 0, 0},
      {"a canvas group that does not block lets presses through",
       [](Overlap& o) { o.top->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 1, 0},
      {"a canvas group that forbids interaction blocks without clicking",
       [](Overlap& o) { o.top->GetGameObject()->AddComponent<CanvasGroup>()->interactable = false; }, 0, 0},
      {"a group above blocks only while it says so",
       [](Overlap& o) {
         // The holder's group would let presses through to the bottom button. The button's own
         // group ignores its parents and keeps its default of blocking, so the top button is hit
         // after all.
         RectTransform* holder = o.ui.MakeRect("holder", o.canvas, {.sizeDelta = {10, 10}});
         holder->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         o.top->GetTransform()->SetParent(holder->GetTransform(), true);
         o.top->GetGameObject()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       0, 1},
      {"an image that is not a raycast target is not hit", [](Overlap& o) { o.top->GetImage()->raycastTarget = false; },
       1, 0},
      {"a hidden button is not hit", [](Overlap& o) { o.top->GetGameObject()->SetActive(false); }, 1, 0},
      {"a disabled image is not hit", [](Overlap& o) { o.top->GetImage()->SetEnabled(false); }, 1, 0},
      {"a transparent image is still hit", [](Overlap& o) { o.top->GetImage()->color.a = 0; }, 0, 1},
      {"a disabled canvas takes nothing",
       [](Overlap& o) {
         Canvas* c = o.ui.MakeCanvas("Other", 3);
         o.top->GetTransform()->SetParent(c->GetTransform(), true);
         // Disabling the canvas removes its elements from hit testing although its order of 3
         // would put them in front, so the tap falls to the bottom button.
         c->SetEnabled(false);
       },
       1, 0},
      {"a canvas with its pointer receiver switched off takes nothing",
       [](Overlap& o) {
         Canvas* c = o.ui.MakeCanvas("Other", 3);
         // The High canvas in the earlier case takes clicks without a receiver being added by the
         // test; here one is present but disabled, and that is enough to make the canvas deaf.
         c->GetGameObject()->AddComponent<GraphicRaycaster>()->SetEnabled(false);
         o.top->GetTransform()->SetParent(c->GetTransform(), true);
       },
       1, 0},
      {"an element turned away from the viewer is not hit",
       [](Overlap& o) {
         // Half a turn about the vertical axis leaves the back of the image towards the viewer.
         o.top->GetTransform()->SetLocalEulerAngles({0, 180, 0});
       },
       1, 0},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for every case, so that one case's changes cannot affect the next.
    Overlap o;
    c.setup(o);
    // Lets the engine run once with the changed hierarchy before the tap arrives.
    o.ui.game.Frame();
    o.ui.Tap(o.shared);
    EXPECT_EQ(o.bottomClicks, c.bottomClicks);
    EXPECT_EQ(o.topClicks, c.topClicks);
  }
}

TEST(EventSystemTest, OverlayBlocksEverythingUntilAButtonIsLiftedAboveIt) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  int clicks = 0, overlayClicks = 0, otherClicks = 0;
  Button* target = ui.MakeButton("Play", canvas, {0, 0}, {200, 80}, &clicks);
  ui.MakeButton("Other", canvas, {0, 200}, {200, 80}, &otherClicks);
  Canvas* tutorial = ui.MakeCanvas("Tutorial", 5);
  Button* overlay = ui.MakeButton("Overlay", tutorial, {0, 0}, {1280, 720}, &overlayClicks);
  // The overlay still stops presses when it is not interactable, but runs no click of its own,
  // which is why its counter must end at zero.
  overlay->interactable = false;

  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(clicks, 0);

  // The button stays where it is in the hierarchy and gets a nested canvas. With overrideSorting
  // its order of 10 is compared with the overlay's 5 instead of following the parent canvas.
  Canvas* lift = target->GetGameObject()->AddComponent<Canvas>();
  lift->overrideSorting = true;
  lift->sortingOrder = 10;
  target->GetGameObject()->AddComponent<GraphicRaycaster>();
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(clicks, 1);
  // The other button lies under the overlay too and was not lifted, so its press is still taken.
  ui.Tap(ui.At({0, 200}));
  EXPECT_EQ(otherClicks, 0) << "everything else stays blocked";

  // Undoes the lift in reverse order, the receiver before its canvas. DestroyImmediate is used so
  // that both are gone before the tap, without a frame in between.
  ui.game.DestroyImmediate(target->GetGameObject()->GetComponent<GraphicRaycaster>());
  ui.game.DestroyImmediate(lift);
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(clicks, 1) << "lowered again";
  EXPECT_EQ(overlayClicks, 0);
}

struct GestureCase {
  std::string what;
  std::vector<Vector2> path;  // press at the first point, move through the rest, release at the last
  int aClicks, bClicks;
};

TEST(EventSystemTest, AClickNeedsThePressAndTheReleaseOnTheSameButton) {
  const std::vector<GestureCase> cases = {
      {"tap", {{-200, 0}}, 1, 0},
      {"press on A, release on B", {{-200, 0}, {200, 0}}, 0, 0},
      {"press on A, slide over B and back", {{-200, 0}, {200, 0}, {-190, 0}}, 1, 0},
      {"press on empty space, release on A", {{0, 300}, {-200, 0}}, 0, 0},
      {"press on the button's label", {{-230, 0}}, 1, 0},
  };
  // A spans x from -275 to -125 and B from 125 to 275, so -190 is back inside A. The label is a
  // child image over part of A at -230: it is hit first, and the click has to travel up to the
  // button.
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.what);
    UiWorld ui;
    Canvas* canvas = ui.MakeCanvas("Canvas");
    int a = 0, b = 0;
    Button* buttonA = ui.MakeButton("A", canvas, {-200, 0}, {150, 80}, &a);
    ui.MakeButton("B", canvas, {200, 0}, {150, 80}, &b);
    ui.MakeImage("Label", buttonA, {-30, 0}, {60, 30});
    Input& in = ui.GetInput();
    in.InjectTouchBegin(0, ui.At(c.path.front()));
    // The press gets a frame to itself, as does each move; injected together, the steps might not
    // be seen as separate positions.
    ui.game.Frame();
    for (size_t i = 1; i < c.path.size(); ++i) {
      in.InjectTouchMove(0, ui.At(c.path[i]));
      ui.game.Frame();
    }
    // No position is given, so the release happens at the last point of the path.
    in.InjectTouchEnd(0);
    ui.game.Frame();
    EXPECT_EQ(a, c.aClicks);
    EXPECT_EQ(b, c.bClicks);
  }
}

// A panel that reports its presses (like the shooting trackpad), and a reader that looks at the
// touch and the panel in its Update.
class PressPanel : public Component, public IPointerDownHandler, public IPointerUpHandler {
  BH_COMPONENT(PressPanel, Component)

 public:
  bool isPointerDown = false;
  void OnPointerDown(PointerEventData&) override { isPointerDown = true; }
  void OnPointerUp(PointerEventData&) override { isPointerDown = false; }
};

class PanelReader : public Component {
  BH_COMPONENT(PanelReader, Component)

 public:
  // Set by the test before the first touch; Update follows it whenever a touch exists.
  Handle<PressPanel> panel;
  std::vector<std::string> seen;
  void Update() override {
    Input& in = Input::Get();
    // Frames without a touch add nothing, so the log holds one entry for each frame in which a
    // touch was reported.
    if (in.TouchCount() == 0) return;
    // Any phase other than Began and Ended is logged as Held, whether the finger moved or stayed
    // still.
    const char* phase = in.GetTouch(0).phase == TouchPhase::Began
                            ? "Began"
                            : (in.GetTouch(0).phase == TouchPhase::Ended ? "Ended" : "Held");
    seen.push_back(std::string(phase) + (panel->isPointerDown ? " down" : " up"));
  }
};

TEST(EventSystemTest, PanelsHearPressesBeforeUpdateInTheFrameTheTouchBegan) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  Image* area = ui.MakeImage("Trackpad", canvas, {300, 0}, {400, 400});
  // Fully transparent, yet it still receives presses, as an invisible touch area needs.
  area->color = Color::clear();
  auto* panel = area->GetGameObject()->AddComponent<PressPanel>();
  auto* reader = ui.game.CreateGameObject("Player")->AddComponent<PanelReader>();
  reader->panel.Reset(panel);
  ui.game.Frame();

  Input& in = ui.GetInput();
  in.InjectTouchBegin(0, ui.At({300, 0}));
  ui.game.Frame();
  ui.game.Frame();
  in.InjectTouchEnd(0);
  ui.game.Frame();
  in.InjectTap(0, ui.At({-300, 0}));  // off the panel
  ui.game.Step(2);
  // "Began down" and "Ended up" show that the panel's handlers ran before Update in the same
  // frame. The tap off the panel is spread over two frames, a beginning and an end, and leaves the
  // panel up in both.
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"Began down", "Held down", "Ended up", "Began up", "Ended up"}));
}

TEST(EventSystemTest, TheGameCanTellWhetherATouchIsOnTheUI) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  // The HUD has no image of its own, so it can count as under the pointer just through the button
  // inside it.
  RectTransform* hud = ui.MakeRect("HUD", canvas, {.sizeDelta = {400, 400}});
  Button* pause = ui.MakeButton("Pause", hud, {0, 0}, {100, 100});
  RectTransform* other = ui.MakeRect("Other", canvas, {.sizeDelta = {10, 10}});
  EventSystem& es = ui.Events();
  Input& in = ui.GetInput();

  in.InjectHover(ui.At({0, 0}));
  ui.game.Frame();
  EXPECT_TRUE(es.IsPointerOverGameObject()) << "the pointer hovers over the button";
  // Passing a finger id asks about that touch, not about the hovering pointer.
  EXPECT_FALSE(es.IsPointerOverGameObject(0)) << "no finger is down";

  in.InjectTouchBegin(0, ui.At({0, 0}));
  // Finger 1 lands outside the 400x400 HUD, so the two touches must be tracked apart.
  in.InjectTouchBegin(1, ui.At({500, 300}));
  ui.game.Frame();
  EXPECT_TRUE(es.IsPointerOverGameObject(0));
  EXPECT_TRUE(es.PressedOverGameObject(0));
  EXPECT_FALSE(es.IsPointerOverGameObject(1));
  EXPECT_FALSE(es.PressedOverGameObject(1));
  EXPECT_EQ(es.PointerOverObject(0), pause->GetGameObject());
  EXPECT_TRUE(es.IsPointerOver(*hud, 0)) << "over a descendant of the panel";
  EXPECT_TRUE(es.IsPointerOver(*pause->GetComponent<RectTransform>()));
  EXPECT_FALSE(es.IsPointerOver(*other, 0));

  // Slides finger 0 off the button. The question about where the finger is now changes its answer,
  // while the one about where the press began keeps it until release.
  in.InjectTouchMove(0, ui.At({500, 0}));
  ui.game.Frame();
  EXPECT_FALSE(es.IsPointerOverGameObject(0));
  EXPECT_TRUE(es.PressedOverGameObject(0)) << "the touch still belongs to the UI";
}

// Records the events a handler object gets, in order.
class EventLog : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  BH_COMPONENT(EventLog, Component)

 public:
  // One list for all the handlers, so that the order between different kinds of event can be
  // checked.
  std::vector<std::string> events;
  void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
  void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
  // The horizontal delta is cut to a whole number, which keeps the expected strings exact.
  void OnDrag(PointerEventData& e) override { events.push_back("drag " + std::to_string(static_cast<int>(e.delta.x))); }
  void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
};

TEST(EventSystemTest, DragsStartPastTheThreshold) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  auto* log = ui.MakeImage("Pad", canvas, {0, 0}, {600, 600})->GetGameObject()->AddComponent<EventLog>();
  Input& in = ui.GetInput();

  in.InjectTouchBegin(0, ui.At({0, 0}));
  ui.game.Frame();
  in.InjectTouchMove(0, ui.At({6, 0}));  // below the 10 px threshold
  ui.game.Frame();
  // Now 12 px from the press, past the threshold although this step is just 6. Distance is
  // measured from the press, while the delta covers the last move, so the log gets "begin" and
  // then "drag 6". The move to 20 adds "drag 8".
  in.InjectTouchMove(0, ui.At({12, 0}));
  ui.game.Frame();
  ui.game.Frame();  // held still: no drag event
  in.InjectTouchMove(0, ui.At({20, 0}));
  ui.game.Frame();
  in.InjectTouchEnd(0);
  ui.game.Frame();
  EXPECT_EQ(log->events, (std::vector<std::string>{"down", "begin", "drag 6", "drag 8", "up", "click", "end"}))
      << "an object that drags what it pressed keeps its press, and its click";

  // Clears the gesture above so that the tap is judged alone; it moves nowhere and must bring no
  // drag events.
  log->events.clear();
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(log->events, (std::vector<std::string>{"down", "up", "click"}));
}

TEST(EventSystemTest, DraggingAScrollViewFromAButtonScrollsWithoutClicking) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  RectTransform* view = ui.MakeRect("Scroll", canvas, {.sizeDelta = {300, 300}});
  view->GetGameObject()->AddComponent<Image>();
  auto* scroll = view->GetGameObject()->AddComponent<ScrollRect>();
  // Stretched over the width of the view, 1000 high and hung from its top edge. This is the part
  // that scrolling moves.
  RectTransform* content = ui.MakeRect("Content", view, {{0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 1000}});
  scroll->content.Reset(content);
  // Vertical movement without limits or inertia makes the final position depend on the finger
  // alone, with no spring back or glide after release.
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  scroll->inertia = false;
  int clicks = 0;
  // The view's top is at 150 and the content's middle 500 below it, at -350, so an offset of 350
  // puts the row at 0.
  ui.MakeButton("Row", content, {0, 350}, {200, 80}, &clicks);  // at the middle of the view
  // Sits between the row and the scroll view in the hierarchy. If it claimed drags without having
  // an entry for them, the scroll view would not hear this one.
  auto* trigger = content->GetGameObject()->AddComponent<EventTrigger>();
  int triggerClicks = 0;
  trigger->AddListener(EventTriggerType::PointerClick, [&](PointerEventData&) { ++triggerClicks; });

  Input& in = ui.GetInput();
  in.InjectTouchBegin(0, ui.At({0, 0}));
  ui.game.Frame();
  in.InjectTouchMove(0, ui.At({0, 20}));  // past the threshold: the drag starts here
  ui.game.Frame();
  in.InjectTouchMove(0, ui.At({0, 60}));
  ui.game.Frame();
  in.InjectTouchEnd(0, ui.At({0, 60}));
  ui.game.Frame();
  EXPECT_EQ(clicks, 0);
  // The drag began with the finger at 20 and ended at 60, so the content moved 40; the 20 px spent
  // on reaching the threshold are not made up.
  EXPECT_EQ(content->GetAnchoredPosition(), Vector2(0, 40))
      << "the content followed the finger from where the drag began";
  EXPECT_EQ(triggerClicks, 0) << "a trigger that wants only clicks did not capture the drag";

  // The row moved up by 40 with its content. A plain tap on it clicks again, so the earlier drag
  // left no lasting effect on the button.
  ui.Tap(ui.At({0, 40}));
  EXPECT_EQ(clicks, 1);
}

class TriggerTarget : public Component {
  BH_COMPONENT(TriggerTarget, Component)
 public:
  std::vector<std::string> calls;
  void Pressed() { calls.push_back("Pressed"); }
  void Tapped(int n) { calls.push_back("Tapped " + std::to_string(n)); }
  // The authored entries below name their methods by these strings.
  static void RegisterMethods(MethodTableBuilder<TriggerTarget>& m) {
    m.Add("Pressed", &TriggerTarget::Pressed);
    m.Add("Tapped", &TriggerTarget::Tapped);
  }
};

TEST(EventSystemTest, EventTriggerCallsItsAuthoredEntriesAndListeners) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  auto* target = ui.game.CreateGameObject("Target")->AddComponent<TriggerTarget>();
  auto* trigger = ui.MakeImage("Panel", canvas, {0, 0}, {100, 100})->GetGameObject()->AddComponent<EventTrigger>();
  // An entry pairs one event type with a list of bound calls: the press runs Pressed, and the
  // click entry below runs Tapped(7).
  EventTriggerEntry down{EventTriggerType::PointerDown,
                         {EventCall{Handle<GameObject>(target->GetGameObject()), "Pressed"}}};
  EventCall tapped{Handle<GameObject>(target->GetGameObject()), "Tapped", "int", 7};
  trigger->triggers = {down, EventTriggerEntry{EventTriggerType::PointerClick, {tapped}}};
  std::vector<std::string> seen;
  // The id is kept because removing a single listener needs it; the other listener goes with
  // RemoveAllListeners.
  auto id = trigger->AddListener(EventTriggerType::PointerUp, [&](PointerEventData&) { seen.push_back("up"); });
  trigger->AddListener(EventTriggerType::PointerDown, [&](PointerEventData&) { seen.push_back("down"); });

  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(target->calls, (std::vector<std::string>{"Pressed", "Tapped 7"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));

  trigger->RemoveListener(id);
  ui.Tap(ui.At({0, 0}));
  // The second tap adds just "down", since the listener for the release was removed.
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "down"}));
  trigger->RemoveAllListeners();
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(seen.size(), 3u);
  // Three taps with two authored calls each.
  EXPECT_EQ(target->calls.size(), 6u) << "authored entries stay";
}

TEST(EventSystemTest, DisablingTheEventSystemReleasesPressesWithoutClicks) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  int clicks = 0;
  Button* button = ui.MakeButton("B", canvas, {0, 0}, {100, 100}, &clicks);
  Input& in = ui.GetInput();
  in.InjectTouchBegin(0, ui.At({0, 0}));
  ui.game.Frame();
  EXPECT_TRUE(button->IsPressed());
  // The press is dropped inside this call: the next check runs without a frame in between.
  ui.Events().SetEnabled(false);
  EXPECT_FALSE(button->IsPressed());
  // The finger is lifted while the system is off, so it is no longer held when the system comes
  // back. Neither this release nor the tap after it may count as a click.
  in.InjectTouchEnd(0);
  ui.game.Frame();
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(clicks, 0);
  ui.Events().SetEnabled(true);
  ui.Tap(ui.At({0, 0}));
  EXPECT_EQ(clicks, 1);
}

TEST(EventSystemTest, AButtonDestroyedDuringItsPressIsForgotten) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  int clicks = 0;
  Button* button = ui.MakeButton("B", canvas, {0, 0}, {100, 100}, &clicks);
  ui.GetInput().InjectTouchBegin(0, ui.At({0, 0}));
  ui.game.Frame();
  // Destroyed while the finger is still down. After the next frame the button pointer must not be
  // used; the release then has to find nothing to click and nothing under the pointer.
  ui.game.Destroy(button->GetGameObject());
  ui.game.Frame();
  ui.GetInput().InjectTouchEnd(0);
  ui.game.Frame();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(ui.Events().IsPointerOverGameObject());
}

}  // namespace
}  // namespace bh::test
