/*
 * Turns each frame's touches into calls on UI handler components. BeginFrame refreshes canvases
 * and layouts, hit-tests each touch and passes it by phase to Press, Drag or Release, while
 * EnterExit follows what lies under the finger or the hovering pointer. These steps share one
 * PointerEventData per finger, kept in pointers_ between frames; the pointer queries read the same
 * records and fall back to a hover hit cached per frame. Receivers are found by walking up the
 * parents, and those that must last beyond a call are kept as handles, since a handler may destroy
 * objects.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Game.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RectTransform.h"

namespace bh {

namespace {

// Presses on the same object closer together than this count as one multi-click.
constexpr double kMultiClickSeconds = 0.3;

// Asks without sending anything, for choosing a click or drag receiver in advance. It applies the
// same tests as Execute, so both agree on who is a receiver.
template <class I>
bool CanHandle(const GameObject& go) {
  for (Component* c : go.GetComponents<Component>())
    if (auto* h = dynamic_cast<I*>(c); h && c->IsActiveAndEnabled() && h->HandlesEvent(I::kEvent)) return true;
  return false;
}

/// Runs 'call' on every active, enabled handler of I on 'go'; whether there was one.
template <class I, class F>
bool Execute(GameObject* go, F&& call) {
  if (!go) return false;
  // The receivers are listed before the first call, so a component added by one of them does not
  // get this event.
  std::vector<Handle<Component>> handlers;
  for (Component* c : go->GetComponents<Component>())
    if (dynamic_cast<I*>(c)) handlers.emplace_back(c);
  bool any = false;
  for (const Handle<Component>& h : handlers) {
    Component* c = h.Get();  // an earlier handler may have removed it
    // Tested right before each call, not while collecting, so a handler that an earlier one
    // disabled is skipped.
    if (!c || !c->IsActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<I*>(c);
    if (!handler->HandlesEvent(I::kEvent)) continue;
    call(*handler);
    any = true;
  }
  return any;
}

/// The first object from 'go' upwards that handles I.
template <class I>
GameObject* GetEventHandler(GameObject* go) {
  for (GameObject* g = go; g; g = g->Parent())
    if (CanHandle<I>(*g)) return g;
  return nullptr;
}

/// Runs I on the first object from 'go' upwards that handles it; that object.
template <class I, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& call) {
  // Sends while it searches: the walk goes on to the parent only if no handler on this object took
  // the event.
  for (GameObject* g = go; g; g = g->Parent())
    if (Execute<I>(g, call)) return g;
  return nullptr;
}

// An object counts as its own ancestor. A null 'go' gives false, which covers a pointer over
// nothing.
bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* go) {
  for (const GameObject* g = go; g; g = g->Parent())
    if (g == ancestor) return true;
  return false;
}

}  // namespace

EventSystem::EventSystem(Game& game) : game_(game) {}

EventSystem& EventSystem::Of(Game& game) {
  if (EventSystem* es = game.FindSystem<EventSystem>()) return *es;
  // Called for its effect: the input service exists before this system is added.
  Input::Of(game);
  return *game.AddSystem(std::make_unique<EventSystem>(game));
}

EventSystem& EventSystem::Get() { return Of(Game::Current()); }

void EventSystem::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // BeginFrame skips the touches while disabled, so presses in progress have to be ended here.
  if (!enabled_) CancelAll();
}

// ---------------------------------------------------------------- canvases

void EventSystem::RegisterCanvas(Canvas& canvas) {
  // Registering twice keeps a single entry, at its first position.
  for (const Handle<Canvas>& h : canvases_)
    if (h.Get() == &canvas) return;
  canvases_.emplace_back(&canvas);
}

void EventSystem::UnregisterCanvas(Canvas& canvas) {
  // Also drops entries whose canvas is gone; elsewhere they are only skipped.
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [&](const Handle<Canvas>& h) { return !h.Get() || h.Get() == &canvas; }),
                  canvases_.end());
}

void EventSystem::RegisterLayout(Component& controller) {
  for (const Handle<Component>& h : layouts_)
    if (h.Get() == &controller) return;
  layouts_.emplace_back(&controller);
}

void EventSystem::UnregisterLayout(Component& controller) {
  layouts_.erase(std::remove_if(layouts_.begin(), layouts_.end(),
                                [&](const Handle<Component>& h) { return !h.Get() || h.Get() == &controller; }),
                 layouts_.end());
}

// Returns a snapshot, so the registry may change while the caller loops over it.
std::vector<Component*> EventSystem::LayoutControllers() const {
  std::vector<Component*> out;
  for (const Handle<Component>& h : layouts_)
    if (Component* c = h.Get()) out.push_back(c);
  return out;
}

std::vector<Canvas*> EventSystem::Canvases() const {
  std::vector<Canvas*> out;
  out.reserve(canvases_.size());
  for (const Handle<Canvas>& h : canvases_)
    if (Canvas* c = h.Get()) out.push_back(c);
  return out;
}

// ---------------------------------------------------------------- hit testing

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
  std::vector<UIDrawItem> items;
  items.swap(scratch_);  // a handler run from here could hit-test again: never share the buffer
  UIDrawList::Build(game_, items);
  std::vector<RaycastResult> hits;
  // The list is in draw order, back to front, so reading it from the end gives the topmost first.
  // With three items i runs 2, 1, 0; an empty list is skipped.
  for (size_t i = items.size(); i-- > 0;) {
    const UIDrawItem& item = items[i];
    if (!UIDrawList::Hits(item, screenPoint)) continue;
    RaycastResult r;
    r.gameObject.Reset(item.graphic->GetGameObject());
    r.graphic.Reset(item.graphic);
    r.screenPosition = screenPoint;
    r.depth = item.depth;
    r.sortingOrder = item.sortingOrder;
    hits.push_back(r);
  }
  items.swap(scratch_);
  return hits;
}

RaycastResult EventSystem::Raycast(Vector2 screenPoint) const {
  // Every held finger is tested each frame: walk the canvases for the topmost hit only, without
  // building the draw list, and not even that while the screen canvases hold what the last test
  // found.
  RaycastResult r;
  r.screenPosition = screenPoint;
  UIDrawItem item;
  // On a miss the result carries the screen position but no object.
  if (!UIDrawList::Topmost(game_, screenPoint, item, &probeCache_)) return r;
  r.gameObject.Reset(item.graphic->GetGameObject());
  r.graphic.Reset(item.graphic);
  r.depth = item.depth;
  r.sortingOrder = item.sortingOrder;
  return r;
}

// ---------------------------------------------------------------- queries

const PointerEventData* EventSystem::GetPointer(int pointerId) const {
  // Any negative id means the primary finger. The pointer returned points into pointers_, so it
  // must not be kept beyond the frame.
  if (pointerId < 0) pointerId = Input::Of(game_).PrimaryFingerId();
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

const RaycastResult& EventSystem::HoverResult() const {
  const Vector2 at = Input::Of(game_).MousePosition();
  // Tests again in a new frame or after any move of the pointer, however small; UI that moves
  // under a resting pointer shows up in the next frame.
  if (hoverFrame_ != game_.Time().frameCount || !(hoverPosition_.x == at.x && hoverPosition_.y == at.y)) {
    hover_ = Raycast(at);
    hoverFrame_ = game_.Time().frameCount;
    hoverPosition_ = at;
  }
  return hover_;
}

GameObject* EventSystem::PointerOverObject(int pointerId) const {
  if (const PointerEventData* p = GetPointer(pointerId)) return p->pointerCurrentRaycast.GetGameObject();
  // Only the primary pointer falls back to hovering; a specific finger without a record is over
  // nothing.
  if (pointerId < 0) return HoverResult().GetGameObject();
  return nullptr;
}

bool EventSystem::IsPointerOverGameObject() const { return PointerOverObject(-1) != nullptr; }

bool EventSystem::IsPointerOverGameObject(int pointerId) const { return PointerOverObject(pointerId) != nullptr; }

bool EventSystem::PressedOverGameObject(int pointerId) const {
  const PointerEventData* p = GetPointer(pointerId);
  // Release leaves this flag set, so it still answers in the frame the finger lifts.
  return p && p->pressStartedOverUI;
}

bool EventSystem::IsPointerOver(const RectTransform& rect, int pointerId) const {
  return IsSelfOrAncestor(rect.GetGameObject(), PointerOverObject(pointerId));
}

// ---------------------------------------------------------------- frame

void EventSystem::EndFrame() {
  // Catches what changed during the frame, so that drawing uses current rectangles. Canvases come
  // first because layouts are worked out inside them.
  for (Canvas* c : Canvases()) c->EnsureCurrent();
  LayoutRebuilder::RebuildAll(game_);
}

void EventSystem::BeginFrame() {
  // Done even while disabled, since the UI is still laid out and drawn then.
  for (Canvas* c : Canvases()) c->EnsureCurrent();
  LayoutRebuilder::RebuildAll(game_);
  if (!enabled_) return;
  Input& input = Input::Of(game_);
  hoverPointer_.pointerId = -1;
  hoverPointer_.position = input.MousePosition();
  if (input.IsHovering()) {
    hoverPointer_.pointerCurrentRaycast = Raycast(hoverPointer_.position);
    EnterExit(hoverPointer_, hoverPointer_.pointerCurrentRaycast.GetGameObject());
  } else {
    EnterExit(hoverPointer_, nullptr);
  }
  for (auto it = pointers_.begin(); it != pointers_.end();) {
    // A lifted finger's record goes only at the start of a later frame, so the game can query it
    // throughout the frame of its release.
    if (!input.FindTouch(it->first))
      it = pointers_.erase(it);
    else
      ++it;
  }
  const std::vector<Touch> touches = input.Touches();  // a handler may reset the input
  for (const Touch& t : touches) {
    auto [it, created] = pointers_.try_emplace(t.fingerId);
    PointerEventData& p = it->second;
    if (t.phase == TouchPhase::Began) p = PointerEventData{};
    p.pointerId = t.fingerId;
    p.position = t.position;
    p.delta = t.deltaPosition;
    p.pointerCurrentRaycast = Raycast(t.position);
    GameObject* over = p.pointerCurrentRaycast.GetGameObject();
    switch (t.phase) {
      case TouchPhase::Began:
        Press(p, over);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        // A finger already down when the UI appeared is followed but took nothing.
        EnterExit(p, over);
        Drag(p);
        break;
      case TouchPhase::Canceled:
        p.eligibleForClick = false;  // taken away by the system: no click
        Release(p, over);
        break;
      case TouchPhase::Ended:
        Release(p, over);
        break;
    }
    (void)created;
  }
}

void EventSystem::Press(PointerEventData& p, GameObject* over) {
  p.eligibleForClick = true;
  p.delta = Vector2::zero();
  p.dragging = false;
  // Set anew for each press before any handler runs; a handler that clears it lets the drag begin
  // on the first move.
  p.useDragThreshold = true;
  p.pressPosition = p.position;
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  p.pressStartedOverUI = over != nullptr;
  EnterExit(p, over);

  GameObject* pressed =
      ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  // With no down handler the nearest click handler takes the press, so a component that handles
  // only clicks can still be clicked.
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(over);
  const double now = game_.Time().unscaledTime;
  if (pressed && lastPressed_.Get() == pressed && now - p.clickTime < kMultiClickSeconds)
    ++p.clickCount;
  else
    p.clickCount = 1;
  p.clickTime = now;
  lastPressed_.Reset(pressed);
  // Set after the down handlers have run, so they do not see this press's object here yet.
  p.pointerPress.Reset(pressed);
  p.rawPointerPress.Reset(over);

  // The drag receiver may sit above the pressed object, such as a scrolling list holding a button;
  // Drag then settles which one keeps the finger.
  GameObject* drag = GetEventHandler<IDragHandler>(over);
  p.pointerDrag.Reset(drag);
  if (drag)
    Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::Drag(PointerEventData& p) {
  GameObject* drag = p.pointerDrag.Get();
  if (!p.IsPointerMoving() || !drag) return;
  if (!p.dragging) {
    const float threshold = static_cast<float>(std::max(0, pixelDragThreshold));
    // Squared lengths save a square root. With the default of 10, a move of 6 across and 8 down
    // gives 36 + 64 = 100 and just starts a drag.
    if (!p.useDragThreshold || (p.pressPosition - p.position).SqrMagnitude() >= threshold * threshold) {
      Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
      // Set after the begin handlers, so they still see dragging as false. OnDrag follows within
      // the same call.
      p.dragging = true;
    }
  }
  if (!p.dragging) return;
  // On later moves the press is already empty, and Execute ignores null, so PointerUp is sent
  // once. An object dragging its own press skips this and stays eligible for a click.
  if (GameObject* press = p.pointerPress.Get(); press != drag) {
    // Another object took the press over as a drag: the press ends without a click.
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    p.eligibleForClick = false;
    p.pointerPress.Reset();
    p.rawPointerPress.Reset();
  }
  // Read again because the handlers above may have destroyed the object or cleared the drag.
  if ((drag = p.pointerDrag.Get())) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(p); });
}

// Order matters to handlers: PointerUp, then click or drop, then EndDrag, and the exits last.
void EventSystem::Release(PointerEventData& p, GameObject* over) {
  GameObject* press = p.pointerPress.Get();
  Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
  GameObject* clickTarget = GetEventHandler<IPointerClickHandler>(over);
  // Read again, as the up handler may have destroyed the pressed object.
  press = p.pointerPress.Get();
  // The click target is searched from the release point. If a child took the press as a down
  // handler and only its parent handles clicks, the two differ and no click is sent. A click also
  // rules out a drop.
  if (press && press == clickTarget && p.eligibleForClick)
    Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  else if (p.pointerDrag.Get() && p.dragging)
    ExecuteHierarchy<IDropHandler>(over, [&](IDropHandler& h) { h.OnDrop(p); });
  p.eligibleForClick = false;
  p.pointerPress.Reset();
  p.rawPointerPress.Reset();
  // The press is already cleared here, but dragging stays true until the end handlers have run.
  if (GameObject* drag = p.pointerDrag.Get(); drag && p.dragging)
    Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  p.dragging = false;
  p.pointerDrag.Reset();
  EnterExit(p, nullptr);
}

void EventSystem::EnterExit(PointerEventData& p, GameObject* newEnter) {
  GameObject* old = p.pointerEnter.Get();
  if (old == newEnter) return;
  // Exit what the pointer left and enter what it reached, below the deepest object holding both.
  GameObject* common = nullptr;
  // Walks up from the old object to the first one that also holds the new. Going from an icon in
  // button A to button B of the same panel exits the icon and A and enters B; the panel hears
  // nothing. If either end is null, the whole chain up to the root is told.
  if (old && newEnter)
    for (GameObject* g = old; g; g = g->Parent())
      if (IsSelfOrAncestor(g, newEnter)) {
        common = g;
        break;
      }
  for (GameObject* g = old; g && g != common; g = g->Parent())
    Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
  // Switched between the two loops: exit handlers still see the old object, enter handlers the new
  // one.
  p.pointerEnter.Reset(newEnter);
  for (GameObject* g = newEnter; g && g != common; g = g->Parent())
    Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
}

void EventSystem::CancelAll() {
  EnterExit(hoverPointer_, nullptr);
  std::map<int, PointerEventData> pointers;
  // Emptied before any handler runs, so queries made from one find no finger on record.
  pointers.swap(pointers_);
  for (auto& [id, p] : pointers) {
    p.eligibleForClick = false;
    // Releasing over nothing gives no click or drop, yet PointerUp, EndDrag and the exits still
    // reach their receivers.
    Release(p, nullptr);
  }
}

}  // namespace bh
