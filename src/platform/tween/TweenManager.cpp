/*
 * Owns the tween records, advances them once per frame and carries out what the handles ask for. A
 * frame runs AfterLateUpdate, Advance, StartCore, then Goto, which picks loop and progress;
 * ApplyProgress eases that and either sets a value or moves a sequence's playhead, which calls
 * Goto again for nested tweens. Callbacks may kill, move or create tweens at nearly any step, so
 * killing only marks a record and bumps its slot's generation. Records are destroyed when the
 * outermost Busy scope ends, and a changed epoch tells an interrupted step to stop.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/tween/TweenCore.h"

namespace bh {

using tween_detail::Core;
using tween_detail::SequenceCore;

namespace tween_detail {
// Scales the angle and keeps the axis, so 90 degrees about an axis repeated 3 times becomes 270
// degrees about the same axis.
Quaternion Repeat(Quaternion q, int times) {
  if (times == 0) return Quaternion::identity();
  float angle = 0.0f;
  Vector3 axis;
  q.ToAngleAxis(angle, axis);
  return Quaternion::AngleAxis(angle * static_cast<float>(times), axis);
}
}  // namespace tween_detail

namespace {
// A loop so short that one frame spans more than this many of them skips the step callbacks of
// all but the last, rather than stalling the frame.
constexpr int kMaxLoopsPerStep = 10000;
}  // namespace

// Scopes nest, and only the last one to close frees records. A Core& held anywhere up the call
// stack therefore stays readable after its tween was killed.
TweenManager::Busy::~Busy() {
  if (--m_.busy_ == 0) m_.FlushFree();
}

TweenManager::TweenManager(Game& game) : game_(game) {
  roots_.reserve(64);
  pendingFree_.reserve(64);
}

// Records go without callbacks: the game is shutting down and its objects are already gone.
TweenManager::~TweenManager() = default;

// The manager is created on first use and handed to the game, which owns it from then on.
TweenManager& Tweens(Game& game) {
  if (TweenManager* m = game.FindSystem<TweenManager>()) return *m;
  return *game.AddSystem(std::make_unique<TweenManager>(game));
}

// ---------------------------------------------------------------- records

std::pair<uint32_t, uint32_t> TweenManager::Store(std::unique_ptr<Core> core) {
  // Reuses the most recently freed slot before growing. KillCore already raised that slot's
  // generation, so handles to its former tween do not match the new one.
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  core->index = index;
  core->generation = slot.generation;
  slot.core = std::move(core);
  ++live_;
  // Each record starts as a root. One added to a sequence later stays in this list, skipped by its
  // parent pointer, until CompactRoots drops it.
  roots_.push_back({index, slot.generation});
  return {index, slot.generation};
}

void TweenManager::FlushFree() {
  ++busy_;  // a record's destructor (captured objects) may itself kill tweens
  while (!pendingFree_.empty()) {
    const uint32_t index = pendingFree_.back();
    pendingFree_.pop_back();
    // The record leaves its slot before it is destroyed, so a tween made by the destructor can
    // take that slot at once. Records killed by the destructor join pendingFree_ and are picked up
    // by this same loop.
    std::unique_ptr<Core> dead = std::move(slots_[index].core);
    freeSlots_.push_back(index);
    dead.reset();
  }
  --busy_;
}

void TweenManager::CompactRoots() {
  // Filters in place and keeps the order, so the remaining roots go on updating in the order they
  // were made. A root whose slot was reused fails the generation check and drops out.
  size_t w = 0;
  for (size_t r = 0; r < roots_.size(); ++r) {
    const Core* c = Lookup(roots_[r].index, roots_[r].generation);
    if (!c || c->parent) continue;
    roots_[w++] = roots_[r];
  }
  roots_.resize(w);
}

// A Transform and its GameObject give the same key, so either finds tweens set on the other. Key 0
// means no target and is never counted.
uint64_t TweenManager::TargetKey(const Object* target) {
  if (!target) return 0;
  if (auto* t = dynamic_cast<const Transform*>(target)) target = t->GetGameObject();
  return target && target->Table() ? target->GetInstanceID() : 0;
}

void TweenManager::SetTarget(Core& core, const Object* target) {
  if (auto* t = dynamic_cast<const Transform*>(target)) target = t->GetGameObject();
  const uint64_t key = TargetKey(target);
  // targetCounts_ holds how many live tweens each key has. The old key is released before the new
  // one is counted, and entries are erased at zero so that a missing key means there is nothing to
  // search for.
  if (core.targetKey) {
    auto it = targetCounts_.find(core.targetKey);
    if (it != targetCounts_.end() && --it->second <= 0) targetCounts_.erase(it);
  }
  core.targetKey = key;
  core.target.Reset(key ? target : nullptr);
  if (key) ++targetCounts_[key];
}

void TweenManager::Warn(const char* what) const { game_.GetLog().Warning(fmt::format("Tween: {}", what)); }

// ---------------------------------------------------------------- creation

template <Tweenable T>
Tween TweenManager::ToValue(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
  if (!getter || !setter) {
    Warn("To() needs both a getter and a setter; no tween made");
    return {};
  }
  return Adopt(std::make_unique<tween_detail::ValueCore<T>>(std::move(getter), std::move(setter), endValue), duration);
}

// The template's body is in this source file, so other sources can link only against the value
// types instantiated here.
template Tween TweenManager::ToValue<float>(std::function<float()>, std::function<void(float)>, float, float);
template Tween TweenManager::ToValue<int>(std::function<int()>, std::function<void(int)>, int, float);
template Tween TweenManager::ToValue<Vector2>(std::function<Vector2()>, std::function<void(Vector2)>, Vector2, float);
template Tween TweenManager::ToValue<Vector3>(std::function<Vector3()>, std::function<void(Vector3)>, Vector3, float);
template Tween TweenManager::ToValue<Vector4>(std::function<Vector4()>, std::function<void(Vector4)>, Vector4, float);
template Tween TweenManager::ToValue<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);
template Tween TweenManager::ToValue<Quaternion>(std::function<Quaternion()>, std::function<void(Quaternion)>,
                                                 Quaternion, float);

Tween TweenManager::Adopt(std::unique_ptr<Core> core, float duration) {
  if (!core) return {};
  core->duration = duration >= 0.0f ? duration : 0.0f;  // NaN too
  // Replaces the ease set by the Core constructor. Sequences do not pass through here and so keep
  // their Linear ease.
  core->ease = defaultEase;
  auto [index, generation] = Store(std::move(core));
  return Tween(this, index, generation);
}

Sequence TweenManager::CreateSequence() {
  // The sequence starts with zero length; each insert extends its duration.
  auto [index, generation] = Store(std::make_unique<SequenceCore>());
  return Sequence(this, index, generation);
}

// ---------------------------------------------------------------- playback

void TweenManager::AfterLateUpdate() {
  Busy busy(*this);
  const GameTime& time = game_.Time();
  const float scaled = time.deltaTime;
  const float unscaled = time.unscaledDeltaTime;
  // Tweens made by callbacks during this pass land after 'count' and wait for the next frame.
  const size_t count = roots_.size();
  for (size_t i = 0; i < count; ++i) {
    // Copied, not referenced: a callback may create a tween, and the push into roots_ can
    // reallocate it.
    const RootRef ref = roots_[i];
    Core* c = Lookup(ref.index, ref.generation);
    if (!c || c->parent || !c->playing || c->complete) continue;
    const float dt = c->independent ? unscaled : scaled;
    // A frozen clock changes nothing, except that instant tweens still finish.
    if (!(dt > 0.0f) && !(c->delay <= 0.0f && c->duration <= 0.0)) continue;
    Advance(*c, dt > 0.0f ? dt : 0.0f);
  }
  // Runs after the loop because removing entries during it would shift the indices still to be
  // visited.
  CompactRoots();
}

void TweenManager::Advance(Core& core, double dt) {
  if (!core.delayDone) {
    // With a delay of 0.5, 0.45 already waited and a frame of 0.1, the sum is 0.55, so 0.05
    // seconds go into the first loop. Time is not lost at the border.
    core.delayElapsed += dt;
    if (core.delayElapsed < core.delay) return;
    dt = core.delayElapsed - core.delay;  // the rest of the frame goes into the first loop
    core.delayElapsed = core.delay;
    core.delayDone = true;
  }
  // 'started' survives a restart, so a replayed tween neither fires OnStart again nor reads new
  // start values.
  if (!core.started && !StartCore(core)) return;
  Goto(core, core.position + dt, true, false);
}

bool TweenManager::StartCore(Core& core) {
  // Taken before any game code runs, so an OnStart that kills or moves the tween makes this return
  // false and the caller drops its now outdated step.
  const uint32_t epoch = core.epoch;
  if (!core.captured) {
    core.captured = true;
    if (!core.Startup()) {
      KillCore(core, false, true);  // its object is gone
      return false;
    }
    if (core.kind == Core::Kind::Sequence) {
      // Sorted once, at the first start, since MoveHead stops at the first entry beyond its
      // target. The stable sort keeps entries with equal times in the order they were added. From
      // here on 'captured' makes the insert methods refuse changes.
      auto& entries = static_cast<SequenceCore&>(core).entries;
      std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    }
  }
  if (!core.started) {
    core.started = true;
    if (!Fire(core, core.onStart, epoch)) return false;
  }
  return true;
}

bool TweenManager::Fire(Core& core, const std::function<void()>& callback, uint32_t epoch) {
  // An empty callback counts as success. Reading 'core' after the call is valid even if the
  // callback killed it, because the callers run inside a Busy scope.
  if (callback) callback();
  return !core.killed && core.epoch == epoch;
}

// Moves 'core' to 'to' seconds into its loops and sets its value there. Moving forward fires the
// loop and completion callbacks of everything passed; moving back (sequences playing backward,
// rewinds) only resets. Returns false when the tween died or a callback moved it elsewhere, so the
// caller stops.
bool TweenManager::Goto(Core& core, double to, bool forward, bool quiet) {
  // Bumping the epoch invalidates every Goto of this tween still on the stack; those see a
  // different number after their callback and return false.
  const uint32_t epoch = ++core.epoch;
  // Written as a negated comparison so that NaN becomes 0 along with negative times.
  if (!(to > 0.0)) to = 0.0;
  bool atEnd;
  int loop;
  double progress;
  if (core.duration <= 0.0) {
    // No length: at its end going forward, at its start going back.
    atEnd = forward;
    // Finite loops land on the last one. An endless tween without length uses loop 0 and completes
    // at once, since it has no time to repeat over.
    loop = forward && core.loops > 0 ? core.loops - 1 : 0;
    progress = forward ? 1.0 : 0.0;
    to = 0.0;
  } else if (to >= core.FullDuration()) {
    // The end belongs to the last loop at progress 1, not to a further loop at progress 0. With 3
    // loops of 2 seconds, 6.5 becomes 6, loop 2, progress 1.
    atEnd = true;
    to = core.FullDuration();
    loop = core.loops - 1;
    progress = 1.0;
  } else {
    atEnd = false;
    // With a duration of 2, time 5 gives floor(2.5) = 2 and progress (5 - 4) / 2 = 0.5. The limit
    // on the next line avoids converting a double too large for int, which is undefined.
    const double loops = std::floor(to / core.duration);
    loop = loops < static_cast<double>(INT_MAX) ? static_cast<int>(loops) : INT_MAX;
    progress = std::clamp((to - loops * core.duration) / core.duration, 0.0, 1.0);
  }

  if (forward) {
    if (loop - core.completedLoops > kMaxLoopsPerStep) core.completedLoops = loop - 1;
    // Each loop passed is brought to its end before its step callback. With 1-second loops, going
    // from 0.5 to 3.25 finishes loops 0, 1 and 2, then the code below sets loop 3 to 0.25.
    // Sequences need this too, to complete their nested tweens loop by loop.
    while (core.completedLoops < loop) {
      if (!ApplyProgress(core, 1.0, core.completedLoops, quiet)) return false;
      if (!quiet && !Fire(core, core.onStepComplete, epoch)) return false;
      ++core.completedLoops;
    }
  } else {
    // Clearing 'complete' lets the tween finish again, callbacks included, when time next runs
    // forward past its end.
    core.completedLoops = loop;
    core.complete = false;
  }
  core.position = to;
  if (!ApplyProgress(core, progress, loop, quiet)) return false;
  // Marked complete before the last OnUpdate, so a Complete() called from it has nothing to do.
  const bool finishing = atEnd && forward && !core.complete;
  if (finishing) {
    core.complete = true;
    core.completedLoops = loop + 1;
  }
  if (!quiet && !Fire(core, core.onUpdate, epoch)) return false;

  if (finishing) {
    if (!quiet && !Fire(core, core.onStepComplete, epoch)) return false;
    if (!quiet && !Fire(core, core.onComplete, epoch)) return false;
    // A nested tween outlives its completion because a later loop or a backward pass of the
    // sequence must move it again. It dies in KillCore together with the sequence.
    if (core.autoKill && !core.parent) {
      KillCore(core, false);
      return false;
    }
  }
  // Checked once more because a quiet move skips the Fire checks, while setters and nested tweens
  // may still have run game code.
  return !core.killed && core.epoch == epoch;
}

bool TweenManager::ApplyProgress(Core& core, double progress, int loop, bool quiet) {
  if (core.kind == Core::Kind::Sequence) return ApplySequence(static_cast<SequenceCore&>(core), progress, loop, quiet);
  // Odd Yoyo loops mirror the time before easing, so they retrace the same curve: progress 0.25 in
  // loop 1 is eased at 0.75.
  const bool backward = core.loopType == LoopType::Yoyo && (loop & 1);
  const float p = static_cast<float>(backward ? 1.0 - progress : progress);
  const float eased = Evaluate(core.ease, p, core.overshoot, core.period);
  // Incremental passes the loop number as whole changes to add. For a value going from 10 to 15,
  // loop 2 at eased 0.5 gives 10 + 5 x 2.5 = 22.5.
  if (!core.Apply(eased, core.loopType == LoopType::Incremental ? loop : 0)) {
    KillCore(core, false, true);  // its object is gone
    return false;
  }
  return true;
}

bool TweenManager::ApplySequence(SequenceCore& seq, double progress, int loop, bool quiet) {
  // The ease bends the playhead of the whole timeline, on top of each nested tween's own ease. In
  // a linear 4-second Yoyo sequence, loop 1 at progress 0.25 puts the playhead at 0.75 x 4 = 3
  // seconds. Yoyo needs no reset between loops, as the playhead simply turns round.
  const bool yoyo = seq.loopType == LoopType::Yoyo;
  const bool backward = yoyo && (loop & 1);
  const double p = backward ? 1.0 - progress : progress;
  const double target =
      seq.duration * static_cast<double>(Evaluate(seq.ease, static_cast<float>(p), seq.overshoot, seq.period));
  const uint32_t epoch = seq.epoch;
  if (loop != seq.headLoop) {
    if (!yoyo && seq.headLoop >= 0) {
      // A restarting loop puts everything back to its start values, the latest first, so the
      // earliest tween of a property has the last word.
      if (!MoveHead(seq, -1.0, false, epoch)) return false;
      seq.head = 0.0;
    }
    // Callbacks may fire again in each loop, which for Yoyo includes the way back.
    for (auto& e : seq.entries) e.fired = false;
    seq.headLoop = loop;
  }
  return MoveHead(seq, target, !quiet, epoch);
}

// Plays the sequence's timeline from its playhead to 'target' seconds. Forward, the entries are
// visited in time order and each nested tween reached is brought to its local time (completing
// those passed); backward, in reverse order, undoing. Callbacks fire once per loop when crossed.
bool TweenManager::MoveHead(SequenceCore& seq, double target, bool fire, uint32_t epoch) {
  // The entries cannot change during the walk, as inserts are refused once the sequence is
  // captured, so these references survive the callbacks.
  auto& entries = seq.entries;
  const auto stopped = [&] { return seq.killed || seq.epoch != epoch; };
  if (target >= seq.head) {
    for (size_t i = 0; i < entries.size(); ++i) {
      auto& e = entries[i];
      if (e.at > target) break;
      if (e.IsCallback()) {
        if (e.fired) continue;
        // Set even when the move is quiet, so a callback crossed silently is not called later in
        // the same loop.
        e.fired = true;
        if (fire && e.callback) {
          e.callback();
          if (stopped()) return false;
        }
        continue;
      }
      Core* child = Lookup(e.index, e.generation);
      if (!child) continue;
      // For a 2-second tween placed at 1, a target of 2.5 gives local time 1.5, and any target
      // from 3 on gives the full 2.
      const double full = child->FullDuration();
      // Compared with the end as the sequence's length was summed, so the last piece completes.
      const double local = target >= e.at + full ? full : target - e.at;
      // Skips finished tweens and those already at the right time. The 'local < full' part lets a
      // zero-length tween through: its local time equals its position from the start, yet it still
      // has to complete.
      if (child->complete || (child->captured && local == child->position && local < full)) continue;
      // A nested tween that dies while starting is passed over and the rest of the timeline goes
      // on, unless the sequence itself was stopped.
      if (!child->started && !StartCore(*child)) {
        if (stopped()) return false;
        continue;
      }
      Goto(*child, local, true, !fire);
      if (stopped()) return false;
    }
  } else {
    // Latest first, so where two tweens share a property the earlier one writes last and its value
    // stays.
    for (size_t i = entries.size(); i-- > 0;) {
      auto& e = entries[i];
      if (e.IsCallback()) {
        // One already fired in this loop is not repeated when an overshooting ease swings the
        // playhead back over it.
        if (e.fired || e.at < target) continue;
        e.fired = true;
        if (fire && e.callback) {
          e.callback();
          if (stopped()) return false;
        }
        continue;
      }
      Core* child = Lookup(e.index, e.generation);
      if (!child || !child->captured) continue;
      if (target >= e.at + child->FullDuration()) continue;  // the playhead is still past its end
      // A tween placed after the target is clamped to local time 0, which puts its start value
      // back.
      const double local = std::max(0.0, target - e.at);
      if (!child->complete && local == child->position) continue;
      Goto(*child, local, false, !fire);
      if (stopped()) return false;
    }
  }
  // Overshooting eases and the reset to -1 can ask for times before the start; the stored playhead
  // stays at 0 or later.
  seq.head = std::max(0.0, target);
  return true;
}

// ---------------------------------------------------------------- control

void TweenManager::KillCore(Core& core, bool complete, bool silent) {
  // Marks the tween dead at once but leaves its destruction to the Busy scope. Killing twice is
  // harmless: the second call returns here, so counts and callbacks are not repeated.
  if (core.killed) return;
  Busy busy(*this);
  // Endless tweens have no end to jump to, so they are killed where they stand.
  if (complete && !core.complete && core.loops >= 0) {
    CompleteCore(core);
    if (core.killed) return;  // auto-killed on completion
  }
  core.killed = true;
  Slot& slot = slots_[core.index];
  // Raised before OnKill runs, so inside that callback the tween's handles already read as
  // inactive. The slot is not reused until FlushFree releases it.
  if (++slot.generation == 0) slot.generation = 1;  // generation 0 marks sequence callbacks
  --live_;
  if (core.targetKey) {
    auto it = targetCounts_.find(core.targetKey);
    if (it != targetCounts_.end() && --it->second <= 0) targetCounts_.erase(it);
  }
  if (core.kind == Core::Kind::Sequence) {
    // Nested tweens die before the sequence's own OnKill runs. Those killed earlier fail the
    // lookup and are skipped.
    for (auto& e : static_cast<SequenceCore&>(core).entries)
      if (!e.IsCallback())
        if (Core* child = Lookup(e.index, e.generation)) KillCore(*child, false, silent);
  }
  if (core.onKill && !silent) core.onKill();
  pendingFree_.push_back(core.index);
}

void TweenManager::CompleteCore(Core& core) {
  if (core.killed || core.complete || core.loops < 0) return;
  Busy busy(*this);
  // The remaining delay is skipped, but OnStart still fires if it has not yet, and Goto then fires
  // the callbacks of the loops passed on the way to the end.
  core.delayDone = true;
  core.delayElapsed = core.delay;
  if (!core.started && !StartCore(core)) return;
  Goto(core, core.FullDuration(), true, false);
}

void TweenManager::RestartCore(Core& core, bool includeDelay, bool play) {
  Busy busy(*this);
  core.delayElapsed = 0.0;
  core.delayDone = !includeDelay;
  core.playing = play;
  // Without captured start values nothing has been played or set, so resetting the delay and play
  // state is enough.
  if (!core.captured) return;
  // A quiet backward move puts the start values back. False can also mean that a setter moved the
  // tween, so only a dead one ends the restart here.
  if (!Goto(core, 0.0, false, true) && core.killed) return;
  core.complete = false;
  core.completedLoops = 0;
  core.position = 0.0;
  if (core.kind == Core::Kind::Sequence) {
    auto& seq = static_cast<SequenceCore&>(core);
    for (auto& e : seq.entries) e.fired = false;
    // Back to -1, so the next move counts as the first and does not rewind the timeline again.
    seq.headLoop = -1;
    seq.head = 0.0;
  }
}

int TweenManager::Kill(const TweenRef& tween, bool complete) {
  Core* c = Lookup(tween);
  if (!c) return 0;
  KillCore(*c, complete);
  return 1;
}

template <class Fn>
int TweenManager::ForTarget(const Object* target, Fn&& fn) {
  // Returns how many matches 'fn' reported as handled. Each match is looked up again just before
  // its turn, because work on an earlier one may have killed it.
  const uint64_t key = TargetKey(target);
  if (!key || !targetCounts_.count(key)) return 0;
  Busy busy(*this);
  // Matches first, then the work: callbacks of the work may make new tweens on the same target.
  std::vector<RootRef> matches;
  for (const Slot& s : slots_)
    if (s.core && !s.core->killed && s.core->targetKey == key) matches.push_back({s.core->index, s.generation});
  int n = 0;
  for (const RootRef& m : matches)
    if (Core* c = Lookup(m.index, m.generation)) n += fn(*c) ? 1 : 0;
  return n;
}

int TweenManager::KillTarget(const Object* target, bool complete) {
  // Nested tweens match as well. Their sequence keeps playing, and MoveHead passes over the
  // missing entry.
  return ForTarget(target, [&](Core& c) {
    KillCore(c, complete);
    return true;
  });
}

int TweenManager::CompleteTarget(const Object* target) {
  return ForTarget(target, [&](Core& c) {
    // Nested tweens are left to their sequence, which alone decides their time.
    if (c.parent || c.loops < 0) return false;
    CompleteCore(c);
    return true;
  });
}

int TweenManager::PauseTarget(const Object* target) {
  return ForTarget(target, [](Core& c) {
    if (c.parent || !c.playing) return false;
    c.playing = false;
    return true;
  });
}

int TweenManager::PlayTarget(const Object* target) {
  return ForTarget(target, [](Core& c) {
    if (c.parent || c.playing) return false;
    c.playing = true;
    return true;
  });
}

int TweenManager::KillAll(bool complete) {
  Busy busy(*this);
  std::vector<RootRef> all;
  // Only roots are collected, as nested tweens go with their sequence.
  for (const Slot& s : slots_)
    if (s.core && !s.core->killed && !s.core->parent) all.push_back({s.core->index, s.generation});
  const int before = live_;
  for (const RootRef& r : all)
    if (Core* c = Lookup(r.index, r.generation)) KillCore(*c, complete);
  // Counted through live_ so nested tweens are included: one sequence of three tweens gives 4.
  // Tweens created by callbacks meanwhile lower the result, hence the floor at 0.
  return std::max(0, before - live_);
}

bool TweenManager::IsTweening(const Object* target, bool onlyPlaying) const {
  const uint64_t key = TargetKey(target);
  if (!key || !targetCounts_.count(key)) return false;
  for (const Slot& s : slots_) {
    const Core* c = s.core.get();
    if (!c || c->killed || c->targetKey != key) continue;
    if (!onlyPlaying) return true;
    // The play state that matters is that of the outermost sequence. A nested tween the playhead
    // has not reached yet counts as playing while that sequence plays.
    const Core* root = c;
    while (root->parent) root = root->parent;
    if (root->playing && !root->complete && !c->complete) return true;
  }
  return false;
}

void TweenManager::OnObjectDestroyed(Object& object) {
  if (targetCounts_.empty() || !targetCounts_.count(object.GetInstanceID())) return;
  ForTarget(&object, [&](Core& c) {
    KillCore(c, false, true);
    return true;
  });
}

// ---------------------------------------------------------------- sequences

bool TweenManager::CanAdd(SequenceCore& seq, Core& tween) {
  if (seq.captured) {
    Warn("a sequence cannot change once it has started playing");
    return false;
  }
  // The outer sequence took this one's length when it was added, so it must not grow afterwards.
  // This also rules out cycles: once A is inside B, adding B to A is refused.
  if (seq.parent) {
    Warn("a sequence inside another sequence cannot change");
    return false;
  }
  if (&tween == &seq) {
    Warn("a sequence cannot contain itself");
    return false;
  }
  if (tween.parent) {
    Warn("the tween is already in a sequence");
    return false;
  }
  return true;
}

void TweenManager::InsertTween(const TweenRef& seqRef, InsertAt where, double at, const TweenRef& tweenRef) {
  Core* sc = Lookup(seqRef);
  if (!sc || sc->kind != Core::Kind::Sequence) return;
  Core* tc = Lookup(tweenRef);
  if (!tc) {
    Warn("an inactive tween cannot be added to a sequence");
    return;
  }
  auto& seq = static_cast<SequenceCore&>(*sc);
  if (!CanAdd(seq, *tc)) return;
  // An infinite length would make the whole sequence endless and leave no place to append to.
  if (tc->loops < 0) {
    Warn("endless loops inside a sequence play once");
    tc->loops = 1;
  }
  const double length = tc->FullDuration();
  const double delay = std::max(0.0f, tc->delay);
  switch (where) {
    case InsertAt::Time:
      at = std::max(0.0, at);
      break;
    case InsertAt::End:
      at = seq.duration;
      break;
    case InsertAt::Join:
      at = seq.lastInsert;
      break;
    case InsertAt::Start:
      // Prepending a 1-second tween with a 0.5 delay moves the other entries by 1.5; the new tween
      // itself lands at 0.5.
      for (auto& e : seq.entries) e.at += delay + length;
      seq.duration += delay + length;
      at = 0.0;
      break;
  }
  at += delay;  // the nested tween's delay becomes a gap before it
  // The delay now lives in the entry's time. Cleared here, it is not waited for twice.
  tc->delay = 0.0f;
  tc->delayElapsed = 0.0;
  tc->delayDone = true;
  tc->playing = true;
  // From now on AfterLateUpdate skips the tween, and only the sequence moves it.
  tc->parent = &seq;
  SequenceCore::Entry e;
  e.at = at;
  e.index = tc->index;
  e.generation = tc->generation;
  seq.entries.push_back(std::move(e));
  // A joined or inserted tween may end before the current end, in which case the length stays as
  // it is.
  seq.duration = std::max(seq.duration, at + length);
  // Includes the delay, so a following Join starts together with the tween itself, not with the
  // gap before it.
  seq.lastInsert = at;
}

void TweenManager::InsertCallback(const TweenRef& seqRef, double at, std::function<void()> callback) {
  Core* sc = Lookup(seqRef);
  if (!sc || sc->kind != Core::Kind::Sequence) return;
  auto& seq = static_cast<SequenceCore&>(*sc);
  if (seq.captured || seq.parent) {
    Warn("a sequence cannot change once it has started playing or is inside another");
    return;
  }
  SequenceCore::Entry e;
  // The entry's generation stays 0, which marks it as a callback. Negative times and NaN become 0.
  e.at = std::max(0.0, at);
  e.callback = std::move(callback);
  seq.duration = std::max(seq.duration, e.at);
  seq.lastInsert = e.at;
  seq.entries.push_back(std::move(e));
}

void TweenManager::InsertInterval(const TweenRef& seqRef, double seconds, bool prepend) {
  Core* sc = Lookup(seqRef);
  if (!sc || sc->kind != Core::Kind::Sequence) return;
  auto& seq = static_cast<SequenceCore&>(*sc);
  if (seq.captured || seq.parent) {
    Warn("a sequence cannot change once it has started playing or is inside another");
    return;
  }
  // An interval adds no entry, only length, so zero, negative or NaN seconds leave the sequence
  // untouched.
  if (!(seconds > 0.0)) return;
  if (prepend) {
    for (auto& e : seq.entries) e.at += seconds;
    seq.lastInsert = 0.0;
  } else {
    // Join lines up with the start of the gap, Append with its end: 1 second added to a length of
    // 2 puts them at 2 and 3.
    seq.lastInsert = seq.duration;
  }
  seq.duration += seconds;
}

}  // namespace bh
