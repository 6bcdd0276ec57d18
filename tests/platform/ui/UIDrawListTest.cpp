/*
 * Checks the list of UI items built for the renderer and the hit test that finds the topmost item
 * at a screen point. The tests set up small scenes in a UiWorld and compare names, colours,
 * bounds, clips or hits with what the scene should give. The built list also serves as the
 * reference for presses: the last item that accepts a point is what Topmost must return, with the
 * same graphic, depth and sorting order. The later tests change a scene between calls, without a
 * cache and with a UIProbeCache, to show that kept data is dropped when it matters and reused when
 * it does not.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"

namespace bh::test {
namespace {

// An item can be in the list and still not be meant for drawing; the filter on 'visible' leaves
// those out, and the remaining names stand in drawing order.
std::vector<std::string> DrawnNames(Game& game) {
  std::vector<UIDrawItem> items;
  UIDrawList::Build(game, items);
  std::vector<std::string> names;
  for (const UIDrawItem& i : items)
    if (i.visible) names.push_back(i.graphic->GetName());
  return names;
}

// Unlike DrawnNames this also finds items that are not visible. The pointer refers into 'items',
// so it is valid until that vector changes; null means no item has the name.
const UIDrawItem* FindItem(const std::vector<UIDrawItem>& items, const std::string& name) {
  for (const UIDrawItem& i : items)
    if (i.graphic->GetName() == name) return &i;
  return nullptr;
}

struct OrderCase {
  std::string what;
  std::function<void(UiWorld&)> build;
  std::vector<std::string> order;
};

TEST(UIDrawListTest, DrawOrderIsCanvasLayerThenHierarchy) {
  const std::vector<OrderCase> cases = {
      {"parents before children, siblings in order",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C");
         Image* a = ui.MakeImage("a", c, {0, 0}, {10, 10});
         ui.MakeImage("a1", a, {0, 0}, {10, 10});
         ui.MakeImage("b", c, {0, 0}, {10, 10});
       },
       {"a", "a1", "b"}},
      {"a higher sorting order draws later whatever the creation order",
       [](UiWorld& ui) {
         // Created before the lower canvas, so an order that followed creation would give high,
         // low instead of low, high.
         Canvas* high = ui.MakeCanvas("High", 2);
         Canvas* low = ui.MakeCanvas("Low", -1);
         ui.MakeImage("high", high, {0, 0}, {10, 10});
         ui.MakeImage("low", low, {0, 0}, {10, 10});
       },
       {"low", "high"}},
      {"equal sorting orders keep hierarchy order",
       [](UiWorld& ui) {
         ui.MakeImage("first", ui.MakeCanvas("A"), {0, 0}, {10, 10});
         ui.MakeImage("second", ui.MakeCanvas("B"), {0, 0}, {10, 10});
       },
       {"first", "second"}},
      {"a sibling moved first draws first",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C");
         ui.MakeImage("a", c, {0, 0}, {10, 10});
         ui.MakeImage("b", c, {0, 0}, {10, 10})->GetTransform()->SetAsFirstSibling();
       },
       {"b", "a"}},
      {"a nested canvas with its own layer leaves its parent's order",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C", 0);
         Canvas* over = ui.MakeCanvas("Over", 5);
         ui.MakeImage("overlay", over, {0, 0}, {10, 10});
         Image* lifted = ui.MakeImage("lifted", c, {0, 0}, {10, 10});
         ui.MakeImage("lifted child", lifted, {0, 0}, {5, 5});
         ui.MakeImage("after", c, {0, 0}, {10, 10});
         // The canvas is added to an image that already has a child. With order 10 both leave C's
         // layer (0) and pass Over's (5), so 'after' comes first although it is the later sibling.
         Canvas* own = lifted->GetGameObject()->AddComponent<Canvas>();
         own->overrideSorting = true;
         own->sortingOrder = 10;
       },
       {"after", "overlay", "lifted", "lifted child"}},
      {"a nested canvas without its own layer draws in place",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C", 0);
         Image* nested = ui.MakeImage("nested", c, {0, 0}, {10, 10});
         // Without overrideSorting the 99 is ignored; if it counted, 'nested' would be drawn after
         // 'after'.
         nested->GetGameObject()->AddComponent<Canvas>()->sortingOrder = 99;
         ui.MakeImage("after", c, {0, 0}, {10, 10});
       },
       {"nested", "after"}},
      {"hidden objects, disabled graphics and disabled canvases are left out",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C");
         ui.MakeImage("hidden", c, {0, 0}, {10, 10})->GetGameObject()->SetActive(false);
         ui.MakeImage("disabled", c, {0, 0}, {10, 10})->SetEnabled(false);
         Image* holder = ui.MakeImage("shown", c, {0, 0}, {10, 10});
         ui.MakeImage("under disabled canvas", holder, {0, 0}, {10, 10})
             ->GetGameObject()
             ->AddComponent<Canvas>()
             ->SetEnabled(false);
         Canvas* off = ui.MakeCanvas("Off");
         ui.MakeImage("on disabled root", off, {0, 0}, {10, 10});
         off->SetEnabled(false);
       },
       {"shown"}},
      {"a mask's own graphic can be hidden while its children show",
       [](UiWorld& ui) {
         Canvas* c = ui.MakeCanvas("C");
         Image* m = ui.MakeImage("mask", c, {0, 0}, {10, 10});
         // This switches off the mask's own picture alone; 'inside' must still be drawn, so the
         // walk may not stop at a hidden mask.
         m->GetGameObject()->AddComponent<Mask>()->showMaskGraphic = false;
         ui.MakeImage("inside", m, {0, 0}, {10, 10});
       },
       {"inside"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    UiWorld ui;
    c.build(ui);
    EXPECT_EQ(DrawnNames(ui.game), c.order);
  }
}

struct AlphaCase {
  std::string what;
  float parentAlpha, childAlpha;
  bool childIgnoresParents, parentGroupEnabled;
  float graphicAlpha;
  float expected;
};

TEST(UIDrawListTest, CanvasGroupAlphasMultiplyDownTheHierarchy) {
  const std::vector<AlphaCase> cases = {
      {"nested groups multiply", 0.5f, 0.5f, false, true, 1.0f, 0.25f},
      {"the graphic's own alpha multiplies too", 0.5f, 1.0f, false, true, 0.5f, 0.25f},
      {"a group ignoring its parents starts afresh", 0.5f, 0.8f, true, true, 1.0f, 0.8f},
      {"a disabled group has no effect", 0.1f, 0.5f, false, false, 1.0f, 0.5f},
      {"alpha is kept within 0..1", 2.0f, 1.0f, false, true, 1.0f, 1.0f},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.what);
    UiWorld ui;
    Canvas* canvas = ui.MakeCanvas("C");
    RectTransform* panel = ui.MakeRect("panel", canvas);
    auto* parentGroup = panel->GetGameObject()->AddComponent<CanvasGroup>();
    parentGroup->alpha = c.parentAlpha;
    parentGroup->SetEnabled(c.parentGroupEnabled);
    RectTransform* box = ui.MakeRect("box", panel);
    auto* childGroup = box->GetGameObject()->AddComponent<CanvasGroup>();
    childGroup->alpha = c.childAlpha;
    childGroup->ignoreParentGroups = c.childIgnoresParents;
    Image* image = ui.MakeImage("image", box, {0, 0}, {10, 10});
    image->color = Color(1, 0.5f, 0.25f, c.graphicAlpha);

    std::vector<UIDrawItem> items;
    UIDrawList::Build(ui.game, items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].color.a, c.expected, 1e-6f);
    EXPECT_FLOAT_EQ(items[0].color.g, 0.5f) << "only the alpha fades";
    // EffectiveAlpha covers the groups alone, so the graphic's alpha is multiplied in here to
    // reach the same number. For a parent alpha of 2 it must already be limited to 1.
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(*image->GetGameObject()) * c.graphicAlpha, c.expected, 1e-6f);
  }
}

TEST(UIDrawListTest, ItemsCarryWhatTheRendererNeeds) {
  UiWorld ui(1920, 1080);
  // A screen of 1920 x 1080 over a reference of 1280 x 720 gives 1.5 pixels per unit on both axes;
  // the numbers below depend on it.
  Canvas* canvas = ui.MakeScaledCanvas("C", {1280, 720}, 0);
  Image* bar = ui.MakeImage("bar", canvas, {0, 100}, {200, 20});
  bar->sprite = "health_fill";
  bar->type = Image::Type::Filled;
  bar->fillMethod = Image::FillMethod::Horizontal;
  bar->SetFillAmount(0.4f);
  RectTransform* labelRect = ui.MakeRect("label", canvas, {.sizeDelta = {300, 50}});
  Text* label = labelRect->GetGameObject()->AddComponent<Text>();
  label->text = "LEVEL 3";
  label->fontSize = 32;
  label->alignment = TextAnchor::MiddleCenter;

  std::vector<UIDrawItem> items;
  UIDrawList::Build(ui.game, items);
  ASSERT_EQ(items.size(), 2u);
  const UIDrawItem& b = items[0];
  EXPECT_EQ(b.kind, UIDrawItem::Kind::Image);
  EXPECT_EQ(b.image, bar);
  // In pixels the bar is 200 x 1.5 = 300 wide and 20 x 1.5 = 30 high, its centre 100 x 1.5 = 150
  // above the screen centre (960, 540). The left edge is 960 - 150 = 810 and the lower edge 540 +
  // 150 - 15 = 675, which is also corner 0.
  EXPECT_EQ(b.bounds, Rect(960 - 150, 540 + 150 - 15, 300, 30));
  EXPECT_EQ(b.corners[0], Vector2(810, 675));
  EXPECT_FLOAT_EQ(b.pixelsPerUnit, 1.5f);
  EXPECT_EQ(b.image->EffectiveSprite(), "health_fill");
  // A horizontal fill of 0.4 cuts the rectangle along a vertical line, so the shape still has four
  // points.
  EXPECT_EQ(b.image->FillShape().size(), 4u);
  const UIDrawItem& t = items[1];
  EXPECT_EQ(t.kind, UIDrawItem::Kind::Text);
  EXPECT_EQ(t.text->text, "LEVEL 3");
  EXPECT_EQ(t.depth, 1);
  EXPECT_FALSE(t.clipped);
}

TEST(UIDrawListTest, ControlsTintTheirGraphicForTheirState) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("C");
  Button* button = ui.MakeButton("b", canvas, {0, 0}, {100, 100});
  button->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
  button->colors.disabledColor = Color(1, 1, 1, 0.5f);
  button->GetImage()->color = Color(1, 0, 0, 1);
  auto colorOf = [&] {
    std::vector<UIDrawItem> items;
    UIDrawList::Build(ui.game, items);
    return items.at(0).color;
  };
  EXPECT_EQ(colorOf(), Color(1, 0, 0, 1));
  ui.GetInput().InjectTouchBegin(0, ui.At({0, 0}));
  // An injected touch takes effect when a frame processes it, so the frame must run before the
  // colour is read.
  ui.game.Frame();
  // Tint and image colour are multiplied per channel: (0.5, 0.5, 0.5, 1) x (1, 0, 0, 1) = (0.5, 0,
  // 0, 1).
  EXPECT_EQ(colorOf(), Color(0.5f, 0, 0, 1)) << "pressed";
  ui.GetInput().InjectTouchEnd(0);
  ui.game.Frame();
  // The finger is lifted and a frame run first, so the pressed state cannot mix with the disabled
  // one. No frame follows this line: the next build must see the flag directly.
  button->interactable = false;
  EXPECT_EQ(colorOf(), Color(1, 0, 0, 0.5f)) << "disabled";

  button->transition = Selectable::Transition::SpriteSwap;
  button->spriteState.disabledSprite = "button_grey";
  button->GetImage()->sprite = "button";
  EXPECT_EQ(button->GetImage()->EffectiveSprite(), "button_grey");
  EXPECT_EQ(colorOf(), Color(1, 0, 0, 1)) << "sprite swap does not tint";
}

TEST(UIDrawListTest, MasksClipTheirDescendantsForDrawingAndForHits) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("C");
  Image* view = ui.MakeImage("view", canvas, {0, 0}, {100, 100});
  view->raycastTarget = false;
  view->GetGameObject()->AddComponent<RectMask2D>();
  int clicks = 0;
  ui.MakeButton("wide", view, {0, 0}, {400, 40}, &clicks);

  std::vector<UIDrawItem> items;
  UIDrawList::Build(ui.game, items);
  const UIDrawItem* wide = FindItem(items, "wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_TRUE(wide->clipped);
  // UiWorld's default screen has its centre at (640, 360), so a 100 x 100 view starts at 640 - 50
  // = 590 and 360 - 50 = 310.
  EXPECT_EQ(wide->clip, Rect(590, 310, 100, 100));
  EXPECT_FALSE(FindItem(items, "view")->clipped) << "a mask clips what is below it";

  // 150 lies within the button's half width of 200 but outside the mask's half width of 50; the
  // tap at 40 lies within both.
  ui.Tap(ui.At({150, 0}));
  EXPECT_EQ(clicks, 0) << "the part outside the mask is not hit";
  ui.Tap(ui.At({40, 0}));
  EXPECT_EQ(clicks, 1);
}

// A press is decided without building the draw list; it must land where the built list says,
// at the same place in the drawing order, across layers, pass-through groups, rotated-away
// graphics and masks.
TEST(UIDrawListTest, TopmostHitIsTheLastItemOfTheBuiltListThatTakesThePress) {
  UiWorld ui;
  Canvas* low = ui.MakeCanvas("Low", 0);
  Canvas* high = ui.MakeCanvas("High", 3);
  ui.MakeImage("backdrop", low, {0, 0}, {600, 400});
  Image* deaf = ui.MakeImage("deaf", low, {-100, 0}, {200, 200});
  deaf->raycastTarget = false;
  Image* lifted = ui.MakeImage("lifted", low, {100, 50}, {120, 120});
  Canvas* own = lifted->GetGameObject()->AddComponent<Canvas>();
  own->overrideSorting = true;
  // Order 5 beats High's 3, so 'lifted' and its child sit above the other canvas although their
  // parent is Low.
  own->sortingOrder = 5;
  ui.MakeImage("lifted child", lifted, {10, 0}, {40, 40});
  Image* passes = ui.MakeImage("passes", high, {0, -100}, {300, 100});
  passes->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  ui.MakeImage("pass child", passes, {0, 0}, {50, 50});
  Image* turned = ui.MakeImage("turned", high, {-200, 100}, {80, 80});
  turned->GetTransform()->SetLocalEulerAngles(Vector3(0, 180, 0));
  Image* view = ui.MakeImage("view", high, {200, -100}, {60, 60});
  view->GetGameObject()->AddComponent<RectMask2D>();
  // 200 wide in a mask 60 wide: it takes presses from x = 170 to 230, not over its full 100 to
  // 300.
  ui.MakeImage("clipped", view, {0, 0}, {200, 20});
  ui.MakeImage("after", high, {-100, 0}, {30, 30});

  std::vector<UIDrawItem> items;
  UIDrawList::Build(ui.game, items);
  int probes = 0, hits = 0;
  // The grid has 65 x 45 = 2925 points. It goes 20 units beyond the 600 x 400 backdrop on each
  // side, so some points must hit nothing.
  for (float x = -320; x <= 320; x += 10)
    for (float y = -220; y <= 220; y += 10) {
      const Vector2 p = ui.At({x, y});
      const UIDrawItem* expected = nullptr;
      // There is no break at the first match: the list runs back to front, so the last match is
      // the topmost one.
      for (const UIDrawItem& i : items)
        if (UIDrawList::Hits(i, p)) expected = &i;
      UIDrawItem got;
      const bool hit = UIDrawList::Topmost(ui.game, p, got);
      ++probes;
      ASSERT_EQ(hit, expected != nullptr) << "at " << x << "," << y;
      if (!hit) continue;
      ++hits;
      EXPECT_EQ(got.graphic, expected->graphic) << expected->graphic->GetName() << " at " << x << "," << y;
      EXPECT_EQ(got.depth, expected->depth) << expected->graphic->GetName();
      EXPECT_EQ(got.sortingOrder, expected->sortingOrder) << expected->graphic->GetName();
    }
  // Without these two checks the loop would also pass if no probe hit anything or if none missed.
  EXPECT_GT(hits, 0);
  EXPECT_LT(hits, probes) << "the probes also cover the screen outside every element";
}

// An element's parts (graphics, groups, canvas) are remembered between walks: adding or removing
// one must be seen by the next walk, also when another component takes the removed one's place.
TEST(UIDrawListTest, PartsAddedOrRemovedBetweenWalksAreSeenByTheNext) {
  UiWorld ui;
  Canvas* c = ui.MakeCanvas("C");
  Image* panel = ui.MakeImage("panel", c, {0, 0}, {100, 100});
  GameObject& go = *panel->GetGameObject();
  const Vector2 centre = ui.At({0, 0});
  UIDrawItem hit;
  ASSERT_TRUE(UIDrawList::Topmost(ui.game, centre, hit));

  CanvasGroup* group = go.AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_FALSE(UIDrawList::Topmost(ui.game, centre, hit)) << "the new group lets presses through";

  ui.game.DestroyImmediate(group);
  EXPECT_TRUE(UIDrawList::Topmost(ui.game, centre, hit)) << "the group is gone";

  // This destroys the component, not the object. The group added next takes the freed place, so
  // the number of components is the same as before; a memory checked by count alone would still
  // offer the destroyed image.
  ui.game.DestroyImmediate(panel);
  go.AddComponent<CanvasGroup>();
  EXPECT_FALSE(UIDrawList::Topmost(ui.game, centre, hit)) << "no graphic is left, though the list is as long";
  EXPECT_EQ(DrawnNames(ui.game), std::vector<std::string>{});
}

// The elements of a two-canvas HUD whose hit at the centre a kept probe must follow.
struct ProbeScene {
  UiWorld ui;
  Canvas* low = nullptr;
  Canvas* high = nullptr;
  GraphicRaycaster* raycaster = nullptr;
  Image* spare = nullptr;  // under everything, inactive
  Image* under = nullptr;  // on the centre, drawn under the hit; a nested canvas that does not sort
  RectTransform* holder = nullptr;
  CanvasGroup* group = nullptr;
  Image* top = nullptr;           // the hit at the centre
  Image* aside = nullptr;         // takes presses, away from the centre
  Image* cover = nullptr;         // over the centre, takes no presses
  Image* grown = nullptr;         // takes presses, next to the centre
  RectTransform* view = nullptr;  // clips 'clipped', which lies on the centre, away from it
  Image* clipped = nullptr;

  // Creation order is drawing order within a canvas here. On High it runs under, top (inside
  // holder), aside, cover, grown, clipped (inside view), so anything from 'aside' onwards wins
  // over 'top' once it takes presses at the centre.
  ProbeScene() {
    low = ui.MakeCanvas("Low", 0);
    high = ui.MakeCanvas("High", 3);
    raycaster = high->GetGameObject()->AddComponent<GraphicRaycaster>();
    ui.MakeImage("backdrop", low, {0, 0}, {600, 400});
    spare = ui.MakeImage("spare", low, {0, 0}, {40, 40});
    // When a case activates it, 'top' stays the hit, but one more graphic lies below it, so the
    // change shows in the hit's depth.
    spare->GetGameObject()->SetActive(false);
    under = ui.MakeImage("under", high, {0, 0}, {120, 120});
    // overrideSorting is not set, so the image keeps its place below 'top' until a case turns the
    // flag on.
    under->GetGameObject()->AddComponent<Canvas>();
    holder = ui.MakeRect("holder", high, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300}});
    group = holder->GetGameObject()->AddComponent<CanvasGroup>();
    top = ui.MakeImage("top", holder, {0, 0}, {100, 100});
    aside = ui.MakeImage("aside", high, {200, 0}, {60, 60});
    cover = ui.MakeImage("cover", high, {0, 0}, {100, 100});
    cover->raycastTarget = false;
    // Spans y 70 to 90, clear of the centre; at 200 x 200 around the same point it spans -20 to
    // 180 and covers it.
    grown = ui.MakeImage("grown", high, {0, 80}, {20, 20});
    view = ui.MakeRect("view", high, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {150, -150}, {60, 60}});
    view->GetGameObject()->AddComponent<RectMask2D>();
    // The offset (-150, 150) cancels the view's (150, -150), so this lies exactly on the centre,
    // outside the mask, which spans x 120 to 180. Grown to 400 x 400 the mask spans x -50 to 350
    // and lets it be hit.
    clipped = ui.MakeImage("clipped", view, {-150, 150}, {40, 40});
  }
};

struct ProbeChange {
  std::string what;
  std::function<void(ProbeScene&)> change;
};

// What a probe should find: the last item of the built list that takes the press.
const UIDrawItem* Expected(const std::vector<UIDrawItem>& items, Vector2 p) {
  const UIDrawItem* expected = nullptr;
  for (const UIDrawItem& i : items)
    if (UIDrawList::Hits(i, p)) expected = &i;
  return expected;
}

// A probe given a cache answers from what it kept while the screen canvases hold it. Every kind
// of change that moves the hit at the centre (or its place in the drawing order) must be seen by
// the next probe, as the built list sees it.
TEST(UIDrawListTest, AKeptProbeSeesEveryChangeThatDecidesTheHit) {
  const std::vector<ProbeChange> cases = {
      {"an element moved over it by its layout",
       [](ProbeScene& s) {
         s.aside->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
       }},
      {"an element moved over it by its Transform",
       [](ProbeScene& s) { s.aside->GetTransform()->SetPosition(Vector3(640, 360, 0)); }},
      {"the hit's parent moved away",
       [](ProbeScene& s) {
         // 'top' follows its parent to x = -400, which leaves 'under' as the hit. The moved object
         // itself has no graphic, so a cache that watched graphics alone would miss this.
         s.holder->SetAnchoredPosition({-400, 0});
       }},
      {"an element grew over it",
       [](ProbeScene& s) {
         s.grown->GetComponent<RectTransform>()->SetSizeDelta({200, 200});
       }},
      {"the hit deactivated", [](ProbeScene& s) { s.top->GetGameObject()->SetActive(false); }},
      {"the hit's graphic disabled", [](ProbeScene& s) { s.top->SetEnabled(false); }},
      {"the hit stopped taking presses", [](ProbeScene& s) { s.top->raycastTarget = false; }},
      {"an element over it started taking presses", [](ProbeScene& s) { s.cover->raycastTarget = true; }},
      {"a group above the hit lets presses through", [](ProbeScene& s) { s.group->blocksRaycasts = false; }},
      {"the canvas's raycaster disabled", [](ProbeScene& s) { s.raycaster->SetEnabled(false); }},
      {"an element under the hit moved to the end", [](ProbeScene& s) { s.under->GetTransform()->SetAsLastSibling(); }},
      {"the hit moved to the lower canvas",
       [](ProbeScene& s) { s.top->GetTransform()->SetParent(s.low->GetTransform(), false); }},
      {"a new element over it",
       [](ProbeScene& s) {
         s.ui.MakeImage("new", s.high, {0, 0}, {50, 50});
       }},
      {"the hit destroyed", [](ProbeScene& s) { s.ui.game.DestroyImmediate(s.top->GetGameObject()); }},
      {"the lower canvas sorted above", [](ProbeScene& s) { s.low->sortingOrder = 10; }},
      {"an element under the hit appeared", [](ProbeScene& s) { s.spare->GetGameObject()->SetActive(true); }},
      {"the hit turned away", [](ProbeScene& s) { s.top->GetTransform()->SetLocalEulerAngles(Vector3(0, 180, 0)); }},
      {"the mask grew over it",
       [](ProbeScene& s) {
         s.view->SetSizeDelta({400, 400});
       }},
      {"a group added to the hit",
       [](ProbeScene& s) { s.top->GetGameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
      {"a nested canvas under it sorts on its own",
       [](ProbeScene& s) {
         // 'under' leaves High's order of 3 for its own 5 and is then drawn above 'top'.
         Canvas* own = s.under->GetComponent<Canvas>();
         own->overrideSorting = true;
         own->sortingOrder = 5;
       }},
      {"the screen resized", [](ProbeScene& s) { s.ui.game.State<bh::Screen>().width = 900; }},
  };
  for (const ProbeChange& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeScene s;
    UIProbeCache cache;
    const Vector2 centre = s.ui.At({0, 0});
    UIDrawItem before;
    ASSERT_TRUE(UIDrawList::Topmost(s.ui.game, centre, before, &cache));
    ASSERT_EQ(before.graphic, s.top);
    UIDrawItem again;
    ASSERT_TRUE(UIDrawList::Topmost(s.ui.game, centre, again, &cache));
    ASSERT_EQ(cache.Reused(), 1) << "nothing changed: the second probe reads what the first kept";
    ASSERT_EQ(again.graphic, s.top);
    ASSERT_EQ(again.depth, before.depth);

    c.change(s);
    std::vector<UIDrawItem> items;
    UIDrawList::Build(s.ui.game, items);
    // In the scene as built these points lie on the centre, elsewhere on 'top', on 'aside', on
    // 'grown', twice on the backdrop alone, and outside everything, since 400 is beyond the
    // backdrop's half width of 300. The same cache serves them all, so later points also test what
    // earlier probes stored.
    for (Vector2 offset : {Vector2(0, 0), Vector2(-40, 30), Vector2(200, 0), Vector2(0, 80), Vector2(120, -100),
                           Vector2(-250, -150), Vector2(400, 300)}) {
      const Vector2 p = s.ui.At(offset);
      const UIDrawItem* expected = Expected(items, p);
      UIDrawItem got;
      ASSERT_EQ(UIDrawList::Topmost(s.ui.game, p, got, &cache), expected != nullptr)
          << "at " << offset.x << "," << offset.y;
      if (!expected) continue;
      EXPECT_EQ(got.graphic, expected->graphic)
          << expected->graphic->GetName() << " at " << offset.x << "," << offset.y;
      EXPECT_EQ(got.depth, expected->depth) << expected->graphic->GetName() << " at " << offset.x << "," << offset.y;
      EXPECT_EQ(got.sortingOrder, expected->sortingOrder)
          << expected->graphic->GetName() << " at " << offset.x << "," << offset.y;
    }
    // 'centre' is the screen point taken before the change. With the screen cut to 900 wide it
    // lies 640 - 450 = 190 right of the new centre, on 'aside' (170 to 230), so that case moves
    // the hit too.
    const UIDrawItem* now = Expected(items, centre);
    EXPECT_TRUE(!now || now->graphic != before.graphic || now->depth != before.depth)
        << "the change moves the hit at the centre";
  }
}

// What takes no presses and clips nothing may move without a walk: a HUD's crosshair moves every
// frame while the finger holds the trackpad under it.
TEST(UIDrawListTest, AKeptProbeOutlivesMovesOfWhatTakesNoPresses) {
  ProbeScene s;
  UIProbeCache cache;
  const Vector2 centre = s.ui.At({0, 0});
  UIDrawItem hit;
  ASSERT_TRUE(UIDrawList::Topmost(s.ui.game, centre, hit, &cache));
  RectTransform* cover = s.cover->GetComponent<RectTransform>();
  for (int i = 1; i <= 5; ++i) {
    cover->SetAnchoredPosition({10.0f * i, -5.0f * i});
    ASSERT_TRUE(UIDrawList::Topmost(s.ui.game, centre, hit, &cache));
    EXPECT_EQ(hit.graphic, s.top);
  }
  // Six calls in total: the first had to walk, and the five after the moves were answered from
  // what it kept.
  EXPECT_EQ(cache.Reused(), 5);
  EXPECT_EQ(cache.Walked(), 1);

  // The event system keeps one for the fingers it follows.
  EventSystem& es = s.ui.Events();
  s.ui.GetInput().InjectTouchBegin(0, centre);
  for (int frame = 0; frame < 4; ++frame) {
    cover->SetAnchoredPosition({-3.0f * frame, 0});
    s.ui.game.Frame();
    EXPECT_EQ(es.PointerOverObject(0), s.top->GetGameObject());
  }
  // Four frames were run and the first may have had nothing kept, so at least the other three must
  // have reused it. The cache is the event system's own, not the local one above.
  EXPECT_GE(es.ProbeCache().Reused(), 3);
}

}  // namespace
}  // namespace bh::test
