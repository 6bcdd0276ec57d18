#pragma once
// Calls scheduled by name on components (game time) and delayed callbacks (game or real time).
// Repeating calls keep their grid: each next time is the previous due time plus the interval.
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/time/GameTime.h"

namespace bh {

class Component;

enum class TimeKind : uint8_t {
  Game,  // stretches with the time scale, frozen while it is 0
  Real,  // unaffected by the time scale
};

using CallbackId = uint64_t;

class Scheduler {
 public:
  explicit Scheduler(const GameTime& time) : time_(time) {}

  /// Calls the registered method 'method' of 'target' after 'delay' seconds of game time.
  /// An unknown method is reported now and nothing is scheduled. Returns 0 on refusal.
  CallbackId Invoke(Component& target, std::string method, float delay);
  /// As Invoke, then again every 'rate' seconds [Limits: rate > 0].
  CallbackId InvokeRepeating(Component& target, std::string method, float delay, float rate);
  void CancelInvoke(const Component& target);
  void CancelInvoke(const Component& target, std::string_view method);
  bool IsInvoking(const Component& target) const;
  bool IsInvoking(const Component& target, std::string_view method) const;

  /// Runs 'callback' after 'delay' seconds of the given kind of time. With an owner, the
  /// callback is dropped if the owner is destroyed first.
  CallbackId After(float delay, TimeKind kind, std::function<void()> callback, const Object* owner = nullptr);
  /// Runs 'callback' every 'interval' seconds, the first time after 'delay' [Limits: interval > 0].
  CallbackId Every(float delay, float interval, TimeKind kind, std::function<void()> callback,
                   const Object* owner = nullptr);
  void Cancel(CallbackId id);
  bool IsPending(CallbackId id) const { return entries_.count(id) != 0; }
  /// Drops every call and callback owned by 'owner' (called when it is destroyed).
  void CancelOwner(const Object& owner);
  size_t PendingCount() const { return entries_.size(); }

  /// Runs everything due by now, in due order.
  void RunDue();

 private:
  struct Entry {
    TimeKind kind = TimeKind::Game;
    double due = 0;
    float interval = 0;  // 0: once
    std::string method;  // by-name call when not empty
    Handle<Object> owner;
    uint64_t ownerKey = 0;  // owner's instance id, 0 without owner
    std::function<void()> callback;
  };
  struct QueueItem {
    double due;
    uint64_t order;
    CallbackId id;
    bool operator>(const QueueItem& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  using Queue = std::priority_queue<QueueItem, std::vector<QueueItem>, std::greater<QueueItem>>;

  CallbackId Add(Entry entry);
  CallbackId AddInvoke(Component& target, std::string method, float delay, float rate);
  double Now(TimeKind kind) const { return kind == TimeKind::Game ? time_.time : time_.unscaledTime; }
  Queue& QueueOf(TimeKind kind) { return kind == TimeKind::Game ? gameQueue_ : realQueue_; }
  void RunQueue(Queue& queue, TimeKind kind);
  void Forget(CallbackId id);
  void DropStaleQueueItems();
  template <class Pred>
  void CancelOwned(uint64_t ownerKey, Pred&& shouldCancel);

  const GameTime& time_;
  std::unordered_map<CallbackId, Entry> entries_;
  std::unordered_map<uint64_t, std::vector<CallbackId>> byOwner_;
  Queue gameQueue_, realQueue_;
  CallbackId nextId_ = 1;
  uint64_t nextOrder_ = 1;
};

}  // namespace bh
