#pragma once
// Timed routines as C++20 coroutines. A routine is a member coroutine of a component:
//
//   Routine Blink() {
//     co_await WaitForSeconds(0.5f);     // game time: stretches with the time scale, stops at 0
//     co_await WaitForSecondsRealtime(2); // real time
//     co_await NextFrame();
//     co_await EndOfFrame();
//     co_await WaitUntil([this] { return ready; });
//     co_await OtherRoutine();            // runs it to its end, then continues
//     co_await WaitFor(handle);           // waits for a routine started elsewhere
//   }
//   RoutineHandle h = StartRoutine(Blink());
//
// A routine starts when started (running to its first wait at once), is resumed only by the
// game's routine runner at fixed points of the frame, and is stopped by handle, by
// StopAllRoutines, or when its component's object is deactivated or destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace bh {

class RoutineRunner;

/// Identifies a started routine; reads as finished once it ends or is stopped.
struct RoutineHandle {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool IsValid() const { return slot != UINT32_MAX; }
  bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : uint8_t { None, NextFrame, EndOfFrame, GameTime, RealTime, Until, Routine };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double until = 0.0;  // GameTime / RealTime: resume at or after this time
  int frame = 0;       // NextFrame: resume on a frame after this one
  std::function<bool()> predicate;
  RoutineHandle other;
};

class Routine {
 public:
  struct promise_type {
    RoutineRunner* runner = nullptr;
    uint32_t slot = UINT32_MAX;
    std::coroutine_handle<promise_type> parent;  // the routine awaiting this one, if nested

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Destroy(); }

  bool IsValid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  /// Awaiting a routine inside another runs it to its end first.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const& noexcept { return Awaiter{handle_}; }
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Base of the wait awaitables: records what the routine waits for and suspends it.
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

/// Resumes once 'seconds' of game time have passed (frozen while the time scale is 0).
WaitAwaiter WaitForSeconds(float seconds);
/// Resumes once 'seconds' of real time have passed.
WaitAwaiter WaitForSecondsRealtime(float seconds);
/// Resumes at the routine phase of the next frame.
WaitAwaiter NextFrame();
/// Resumes at the end of this frame, after LateUpdate and tweens.
WaitAwaiter EndOfFrame();
/// Resumes at the first routine phase in which the predicate is true.
WaitAwaiter WaitUntil(std::function<bool()> predicate);
/// Resumes at the first routine phase in which the predicate is false.
WaitAwaiter WaitWhile(std::function<bool()> predicate);
/// Resumes once the routine started elsewhere has finished or been stopped.
WaitAwaiter WaitFor(RoutineHandle other);

}  // namespace bh
