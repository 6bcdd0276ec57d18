#pragma once
// An event a scene can author: calls bound in content (an object and a method name, with an
// optional argument) plus listeners added by code. Raising it calls the bound methods on every
// component of the target object that has them, then the code listeners, in the order added.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace bh {

/// One authored call: SendMessage-style on the target object's components.
struct EventCall {
  Handle<GameObject> target;
  std::string method;
  /// Optional argument; which one is used follows 'argument' ("none", "int", "float", "string", "bool").
  std::string argument = "none";
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  bool boolValue = false;

  MethodArg Arg() const {
    if (argument == "int") return intValue;
    if (argument == "float") return floatValue;
    if (argument == "string") return stringValue;
    if (argument == "bool") return boolValue;
    return {};
  }
  static void DescribeFields(FieldBuilder<EventCall>& f) {
    f("target", &EventCall::target)("method", &EventCall::method)("argument", &EventCall::argument)(
        "intValue", &EventCall::intValue)("floatValue", &EventCall::floatValue)("stringValue", &EventCall::stringValue)(
        "boolValue", &EventCall::boolValue);
  }
};

class GameEvent {
 public:
  using ListenerId = uint64_t;

  std::vector<EventCall> calls;

  ListenerId AddListener(std::function<void()> listener) {
    ListenerId id = nextId_++;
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
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke() const {
    for (const EventCall& c : calls)
      if (GameObject* go = c.target.Get()) go->SendMessage(c.method, c.Arg());
    auto copy = listeners_;  // a listener may remove itself
    for (auto& l : copy) l.fn();
  }

  static void DescribeFields(FieldBuilder<GameEvent>& f) { f("calls", &GameEvent::calls); }

 private:
  struct Listener {
    ListenerId id;
    std::function<void()> fn;
  };
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
};

}  // namespace bh
