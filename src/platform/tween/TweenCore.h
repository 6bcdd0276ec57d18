#pragma once
// The records behind tween handles, shared by the tween system's sources (the manager, the
// transform shortcuts) and by anyone writing a tween kind with its own value access. Game code
// uses the handles of Tween.h instead.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"

namespace bh::tween_detail {

inline constexpr double kEndless = std::numeric_limits<double>::infinity();

class SequenceCore;

/// One tween's timing, options and callbacks; subclasses say how its value is read and set.
class Core {
 public:
  enum class Kind : uint8_t { Tweener, Sequence };
  explicit Core(Kind k) : kind(k) {}
  virtual ~Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  /// Reads the start value and resolves the relative end. False when the animated object is gone.
  virtual bool Startup() { return true; }
  /// Sets the value at eased progress 'eased' (0 start, 1 end; may leave [0, 1] for overshooting
  /// curves), 'incrementalLoops' whole changes further on. False when the animated object is gone.
  virtual bool Apply(float eased, int incrementalLoops) { return true; }
  /// Reads the current value as the end and sets the given end value (or current + it) as the
  /// start. False when not supported or the animated object is gone.
  virtual bool SetupFrom(bool relative) { return false; }
  /// Whether SetRelative and From make sense for this kind (not for punches and shakes).
  virtual bool SupportsRelative() const { return true; }

  double FullDuration() const { return loops < 0 ? kEndless : duration * loops; }

  const Kind kind;
  uint32_t index = 0;
  uint32_t generation = 0;
  SequenceCore* parent = nullptr;  // the owning sequence; alive while this core is

  double duration = 0.0;  // seconds of one loop
  float delay = 0.0f;
  double delayElapsed = 0.0;
  int loops = 1;  // -1: endless
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = kStandardEaseParameter;
  float period = 0.0f;

  double position = 0.0;  // seconds into the loops, delay excluded
  int completedLoops = 0;
  uint32_t epoch = 0;  // bumped by every jump, so a callback that moved the tween stops the outer step

  bool delayDone = false;
  bool captured = false;  // start values read
  bool started = false;   // OnStart fired
  bool complete = false;
  bool killed = false;
  bool playing = true;
  bool independent = false;
  bool autoKill = true;
  bool relative = false;
  bool from = false;

  Handle<Object> target;
  uint64_t targetKey = 0;  // target's instance id, 0 without target

  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
};

/// Interpolation of one value type: start + change x progress, Incremental loops adding whole changes.
template <class T>
struct ValueMath {
  static T Change(T from, T to) { return to - from; }
  static T Offset(T base, T offset) { return base + offset; }
  static T At(T start, T change, T /*end*/, float eased, int loops) {
    return start + change * (eased + static_cast<float>(loops));
  }
};

template <>
struct ValueMath<int> {
  static int Change(int from, int to) { return to - from; }
  static int Offset(int base, int offset) { return base + offset; }
  static int At(int start, int change, int, float eased, int loops) {
    return Mathf::RoundToInt(static_cast<float>(start) +
                             static_cast<float>(change) * (eased + static_cast<float>(loops)));
  }
};

/// Rotation 'q' applied 'times' times (through its angle and axis).
Quaternion Repeat(Quaternion q, int times);

template <>
struct ValueMath<Quaternion> {
  static Quaternion Change(Quaternion from, Quaternion to) { return to * Quaternion::Inverse(from); }
  static Quaternion Offset(Quaternion base, Quaternion offset) { return base * offset; }
  static Quaternion At(Quaternion start, Quaternion change, Quaternion end, float eased, int loops) {
    Quaternion q = Quaternion::SlerpUnclamped(start, end, eased);
    return loops == 0 ? q : Repeat(change, loops) * q;
  }
};

/// A value reached through a getter and a setter.
template <class T>
class ValueCore final : public Core {
 public:
  ValueCore(std::function<T()> getter, std::function<void(T)> setter, T endValue)
      : Core(Kind::Tweener), getter_(std::move(getter)), setter_(std::move(setter)), endInput_(endValue) {}

  bool Startup() override {
    if (from) return true;
    start_ = getter_();
    end_ = relative ? ValueMath<T>::Offset(start_, endInput_) : endInput_;
    change_ = ValueMath<T>::Change(start_, end_);
    return true;
  }
  bool Apply(float eased, int incrementalLoops) override {
    setter_(ValueMath<T>::At(start_, change_, end_, eased, incrementalLoops));
    return true;
  }
  bool SetupFrom(bool fromRelative) override {
    end_ = getter_();
    start_ = fromRelative ? ValueMath<T>::Offset(end_, endInput_) : endInput_;
    change_ = ValueMath<T>::Change(start_, end_);
    setter_(start_);
    return true;
  }

 private:
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T endInput_;
  T start_{}, end_{}, change_{};
};

/// A timeline of nested tweens and callbacks.
class SequenceCore final : public Core {
 public:
  SequenceCore() : Core(Kind::Sequence) { ease = Ease::Linear; }

  struct Entry {
    double at = 0.0;                     // seconds from the sequence start
    uint32_t index = 0, generation = 0;  // the nested tween; generation 0 for a callback
    std::function<void()> callback;
    bool fired = false;  // callback already called in the current loop
    bool IsCallback() const { return generation == 0; }
  };
  std::vector<Entry> entries;
  double head = 0.0;        // playhead in sequence seconds
  int headLoop = -1;        // loop the playhead is in; -1 before the first move
  double lastInsert = 0.0;  // where Join adds
};

}  // namespace bh::tween_detail
