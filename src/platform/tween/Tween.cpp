/*
 * Implements the handles through which callers query, steer and set up tweens, and the calls that
 * build sequences. A handle owns no tween: its methods go through the manager, mostly by looking
 * the core up anew, so a handle without a manager or with a dead tween does nothing or returns a
 * neutral value. Tweens inside a sequence are steered by the outermost one, so control calls on
 * them are refused. Settings that feed the start value must come before it is captured, and delay
 * and loops before the tween joins a sequence.
 */
#include "platform/tween/Tween.h"

#include <cmath>

#include "platform/tween/TweenCore.h"
#include "platform/tween/TweenManager.h"

namespace bh {

using tween_detail::Core;

// ---------------------------------------------------------------- queries

bool TweenRef::IsActive() const { return manager_ && manager_->Lookup(*this); }

// A nested tween has no say of its own: the walk up to the root finds the sequence whose 'playing'
// flag counts. Its own 'complete' is checked first, so a finished part of a running sequence is
// not playing.
bool TweenRef::IsPlaying() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c || c->complete) return false;
  const Core* root = c;
  while (root->parent) root = root->parent;
  return root->playing && !root->complete;
}

// Also false for a dead handle, so false does not mean that the tween is still running.
bool TweenRef::IsComplete() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  return c && c->complete;
}

bool TweenRef::IsNested() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  return c && c->parent;
}

float TweenRef::Elapsed(bool includeLoops) const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return 0.0f;
  if (includeLoops) return static_cast<float>(c->position);
  // Keeps fmod below from dividing by zero, which would give NaN.
  if (c->duration <= 0.0) return 0.0f;
  // At the end the remainder would be 0: three loops of 1 s stop at position 3, and fmod(3, 1) is
  // 0. A finished tween reports its full duration instead. While running, position 2.5 gives 0.5.
  if (c->complete) return static_cast<float>(c->duration);
  return static_cast<float>(std::fmod(c->position, c->duration));
}

float TweenRef::Duration(bool includeLoops) const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return 0.0f;
  return static_cast<float>(includeLoops ? c->FullDuration() : c->duration);
}

int TweenRef::CompletedLoops() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  return c ? c->completedLoops : 0;
}

int TweenRef::Loops() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  return c ? c->loops : 0;
}

// Null for a dead handle as well as for a tween whose target is not there; IsActive() tells the
// two apart.
Object* TweenRef::Target() const {
  const Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  return c ? c->target.Get() : nullptr;
}

// ---------------------------------------------------------------- control

void TweenRef::Kill(bool complete) const {
  if (manager_) manager_->Kill(*this, complete);
}

void TweenRef::Complete() const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("a tween inside a sequence is completed by its sequence");
    return;
  }
  manager_->CompleteCore(*c);
}

void TweenRef::Pause() const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("a tween inside a sequence is paused by its sequence");
    return;
  }
  c->playing = false;
}

void TweenRef::Play() const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("a tween inside a sequence is played by its sequence");
    return;
  }
  c->playing = true;
}

// Unlike Pause() and Play(), this ignores a nested tween without a warning.
void TweenRef::TogglePause() const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (c && !c->parent) c->playing = !c->playing;
}

void TweenRef::Restart(bool includeDelay) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("a tween inside a sequence is restarted by its sequence");
    return;
  }
  manager_->RestartCore(*c, includeDelay, true);
}

// Takes the same path as Restart() and differs only in the last argument of RestartCore().
void TweenRef::Rewind(bool includeDelay) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("a tween inside a sequence is rewound by its sequence");
    return;
  }
  manager_->RestartCore(*c, includeDelay, false);
}

// ---------------------------------------------------------------- settings

void TweenRef::SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  c->ease = ease;
  c->overshoot = overshootOrAmplitude;
  c->period = period;
}

void TweenRef::SetDelayImpl(float seconds) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("set the delay before adding the tween to a sequence");
    return;
  }
  if (c->delayDone) return;  // already past its delay
  // Negative values and NaN both fail the comparison and become no delay.
  c->delay = seconds > 0.0f ? seconds : 0.0f;
}

void TweenRef::SetLoopsImpl(int loops, LoopType type) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (c->parent) {
    manager_->Warn("set the loops before adding the tween to a sequence");
    return;
  }
  // The stored count is never 0 and -1 is its only negative value: 0 becomes 1, and -5 becomes -1.
  if (loops == 0) loops = 1;
  if (loops < -1) loops = -1;
  c->loops = loops;
  c->loopType = type;
}

void TweenRef::SetUpdateImpl(bool independentOfTimeScale) const {
  if (Core* c = manager_ ? manager_->Lookup(*this) : nullptr) c->independent = independentOfTimeScale;
}

void TweenRef::SetAutoKillImpl(bool autoKill) const {
  if (Core* c = manager_ ? manager_->Lookup(*this) : nullptr) c->autoKill = autoKill;
}

void TweenRef::SetTargetImpl(const Object* target) const {
  // Goes through the manager instead of setting the field here, unlike the setters above.
  if (Core* c = manager_ ? manager_->Lookup(*this) : nullptr) manager_->SetTarget(*c, target);
}

void TweenRef::SetRelativeImpl(bool relative) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  // Punches and shakes report no support and sequences are ruled out by kind.
  if (!c->SupportsRelative() || c->kind == Core::Kind::Sequence) {
    manager_->Warn("this kind of tween has no relative end value");
    return;
  }
  // The change is worked out from the start value and this flag together, so switching the flag
  // afterwards would no longer alter it.
  if (c->captured) {
    manager_->Warn("SetRelative() comes too late: the tween has already read its start value");
    return;
  }
  c->relative = relative;
}

// Takes effect at once: SetupFrom() reads the current value as the end and moves the object to the
// start. Whether the value is an offset comes from the argument here, not from an earlier
// SetRelative().
void TweenRef::FromImpl(bool relative) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  if (!c->SupportsRelative() || c->kind == Core::Kind::Sequence) {
    manager_->Warn("this kind of tween cannot play from a value");
    return;
  }
  if (c->captured) {
    manager_->Warn("From() comes too late: the tween has already read its start value");
    return;
  }
  TweenManager::Busy busy(*manager_);
  // 'from' tells Startup() to keep the values SetupFrom() is about to set; 'captured' makes a
  // later From() or SetRelative() refuse.
  c->from = true;
  c->captured = true;
  if (!c->SetupFrom(relative)) manager_->KillCore(*c, false, true);  // its object is gone
}

// There is one slot for each event, so a new callback replaces the earlier one, and an empty
// function clears it. On a dead handle the callback is dropped.
void TweenRef::SetCallbackImpl(Event event, std::function<void()> callback) const {
  Core* c = manager_ ? manager_->Lookup(*this) : nullptr;
  if (!c) return;
  switch (event) {
    case Event::Start:
      c->onStart = std::move(callback);
      break;
    case Event::Update:
      c->onUpdate = std::move(callback);
      break;
    case Event::StepComplete:
      c->onStepComplete = std::move(callback);
      break;
    case Event::Complete:
      c->onComplete = std::move(callback);
      break;
    case Event::Kill:
      c->onKill = std::move(callback);
      break;
  }
}

// ---------------------------------------------------------------- sequences

Sequence& Sequence::Append(const TweenRef& tween) {
  if (manager_) manager_->InsertTween(*this, TweenManager::InsertAt::End, 0.0, tween);
  return *this;
}

Sequence& Sequence::Join(const TweenRef& tween) {
  if (manager_) manager_->InsertTween(*this, TweenManager::InsertAt::Join, 0.0, tween);
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, const TweenRef& tween) {
  if (manager_) manager_->InsertTween(*this, TweenManager::InsertAt::Time, atSeconds, tween);
  return *this;
}

Sequence& Sequence::Prepend(const TweenRef& tween) {
  if (manager_) manager_->InsertTween(*this, TweenManager::InsertAt::Start, 0.0, tween);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (manager_) manager_->InsertInterval(*this, seconds, false);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (manager_) manager_->InsertInterval(*this, seconds, true);
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (!manager_) return *this;
  // The lookup is needed for the current length, which is where the callback goes: in a sequence
  // of 2 s it is inserted at 2 s.
  const Core* c = manager_->Lookup(*this);
  if (c) manager_->InsertCallback(*this, c->duration, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> callback) {
  if (manager_) manager_->InsertCallback(*this, atSeconds, std::move(callback));
  return *this;
}

}  // namespace bh
