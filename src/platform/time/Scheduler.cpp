/*
 * Keeps scheduled calls in a table by id, with one priority queue for each kind of time holding
 * just due time, order and id. Invoke, After and their repeating forms end in Add, which fills the
 * table, the queue and the owner index together. Cancelling erases the table entry but leaves the
 * queue item, so RunDue looks each popped item up again before it calls anything.
 */
#include "platform/time/Scheduler.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/log/Log.h"

namespace bh {

CallbackId Scheduler::Invoke(Component& target, std::string method, float delay) {
  return AddInvoke(target, std::move(method), delay, 0.0f);
}

CallbackId Scheduler::InvokeRepeating(Component& target, std::string method, float delay, float rate) {
  // An interval of 0 marks a one-shot entry, so a repeating call cannot be stored with it.
  if (rate <= 0.0f) {
    LogError(fmt::format("InvokeRepeating {}.{}: the repeat rate must be above 0, got {}", target.GetTypeName(), method,
                         rate));
    return 0;
  }
  return AddInvoke(target, std::move(method), delay, rate);
}

CallbackId Scheduler::AddInvoke(Component& target, std::string method, float delay, float rate) {
  // Names are checked where they are scheduled, so a misspelt one is reported at once.
  if (!target.GetMethodTable().Find(method)) {
    LogError(fmt::format("Trying to Invoke method: {}.{} couldn't be called.", target.GetTypeName(), method));
    return 0;
  }
  Entry e;
  e.kind = TimeKind::Game;
  e.due = time_.time + std::max(0.0f, delay);
  e.interval = rate;
  e.method = std::move(method);
  e.owner.Reset(&target);
  // The handle goes empty when the owner is destroyed; this plain key still finds the owner's list
  // in byOwner_, which Forget needs.
  e.ownerKey = target.GetInstanceID();
  return Add(std::move(e));
}

CallbackId Scheduler::After(float delay, TimeKind kind, std::function<void()> callback, const Object* owner) {
  Entry e;
  e.kind = kind;
  e.due = Now(kind) + std::max(0.0f, delay);
  e.callback = std::move(callback);
  if (owner) {
    e.owner.Reset(owner);
    e.ownerKey = owner->GetInstanceID();
  }
  return Add(std::move(e));
}

CallbackId Scheduler::Every(float delay, float interval, TimeKind kind, std::function<void()> callback,
                            const Object* owner) {
  if (interval <= 0.0f) {
    LogError(fmt::format("Scheduler::Every: the interval must be above 0, got {}", interval));
    return 0;
  }
  CallbackId id = After(delay, kind, std::move(callback), owner);
  // After has stored a one-shot entry; setting the interval makes it repeat. RunQueue reads the
  // interval only when the call comes up, so the queue item needs no change.
  entries_[id].interval = interval;
  return id;
}

void Scheduler::DropStaleQueueItems() {
  // Cancelled calls leave their queue items behind; rebuild once they outnumber the live ones,
  // so scheduling and cancelling far-future calls cannot grow the queues without bound.
  if (gameQueue_.size() + realQueue_.size() < 1024 || gameQueue_.size() + realQueue_.size() < 2 * entries_.size())
    return;
  Queue game, real;
  uint64_t order = 0;
  std::vector<std::pair<CallbackId, const Entry*>> live(entries_.size());
  size_t i = 0;
  for (auto& [id, e] : entries_) live[i++] = {id, &e};
  // The table has no order of its own. Sorting by id makes calls with equal due times run in the
  // order they were added.
  std::sort(live.begin(), live.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // The new order numbers run from 1 to the live count, which stays below nextOrder_, so items
  // pushed later still come behind on a tie.
  for (auto& [id, e] : live) (e->kind == TimeKind::Game ? game : real).push({e->due, ++order, id});
  gameQueue_.swap(game);
  realQueue_.swap(real);
}

CallbackId Scheduler::Add(Entry entry) {
  // This must come before the push: a rebuild keeps only ids found in entries_ and would lose an
  // item queued ahead of its entry.
  DropStaleQueueItems();
  CallbackId id = nextId_++;
  QueueOf(entry.kind).push({entry.due, nextOrder_++, id});
  if (entry.ownerKey) byOwner_[entry.ownerKey].push_back(id);
  entries_.emplace(id, std::move(entry));
  return id;
}

void Scheduler::Forget(CallbackId id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (uint64_t key = it->second.ownerKey) {
    auto o = byOwner_.find(key);
    if (o != byOwner_.end()) {
      auto& ids = o->second;
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
      if (ids.empty()) byOwner_.erase(o);
    }
  }
  entries_.erase(it);  // its queue item is skipped when it comes up
}

void Scheduler::Cancel(CallbackId id) { Forget(id); }

void Scheduler::CancelOwner(const Object& owner) {
  auto o = byOwner_.find(owner.GetInstanceID());
  if (o == byOwner_.end()) return;
  // The list is moved out and the entries erased directly, because Forget would edit the list
  // while it is being walked.
  std::vector<CallbackId> ids = std::move(o->second);
  byOwner_.erase(o);
  for (CallbackId id : ids) entries_.erase(id);
}

template <class Pred>
void Scheduler::CancelOwned(uint64_t ownerKey, Pred&& shouldCancel) {
  auto o = byOwner_.find(ownerKey);
  if (o == byOwner_.end()) return;
  std::vector<CallbackId>& ids = o->second;
  // Kept ids are moved to the front in place: from 4, 7, 9 with 7 cancelled, the list becomes 4, 9
  // and is cut to length 2.
  size_t keep = 0;
  for (CallbackId id : ids) {
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    if (shouldCancel(it->second))
      entries_.erase(it);
    else
      ids[keep++] = id;
  }
  ids.resize(keep);
  if (ids.empty()) byOwner_.erase(o);
}

void Scheduler::CancelInvoke(const Component& target) {
  // Only by-name calls are matched; callbacks from After or Every with the same owner stay
  // scheduled.
  CancelOwned(target.GetInstanceID(), [](const Entry& e) { return !e.method.empty(); });
}

void Scheduler::CancelInvoke(const Component& target, std::string_view method) {
  CancelOwned(target.GetInstanceID(), [method](const Entry& e) { return e.method == method; });
}

bool Scheduler::IsInvoking(const Component& target) const {
  auto o = byOwner_.find(target.GetInstanceID());
  if (o == byOwner_.end()) return false;
  for (CallbackId id : o->second) {
    auto it = entries_.find(id);
    if (it != entries_.end() && !it->second.method.empty()) return true;
  }
  return false;
}

bool Scheduler::IsInvoking(const Component& target, std::string_view method) const {
  auto o = byOwner_.find(target.GetInstanceID());
  if (o == byOwner_.end()) return false;
  for (CallbackId id : o->second) {
    auto it = entries_.find(id);
    if (it != entries_.end() && it->second.method == method) return true;
  }
  return false;
}

void Scheduler::RunDue() {
  // The queues run one after the other, so due order holds within each kind of time but not
  // between them.
  RunQueue(gameQueue_, TimeKind::Game);
  RunQueue(realQueue_, TimeKind::Real);
}

void Scheduler::RunQueue(Queue& queue, TimeKind kind) {
  const double now = Now(kind);
  // A call that reschedules itself for a time already due runs again in this pass; the guard
  // keeps a tiny interval from spinning forever.
  int guard = 100000;
  while (!queue.empty() && queue.top().due <= now && guard-- > 0) {
    QueueItem item = queue.top();
    queue.pop();
    auto it = entries_.find(item.id);
    // The exact comparison of doubles works because both values are copies of the same computed
    // due time.
    if (it == entries_.end() || it->second.due != item.due) continue;  // cancelled or stale
    Entry& e = it->second;
    if (e.ownerKey && !e.owner.Get()) {  // owner destroyed
      Forget(item.id);
      continue;
    }
    const bool repeating = e.interval > 0.0f;
    if (repeating) {
      // With due 1.0, interval 0.5 and now 2.2, the call runs for 1.0, 1.5 and 2.0 in this pass
      // and stays queued for 2.5. Queuing before the call lets the callback cancel its own id,
      // which makes the new item stale.
      e.due += e.interval;
      queue.push({e.due, nextOrder_++, item.id});
    }
    // Everything the call needs is taken out first, since Forget or a cancel made by the callback
    // erases the entry behind e.
    std::string method = e.method;
    std::function<void()> callback = repeating ? e.callback : std::move(e.callback);
    Object* owner = e.owner.Get();
    // A one-shot call is forgotten before it runs, so inside it the id is no longer pending and
    // the method can schedule itself afresh.
    if (!repeating) Forget(item.id);
    if (!method.empty()) {
      if (auto* c = dynamic_cast<Component*>(owner)) c->CallMethod(method);
    } else if (callback) {
      callback();
    }
  }
}

}  // namespace bh
