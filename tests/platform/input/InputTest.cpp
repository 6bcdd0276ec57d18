/*
 * Checks how raw finger events become touches and a mouse-like pointer. Inject calls only queue
 * events; Game::Frame works them in, and the tests then read phases, positions and button states
 * for that frame. Two tables drive the basic cases, one row per frame, and later rows build on the
 * state the earlier ones left. The rest covers quick taps, cancelling, a second finger, refused
 * events and Reset. The rule behind much of it is that a press and a release never share a frame,
 * so code that looks once a frame misses neither.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Game.h"
#include "platform/input/Input.h"

namespace bh::test {
namespace {

class InputTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  // Must stay below game, since members are initialised in the order they are declared and this
  // one is taken from it.
  Input& input = Input::Of(game);
};

// What one finger looks like after a frame; nullopt means it is gone.
struct TouchFrame {
  std::string what;
  // Queues the events of this frame before it runs; an empty function means that nothing happened.
  std::function<void(Input&)> inject;
  std::optional<TouchPhase> phase;
  Vector2 position;
  // Movement since the frame before, not since the finger came down.
  Vector2 delta;
};

TEST_F(InputTest, TouchPhasesFollowTheFingerFrameByFrame) {
  // The order of the rows matters: each expected delta is measured from the position in the row
  // above.
  const std::vector<TouchFrame> frames = {
      {"finger down",
       [](Input& in) {
         // Finger 3 sits at touch index 0, which keeps finger ids and indices apart.
         in.InjectTouchBegin(3, {100, 100});
       },
       TouchPhase::Began,
       {100, 100},
       {0, 0}},
      {"held still", [](Input&) {}, TouchPhase::Stationary, {100, 100}, {0, 0}},
      {"moved",
       [](Input& in) {
         in.InjectTouchMove(3, {110, 105});
       },
       TouchPhase::Moved,
       {110, 105},
       {10, 5}},
      {"moved to where it was",
       [](Input& in) {
         in.InjectTouchMove(3, {110, 105});
       },
       TouchPhase::Stationary,
       {110, 105},
       {0, 0}},
      {"two moves in one frame add up",
       [](Input& in) {
         in.InjectTouchMove(3, {120, 105});
         // The delta spans the whole frame: (130,110) - (110,105) = (20,5).
         in.InjectTouchMove(3, {130, 110});
       },
       TouchPhase::Moved,
       {130, 110},
       {20, 5}},
      {"moved away and back within the frame",
       [](Input& in) {
         // The phase goes by the net movement of the frame, so ending where it began counts as
         // standing still.
         in.InjectTouchMove(3, {150, 150});
         in.InjectTouchMove(3, {130, 110});
       },
       TouchPhase::Stationary,
       {130, 110},
       {0, 0}},
      {"lifted a pixel further",
       [](Input& in) {
         // The lifting event brings a position of its own, so the last frame of a touch can still
         // have a delta.
         in.InjectTouchEnd(3, {131, 110});
       },
       TouchPhase::Ended,
       {131, 110},
       {1, 0}},
      {"gone the frame after", [](Input&) {}, std::nullopt, {}, {}},
  };
  for (const TouchFrame& f : frames) {
    f.inject(input);
    game.Frame();
    SCOPED_TRACE(f.what);
    // A finger reported as Ended must be gone one frame later, leaving no touch to look at.
    if (!f.phase) {
      EXPECT_EQ(input.TouchCount(), 0);
      continue;
    }
    // Stops the test here if the touch is missing, as the lines below read touch 0.
    ASSERT_EQ(input.TouchCount(), 1);
    const Touch& t = input.GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.phase, *f.phase);
    EXPECT_EQ(t.position, f.position);
    EXPECT_EQ(t.deltaPosition, f.delta);
    // Stays where the finger first came down, however far it moves.
    EXPECT_EQ(t.rawPosition, Vector2(100, 100));
  }
}

// The primary pointer after each frame: down this frame, held, up this frame, position.
struct PointerFrame {
  std::string what;
  std::function<void(Input&)> inject;
  // On the press frame down and held are both true; on the release frame only up is.
  bool down, held, up;
  Vector2 position;
};

// Runs one frame per row on the same game, so a pressed pointer stays pressed into the next row.
void CheckPointerFrames(Game& game, Input& input, const std::vector<PointerFrame>& frames) {
  for (const PointerFrame& f : frames) {
    f.inject(input);
    game.Frame();
    // Adds the row's name to any failure below, which would otherwise not tell which frame went
    // wrong.
    SCOPED_TRACE(f.what);
    EXPECT_EQ(input.GetMouseButtonDown(0), f.down);
    EXPECT_EQ(input.GetMouseButton(0), f.held);
    EXPECT_EQ(input.GetMouseButtonUp(0), f.up);
    EXPECT_EQ(input.MousePosition(), f.position);
    EXPECT_FALSE(input.GetMouseButton(1) || input.GetMouseButtonDown(1) || input.GetMouseButtonUp(1))
        << "only the primary button exists";
  }
}

TEST_F(InputTest, PrimaryPointerIsDownHeldAndUpOnTheRightFrames) {
  CheckPointerFrames(game, input,
                     {
                         {"hover moves the pointer without pressing",
                          [](Input& in) {
                            in.InjectHover({5, 6});
                          },
                          false,
                          false,
                          false,
                          {5, 6}},
                         {"press",
                          [](Input& in) {
                            in.InjectTouchBegin(0, {40, 50});
                          },
                          true,
                          true,
                          false,
                          {40, 50}},
                         {"hold", [](Input&) {}, false, true, false, {40, 50}},
                         {"drag",
                          [](Input& in) {
                            in.InjectTouchMove(0, {60, 70});
                          },
                          false,
                          true,
                          false,
                          {60, 70}},
                         {"hover while pressed does not move the pointer",
                          [](Input& in) {
                            // While a finger is down it alone sets the position; the pointer stays
                            // at (60,70).
                            in.InjectHover({1, 1});
                          },
                          false,
                          true,
                          false,
                          {60, 70}},
                         {"release", [](Input& in) { in.InjectTouchEnd(0); }, false, false, true, {60, 70}},
                         {"after release", [](Input&) {}, false, false, false, {60, 70}},
                     });
}

TEST_F(InputTest, PressAndReleaseBetweenTwoFramesAreSeenOnTwoFrames) {
  CheckPointerFrames(game, input,
                     {
                         {"tap: the press first",
                          [](Input& in) {
                            // Queues a press and a release together. The release has to wait for
                            // the next frame, or the button would go down and up with nobody
                            // seeing it held.
                            in.InjectTap(0, {10, 20});
                          },
                          true,
                          true,
                          false,
                          {10, 20}},
                         {"then the release", [](Input&) {}, false, false, true, {10, 20}},
                         {"then nothing", [](Input&) {}, false, false, false, {10, 20}},
                     });
}

TEST_F(InputTest, QuickTapsAreCountedAndNeverMergedIntoOneFrame) {
  input.InjectTap(0, {200, 200});
  // A few pixels from the first tap, which still counts as the same spot.
  input.InjectTap(0, {205, 198});
  std::vector<TouchPhase> phases;
  std::vector<int> taps;
  // Two taps take four frames, one for each press and release; the fifth must show no touch.
  for (int i = 0; i < 5; ++i) {
    game.Frame();
    if (input.TouchCount() == 1) {
      phases.push_back(input.GetTouch(0).phase);
      taps.push_back(input.GetTouch(0).tapCount);
    }
  }
  EXPECT_EQ(phases,
            (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended, TouchPhase::Began, TouchPhase::Ended}));
  // Both frames of a tap carry its number, so the second tap reads 2 from its press on.
  EXPECT_EQ(taps, (std::vector<int>{1, 1, 2, 2}));
  EXPECT_EQ(input.PendingEventCount(), 0u);

  game.StepSeconds(1.0);
  // The same spot as before, so only the pause can be the reason for the new count.
  input.InjectTap(0, {205, 198});
  game.Frame();
  EXPECT_EQ(input.GetTouch(0).tapCount, 1) << "a tap long after the last one starts a new count";
}

TEST_F(InputTest, CancelledTouchEndsWithCanceledPhaseAndReleasesThePointer) {
  input.InjectTouchBegin(0, {1, 1});
  game.Frame();
  // Cancelling still gives one last frame with the touch in it, and for the pointer it counts as a
  // release.
  input.InjectTouchCancel(0);
  game.Frame();
  ASSERT_EQ(input.TouchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  game.Frame();
  EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, SecondFingerIsATouchButNotThePointer) {
  input.InjectTouchBegin(0, {10, 10});
  game.Frame();
  input.InjectTouchBegin(1, {500, 500});
  game.Frame();
  ASSERT_EQ(input.TouchCount(), 2);
  EXPECT_EQ(input.GetTouch(0).fingerId, 0) << "touches keep the order the fingers came down";
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
  // The pointer belongs to the first finger until that one is lifted, so a second press is no
  // button press.
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.MousePosition(), Vector2(10, 10));
  ASSERT_NE(input.FindTouch(1), nullptr);
  EXPECT_EQ(input.FindTouch(2), nullptr);

  // Both events belong to one frame: finger 1 moves while the primary finger 0 is released.
  input.InjectTouchMove(1, {520, 500});
  input.InjectTouchEnd(0);
  game.Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Moved);
  EXPECT_EQ(input.MousePosition(), Vector2(10, 10)) << "the other finger does not drive the pointer";

  // A finger coming down while the primary one is still down in no frame becomes the new primary.
  game.Frame();
  // Finger 1 is still down, but it does not inherit the pointer.
  EXPECT_EQ(input.PrimaryFingerId(), -1);
  input.InjectTouchBegin(2, {7, 8});
  game.Frame();
  // Only a new press can take the free pointer, even with the older finger 1 still on the screen.
  EXPECT_EQ(input.PrimaryFingerId(), 2);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
}

TEST_F(InputTest, NewPressWaitsWhileThePrimaryFingerIsBeingReleased) {
  input.InjectTouchBegin(0, {10, 10});
  game.Frame();
  input.InjectTouchEnd(0);
  // Queued in the same frame as the release. Taking both at once would show the button going up
  // and down together, so the press is held back.
  input.InjectTouchBegin(1, {30, 30});
  game.Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  // The waiting finger is hidden altogether, not just kept from the pointer.
  EXPECT_EQ(input.FindTouch(1), nullptr);
  game.Frame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.PrimaryFingerId(), 1);
  EXPECT_EQ(input.MousePosition(), Vector2(30, 30));
}

TEST_F(InputTest, EventsForFingersThatAreNotDownAreRefusedWithAWarning) {
  // Warnings are counted from here, so earlier ones do not matter.
  const int before = game.GetLog().WarningCount();
  input.InjectTouchMove(9, {1, 1});
  input.InjectTouchEnd(9);
  input.InjectTouchBegin(4, {1, 1});
  input.InjectTouchBegin(4, {2, 2});  // the finger is down already
  game.Frame();
  // One each for the move and the end of finger 9, and one for the second press of finger 4.
  EXPECT_EQ(game.GetLog().WarningCount() - before, 3);
  EXPECT_EQ(input.TouchCount(), 1);
  // The refused press must not have moved the finger to (2,2).
  EXPECT_EQ(input.GetTouch(0).position, Vector2(1, 1));

  const int errors = game.GetLog().ErrorCount();
  // An index out of range gives an empty touch and logs an error. The only finger down is 4, so
  // the 0 cannot come from it.
  EXPECT_EQ(input.GetTouch(5).fingerId, 0);
  EXPECT_EQ(game.GetLog().ErrorCount(), errors + 1);
}

TEST_F(InputTest, ResetForgetsTouchesAndQueuedEvents) {
  input.InjectTouchBegin(0, {1, 1});
  game.Frame();
  // Left in the queue on purpose, so that Reset has both a live touch and a waiting event to drop.
  input.InjectTouchMove(0, {2, 2});
  input.Reset();
  game.Frame();
  // The touch vanishes without an Ended or Canceled frame.
  EXPECT_EQ(input.TouchCount(), 0);
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_EQ(input.PendingEventCount(), 0u);
}

}  // namespace
}  // namespace bh::test
