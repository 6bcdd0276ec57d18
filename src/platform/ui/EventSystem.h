#pragma once
// Routes touches to the UI. At the start of every frame, right after the input service, each
// touch of the frame is hit-tested against the canvases (the topmost element that is a raycast
// target, see UIDrawList) and delivered to the handler interfaces of EventHandlers.h:
//   - a press sends PointerDown to the first object from the hit element upwards that handles
//     it (that object takes the press; if none handles downs, the first that handles clicks);
//   - a release sends PointerUp to the object that took the press, then PointerClick when the
//     release is over the same object and no drag took the press over;
//   - movement past pixelDragThreshold starts a drag on the first object upwards that handles
//     drags (BeginDrag, Drag each move, EndDrag on release, Drop on what lies under the
//     release). When another object than the pressed one takes the drag, the press ends there
//     (PointerUp, no click); an object dragging what it pressed keeps its click;
//   - PointerEnter/PointerExit follow the objects under a finger while it is down, and under the
//     hovering pointer while no finger is down.
// Layout groups are laid out first, so presses land where the rectangles are drawn.
// UI handlers therefore run before the Start and Update calls of the frame: a component's
// Update sees the press of a touch in the same frame the touch Began.
//
// The game asks whether a touch belongs to the UI with IsPointerOverGameObject and
// PressedOverGameObject. The service is added on first use (by the first canvas).
#include <map>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/UIDrawList.h"

namespace bh {

class Canvas;
class Game;
class GameObject;
class RectTransform;

class EventSystem final : public GameSystem {
 public:
  explicit EventSystem(Game& game);
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  /// The game's event system, added on first use (with the input service).
  static EventSystem& Of(Game& game);
  /// The event system of the game running on this thread.
  static EventSystem& Get();

  /// While disabled, touches reach no UI handler (presses in progress are released silently).
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Pixels a press must travel before it becomes a drag [Limits: >= 0].
  int pixelDragThreshold = 10;

  // ---- is this pointer on the UI? ----
  /// A raycast target lies under the primary pointer (its touch, or where the pointer was last seen).
  bool IsPointerOverGameObject() const;
  /// A raycast target lies under that finger this frame (false when the finger is not down).
  bool IsPointerOverGameObject(int pointerId) const;
  /// The finger's press began over a raycast target: the touch was taken by the UI.
  bool PressedOverGameObject(int pointerId) const;
  /// The topmost raycast target under the pointer is 'rect's object or one of its descendants.
  /// pointerId -1 is the primary pointer.
  bool IsPointerOver(const RectTransform& rect, int pointerId = -1) const;
  /// The topmost raycast target under the pointer (-1: primary), or null.
  GameObject* PointerOverObject(int pointerId = -1) const;
  /// The event data of a finger that is down this frame, or null.
  const PointerEventData* GetPointer(int pointerId) const;

  // ---- hit testing ----
  /// Every raycast target under a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
  /// The topmost raycast target under a screen point (invalid when none).
  RaycastResult Raycast(Vector2 screenPoint) const;

  /// What Raycast keeps between hit tests (for tests and benchmarks to see it at work).
  const UIProbeCache& ProbeCache() const { return probeCache_; }

  /// The canvases enabled in the game (root and nested).
  std::vector<Canvas*> Canvases() const;

  void BeginFrame() override;
  /// Just after the input service.
  int Order() const override { return -190; }

  /// Lays out again, then the renderer draws.
  void EndFrame() override;

  // Used by Canvas, layout groups and content size fitters.
  void RegisterCanvas(Canvas& canvas);
  void UnregisterCanvas(Canvas& canvas);
  void RegisterLayout(Component& controller);
  void UnregisterLayout(Component& controller);
  std::vector<Component*> LayoutControllers() const;

 private:
  void ProcessTouch(PointerEventData& p, int phase);
  void Press(PointerEventData& p, GameObject* over);
  void Release(PointerEventData& p, GameObject* over);
  void Drag(PointerEventData& p);
  void EnterExit(PointerEventData& p, GameObject* newEnter);
  void CancelAll();
  const RaycastResult& HoverResult() const;

  Game& game_;
  bool enabled_ = true;
  std::vector<Handle<Canvas>> canvases_;
  std::vector<Handle<Component>> layouts_;
  // The primary pointer while no finger is down (mouse hover on the desktop): enter and exit only.
  PointerEventData hoverPointer_;
  std::map<int, PointerEventData> pointers_;
  Handle<GameObject> lastPressed_;
  // The primary pointer's hit when no finger is down, worked out once per frame on demand.
  mutable int hoverFrame_ = -1;
  mutable Vector2 hoverPosition_;
  mutable RaycastResult hover_;
  mutable std::vector<UIDrawItem> scratch_;  // reused by hit tests, which run several times a frame
  mutable UIProbeCache probeCache_;          // what the last hit test learnt of the screen canvases
};

}  // namespace bh
