/*
 * Runs coroutines in reusable slots: Start fills a slot and runs the routine to its first wait,
 * and the two frame passes resume it once that wait is met. A slot holds the root of a chain of
 * nested routines and its leaf, the innermost one, which is the one resumed. Suspending code
 * reports back through SetWait, SetLeaf and OnRootFinished, using the runner and slot kept in each
 * promise.
 */
#include "platform/routine/RoutineRunner.h"

#include "platform/core/Component.h"
#include "platform/log/Log.h"

namespace bh {

// ---- coroutine plumbing ----

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  // A finished nested routine passes control straight to its parent within the same resume. The
  // leaf must move first, or the next pass would resume a coroutine that has already ended.
  if (p.parent) {
    if (p.runner) p.runner->SetLeaf(p.slot, p.parent);
    return p.parent;
  }
  // Only sets a flag; Resume releases the slot after control has returned to it, so the frame is
  // not destroyed during its own suspension.
  if (p.runner) p.runner->OnRootFinished(p.slot);
  return std::noop_coroutine();
}

// The exception ends here and the coroutine goes on to its final suspend, so a parent awaiting it
// continues as after a normal end.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("Routine stopped by an exception: ") + e.what());
  } catch (...) {
    LogError("Routine stopped by an unknown exception");
  }
}

// The child takes over its parent's runner and slot, so a whole chain shares one wait and one
// handle. Returning the child starts it at once.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  promise_type& cp = child.promise();
  promise_type& pp = parent.promise();
  cp.runner = pp.runner;
  cp.slot = pp.slot;
  cp.parent = parent;
  if (pp.runner) pp.runner->SetLeaf(pp.slot, child);
  return child;
}

void WaitAwaiter::await_suspend(Routine::Handle h) noexcept {
  auto& p = h.promise();
  if (p.runner) p.runner->SetWait(p.slot, std::move(wait));
}

WaitAwaiter WaitForSeconds(float seconds) {
  WaitAwaiter a;
  a.wait.kind = WaitKind::GameTime;
  // Holds a duration until SetWait adds the current clock: 0.5 awaited at game time 10 becomes
  // 10.5.
  a.wait.until = seconds;
  return a;
}

WaitAwaiter WaitForSecondsRealtime(float seconds) {
  WaitAwaiter a;
  a.wait.kind = WaitKind::RealTime;
  a.wait.until = seconds;
  return a;
}

WaitAwaiter NextFrame() {
  WaitAwaiter a;
  a.wait.kind = WaitKind::NextFrame;
  return a;
}

WaitAwaiter EndOfFrame() {
  WaitAwaiter a;
  a.wait.kind = WaitKind::EndOfFrame;
  return a;
}

WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  WaitAwaiter a;
  a.wait.kind = WaitKind::Until;
  a.wait.predicate = std::move(predicate);
  return a;
}

WaitAwaiter WaitWhile(std::function<bool()> predicate) {
  return WaitUntil([p = std::move(predicate)] { return !p(); });
}

WaitAwaiter WaitFor(RoutineHandle other) {
  WaitAwaiter a;
  a.wait.kind = WaitKind::Routine;
  a.wait.other = other;
  return a;
}

// ---- runner ----

RoutineRunner::~RoutineRunner() {
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].active) Release(i);
}

RoutineHandle RoutineRunner::Start(Routine routine, Component* owner) {
  if (!routine.IsValid()) return {};
  uint32_t idx;
  if (!free_.empty()) {
    idx = free_.back();
    free_.pop_back();
  } else {
    idx = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Routine::Handle h = routine.Release();
  h.promise().runner = this;
  h.promise().slot = idx;
  Slot& s = slots_[idx];
  s.root = s.leaf = h;
  s.owner.Reset(owner);
  // The raw key serves comparison only. A key whose owner reference reads null means the owner is
  // gone, while a null key means the routine never had one.
  s.ownerKey = owner;
  s.wait = {};
  s.active = true;
  s.finished = s.stopRequested = s.resumingNow = false;
  ++running_;
  // Built before Resume, because a routine that ends at once releases its slot and raises the
  // generation; the caller's handle then correctly reads as finished.
  RoutineHandle handle{idx, s.generation};
  Resume(idx);
  return handle;
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  if (handle.slot >= slots_.size()) return false;
  const Slot& s = slots_[handle.slot];
  return s.active && s.generation == handle.generation && !s.finished && !s.stopRequested;
}

void RoutineRunner::Stop(RoutineHandle handle) {
  if (!IsRunning(handle)) return;
  Slot& s = slots_[handle.slot];
  // A routine stopping itself, directly or through code it calls, is still executing, so its frame
  // must outlive this call; Resume releases it afterwards.
  if (s.resumingNow) {
    s.stopRequested = true;  // destroyed once it next suspends
    return;
  }
  Release(handle.slot);
}

void RoutineRunner::StopAllOf(const Component* owner) {
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.ownerKey != owner) continue;
    if (s.resumingNow)
      s.stopRequested = true;
    else
      Release(i);
  }
}

void RoutineRunner::SetWait(uint32_t slot, RoutineWait wait) {
  if (slot >= slots_.size()) return;
  switch (wait.kind) {
    case WaitKind::GameTime:
      wait.until += time_.time;
      break;
    case WaitKind::RealTime:
      wait.until += time_.unscaledTime;
      break;
    case WaitKind::NextFrame:
      wait.frame = time_.frameCount;
      break;
    default:
      break;
  }
  slots_[slot].wait = std::move(wait);
}

void RoutineRunner::SetLeaf(uint32_t slot, Routine::Handle leaf) {
  if (slot < slots_.size()) slots_[slot].leaf = leaf;
}

void RoutineRunner::OnRootFinished(uint32_t slot) {
  if (slot < slots_.size()) slots_[slot].finished = true;
}

bool RoutineRunner::IsReady(const Slot& s) const {
  switch (s.wait.kind) {
    case WaitKind::None:
      return true;
    case WaitKind::NextFrame:
      return time_.frameCount > s.wait.frame;
    case WaitKind::EndOfFrame:
      return false;
    case WaitKind::GameTime:
      return time_.time >= s.wait.until;
    case WaitKind::RealTime:
      return time_.unscaledTime >= s.wait.until;
    case WaitKind::Until:
      // An empty predicate counts as met.
      return !s.wait.predicate || s.wait.predicate();
    case WaitKind::Routine:
      // A stale or invalid handle is not running, so waiting on one ends at the next check.
      return !IsRunning(s.wait.other);
  }
  return true;
}

void RoutineRunner::Resume(uint32_t idx) {
  {
    Slot& s = slots_[idx];
    // Cleared before resuming, since the routine stores its next wait here while it runs.
    s.wait = {};
    s.resumingNow = true;
    s.lastResumedFrame = time_.frameCount;
  }
  Routine::Handle leaf = slots_[idx].leaf;
  leaf.resume();  // may start other routines: slots_ can grow, so no reference is held across
  Slot& s = slots_[idx];
  s.resumingNow = false;
  if (s.finished || s.stopRequested) Release(idx);
}

void RoutineRunner::Release(uint32_t idx) {
  Slot& s = slots_[idx];
  if (!s.active) return;
  Routine::Handle root = s.root;
  s.root = s.leaf = {};
  s.active = false;
  s.owner.Reset();
  s.ownerKey = nullptr;
  s.wait = {};
  // A new generation makes old handles to this slot stale. Wrapping skips 0, the value in a
  // default handle.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(idx);
  --running_;
  // Comes last because destructors in the frame may call back into the runner, which by then sees
  // the slot as free.
  if (root) root.destroy();  // also destroys nested routines held in its frame
}

void RoutineRunner::ResumeFrame() {
  // Slots added during the pass are not visited; a routine started in a reused slot is held back
  // by lastResumedFrame, as Start has already run it this frame.
  size_t count = slots_.size();
  for (uint32_t i = 0; i < count; ++i) {
    Slot& s = slots_[i];
    if (!s.active || s.finished || s.stopRequested || s.resumingNow) continue;
    if (s.ownerKey && !s.owner.Get()) {  // owner gone without stopping us
      Release(i);
      continue;
    }
    if (s.lastResumedFrame == time_.frameCount || s.wait.kind == WaitKind::EndOfFrame) continue;
    if (IsReady(s)) Resume(i);
  }
}

void RoutineRunner::ResumeEndOfFrame() {
  std::vector<std::pair<uint32_t, uint32_t>>& due = endOfFrameScratch_;
  due.clear();
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const Slot& s = slots_[i];
    if (s.active && !s.resumingNow && !s.finished && !s.stopRequested && s.wait.kind == WaitKind::EndOfFrame)
      due.emplace_back(i, s.generation);
  }
  // The list is fixed beforehand, so a routine awaiting EndOfFrame again runs once per pass. Each
  // entry is checked again because an earlier one may have stopped it or reused its slot.
  for (size_t k = 0; k < due.size(); ++k) {
    auto [i, gen] = due[k];
    Slot& s = slots_[i];
    if (s.active && s.generation == gen && s.wait.kind == WaitKind::EndOfFrame && !s.stopRequested) Resume(i);
  }
}

}  // namespace bh
