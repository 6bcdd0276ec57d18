#pragma once
// Sources of frame time: a fixed-step clock for tests and headless runs, the real clock for the window.
#include <chrono>
#include <memory>

namespace bh {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Real seconds that passed since the previous frame.
  virtual double NextFrameSeconds() = 0;
};

/// Every frame lasts exactly 'frameSeconds' (default 60 frames a second).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}
  double NextFrameSeconds() override { return frameSeconds_; }
  void SetFrameSeconds(double s) { frameSeconds_ = s; }
  double FrameSeconds() const { return frameSeconds_; }

 private:
  double frameSeconds_;
};

/// Wall-clock time between frames.
class RealClock final : public Clock {
 public:
  double NextFrameSeconds() override {
    auto now = std::chrono::steady_clock::now();
    if (!started_) {
      started_ = true;
      last_ = now;
      return 0.0;
    }
    double s = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return s;
  }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace bh
