#pragma once
// Owns every running routine of a game and resumes them at their phase of the frame.
#include <vector>

#include "platform/core/Object.h"
#include "platform/routine/Routine.h"
#include "platform/time/GameTime.h"

namespace bh {

class Component;

class RoutineRunner {
 public:
  explicit RoutineRunner(const GameTime& time) : time_(time) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  /// Starts a routine owned by 'owner', running it to its first wait now.
  RoutineHandle Start(Routine routine, Component* owner);
  /// Stops a routine; no effect on a finished one.
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t RunningCount() const { return running_; }

  /// The routine phase: resumes routines whose game-time, real-time, next-frame, predicate or
  /// routine wait is over.
  void ResumeFrame();
  /// The end-of-frame phase: resumes routines waiting for the end of the frame.
  void ResumeEndOfFrame();

  // Used by the awaitables.
  void SetWait(uint32_t slot, RoutineWait wait);
  void SetLeaf(uint32_t slot, Routine::Handle leaf);
  const GameTime& Time() const { return time_; }
  void OnRootFinished(uint32_t slot);

 private:
  struct Slot {
    Routine::Handle root;
    Routine::Handle leaf;  // innermost nested routine: the one to resume
    Handle<Component> owner;
    const Component* ownerKey = nullptr;
    RoutineWait wait;
    uint32_t generation = 1;
    bool active = false;
    bool finished = false;
    bool stopRequested = false;
    bool resumingNow = false;
    int lastResumedFrame = -1;
  };
  bool IsReady(const Slot& s) const;
  void Resume(uint32_t slot);
  void Release(uint32_t slot);

  const GameTime& time_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t running_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> endOfFrameScratch_;  // reused each frame
};

}  // namespace bh
