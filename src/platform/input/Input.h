#pragma once
// The game's touch and pointer input. The window front end, the autoplay bot and tests inject raw
// pointer events at any time between frames; at the start of the next frame the input service
// applies them and the game reads a stable picture for the whole frame:
//   - touches with phases: Began on the first frame, Moved when the position changed since the
//     previous frame, Stationary when held still, Ended or Canceled on the release frame, gone
//     on the frame after;
//   - the primary pointer (the "mouse"): the first touch that comes down while no primary touch
//     is active drives button 0 (down this frame, held, up this frame) and the pointer position.
// The desktop front end maps the mouse's left button to finger 0 through the same calls.
//
// Events queued for one finger are applied in order. A begin and an end (or two begins) of the
// same finger between two frames are never folded into one frame: the later event waits for the
// next frame, so every press is seen as Began once and Ended once.
// All calls are for the game's main thread.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/input/Touch.h"
#include "platform/math/Vector.h"

namespace bh {

class Game;

/// A pointer event as a front end reports it.
struct RawPointerEvent {
  enum class Kind : uint8_t { Begin, Move, End, Cancel, Hover };
  Kind kind = Kind::Move;
  int fingerId = 0;
  /// Screen pixels from the bottom-left; for End and Cancel used only when hasPosition.
  Vector2 position;
  bool hasPosition = true;
};

class Input final : public GameSystem {
 public:
  explicit Input(Game& game);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  /// The game's input service, added on first use.
  static Input& Of(Game& game);
  /// The input service of the game running on this thread.
  static Input& Get();

  // ---- touches (stable for the whole frame) ----
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  /// The touch at 'index' in the order the fingers came down [Limits: 0 <= index < TouchCount();
  /// other values log an error and give an empty touch].
  const Touch& GetTouch(int index) const;
  const std::vector<Touch>& Touches() const { return touches_; }
  /// The touch of that finger this frame, or null.
  const Touch* FindTouch(int fingerId) const;

  // ---- the primary pointer ----
  /// Button 0 went down this frame. Other buttons are never pressed.
  bool GetMouseButtonDown(int button) const { return button == 0 && mouseDown_; }
  /// Button 0 is held (including the frame it went down and excluding the frame it went up).
  bool GetMouseButton(int button) const { return button == 0 && mouseHeld_; }
  /// Button 0 was released this frame.
  bool GetMouseButtonUp(int button) const { return button == 0 && mouseUp_; }
  /// Screen position of the primary pointer in pixels (where it was last seen when no finger is down).
  Vector2 MousePosition() const { return mousePosition_; }
  /// The finger that drives the primary pointer, or -1 when none is down this frame.
  int PrimaryFingerId() const { return primaryFinger_; }
  /// The pointer hovers: hover events arrived since the last finger came down (a desktop mouse).
  bool IsHovering() const { return hovering_ && primaryFinger_ < 0; }

  // ---- injection (front end, bot, tests): applied at the start of the next frame ----
  void InjectTouchBegin(int fingerId, Vector2 position);
  void InjectTouchMove(int fingerId, Vector2 position);
  void InjectTouchEnd(int fingerId, Vector2 position);
  /// Lifts the finger where it last was.
  void InjectTouchEnd(int fingerId);
  void InjectTouchCancel(int fingerId);
  /// Moves the pointer without a press (mouse hover on the desktop).
  void InjectHover(Vector2 position);
  /// A press and release at one point: Began on the next frame, Ended on the one after.
  void InjectTap(int fingerId, Vector2 position);
  void Inject(const RawPointerEvent& event);
  /// Events waiting for a coming frame.
  size_t PendingEventCount() const { return queue_.size(); }
  /// Forgets every touch and queued event (the application lost focus).
  void Reset();

  void BeginFrame() override;
  /// Input is read before every other service, so the UI sees this frame's touches.
  int Order() const override { return -200; }

 private:
  /// Applies one queued event; false when it must wait for the next frame.
  bool Apply(const RawPointerEvent& e);
  Touch* Find(int fingerId);

  Game& game_;
  std::vector<Touch> touches_;
  std::vector<Vector2> frameStart_;  // position of each touch at the start of the frame
  std::vector<RawPointerEvent> queue_;
  int primaryFinger_ = -1;
  bool mouseDown_ = false;
  bool mouseHeld_ = false;
  bool mouseUp_ = false;
  Vector2 mousePosition_;
  bool hovering_ = false;
  // For tap counting: where and when the last touch ended.
  double lastEndTime_ = -1.0;
  Vector2 lastEndPosition_;
  int lastTapCount_ = 0;
  std::vector<double> changedAt_;  // real time each touch last changed
};

}  // namespace bh
