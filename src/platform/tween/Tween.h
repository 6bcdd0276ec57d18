#pragma once
// Handles to running tweens and sequences. A handle is weak (slot index + generation): once its
// tween is killed or has completed (and auto-kill is on, the default) every query reads as
// inactive and every setting or control call does nothing, so game code can keep a handle in a
// field and kill it at any time without checking first.
//
// Settings are fluent and meant to be chained right after creation:
//   Tween t = DOScale(button, 1.05f, 0.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
// A handle must not be used after its game is gone.
#include <cstdint>
#include <functional>

#include "platform/tween/Ease.h"

namespace bh {

class Object;
class TweenManager;
class Tween;

/// What every tween handle can do: queries and playback control.
class TweenRef {
 public:
  TweenRef() = default;

  /// Not killed (a completed tween stays active only with auto-kill off).
  bool IsActive() const;
  /// Active, not paused and not complete. A tween inside a sequence plays when its sequence does.
  bool IsPlaying() const;
  /// Reached the end of its last loop (only observable with auto-kill off).
  bool IsComplete() const;
  /// Owned by a sequence: updated by it, not on its own.
  bool IsNested() const;
  /// Seconds played, delay excluded: of all loops, or of the current loop only.
  float Elapsed(bool includeLoops = true) const;
  /// Seconds of one loop, or of all loops (infinity for endless loops); 0 when inactive.
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;
  /// Loop count as set: -1 for endless.
  int Loops() const;
  /// The object set by SetTarget (or the animated object for transform shortcuts), if alive.
  Object* Target() const;

  /// Stops the tween for good (and its nested tweens for a sequence). With 'complete' it first
  /// jumps to its end, setting the final value and firing its completion callbacks.
  void Kill(bool complete = false) const;
  /// Jumps to the end of the last loop now; nothing for endless loops.
  void Complete() const;
  void Pause() const;
  void Play() const;
  void TogglePause() const;
  /// Back to the start values and playing from the beginning (delay included unless told not to).
  void Restart(bool includeDelay = true) const;
  /// Back to the start values, paused.
  void Rewind(bool includeDelay = true) const;

  TweenManager* Manager() const { return manager_; }
  bool operator==(const TweenRef& other) const = default;

 protected:
  TweenRef(TweenManager* manager, uint32_t index, uint32_t generation)
      : manager_(manager), index_(index), generation_(generation) {}

  void SetEaseImpl(Ease ease, float overshootOrAmplitude, float period) const;
  void SetDelayImpl(float seconds) const;
  void SetLoopsImpl(int loops, LoopType type) const;
  void SetUpdateImpl(bool independentOfTimeScale) const;
  void SetAutoKillImpl(bool autoKill) const;
  void SetTargetImpl(const Object* target) const;
  void SetRelativeImpl(bool relative) const;
  void FromImpl(bool relative) const;
  enum class Event : uint8_t { Start, Update, StepComplete, Complete, Kill };
  void SetCallbackImpl(Event event, std::function<void()> callback) const;

 private:
  friend class TweenManager;

 protected:
  TweenManager* manager_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

/// The fluent settings, returning the handle's own type so chains keep it.
template <class Self>
class TweenSettings : public TweenRef {
 public:
  /// Easing of each loop (default OutQuad for tweens, Linear for sequences).
  Self& SetEase(Ease ease) {
    SetEaseImpl(ease, kStandardEaseParameter, 0.0f);
    return Me();
  }
  /// Back curves: overshoot (standard 1.70158). Elastic curves: amplitude (standard 1) [Limits: >= 1].
  Self& SetEase(Ease ease, float overshootOrAmplitude) {
    SetEaseImpl(ease, overshootOrAmplitude, 0.0f);
    return Me();
  }
  /// Elastic curves: amplitude [Limits: >= 1] and period as a fraction of the loop [Limits: > 0].
  Self& SetEase(Ease ease, float amplitude, float period) {
    SetEaseImpl(ease, amplitude, period);
    return Me();
  }
  /// Seconds to wait before the first loop [Limits: >= 0]. Inside a sequence it shifts the tween's
  /// place, so set it before adding the tween.
  Self& SetDelay(float seconds) {
    SetDelayImpl(seconds);
    return Me();
  }
  /// Number of loops [Limits: -1 endless, 0 and 1 both mean one loop] and how they repeat
  /// (a sequence plays Incremental as Restart).
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    SetLoopsImpl(loops, type);
    return Me();
  }
  /// True: advances with real (unscaled) time, so a time scale of 0 does not stop it.
  Self& SetUpdate(bool independentOfTimeScale) {
    SetUpdateImpl(independentOfTimeScale);
    return Me();
  }
  /// False: stays alive after completing, so it can be restarted (default true).
  Self& SetAutoKill(bool autoKill) {
    SetAutoKillImpl(autoKill);
    return Me();
  }
  /// The object KillTarget and IsTweening look for; destroying it kills the tween silently. A
  /// Transform stands for its GameObject. Set it to the object whose fields the getter and
  /// setter touch, or to the component whose callbacks use 'this'.
  Self& SetTarget(const Object* target) {
    SetTargetImpl(target);
    return Me();
  }
  /// The end value is an offset from the start value read when the tween starts.
  Self& SetRelative(bool relative = true) {
    SetRelativeImpl(relative);
    return Me();
  }
  /// Plays from the given end value to the current one: the current value is read now and the
  /// given one is set at once (relative: an offset from the current value).
  Self& From(bool relative = false) {
    FromImpl(relative);
    return Me();
  }
  /// After the delay, before the first value is set; once.
  Self& OnStart(std::function<void()> callback) {
    SetCallbackImpl(Event::Start, std::move(callback));
    return Me();
  }
  /// Every time the value is set.
  Self& OnUpdate(std::function<void()> callback) {
    SetCallbackImpl(Event::Update, std::move(callback));
    return Me();
  }
  /// At the end of every loop, the last one included.
  Self& OnStepComplete(std::function<void()> callback) {
    SetCallbackImpl(Event::StepComplete, std::move(callback));
    return Me();
  }
  /// Once, when the last loop has ended and the final value is set.
  Self& OnComplete(std::function<void()> callback) {
    SetCallbackImpl(Event::Complete, std::move(callback));
    return Me();
  }
  /// When the tween dies: killed, or auto-killed after completing. Not when it dies with its
  /// target: then it goes silently, as the objects its callbacks touch may be going too.
  Self& OnKill(std::function<void()> callback) {
    SetCallbackImpl(Event::Kill, std::move(callback));
    return Me();
  }

 protected:
  TweenSettings() = default;
  TweenSettings(TweenManager* manager, uint32_t index, uint32_t generation) : TweenRef(manager, index, generation) {}
  Self& Me() { return static_cast<Self&>(*this); }
};

/// A single tween: one value (or transform property) animated from a start to an end.
class Tween final : public TweenSettings<Tween> {
 public:
  Tween() = default;

 private:
  friend class TweenManager;
  friend class Sequence;
  Tween(TweenManager* manager, uint32_t index, uint32_t generation) : TweenSettings(manager, index, generation) {}
};

/// A timeline of tweens and callbacks played as one. The tweens added become owned by the
/// sequence: they no longer update on their own, cannot be paused or restarted alone, and die
/// with it. Build it before its first update; later additions are refused.
class Sequence final : public TweenSettings<Sequence> {
 public:
  Sequence() = default;
  operator Tween() const { return Tween(manager_, index_, generation_); }

  /// Adds the tween after everything so far (its delay becomes a gap before it).
  Sequence& Append(const TweenRef& tween);
  /// Adds the tween at the same time as the last tween, callback or interval added.
  Sequence& Join(const TweenRef& tween);
  /// Adds the tween at 'atSeconds' from the start [Limits: >= 0].
  Sequence& Insert(float atSeconds, const TweenRef& tween);
  /// Adds the tween at the start, moving everything else later by its length.
  Sequence& Prepend(const TweenRef& tween);
  /// Adds an empty gap at the end [Limits: >= 0].
  Sequence& AppendInterval(float seconds);
  /// Adds an empty gap at the start, moving everything else later.
  Sequence& PrependInterval(float seconds);
  /// Calls 'callback' when playback reaches the current end.
  Sequence& AppendCallback(std::function<void()> callback);
  /// Calls 'callback' when playback reaches 'atSeconds' [Limits: >= 0].
  Sequence& InsertCallback(float atSeconds, std::function<void()> callback);
  /// Calls 'callback' at the very start.
  Sequence& PrependCallback(std::function<void()> callback) { return InsertCallback(0.0f, std::move(callback)); }

 private:
  friend class TweenManager;
  Sequence(TweenManager* manager, uint32_t index, uint32_t generation) : TweenSettings(manager, index, generation) {}
};

}  // namespace bh
