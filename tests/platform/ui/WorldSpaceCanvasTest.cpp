#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/camera/Camera.h"
#include "platform/ui/UIDrawList.h"

namespace bh::test {
namespace {

// A 1280x720 screen seen by a 60-degree main camera at the origin looking along +Z. At 5 units a
// 1 x 0.2 unit bar spans 1 / (2 * 5 * tan 30 * 16/9) of the width and 0.2 / (2 * 5 * tan 30) of
// the height.
constexpr float kBarWidthAt5 = 124.71f;
constexpr float kBarHeightAt5 = 24.94f;

struct BarWorld : UiWorld {
  Camera* camera = nullptr;

  BarWorld() {
    GameObject* eye = game.CreateGameObject("Main Camera");
    eye->SetTag("MainCamera");
    camera = eye->AddComponent<Camera>();
  }

  /// A world canvas 100 x 20 canvas units at 0.01 units each, with a background and a fill.
  Canvas* MakeBar(const std::string& name, Vector3 at, bool faceCamera, float fill = 1.0f) {
    Canvas* c = MakeCanvas(name);
    c->renderMode = RenderMode::WorldSpace;
    c->faceCamera = faceCamera;
    c->EnsureCurrent();  // no longer laid over the screen
    c->GetComponent<RectTransform>()->SetSizeDelta({100, 20});
    c->GetTransform()->SetPosition(at);
    c->GetTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    RectLayout stretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    MakeRect(name + " back", c, stretch)->GetGameObject()->AddComponent<Image>();
    Image* image = MakeRect(name + " fill", c, stretch)->GetGameObject()->AddComponent<Image>();
    image->type = Image::Type::Filled;
    image->fillMethod = Image::FillMethod::Horizontal;
    image->SetFillAmount(fill);
    return c;
  }

  std::vector<UIDrawItem> Items() {
    std::vector<UIDrawItem> items;
    UIDrawList::Build(game, items);
    return items;
  }
};

const UIDrawItem* Find(const std::vector<UIDrawItem>& items, const std::string& name) {
  for (const UIDrawItem& i : items)
    if (i.graphic->GetName() == name) return &i;
  return nullptr;
}

struct ProjectionCase {
  std::string what;
  Vector3 at;
  bool shown;
  Vector2 center;
  Vector2 size;
};

TEST(WorldSpaceCanvasTest, BarShowsWhereTheCameraSeesIt) {
  const std::vector<ProjectionCase> cases = {
      {"straight ahead", {0, 0, 5}, true, {640, 360}, {kBarWidthAt5, kBarHeightAt5}},
      {"twice as far is half as big", {0, 0, 10}, true, {640, 360}, {kBarWidthAt5 / 2, kBarHeightAt5 / 2}},
      // 3 units right at 5 ahead: 3 / (5 * tan 30 * 16/9) of the half-width right of the centre.
      {"to the side, turned to the camera", {3, 0, 5}, true, {640 + 374.1f, 360}, {kBarWidthAt5 * 1.0f, kBarHeightAt5}},
      {"above", {0, 1, 5}, true, {640, 360 + 124.71f}, {kBarWidthAt5, kBarHeightAt5}},
      {"behind the camera", {0, 0, -5}, false, {}, {}},
      {"closer than the near plane", {0, 0, 0.1f}, false, {}, {}},
  };
  for (const ProjectionCase& c : cases) {
    BarWorld ui;
    ui.MakeBar("bar", c.at, true);
    const std::vector<UIDrawItem> items = ui.Items();
    const UIDrawItem* back = Find(items, "bar back");
    ASSERT_EQ(back != nullptr, c.shown) << c.what;
    if (!back) continue;
    EXPECT_TRUE(back->worldSpace) << c.what;
    EXPECT_NEAR(back->bounds.center().x, c.center.x, 0.5f) << c.what;
    EXPECT_NEAR(back->bounds.center().y, c.center.y, 0.5f) << c.what;
    EXPECT_NEAR(back->bounds.width, c.size.x, 0.5f) << c.what;
    EXPECT_NEAR(back->bounds.height, c.size.y, 0.5f) << c.what;
  }
}

TEST(WorldSpaceCanvasTest, FacingTheCameraTurnsTheBarToAnyView) {
  // The camera looks along +X; a bar 5 units that way is seen edge-on unless it turns.
  for (const bool faceCamera : {true, false}) {
    BarWorld ui;
    ui.camera->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    Canvas* bar = ui.MakeBar("bar", {5, 0, 0}, faceCamera);
    const std::vector<UIDrawItem> items = ui.Items();
    const UIDrawItem* back = Find(items, "bar back");
    ASSERT_NE(back, nullptr);
    if (faceCamera) {
      EXPECT_NEAR(back->bounds.width, kBarWidthAt5, 0.5f);
      EXPECT_NEAR(back->bounds.center().x, 640, 0.5f);
      // Left to right on the screen: the corners keep their order, so text and fills read the right way.
      EXPECT_LT(back->corners[0].x, back->corners[3].x);
      EXPECT_LT(Vector3::Angle(bar->GetTransform()->Forward(), Vector3(1, 0, 0)), 0.1f);
    } else {
      EXPECT_LT(back->bounds.width, 1.0f);
    }
  }
}

TEST(WorldSpaceCanvasTest, BarsDrawUnderTheScreenUiAndTakeNoTouches) {
  BarWorld ui;
  ui.MakeBar("far", {0, 0, 20}, true);
  ui.MakeBar("near", {0, 0, 5}, true, 0.3f);
  Canvas* hud = ui.MakeCanvas("Hud", -10);
  int hudClicks = 0;
  ui.MakeButton("hud button", hud, {0, 300}, {100, 40}, &hudClicks);
  int barClicks = 0;
  Button* onBar = Find(ui.Items(), "near back")->graphic->GetGameObject()->AddComponent<Button>();
  onBar->onClick.AddListener([&barClicks] { ++barClicks; });

  const std::vector<UIDrawItem> items = ui.Items();
  std::vector<std::string> order;
  for (const UIDrawItem& i : items) order.push_back(i.graphic->GetName());
  // Farther bars first, then the screen canvases by their own sorting order, low as they may be.
  EXPECT_EQ(order, (std::vector<std::string>{"far back", "far fill", "near back", "near fill", "hud button"}));
  const UIDrawItem* fill = Find(items, "near fill");
  ASSERT_NE(fill, nullptr);
  EXPECT_FLOAT_EQ(fill->image->GetFillAmount(), 0.3f);
  for (const UIDrawItem& i : items)
    if (i.worldSpace) {
      EXPECT_FALSE(i.raycastable) << i.graphic->GetName();
    }

  // A tap on the bar reaches nothing; the screen UI still takes its taps.
  ui.Tap({640, 360});
  ui.Tap(ui.At({0, 300}));
  EXPECT_EQ(barClicks, 0);
  EXPECT_EQ(hudClicks, 1);
}

TEST(WorldSpaceCanvasTest, KeepsItsOwnRectangleWhateverTheScreen) {
  BarWorld ui;
  Canvas* bar = ui.MakeBar("bar", {0, 0, 5}, false);
  ui.game.State<Screen>().width = 640;
  ui.game.State<Screen>().height = 480;
  bar->EnsureCurrent();
  const RectTransform* rt = bar->GetComponent<RectTransform>();
  EXPECT_EQ(rt->GetRect().width, 100);
  EXPECT_EQ(rt->GetRect().height, 20);
  EXPECT_EQ(bar->GetTransform()->GetPosition(), Vector3(0, 0, 5));
  EXPECT_FLOAT_EQ(bar->GetTransform()->GetLocalScale().x, 0.01f);
}

}  // namespace
}  // namespace bh::test
