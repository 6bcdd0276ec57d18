#pragma once
// What the event system tells a UI handler about one pointer (a finger, or the mouse through
// finger 0): where it is, what it pressed, what it drags.
#include <cstdint>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace bh {

class Graphic;

/// The kinds of UI events (numbered as scene files of the familiar editor number them).
enum class EventTriggerType : uint8_t {
  PointerEnter = 0,
  PointerExit = 1,
  PointerDown = 2,
  PointerUp = 3,
  PointerClick = 4,
  Drag = 5,
  Drop = 6,
  Scroll = 7,
  UpdateSelected = 8,
  Select = 9,
  Deselect = 10,
  Move = 11,
  InitializePotentialDrag = 12,
  BeginDrag = 13,
  EndDrag = 14,
  Submit = 15,
  Cancel = 16,
};

/// The topmost UI element under a screen point.
struct RaycastResult {
  Handle<GameObject> gameObject;
  Handle<Graphic> graphic;
  Vector2 screenPosition;
  /// Place in the overall draw order (higher is drawn later, on top); -1 when nothing was hit.
  int depth = -1;
  int sortingOrder = 0;
  GameObject* GetGameObject() const { return gameObject.Get(); }
  bool IsValid() const { return gameObject.Get() != nullptr; }
};

struct PointerEventData {
  /// The finger id of the touch (the primary pointer is the touch that drives the mouse).
  int pointerId = 0;
  /// Screen position in pixels from the bottom-left.
  Vector2 position;
  /// Movement since the previous frame.
  Vector2 delta;
  /// Where the press began.
  Vector2 pressPosition;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  /// The object under the pointer that last received an enter event.
  Handle<GameObject> pointerEnter;
  /// The object that took the press (its down handler ran, or it handles clicks).
  Handle<GameObject> pointerPress;
  /// The raycast target hit by the press, whether or not it handles anything.
  Handle<GameObject> rawPointerPress;
  /// The object that receives drag events for this press.
  Handle<GameObject> pointerDrag;
  /// The press can still become a click (no drag took it over).
  bool eligibleForClick = false;
  bool dragging = false;
  /// Drags start only after the pointer moved the event system's drag threshold; a handler can
  /// turn this off in its potential-drag event (sliders follow the finger at once).
  bool useDragThreshold = true;
  /// Presses in quick succession on the same object.
  int clickCount = 0;
  /// Real time of the last press.
  double clickTime = 0.0;
  /// The press began over a UI raycast target: the touch belongs to the UI.
  bool pressStartedOverUI = false;
  /// A handler marked the event as used.
  bool used = false;

  void Use() { used = true; }
  GameObject* GetPointerPress() const { return pointerPress.Get(); }
  GameObject* GetPointerDrag() const { return pointerDrag.Get(); }
  GameObject* GetPointerEnter() const { return pointerEnter.Get(); }
  bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
};

}  // namespace bh

BH_ENUM_NAMES(bh::EventTriggerType, {"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2}, {"PointerUp", 3},
              {"PointerClick", 4}, {"Drag", 5}, {"Drop", 6}, {"Scroll", 7}, {"UpdateSelected", 8}, {"Select", 9},
              {"Deselect", 10}, {"Move", 11}, {"InitializePotentialDrag", 12}, {"BeginDrag", 13}, {"EndDrag", 14},
              {"Submit", 15}, {"Cancel", 16});
