#include "platform/ui/UIDrawList.h"

#include <algorithm>
#include <bit>
#include <limits>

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
  // An index and not a pointer, because adding a layer may move the vector's storage.
  size_t layer = 0;
  Rect parentRect;
};

// An item that takes presses, with its place in its layer.
struct Target {
  int index = 0;
  UIDrawItem item;
};

struct Layer {
  int sortingOrder = 0;
  std::vector<UIDrawItem> items;
  // When only probing for the topmost hit: the items the layer holds, and the last of them
  // (the one drawn on top) under the probe, with its place in the layer (-1: none).
  int count = 0;
  int hitIndex = -1;
  UIDrawItem hit;
  // When a probe's findings are kept: every item of the layer that takes presses.
  std::vector<Target> targets;
};

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// The switches and fields a probing walk reads from one element, besides its place in the
// hierarchy and its pose: which of its graphics are drawn and take presses, what its canvas,
// raycaster, groups and masks decide, and its rectangle. Given to 'put' as plain words, so two
// readings compare exactly.
template <class Put>
void ProbeInputs(const GameObject& go, const RectTransform* rt, const UiParts* uiParts, Put& put) {
  auto groups = [&](const std::vector<CanvasGroup*>& list) {
    for (const CanvasGroup* g : list)
      put(uint32_t{g->IsEnabled()} | uint32_t{g->ignoreParentGroups} << 1 | uint32_t{g->blocksRaycasts} << 2 |
          uint32_t{g->interactable} << 3);
  };
  if (!rt) {
    groups(go.GetComponents<CanvasGroup>());
    return;
  }
  const UiParts& parts = *uiParts;
  if (const Canvas* c = parts.canvas) {
    put(uint32_t{c->IsEnabled()} | uint32_t{c->overrideSorting} << 1);
    put(static_cast<uint32_t>(c->sortingOrder));
  }
  if (const GraphicRaycaster* gr = parts.raycaster)
    put(uint32_t{gr->IsEnabled()} | uint32_t{gr->ignoreReversedGraphics} << 1);
  groups(parts.groups);
  for (Vector2 v : {rt->GetAnchorMin(), rt->GetAnchorMax(), rt->GetPivot(), rt->GetSizeDelta()}) {
    put(std::bit_cast<uint32_t>(v.x));
    put(std::bit_cast<uint32_t>(v.y));
  }
  put(uint32_t{rt->InStep()} | uint32_t{parts.mask && parts.mask->IsEnabled()} << 1 |
      uint32_t{parts.rectMask && parts.rectMask->IsEnabled()} << 2);
  for (const UiParts::GraphicPart& g : parts.graphics)
    put(uint32_t{g.graphic->IsActiveAndEnabled()} | uint32_t{g.graphic->raycastTarget} << 1);
}

// Keeps the words of a reading.
struct InputWriter {
  std::vector<uint32_t>& out;
  void operator()(uint32_t word) { out.push_back(word); }
};

// Compares a reading with one kept before.
struct InputChecker {
  const uint32_t* at;
  const uint32_t* end;
  bool same = true;
  void operator()(uint32_t word) {
    if (at == end || *at != word) same = false;
    if (at != end) ++at;
  }
  bool Same() const { return same && at == end; }
};

// Controls name the graphic they tint; keep that link current even when set by a field.
void LinkTints(const UiParts& parts) {
  for (Selectable* s : parts.selectables)
    if (Graphic* g = s->targetGraphic.Get(); g && s->IsActiveAndEnabled() && g->GetTintSource() != s)
      g->SetTintSource(s);
}

}  // namespace

struct UIProbeCache::State {
  // One element the screen canvases' walk reached, in the order it reached them.
  struct Node {
    const Transform* transform = nullptr;
    const RectTransform* rect = nullptr;  // null: not a UI element
    const UiParts* parts = nullptr;       // its parts, found while its component list stays the same
    uint64_t componentsRevision = 0;
    uint32_t poseRevision = 0;
    uint32_t parent = kNone;    // the parent's node; none for a root canvas
    uint32_t sibling = 0;       // place among the parent's children (for a root: which root)
    uint32_t children = kNone;  // how many children were walked; none when they were not
    uint32_t inputsBegin = 0, inputsEnd = 0;
    bool active = false;
    bool posed = false;  // its pose decides a hit (a graphic that may take presses) or a clip
    bool tints = false;  // the walk kept its controls' tint links
  };
  struct Root {
    const Canvas* canvas = nullptr;
    int sortingOrder = 0;
    Rect parentRect;
  };
  struct KeptLayer {
    int sortingOrder = 0;
    int count = 0;
    std::vector<Target> targets;
  };
  bool valid = false;
  std::vector<Root> roots;
  std::vector<Node> nodes;
  std::vector<uint32_t> inputs;
  std::vector<KeptLayer> layers;
  int reused = 0;
  int walked = 0;

  void Clear() {
    valid = false;
    roots.clear();
    nodes.clear();
    inputs.clear();
    layers.clear();
  }

  // Whether everything the last walk read from the screen canvases 'live' still holds; keeps the
  // tint links the walk would have kept on the way.
  bool StillHolds(const std::vector<Canvas*>& live) {
    if (!valid || live.size() != roots.size()) return false;
    for (size_t i = 0; i < live.size(); ++i) {
      if (live[i] != roots[i].canvas) return false;
      Canvas& c = *live[i];
      c.EnsureCurrent();
      const RectTransform* rt = RectTransform::Of(*c.GetGameObject());
      if (c.sortingOrder != roots[i].sortingOrder || !(roots[i].parentRect == (rt ? rt->ParentRect() : Rect{})))
        return false;
    }
    for (const Node& n : nodes) {
      // Parents come before their children, so the live parent is already known to be the one
      // walked, with as many children.
      const Transform* t =
          n.parent == kNone ? live[n.sibling]->GetTransform() : nodes[n.parent].transform->Children()[n.sibling];
      if (t != n.transform) return false;
      // A revision no other object's component list ever had: also tells a new object that took
      // a destroyed one's place.
      const GameObject& go = *t->GetGameObject();
      if (go.ComponentsRevision() != n.componentsRevision || go.ActiveInHierarchy() != n.active) return false;
      if (!n.active) continue;
      if (n.children != kNone && t->Children().size() != n.children) return false;
      if (n.posed && t->PoseRevision() != n.poseRevision) return false;
      InputChecker check{inputs.data() + n.inputsBegin, inputs.data() + n.inputsEnd};
      ProbeInputs(go, n.rect, n.parts, check);
      if (!check.Same()) return false;
      if (n.tints) LinkTints(*n.parts);
    }
    return true;
  }
};

UIProbeCache::UIProbeCache() : state_(std::make_unique<State>()) {}
UIProbeCache::~UIProbeCache() = default;
int UIProbeCache::Reused() const { return state_->reused; }
int UIProbeCache::Walked() const { return state_->walked; }

namespace {

class Walker {
 public:
  std::vector<Layer> layers;
  /// Set while a world-space canvas is walked: the camera that sees it.
  const Camera* camera = nullptr;
  /// Set when the walk only looks for what lies under this screen point: items are counted, not
  /// kept, and only what a hit test reads is worked out. The walk itself (and what it brings up
  /// to date on the way) is the same as for drawing.
  const Vector2* probe = nullptr;
  /// Set while a probe's walk of the screen canvases is kept for the probes after it.
  UIProbeCache::State* record = nullptr;

  void WalkRoot(Canvas& canvas) {
    canvas.EnsureCurrent();
    Inherited in;
    if (camera) in.raycaster = false;
    in.layer = NewLayer(canvas.sortingOrder);
    if (RectTransform* rt = RectTransform::Of(*canvas.GetGameObject())) in.parentRect = rt->ParentRect();
    uint32_t root = 0;
    if (record) {
      root = static_cast<uint32_t>(record->roots.size());
      record->roots.push_back({&canvas, canvas.sortingOrder, in.parentRect});
    }
    Visit(*canvas.GetTransform(), in, true, kNone, root);
  }

 private:
  size_t NewLayer(int order) {
    layers.push_back(Layer{order, {}});
    return layers.size() - 1;
  }

  // The kept node of an element reached by a recorded walk (kNone when the walk is not recorded).
  uint32_t Reached(const Transform& t, const GameObject& go, uint32_t parent, uint32_t sibling) {
    if (!record) return kNone;
    UIProbeCache::State::Node n;
    n.transform = &t;
    n.componentsRevision = go.ComponentsRevision();
    n.active = go.ActiveInHierarchy();
    n.parent = parent;
    n.sibling = sibling;
    n.inputsBegin = n.inputsEnd = static_cast<uint32_t>(record->inputs.size());
    record->nodes.push_back(n);
    return static_cast<uint32_t>(record->nodes.size() - 1);
  }

  // Keeps what the walk read from a reached element, once it has been brought up to date.
  void Read(uint32_t node, const Transform& t, const GameObject& go, const RectTransform* rt, bool posed, bool tints) {
    if (node == kNone) return;
    UIProbeCache::State::Node& n = record->nodes[node];
    n.rect = rt;
    n.parts = rt ? &rt->Parts() : nullptr;
    n.posed = posed;
    n.tints = tints;
    n.poseRevision = t.PoseRevision();
    n.inputsBegin = static_cast<uint32_t>(record->inputs.size());
    InputWriter write{record->inputs};
    ProbeInputs(go, rt, n.parts, write);
    n.inputsEnd = static_cast<uint32_t>(record->inputs.size());
  }

  void VisitChildren(Transform& t, const Inherited& in, uint32_t node) {
    if (node != kNone) record->nodes[node].children = static_cast<uint32_t>(t.Children().size());
    uint32_t sibling = 0;
    for (Transform* child : t.Children()) Visit(*child, in, false, node, sibling++);
  }

  void Visit(Transform& t, Inherited in, bool isRoot, uint32_t parent, uint32_t sibling) {
    GameObject& go = *t.GetGameObject();
    const uint32_t node = Reached(t, go, parent, sibling);
    if (!go.ActiveInHierarchy()) return;
    RectTransform* rt = RectTransform::Of(go);
    if (!rt) {
      // Not a UI element (a plain grouping object): only its groups count; its children lay
      // themselves out against no parent rectangle.
      ApplyGroups(go.GetComponents<CanvasGroup>(), in);
      Read(node, t, go, nullptr, false, false);
      in.parentRect = Rect{};
      VisitChildren(t, in, node);
      return;
    }
    const UiParts& parts = rt->Parts();

    if (Canvas* canvas = parts.canvas) {
      if (!isRoot) {
        if (!canvas->IsEnabled()) {  // a disabled canvas hides its tree
          Read(node, t, go, rt, false, false);
          return;
        }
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
    LinkTints(parts);

    const bool masking = parts.mask && parts.mask->IsEnabled();
    bool posed = false;
    for (const UiParts::GraphicPart& g : parts.graphics)
      if (g.graphic->IsActiveAndEnabled()) {
        posed = posed || (g.graphic->raycastTarget && in.blocksRaycasts && in.raycaster);
        AddItem(g, *rt, t, myRect, in, !(masking && !parts.mask->showMaskGraphic));
      }

    if (masking || (parts.rectMask && parts.rectMask->IsEnabled())) {
      const Rect screen = ScreenBounds(t, myRect);
      in.clip = in.clipped ? Rect::Intersect(in.clip, screen) : screen;
      in.clipped = true;
      posed = true;
    }
    Read(node, t, go, rt, posed, true);
    in.parentRect = myRect;
    VisitChildren(t, in, node);
  }

  // Nested groups multiply: 0.5 inside 0.5 gives 0.25. With ignoreParentGroups the result is the
  // group's own 0.5, and what it drops includes groups listed before it on the same object.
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
    if (record) layer.targets.push_back({layer.count, item});
    if (UIDrawList::Hits(item, *probe)) {
      layer.hitIndex = layer.count;
      layer.hit = item;
    }
    ++layer.count;
  }
};

// Where an object sits among all loaded scenes, for ordering root canvases with equal sorting orders.
std::vector<int> HierarchyPath(const std::vector<Scene*>& scenes, const Transform& t) {
  std::vector<int> path;
  const Transform* top = &t;
  for (const Transform* p = &t; p; p = p->GetParent()) {
    path.push_back(p->GetSiblingIndex());
    top = p;
  }
  int sceneIndex = 0;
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
// the game has no UI. With 'kept', a probe's walk of the screen canvases is kept there, or left
// out when what was kept still holds ('reused' tells which): the walker then holds only the
// world canvases' layers, and the kept layers follow them.
bool Walk(Game& game, Walker& w, UIProbeCache::State* kept = nullptr, bool* reused = nullptr) {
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
    const std::vector<Scene*> scenes = game.LoadedScenes();
    for (Canvas* c : roots) byPath.emplace_back(HierarchyPath(scenes, *c->GetTransform()), c);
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
  if (kept) {
    *reused = kept->StillHolds(roots);
    if (*reused) {
      ++kept->reused;
      return true;
    }
    ++kept->walked;
    kept->Clear();
    w.record = kept;
  }
  for (Canvas* canvas : roots) w.WalkRoot(*canvas);
  w.record = nullptr;
  std::stable_sort(w.layers.begin() + static_cast<std::ptrdiff_t>(worldLayers), w.layers.end(),
                   [](const Layer& a, const Layer& b) { return a.sortingOrder < b.sortingOrder; });
  if (kept) {
    for (size_t i = worldLayers; i < w.layers.size(); ++i) {
      Layer& layer = w.layers[i];
      kept->layers.push_back({layer.sortingOrder, layer.count, std::move(layer.targets)});
    }
    kept->valid = true;
  }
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

bool UIDrawList::Topmost(Game& game, Vector2 screenPoint, UIDrawItem& hit, UIProbeCache* cache) {
  Walker w;
  w.probe = &screenPoint;
  bool reused = false;
  if (!Walk(game, w, cache ? cache->state_.get() : nullptr, &reused)) return false;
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
  if (reused)
    for (const UIProbeCache::State::KeptLayer& layer : cache->state_->layers) {
      // The topmost of the layer's items that take this press.
      for (auto t = layer.targets.rbegin(); t != layer.targets.rend(); ++t)
        if (Hits(t->item, screenPoint)) {
          top = &t->item;
          topDepth = below + t->index;
          break;
        }
      below += layer.count;
    }
  if (!top) return false;
  hit = *top;
  hit.depth = topDepth;
  return true;
}

// The cheap tests come before the exact one. Neither visible nor interactable is looked at, so a
// hidden mask graphic or a disabled control can still be hit.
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
