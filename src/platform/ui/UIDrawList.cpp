#include "platform/ui/UIDrawList.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/core/Game.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace bh {

namespace {

// What a subtree inherits from above while the canvases are walked.
struct Inherited {
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
  bool clipped = false;
  Rect clip;
  bool raycaster = true;
  bool ignoreReversed = true;
  size_t layer = 0;
  Rect parentRect;
};

struct Layer {
  int sortingOrder = 0;
  std::vector<UIDrawItem> items;
  // When only probing for the topmost hit: the items the layer holds, and the last of them
  // (the one drawn on top) under the probe, with its place in the layer (-1: none).
  int count = 0;
  int hitIndex = -1;
  UIDrawItem hit;
};

class Walker {
 public:
  std::vector<Layer> layers;
  /// Set while a world-space canvas is walked: the camera that sees it.
  const Camera* camera = nullptr;
  /// Set when the walk only looks for what lies under this screen point: items are counted, not
  /// kept, and only what a hit test reads is worked out. The walk itself (and what it brings up
  /// to date on the way) is the same as for drawing.
  const Vector2* probe = nullptr;

  void WalkRoot(Canvas& canvas) {
    canvas.EnsureCurrent();
    Inherited in;
    if (camera) in.raycaster = false;
    in.layer = NewLayer(canvas.sortingOrder);
    if (RectTransform* rt = RectTransform::Of(*canvas.GetGameObject())) in.parentRect = rt->ParentRect();
    Visit(*canvas.GetTransform(), in, true);
  }

 private:
  size_t NewLayer(int order) {
    layers.push_back(Layer{order, {}});
    return layers.size() - 1;
  }

  void Visit(Transform& t, Inherited in, bool isRoot) {
    GameObject& go = *t.GetGameObject();
    if (!go.ActiveInHierarchy()) return;
    RectTransform* rt = RectTransform::Of(go);
    if (!rt) {
      // Not a UI element (a plain grouping object): only its groups count; its children lay
      // themselves out against no parent rectangle.
      ApplyGroups(go.GetComponents<CanvasGroup>(), in);
      in.parentRect = Rect{};
      for (Transform* child : t.Children()) Visit(*child, in, false);
      return;
    }
    const UiParts& parts = rt->Parts();

    if (Canvas* canvas = parts.canvas) {
      if (!isRoot) {
        if (!canvas->IsEnabled()) return;  // a disabled canvas hides its tree
        if (canvas->overrideSorting) {
          // A layer of its own: pointer filters above it no longer apply, as they would not to a root.
          in.layer = NewLayer(canvas->sortingOrder);
          in.blocksRaycasts = true;
          in.clipped = false;
        }
      }
      const GraphicRaycaster* gr = parts.raycaster;
      in.raycaster = !camera && (!gr || gr->IsEnabled());
      in.ignoreReversed = gr ? gr->ignoreReversedGraphics : true;
    }
    ApplyGroups(parts.groups, in);

    rt->SyncWithParent(in.parentRect);
    const Rect myRect = rt->RectIn(in.parentRect);
    // Controls name the graphic they tint; keep that link current even when set by a field.
    for (Selectable* s : parts.selectables)
      if (Graphic* g = s->targetGraphic.Get(); g && s->IsActiveAndEnabled() && g->GetTintSource() != s)
        g->SetTintSource(s);

    const bool masking = parts.mask && parts.mask->IsEnabled();
    for (const UiParts::GraphicPart& g : parts.graphics)
      if (g.graphic->IsActiveAndEnabled()) AddItem(g, *rt, t, myRect, in, !(masking && !parts.mask->showMaskGraphic));

    if (masking || (parts.rectMask && parts.rectMask->IsEnabled())) {
      const Rect screen = ScreenBounds(t, myRect);
      in.clip = in.clipped ? Rect::Intersect(in.clip, screen) : screen;
      in.clipped = true;
    }
    in.parentRect = myRect;
    for (Transform* child : t.Children()) Visit(*child, in, false);
  }

  static void ApplyGroups(const std::vector<CanvasGroup*>& groups, Inherited& in) {
    for (CanvasGroup* g : groups) {
      if (!g->IsEnabled()) continue;
      const float a = Mathf::Clamp01(g->alpha);
      if (g->ignoreParentGroups) {
        in.alpha = a;
        in.blocksRaycasts = g->blocksRaycasts;
        in.interactable = g->interactable;
      } else {
        in.alpha *= a;
        in.blocksRaycasts = in.blocksRaycasts && g->blocksRaycasts;
        in.interactable = in.interactable && g->interactable;
      }
    }
  }

  // The rectangle's screen corners; false when the camera cannot see all of them (one is behind
  // its near plane).
  bool Corners(const Transform& t, const Rect& r, std::array<Vector2, 4>& out) const {
    // One corner and the two edges out of it, since the mapping is affine.
    const Matrix4x4& m = t.LocalToWorldMatrix();
    const Vector3 c0 = m.MultiplyPoint3x4(Vector3(r.xMin(), r.yMin(), 0));
    const Vector3 ex = m.MultiplyVector(Vector3(r.xMax() - r.xMin(), 0, 0));
    const Vector3 ey = m.MultiplyVector(Vector3(0, r.yMax() - r.yMin(), 0));
    if (!camera) {
      const Vector2 o(c0.x, c0.y), x(ex.x, ex.y), y(ey.x, ey.y);
      out = {o, o + y, o + x + y, o + x};
      return true;
    }
    const Vector3 world[4] = {c0, c0 + ey, c0 + ex + ey, c0 + ex};
    for (int i = 0; i < 4; ++i) {
      const Vector3 s = camera->WorldToScreenPoint(world[i]);
      if (!(s.z >= camera->nearClipPlane)) return false;
      out[static_cast<size_t>(i)] = Vector2(s.x, s.y);
    }
    return true;
  }

  static Rect Bounds(const std::array<Vector2, 4>& c) {
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const Vector2& p : c) {
      x0 = Mathf::Min(x0, p.x);
      y0 = Mathf::Min(y0, p.y);
      x1 = Mathf::Max(x1, p.x);
      y1 = Mathf::Max(y1, p.y);
    }
    return Rect::MinMaxRect(x0, y0, x1, y1);
  }

  Rect ScreenBounds(const Transform& t, const Rect& r) const {
    std::array<Vector2, 4> c;
    return Corners(t, r, c) ? Bounds(c) : Rect{};
  }

  void AddItem(const UiParts::GraphicPart& part, const RectTransform& rt, const Transform& t, const Rect& rect,
               const Inherited& in, bool visible) {
    const Graphic& g = *part.graphic;
    if (probe) {
      Probe(g, rt, t, rect, in);
      return;
    }
    UIDrawItem item;
    item.graphic = &g;
    item.image = part.image;
    item.text = part.text;
    item.kind = item.image ? UIDrawItem::Kind::Image : (item.text ? UIDrawItem::Kind::Text : UIDrawItem::Kind::Rect);
    item.rectTransform = &rt;
    if (!Corners(t, rect, item.corners)) return;
    item.bounds = Bounds(item.corners);
    item.worldSpace = camera != nullptr;
    Color c = g.color * g.TintColor(in.interactable);
    c.a *= in.alpha * g.GetRendererAlpha();
    item.color = c;
    item.clipped = in.clipped;
    item.clip = in.clip;
    item.sortingOrder = layers[in.layer].sortingOrder;
    item.pixelsPerUnit = t.GetLossyScale().x;
    if (camera && rect.width > 0) item.pixelsPerUnit = (item.corners[3] - item.corners[0]).Magnitude() / rect.width;
    item.visible = visible;
    bool reversed = false;
    if (in.ignoreReversed) reversed = (t.GetRotation() * Vector3::forward()).z <= 0.0f;
    item.raycastable = g.raycastTarget && in.blocksRaycasts && in.raycaster && !reversed;
    item.interactable = in.interactable;
    layers[in.layer].items.push_back(item);
  }

  // AddItem for a probing walk: the same items counted, the same ones taking presses.
  void Probe(const Graphic& g, const RectTransform& rt, const Transform& t, const Rect& rect, const Inherited& in) {
    bool raycastable = g.raycastTarget && in.blocksRaycasts && in.raycaster;
    if (raycastable && in.ignoreReversed) raycastable = !((t.GetRotation() * Vector3::forward()).z <= 0.0f);
    Layer& layer = layers[in.layer];
    if (!raycastable) {
      // Only a world-space element can be left out (a corner behind the camera); none takes presses.
      std::array<Vector2, 4> corners;
      if (!camera || Corners(t, rect, corners)) ++layer.count;
      return;
    }
    UIDrawItem item;
    if (!Corners(t, rect, item.corners)) return;
    item.graphic = &g;
    item.rectTransform = &rt;
    item.bounds = Bounds(item.corners);
    item.worldSpace = camera != nullptr;
    item.clipped = in.clipped;
    item.clip = in.clip;
    item.sortingOrder = layer.sortingOrder;
    item.raycastable = true;
    item.interactable = in.interactable;
    if (UIDrawList::Hits(item, *probe)) {
      layer.hitIndex = layer.count;
      layer.hit = item;
    }
    ++layer.count;
  }
};

// Where an object sits among all loaded scenes, for ordering root canvases with equal sorting orders.
std::vector<int> HierarchyPath(Game& game, const Transform& t) {
  std::vector<int> path;
  const Transform* top = &t;
  for (const Transform* p = &t; p; p = p->GetParent()) {
    path.push_back(p->GetSiblingIndex());
    top = p;
  }
  int sceneIndex = 0;
  const std::vector<Scene*> scenes = game.LoadedScenes();
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == top->GetGameObject()->GetScene()) sceneIndex = static_cast<int>(i);
  path.push_back(sceneIndex);
  std::reverse(path.begin(), path.end());
  return path;
}

// The world-space canvases the camera sees, farthest first, each turned to the camera when it asks.
void WorldCanvases(const std::vector<Canvas*>& canvases, const Camera& camera, std::vector<Canvas*>& out) {
  out.clear();
  const Transform& eye = *camera.GetTransform();
  std::vector<std::pair<float, Canvas*>> byDistance;
  for (Canvas* c : canvases) {
    if (c->renderMode != RenderMode::WorldSpace || !c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
    if (c->faceCamera) c->GetTransform()->SetRotation(eye.GetRotation());
    const float along = Vector3::Dot(c->GetTransform()->GetPosition() - eye.GetPosition(), eye.Forward());
    byDistance.emplace_back(along, c);
  }
  std::stable_sort(byDistance.begin(), byDistance.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [d, c] : byDistance) out.push_back(c);
}

// Walks the game's canvases in drawing order; layers are left sorted bottom first. False when
// the game has no UI.
bool Walk(Game& game, Walker& w) {
  EventSystem* es = game.FindSystem<EventSystem>();
  if (!es) return false;
  // Most frames have one or two screen canvases: their place in the hierarchy is only worked out
  // when there is an order to settle.
  const std::vector<Canvas*> canvases = es->Canvases();
  std::vector<Canvas*> roots;
  for (Canvas* c : canvases)
    if (c->renderMode != RenderMode::WorldSpace && c->IsActiveAndEnabled() && c->IsRootCanvas()) roots.push_back(c);
  if (roots.size() > 1) {
    std::vector<std::pair<std::vector<int>, Canvas*>> byPath;
    byPath.reserve(roots.size());
    for (Canvas* c : roots) byPath.emplace_back(HierarchyPath(game, *c->GetTransform()), c);
    std::sort(byPath.begin(), byPath.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < roots.size(); ++i) roots[i] = byPath[i].second;
  }
  w.layers.reserve(roots.size() + 4);

  // World canvases share the lowest layer, under every screen canvas whatever its sorting order.
  if (const Camera* camera = Camera::Main(game)) {
    std::vector<Canvas*> world;
    WorldCanvases(canvases, *camera, world);
    w.camera = camera;
    for (Canvas* canvas : world) w.WalkRoot(*canvas);
    w.camera = nullptr;
  }
  const size_t worldLayers = w.layers.size();
  for (Canvas* canvas : roots) w.WalkRoot(*canvas);
  std::stable_sort(w.layers.begin() + static_cast<std::ptrdiff_t>(worldLayers), w.layers.end(),
                   [](const Layer& a, const Layer& b) { return a.sortingOrder < b.sortingOrder; });
  return true;
}

}  // namespace

void UIDrawList::Build(Game& game, std::vector<UIDrawItem>& out) {
  out.clear();
  Walker w;
  if (!Walk(game, w)) return;
  size_t total = 0;
  for (const Layer& layer : w.layers) total += layer.items.size();
  out.reserve(total);
  for (Layer& layer : w.layers)
    for (UIDrawItem& item : layer.items) {
      item.depth = static_cast<int>(out.size());
      out.push_back(item);
    }
}

bool UIDrawList::Topmost(Game& game, Vector2 screenPoint, UIDrawItem& hit) {
  Walker w;
  w.probe = &screenPoint;
  if (!Walk(game, w)) return false;
  int below = 0;
  const UIDrawItem* top = nullptr;
  int topDepth = -1;
  for (const Layer& layer : w.layers) {
    if (layer.hitIndex >= 0) {
      top = &layer.hit;
      topDepth = below + layer.hitIndex;
    }
    below += layer.count;
  }
  if (!top) return false;
  hit = *top;
  hit.depth = topDepth;
  return true;
}

bool UIDrawList::Hits(const UIDrawItem& item, Vector2 p) {
  if (!item.raycastable || !item.rectTransform) return false;
  if (item.clipped && !item.clip.Contains(p)) return false;
  constexpr float slack = 1e-3f;  // the exact test below decides edges
  if (p.x < item.bounds.xMin() - slack || p.x > item.bounds.xMax() + slack || p.y < item.bounds.yMin() - slack ||
      p.y > item.bounds.yMax() + slack)
    return false;
  return RectTransformUtility::RectangleContainsScreenPoint(*item.rectTransform, p);
}

}  // namespace bh
