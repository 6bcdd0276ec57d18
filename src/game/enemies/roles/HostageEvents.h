#pragma once
// The hostages' class-wide events as the soldiers guarding them hear them: some hostage died, or
// the hostages ran free. Kept in the game's state, so independent games never share listeners.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/core/Game.h"

namespace bh {

class HostageEvents {
 public:
  using Listener = std::function<void()>;
  enum class Kind { AnyTargetDeath, AnyRescueRun };

  static HostageEvents& Of(Game& game) { return game.State<HostageEvents>(); }

  /// Returns the subscription's id (never 0).
  uint64_t Subscribe(Kind kind, Listener listener) {
    listeners_[++lastId_] = {kind, std::move(listener)};
    return lastId_;
  }
  void Unsubscribe(uint64_t id) { listeners_.erase(id); }
  /// Calls every listener of that kind subscribed now; a listener may unsubscribe any of them.
  void Raise(Kind kind) {
    std::map<uint64_t, Entry> now = listeners_;
    for (auto& [id, entry] : now)
      if (entry.kind == kind && listeners_.count(id)) entry.listener();
  }
  size_t ListenerCount() const { return listeners_.size(); }

 private:
  struct Entry {
    Kind kind;
    Listener listener;
  };
  std::map<uint64_t, Entry> listeners_;
  uint64_t lastId_ = 0;
};

}  // namespace bh
