#pragma once
// Per-event callbacks on one UI element, for panels that only need to know when they are
// pressed, released, tapped or dragged. Scene files list entries (an event kind and calls by
// name); code adds listeners for an event kind (a copy of the trigger keeps the entries, not the
// listeners). The trigger answers only for the kinds it has
// callbacks for, so a trigger listening for presses does not swallow drags meant for a scroll
// view above it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameEvent.h"
#include "platform/ui/EventHandlers.h"

namespace bh {

struct EventTriggerEntry {
  EventTriggerType eventID = EventTriggerType::PointerClick;
  /// Calls by name, SendMessage-style on each target object.
  std::vector<EventCall> calls;

  static void DescribeFields(FieldBuilder<EventTriggerEntry>& f) {
    f("eventID", &EventTriggerEntry::eventID)("calls", &EventTriggerEntry::calls);
  }
};

class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IInitializePotentialDragHandler,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler,
                           public IDropHandler {
  BH_COMPONENT(EventTrigger, Component)

 public:
  using ListenerId = uint64_t;
  using Callback = std::function<void(PointerEventData&)>;

  std::vector<EventTriggerEntry> triggers;

  ListenerId AddListener(EventTriggerType type, Callback callback);
  void RemoveListener(ListenerId id);
  /// Removes the listeners added by code; the authored entries stay.
  void RemoveAllListeners();

  bool HandlesEvent(EventTriggerType type) const override;

  void OnPointerEnter(PointerEventData& e) override { Raise(EventTriggerType::PointerEnter, e); }
  void OnPointerExit(PointerEventData& e) override { Raise(EventTriggerType::PointerExit, e); }
  void OnPointerDown(PointerEventData& e) override { Raise(EventTriggerType::PointerDown, e); }
  void OnPointerUp(PointerEventData& e) override { Raise(EventTriggerType::PointerUp, e); }
  void OnPointerClick(PointerEventData& e) override { Raise(EventTriggerType::PointerClick, e); }
  void OnInitializePotentialDrag(PointerEventData& e) override { Raise(EventTriggerType::InitializePotentialDrag, e); }
  void OnBeginDrag(PointerEventData& e) override { Raise(EventTriggerType::BeginDrag, e); }
  void OnDrag(PointerEventData& e) override { Raise(EventTriggerType::Drag, e); }
  void OnEndDrag(PointerEventData& e) override { Raise(EventTriggerType::EndDrag, e); }
  void OnDrop(PointerEventData& e) override { Raise(EventTriggerType::Drop, e); }

  static void DescribeFields(FieldBuilder<EventTrigger>& f) { f("triggers", &EventTrigger::triggers); }

 private:
  void Raise(EventTriggerType type, PointerEventData& e);

  struct Listener {
    ListenerId id;
    EventTriggerType type;
    Callback fn;
  };
  // Listeners belong to the code that added them; a copy starts without.
  struct Listeners : std::vector<Listener> {
    Listeners() = default;
    Listeners(const Listeners&) : std::vector<Listener>() {}
    Listeners& operator=(const Listeners&) { return *this; }
  };
  Listeners listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace bh
