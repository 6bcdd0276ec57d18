// UI model costs: building the draw list, hit testing a press (with and without what the last hit
// test kept), a frame with a finger down, layout.
#include <benchmark/benchmark.h>

#include "platform/core/Game.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIDrawList.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace {
using namespace bh;

// A menu-sized UI: 'panels' panels of 'buttons' buttons, each an image with a text label.
struct Menu {
  Game game{GameOptions{.consoleLog = false}};
  Canvas* canvas = nullptr;
  std::vector<RectTransform*> lists;
  // Builds the whole hierarchy, then runs one frame, so first-frame work is done before a
  // benchmark starts timing.
  Menu(int panels, int buttons, bool layout) {
    // Against the 1280x720 reference below, both axes give the same ratio, 1920/1280 = 1080/720 =
    // 1.5, so a 180-unit button spans 270 pixels.
    game.State<Screen>() = Screen{1920, 1080, 96};
    GameObject* c = game.CreateGameObject("Canvas");
    c->AddComponent<RectTransform>();
    canvas = c->AddComponent<Canvas>();
    auto* s = c->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1280, 720};
    for (int p = 0; p < panels; ++p) {
      GameObject* panel = game.CreateGameObject("Panel", c->GetTransform());
      auto* prt = panel->AddComponent<RectTransform>();
      prt->SetSizeDelta({200, 700});
      // Panels are 200 wide but only 60 apart, so neighbours overlap by 140 and a point can lie
      // over several of them.
      prt->SetAnchoredPosition({-600.0f + 60.0f * p, 0});
      panel->AddComponent<Image>();
      if (layout) panel->AddComponent<VerticalLayoutGroup>()->childControlHeight = false;
      lists.push_back(prt);
      for (int b = 0; b < buttons; ++b) {
        GameObject* go = game.CreateGameObject("Button", panel->GetTransform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta({180, 30});
        // A 34 step for 30-high buttons leaves gaps of 4; the 20th sits at 340 - 34 * 19 = -306,
        // still inside the 700-high panel.
        rt->SetAnchoredPosition({0, 340.0f - 34.0f * b});
        go->AddComponent<Image>();
        go->AddComponent<Button>();
        GameObject* label = game.CreateGameObject("Label", go->GetTransform());
        label->AddComponent<RectTransform>()->SetSizeDelta({160, 24});
        label->AddComponent<Text>()->text = "LEVEL";
      }
    }
    game.Frame();
  }
};

// The argument is the panel count: 20 panels make 20 + 400 images and 400 labels. The vector is
// reused between iterations, so its storage can be too.
void BM_DrawListBuild(benchmark::State& state) {
  Menu m(static_cast<int>(state.range(0)), 20, false);
  std::vector<UIDrawItem> items;
  for (auto _ : state) {
    UIDrawList::Build(m.game, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_DrawListBuild)->Arg(1)->Arg(10)->Arg(20);

// The event system's hit test while the menu stays as it is: it reads what its last walk of the
// canvases kept.
void BM_RaycastPress(benchmark::State& state) {
  Menu m(static_cast<int>(state.range(0)), 20, false);
  EventSystem& es = EventSystem::Of(m.game);
  for (auto _ : state) benchmark::DoNotOptimize(es.Raycast({960, 540}));
}
BENCHMARK(BM_RaycastPress)->Arg(1)->Arg(10)->Arg(20);

// A hit test that walks the canvases, as the first one after any change that can move a hit does.
void BM_RaycastPressWalking(benchmark::State& state) {
  Menu m(static_cast<int>(state.range(0)), 20, false);
  UIDrawItem hit;
  for (auto _ : state) benchmark::DoNotOptimize(UIDrawList::Topmost(m.game, {960, 540}, hit));
}
BENCHMARK(BM_RaycastPressWalking)->Arg(1)->Arg(10)->Arg(20);

void BM_FrameWithFingerDown(benchmark::State& state) {
  Menu m(10, 20, false);
  Input& in = Input::Of(m.game);
  in.InjectTouchBegin(0, {960, 540});
  // Takes in the touch's beginning before timing, so the loop measures only moves of a held
  // finger.
  m.game.Frame();
  float x = 960;
  for (auto _ : state) {
    // Moves one pixel a frame, so the position differs each time: 960 up to 1001, then back to
    // 900.
    x = x > 1000 ? 900 : x + 1;
    in.InjectTouchMove(0, {x, 540});
    m.game.Frame();
  }
}
BENCHMARK(BM_FrameWithFingerDown);

// Here the argument is buttons per panel, with 10 panels fixed: 100 means 1,000 buttons under
// layout groups.
void BM_LayoutRebuild(benchmark::State& state) {
  Menu m(10, static_cast<int>(state.range(0)), true);
  for (auto _ : state) LayoutRebuilder::RebuildAll(m.game);
}
BENCHMARK(BM_LayoutRebuild)->Arg(20)->Arg(100);

}  // namespace
