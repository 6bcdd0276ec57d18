/*
 * Keeps the listeners added by code under increasing ids and, when an event arrives, runs the
 * matching authored calls first and then the matching listeners in the order they were added.
 */
#include "platform/ui/EventTrigger.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace bh {

EventTrigger::ListenerId EventTrigger::AddListener(EventTriggerType type, Callback callback) {
  const ListenerId id = nextId_++;
  listeners_.push_back({id, type, std::move(callback)});
  return id;
}

void EventTrigger::RemoveListener(ListenerId id) {
  // An id that is unknown or already removed matches nothing, so the call has no effect.
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.id == id; }),
                   listeners_.end());
}

void EventTrigger::RemoveAllListeners() { listeners_.clear(); }

bool EventTrigger::HandlesEvent(EventTriggerType type) const {
  for (const EventTriggerEntry& e : triggers)
    if (e.eventID == type && !e.calls.empty()) return true;
  for (const Listener& l : listeners_)
    if (l.type == type) return true;
  return false;
}

void EventTrigger::Raise(EventTriggerType type, PointerEventData& e) {
  for (const EventTriggerEntry& entry : triggers) {
    if (entry.eventID != type) continue;
    for (const EventCall& c : entry.calls)
      if (GameObject* go = c.target.Get()) go->SendMessage(c.method, c.Arg());
  }
  // Because of the copy, a listener removed during this event still runs for it, and one added now
  // first runs at the next.
  const std::vector<Listener> copy = listeners_;  // a callback may add or remove listeners
  for (const Listener& l : copy)
    if (l.type == type) l.fn(e);
}

}  // namespace bh
