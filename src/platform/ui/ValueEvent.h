#pragma once
// An event that carries a value (a slider's new value, a toggle's new state): calls bound in
// content plus listeners added by code. Raising it runs the bound calls first, then the code
// listeners in the order added. A bound call without an argument of its own receives the value
// (a method taking no argument simply ignores it); one with an authored argument gets that.
// Listeners added while the event runs are called from the next raise on. A copy (of a spawned
// control) keeps the bound calls but not the listeners, which belong to the original's owners.
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/core/GameEvent.h"

namespace bh {

template <class T>
class ValueEvent {
 public:
  using ListenerId = uint64_t;

  std::vector<EventCall> calls;

  ValueEvent() = default;
  ValueEvent(const ValueEvent& o) : calls(o.calls) {}
  ValueEvent& operator=(const ValueEvent& o) {
    calls = o.calls;
    return *this;
  }

  ListenerId AddListener(std::function<void(T)> listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->id == id) {
        listeners_.erase(it);
        return;
      }
  }
  /// Removes the listeners added by code; the calls bound in content stay.
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(const T& value) const {
    for (const EventCall& c : calls) {
      GameObject* go = c.target.Get();
      if (!go) continue;
      if constexpr (std::is_constructible_v<MethodArg, T>) {
        go->SendMessage(c.method, c.argument == "none" ? MethodArg(value) : c.Arg());
      } else {
        go->SendMessage(c.method, c.Arg());
      }
    }
    auto copy = listeners_;  // a listener may add or remove listeners
    for (auto& l : copy) l.fn(value);
  }

  static void DescribeFields(FieldBuilder<ValueEvent>& f) { f("calls", &ValueEvent::calls); }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(T)> fn;
  };
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace bh
