/*
 * Turns pointer events queued between frames into a list of touches and one primary pointer. The
 * inject calls only append to the queue; BeginFrame drops finished touches, resets the others to
 * Stationary, passes the queue through Apply and then settles phases, deltas and the mouse state.
 * The touches, their start positions and their change times are parallel lists matched by index,
 * so they must grow and shrink together.
 */
#include "platform/input/Input.h"

#include <algorithm>

#include "platform/core/Game.h"

namespace bh {

namespace {
// Two taps count as one multi-tap when the second comes down this soon and this close after the first.
constexpr double kMultiTapSeconds = 0.3;
constexpr float kMultiTapPixels = 40.0f;

bool IsOver(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

Input::Input(Game& game) : game_(game) {}

Input& Input::Of(Game& game) {
  if (Input* in = game.FindSystem<Input>()) return *in;
  return *game.AddSystem(std::make_unique<Input>(game));
}

Input& Input::Get() { return Of(Game::Current()); }

const Touch& Input::GetTouch(int index) const {
  // Static, so the reference returned for a bad index stays valid after the call.
  static const Touch kNone{};
  if (index < 0 || index >= TouchCount()) {
    game_.GetLog().Error(
        fmt::format("Input.GetTouch({}): index out of range, {} touches this frame", index, TouchCount()));
    return kNone;
  }
  return touches_[static_cast<size_t>(index)];
}

const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

Touch* Input::Find(int fingerId) {
  for (Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

void Input::Inject(const RawPointerEvent& event) { queue_.push_back(event); }

void Input::InjectTouchBegin(int fingerId, Vector2 position) {
  Inject({RawPointerEvent::Kind::Begin, fingerId, position, true});
}
void Input::InjectTouchMove(int fingerId, Vector2 position) {
  Inject({RawPointerEvent::Kind::Move, fingerId, position, true});
}
void Input::InjectTouchEnd(int fingerId, Vector2 position) {
  Inject({RawPointerEvent::Kind::End, fingerId, position, true});
}
// Without a position, Apply leaves the touch where it last was.
void Input::InjectTouchEnd(int fingerId) { Inject({RawPointerEvent::Kind::End, fingerId, {}, false}); }
void Input::InjectTouchCancel(int fingerId) { Inject({RawPointerEvent::Kind::Cancel, fingerId, {}, false}); }
void Input::InjectHover(Vector2 position) { Inject({RawPointerEvent::Kind::Hover, -1, position, true}); }
void Input::InjectTap(int fingerId, Vector2 position) {
  InjectTouchBegin(fingerId, position);
  InjectTouchEnd(fingerId, position);
}

// The pointer position and the data about the last tap are kept.
void Input::Reset() {
  touches_.clear();
  frameStart_.clear();
  changedAt_.clear();
  queue_.clear();
  primaryFinger_ = -1;
  mouseDown_ = mouseHeld_ = mouseUp_ = false;
  hovering_ = false;
}

void Input::BeginFrame() {
  const double now = game_.Time().unscaledTime;

  // Touches that ended last frame are gone now; the primary pointer with them.
  for (size_t i = touches_.size(); i-- > 0;) {
    // Going backwards keeps the indices still to be visited valid after an erase.
    if (!IsOver(touches_[i].phase)) continue;
    if (touches_[i].fingerId == primaryFinger_) primaryFinger_ = -1;
    touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
    frameStart_.erase(frameStart_.begin() + static_cast<std::ptrdiff_t>(i));
    changedAt_.erase(changedAt_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  mouseDown_ = mouseUp_ = false;
  for (size_t i = 0; i < touches_.size(); ++i) {
    touches_[i].phase = TouchPhase::Stationary;
    touches_[i].deltaPosition = Vector2::zero();
    // Taken before the queue is applied, because this frame's movement is measured from here.
    frameStart_[i] = touches_[i].position;
  }

  // Apply the queue in order; once one event of a finger has to wait, the rest of that finger waits too.
  std::vector<RawPointerEvent> waiting;
  std::vector<int> blocked;
  for (const RawPointerEvent& e : queue_) {
    // Hover belongs to no finger, so it is never held back.
    const bool fingerEvent = e.kind != RawPointerEvent::Kind::Hover;
    if (fingerEvent && std::find(blocked.begin(), blocked.end(), e.fingerId) != blocked.end()) {
      waiting.push_back(e);
      continue;
    }
    if (!Apply(e)) {
      waiting.push_back(e);
      // For Begin, End, Begin of one finger, the first frame applies Begin and holds the rest, as
      // a Began touch cannot end yet. The second applies End and holds the new Begin until the old
      // touch is gone, and the third applies it.
      blocked.push_back(e.fingerId);
    }
  }
  queue_ = std::move(waiting);

  for (size_t i = 0; i < touches_.size(); ++i) {
    Touch& t = touches_[i];
    // Only a Stationary touch can become Moved: one that began and moved in the same frame stays
    // Began with a zero delta. A touch that moved and came back to its start position stays
    // Stationary.
    if (t.phase == TouchPhase::Stationary && !(t.position.x == frameStart_[i].x && t.position.y == frameStart_[i].y)) {
      t.phase = TouchPhase::Moved;
      t.deltaPosition = t.position - frameStart_[i];
    }
    if (t.phase != TouchPhase::Stationary) {
      // Read before the change time is overwritten. A touch that began at 10.0 and moves at 10.5
      // gets 0.5; held still at 10.7 it gets 0.2.
      t.deltaTime = static_cast<float>(now - changedAt_[i]);
      changedAt_[i] = now;
    } else {
      t.deltaTime = static_cast<float>(now - changedAt_[i]);
    }
    if (t.phase == TouchPhase::Began) t.deltaTime = 0.0f;
  }

  const Touch* primary = primaryFinger_ >= 0 ? FindTouch(primaryFinger_) : nullptr;
  // On the release frame the primary touch is still in the list, so the button reads as not held
  // while the position still follows the touch.
  mouseHeld_ = primary && !IsOver(primary->phase);
  if (primary) mousePosition_ = primary->position;
}

bool Input::Apply(const RawPointerEvent& e) {
  using Kind = RawPointerEvent::Kind;
  const double now = game_.Time().unscaledTime;
  if (e.kind == Kind::Hover) {
    // A finger that drives the pointer takes priority over hover positions.
    if (primaryFinger_ < 0) mousePosition_ = e.position;
    hovering_ = true;
    return true;
  }
  Touch* t = Find(e.fingerId);
  switch (e.kind) {
    case Kind::Begin: {
      if (t) {
        if (IsOver(t->phase)) return false;  // the same finger again: a new touch next frame
        game_.GetLog().Warning(fmt::format("Input: finger {} came down while already down; ignored", e.fingerId));
        return true;
      }
      // While the primary touch is being released this frame, a new press waits a frame so the
      // pointer never reads "up" and "down" in one frame.
      if (const Touch* p = primaryFinger_ >= 0 ? FindTouch(primaryFinger_) : nullptr; p && IsOver(p->phase))
        return false;
      Touch n;
      n.fingerId = e.fingerId;
      n.position = n.rawPosition = e.position;
      n.phase = TouchPhase::Began;
      // Compared with the last touch that ended, whichever finger it was. After a single tap
      // ending at 5.0 s, a press at 5.2 s and 20 pixels away gets a count of 2; at 5.4 s it would
      // get 1. The initial end time of -1 rules out a multi-tap for the first touch.
      const bool multiTap = lastEndTime_ >= 0.0 && now - lastEndTime_ <= kMultiTapSeconds &&
                            Vector2::Distance(e.position, lastEndPosition_) <= kMultiTapPixels;
      n.tapCount = multiTap ? lastTapCount_ + 1 : 1;
      touches_.push_back(n);
      frameStart_.push_back(e.position);
      changedAt_.push_back(now);
      // Only a new press can become primary: a second finger already down does not take over when
      // the primary one lifts.
      if (primaryFinger_ < 0) {
        primaryFinger_ = e.fingerId;
        mouseDown_ = true;
        hovering_ = false;
      }
      return true;
    }
    case Kind::Move: {
      if (!t || IsOver(t->phase)) {
        game_.GetLog().Warning(fmt::format("Input: move of finger {}, which is not down; ignored", e.fingerId));
        return true;
      }
      // The phase is left to BeginFrame, so several moves in one frame merge into a single delta.
      t->position = e.position;
      return true;
    }
    case Kind::End:
    case Kind::Cancel: {
      if (!t || IsOver(t->phase)) {
        game_.GetLog().Warning(fmt::format("Input: release of finger {}, which is not down; ignored", e.fingerId));
        return true;
      }
      if (t->phase == TouchPhase::Began) return false;  // seen as down for one frame first
      // The position in the list also finds this touch's entry in frameStart_.
      const size_t i = static_cast<size_t>(t - touches_.data());
      if (e.hasPosition) t->position = e.position;
      t->phase = e.kind == Kind::End ? TouchPhase::Ended : TouchPhase::Canceled;
      // Set here because BeginFrame computes a delta only for touches that turn into Moved.
      t->deltaPosition = t->position - frameStart_[i];
      lastEndTime_ = now;
      lastEndPosition_ = t->position;
      lastTapCount_ = t->tapCount;
      // A cancel counts as a button release too. The primary finger itself is cleared at the start
      // of the next frame.
      if (e.fingerId == primaryFinger_) mouseUp_ = true;
      return true;
    }
    case Kind::Hover:
      break;
  }
  return true;
}

}  // namespace bh
