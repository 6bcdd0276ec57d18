#pragma once
// The root of a UI tree drawn over the game view (screen-space overlay). A root canvas lays its
// RectTransform over the whole screen: its world position is the screen centre, its scale the
// CanvasScaler's factor, so its children are laid out in canvas units and their world
// coordinates are screen pixels. A canvas below another canvas is a nested canvas: it draws with
// its parent unless overrideSorting gives it a drawing layer of its own (sortingOrder), which is
// how a single button is lifted above a full-screen overlay.
//
// Draw order: canvases (root ones and nested ones with overrideSorting) by sortingOrder, ties in
// hierarchy order; inside a canvas, depth first in sibling order, later siblings on top.
// A disabled canvas hides its whole tree and takes no pointer events.
//
// A world-space root canvas is not laid over the screen: it stands in the scene where its
// Transform puts it, its RectTransform's rectangle in canvas units times the Transform's scale
// giving its size in world units (a bar over an enemy's head). The main camera sees it: its
// elements draw under every screen canvas, farther canvases first, and take no pointer events.
// With faceCamera it turns to face the camera each time the UI is drawn (a billboard).
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace bh {

class RectTransform;
struct Screen;

enum class RenderMode : uint8_t {
  ScreenSpaceOverlay = 0,
  // Accepted in content; laid out and drawn as overlays.
  ScreenSpaceCamera = 1,
  /// Placed in the world by its Transform and seen through the main camera.
  WorldSpace = 2,
};

class Canvas final : public Component {
  BH_COMPONENT(Canvas, Component)

 public:
  Canvas() = default;
  /// A copy lays itself out afresh when it wakes.
  Canvas(const Canvas& o)
      : Component(o),
        renderMode(o.renderMode),
        sortingOrder(o.sortingOrder),
        overrideSorting(o.overrideSorting),
        pixelPerfect(o.pixelPerfect),
        faceCamera(o.faceCamera) {}

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  /// Drawing layer among canvases; higher draws on top and takes pointer events first.
  int sortingOrder = 0;
  /// A nested canvas draws on a layer of its own, at its own sortingOrder.
  bool overrideSorting = false;
  bool pixelPerfect = false;
  /// A world-space canvas turns to face the camera that draws it.
  bool faceCamera = false;

  /// A root canvas that stands in the world rather than over the screen.
  bool IsWorldSpace() const { return renderMode == RenderMode::WorldSpace && IsRootCanvas(); }

  /// No enabled canvas above this one.
  bool IsRootCanvas() const;
  /// The root canvas of this one's tree (itself when it is a root).
  Canvas* GetRootCanvas() const;
  /// Canvas units to screen pixels of the root canvas (1 without a CanvasScaler).
  float ScaleFactor() const;
  /// This canvas draws on its own layer: a root canvas, or a nested one with overrideSorting.
  bool HasOwnLayer() const { return overrideSorting || IsRootCanvas(); }
  /// The sorting order that places this canvas's elements: its own on its own layer, else its parent layer's.
  int EffectiveSortingOrder() const;

  /// Lays the root canvas over the screen again when the screen size or the scaler changed since
  /// it last did; the UI services and layout queries call it, so changes apply at once.
  void EnsureCurrent();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void DescribeFields(FieldBuilder<Canvas>& f) {
    f("renderMode", &Canvas::renderMode)("sortingOrder", &Canvas::sortingOrder)(
        "overrideSorting", &Canvas::overrideSorting)("pixelPerfect", &Canvas::pixelPerfect)("faceCamera",
                                                                                            &Canvas::faceCamera);
  }

 private:
  void StopDriving();

  // What the layout was last worked out from: the screen and the scaler's settings. Layout
  // queries ask for every rectangle, so the check has to stay cheap.
  struct Inputs {
    int width = 0, height = 0;
    float dpi = 0;
    bool scaled = false;
    int mode = 0, match = 0, unit = 0;
    float factor = 0, matchWidthOrHeight = 0, fallbackDpi = 0;
    Vector2 reference;
    bool operator==(const Inputs&) const = default;
  };
  Inputs CurrentInputs() const;

  mutable const Screen* screen_ = nullptr;
  bool driving_ = false;
  Inputs drivenInputs_;
  float drivenScale_ = 0.0f;
};

}  // namespace bh

BH_ENUM_NAMES(bh::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2});
