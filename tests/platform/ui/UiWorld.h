#pragma once
// A small UI world built in code: a game with a screen size, canvases and elements, and touch
// helpers that go through the real input service and event system.
#include <ostream>
#include <string>

#include "platform/core/Game.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace bh {
// Readable values in test failures (internal, so other tests may print these types their own way).
static inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
static inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace bh

namespace bh::test {

struct RectLayout {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
};

class UiWorld {
 public:
  Game game{GameOptions{.consoleLog = false}};

  explicit UiWorld(int width = 1280, int height = 720) {
    game.State<Screen>().width = width;
    game.State<Screen>().height = height;
  }

  Input& GetInput() { return Input::Of(game); }
  EventSystem& Events() { return EventSystem::Of(game); }

  Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr) {
    GameObject* go = game.CreateGameObject(name, parent);
    go->AddComponent<RectTransform>();
    Canvas* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
  }

  /// A canvas scaled from a reference resolution.
  Canvas* MakeScaledCanvas(const std::string& name, Vector2 reference, float match) {
    Canvas* c = MakeCanvas(name);
    CanvasScaler* s = c->GetGameObject()->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = reference;
    s->matchWidthOrHeight = match;
    c->EnsureCurrent();
    return c;
  }

  RectTransform* MakeRect(const std::string& name, Component* parent, const RectLayout& layout = {}) {
    GameObject* go = game.CreateGameObject(name, parent ? parent->GetTransform() : nullptr);
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(layout.anchorMin, layout.anchorMax);
    rt->SetPivot(layout.pivot);
    rt->SetSizeDelta(layout.sizeDelta);
    rt->SetAnchoredPosition(layout.anchoredPosition);
    return rt;
  }

  Image* MakeImage(const std::string& name, Component* parent, Vector2 center, Vector2 size) {
    RectTransform* rt = MakeRect(name, parent, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, center, size});
    return rt->GetGameObject()->AddComponent<Image>();
  }

  /// A button with an image, centred at 'center' (canvas units from the canvas centre), that
  /// counts its clicks.
  Button* MakeButton(const std::string& name, Component* parent, Vector2 center, Vector2 size, int* clicks = nullptr) {
    Image* image = MakeImage(name, parent, center, size);
    Button* b = image->GetGameObject()->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  /// Screen point of a canvas-unit offset from the screen centre on an unscaled canvas.
  Vector2 At(Vector2 fromCenter) const {
    const bh::Screen& s = const_cast<Game&>(game).State<bh::Screen>();
    return {s.width * 0.5f + fromCenter.x, s.height * 0.5f + fromCenter.y};
  }

  /// Press and release at a point, one frame each.
  void Tap(Vector2 screen, int finger = 0) {
    GetInput().InjectTouchBegin(finger, screen);
    game.Frame();
    GetInput().InjectTouchEnd(finger, screen);
    game.Frame();
  }
};

}  // namespace bh::test
