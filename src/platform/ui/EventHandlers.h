#pragma once
// Interfaces a component implements to receive UI pointer events. The event system finds the
// receiver by walking up from the element under the pointer to the first object with an active,
// enabled component implementing the interface, and calls every such component on that object:
//
//   class Trackpad : public bh::Component, public bh::IPointerDownHandler, public bh::IPointerUpHandler {
//     BH_COMPONENT(Trackpad, bh::Component)
//    public:
//     void OnPointerDown(bh::PointerEventData&) override { isPointerDown = true; }
//     void OnPointerUp(bh::PointerEventData&) override { isPointerDown = false; }
//   };
#include "platform/ui/PointerEventData.h"

namespace bh {

/// Common base of the handler interfaces.
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
  /// Whether this handler takes events of that kind; a component implementing many interfaces
  /// (an event trigger) answers only for the kinds it has callbacks for, so it does not capture
  /// drags or clicks meant for an object above it.
  virtual bool HandlesEvent(EventTriggerType) const { return true; }
};

class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::PointerEnter;
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::PointerExit;
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::PointerDown;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::PointerUp;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::PointerClick;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
/// Sent when a press lands on a drag receiver, before any drag begins.
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::InitializePotentialDrag;
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::BeginDrag;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::Drag;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::EndDrag;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
/// Sent to the object under the pointer when a drag ends over it.
class IDropHandler : public virtual IEventSystemHandler {
 public:
  static constexpr EventTriggerType kEvent = EventTriggerType::Drop;
  virtual void OnDrop(PointerEventData& eventData) = 0;
};

}  // namespace bh
