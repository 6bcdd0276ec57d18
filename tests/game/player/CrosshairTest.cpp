/*
 * Exercises the draggable crosshair through its whole cycle: it locks onto the nearest aim point,
 * sticks to it, lets go when a drag begins, and on release or a death picks again and slides over.
 * Each test builds a fresh CrosshairWorld, places aim points by canvas position and steps frames
 * of 1/60 s. Most checks read the crosshair's position along with currentTarget, lockedOn and
 * isLerping, the state that picking, sliding and sticking share. Positions are in canvas units
 * from the centre, with two screen pixels to a unit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CrosshairWorld.h"

namespace bh::test {
namespace {

constexpr float kTol = 0.05f;

void ExpectAt(Vector2 actual, Vector2 expected, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

// Frames for the slide after a release or a switch: it starts on the next frame and eases for 0.3 s.
constexpr int kSlideFrames = 20;

// ---------------------------------------------------------------- lock-on and sticking

TEST(CrosshairLockOn, StaysHiddenUntilAimPointsArriveThenLocksOntoTheNearest) {
  CrosshairWorld w;
  w.game.Step(3);
  EXPECT_FALSE(w.crosshair->IsEnabled()) << "the image is invisible until the first lock-on";
  EXPECT_FALSE(w.aim->lockedOn);
  EXPECT_FALSE(w.aim->currentTarget);

  // Together with the index below, this puts the crosshair in a state that the lock-on must undo:
  // it has to activate the object again and set the index back to 0.
  w.crosshair->GetGameObject()->SetActive(false);
  w.aim->currentIndex = 3;
  w.AimPoint("far", {90, 0});
  // 50 units from the centre against 90 for the other. It is added second, so taking the first
  // entry of the list would fail.
  Transform* near = w.AimPoint("near", {-30, 40});
  w.game.Frame();

  EXPECT_TRUE(w.aim->lockedOn);
  EXPECT_TRUE(w.crosshair->IsEnabled());
  EXPECT_TRUE(w.CrosshairShown());
  EXPECT_EQ(w.aim->currentTarget.Get(), near);
  EXPECT_EQ(w.aim->currentIndex, 0);
  ExpectAt(w.Crosshair(), {-30, 40}, "sticks to the target at once");
}

TEST(CrosshairLockOn, FollowsItsTargetFrameByFrame) {
  CrosshairWorld w;
  Transform* target = w.AimPoint("target", {20, 10});
  w.game.Frame();
  for (Vector2 to : {Vector2{60, -20}, Vector2{-150, 120}, Vector2{250, 0}}) {
    // The depth changes to 25 as well, to show that only the projected position matters.
    target->SetPosition(w.WorldAt(to, 25.0f));
    w.game.Frame();
    ExpectAt(w.Crosshair(), to);
  }
}

TEST(CrosshairLockOn, DeactiveHidesTheCrosshairUntilCleared) {
  CrosshairWorld w;
  Transform* target = w.AimPoint("target", {20, 10});
  w.game.Frame();
  w.aim->isDeactive = true;
  target->SetPosition(w.WorldAt({80, 80}));
  w.game.Step(2);
  // The target was moved as well, so the position check below proves that sticking stops and not
  // just the drawing.
  EXPECT_FALSE(w.CrosshairShown());
  ExpectAt(w.Crosshair(), {20, 10}, "nothing moves while deactivated");

  w.aim->isDeactive = false;
  w.game.Frame();
  EXPECT_TRUE(w.CrosshairShown());
  ExpectAt(w.Crosshair(), {80, 80});
}

TEST(CrosshairLockOn, ALockedTargetThatLeavesTheViewIsReplacedOrTheCrosshairHides) {
  // Two ways to lose a target: it no longer projects onto the canvas, or its object is inactive.
  enum class Leave { BehindCamera, Hidden };
  struct Case {
    const char* what;
    Leave leave;
    bool otherTarget;
  };
  const Case cases[] = {
      {"behind the camera, another in view", Leave::BehindCamera, true},
      {"hidden, another in view", Leave::Hidden, true},
      {"behind the camera, none left", Leave::BehindCamera, false},
      {"hidden, none left", Leave::Hidden, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrosshairWorld w;
    Transform* locked = w.AimPoint("locked", {10, 0});
    Transform* other = c.otherTarget ? w.AimPoint("other", {-120, 60}) : nullptr;
    w.game.Frame();
    ASSERT_EQ(w.aim->currentTarget.Get(), locked);

    if (c.leave == Leave::BehindCamera)
      w.MoveBehindCamera(locked);
    else
      locked->GetGameObject()->SetActive(false);
    w.game.Frame();

    if (c.otherTarget) {
      EXPECT_EQ(w.aim->currentTarget.Get(), other);
      EXPECT_TRUE(w.aim->lockedOn);
      EXPECT_TRUE(w.aim->isLerping);
      // After one frame the eased share is about 0.009 of the 143 units between the points, so
      // some 1.3 units. A jump would land far outside the limit of 2.
      EXPECT_LT(Vector2::Distance(w.Crosshair(), {10, 0}), 2.0f) << "slides over instead of jumping";
      w.game.Step(kSlideFrames);
      ExpectAt(w.Crosshair(), {-120, 60});
      EXPECT_FALSE(w.aim->isLerping);
    } else {
      // With nothing left to pick, the stale target must be cleared as well as the image hidden.
      EXPECT_FALSE(w.aim->currentTarget);
      EXPECT_FALSE(w.CrosshairShown());
    }
  }
}

// ---------------------------------------------------------------- the aim-assist pick

TEST(CrosshairPick, NearestOnTheCanvasWithReachTiesAndHysteresis) {
  // The ways in which an entry can be unusable. NotHandedIn makes a real, visible aim point that
  // is kept out of the crosshair's list.
  enum class Kind { InView, BehindCamera, Hidden, Destroyed, NotHandedIn };
  struct Point {
    Vector2 at;
    Kind kind = Kind::InView;
  };
  struct Case {
    const char* what;
    std::vector<Point> points;
    Vector2 crosshair;
    // The largest distance from the crosshair at which a point may be picked. 0 means no limit.
    float maxPick;
    // The target that gets the benefit of the doubt. It holds on when it is only slightly farther
    // than the nearest: 53 against 50 keeps it, 54 against 50 does not.
    int prefer;    // index into points, -1 none
    int expected;  // index into points, -1 none
  };
  const Case cases[] = {
      {"an empty list gives none", {}, {0, 0}, 0, -1, -1},
      {"the nearest to the crosshair wins", {{{100, 0}}, {{40, 30}}}, {0, 0}, 0, -1, 1},
      {"distance is from the crosshair, not the screen centre", {{{0, 0}}, {{250, 10}}}, {200, 0}, 0, -1, 1},
      {"a tie keeps the earlier entry", {{{100, 0}}, {{-30, 40}}, {{-30, 40}}}, {0, 0}, 0, -1, 1},
      {"behind the camera is never picked", {{{0, 0}, Kind::BehindCamera}, {{150, 0}}}, {0, 0}, 0, -1, 1},
      {"a hidden aim point is skipped", {{{5, 0}, Kind::Hidden}, {{150, 0}}}, {0, 0}, 0, -1, 1},
      {"a destroyed aim point is skipped", {{{5, 0}, Kind::Destroyed}, {{150, 0}}}, {0, 0}, 0, -1, 1},
      {"nothing that projects gives none", {{{0, 0}, Kind::BehindCamera}}, {0, 0}, 0, -1, -1},
      {"no reach limit: far points are eligible", {{{300, 170}}}, {0, 0}, 0, -1, 0},
      {"beyond the reach gives none", {{{120, 0}}}, {0, 0}, 100, -1, -1},
      {"the reach is measured from the crosshair", {{{0, 0}}, {{260, 0}}}, {200, 0}, 100, -1, 1},
      {"within the reach is picked", {{{-120, 0}}, {{0, 95}}}, {0, 0}, 100, -1, 1},
      {"a preferred target within the margin holds on", {{{50, 0}}, {{53, 0}}}, {0, 0}, 0, 1, 1},
      {"a preferred target past the margin loses", {{{50, 0}}, {{54, 0}}}, {0, 0}, 0, 1, 0},
      {"the preferred target that is nearest anyway", {{{50, 0}}, {{20, 0}}}, {0, 0}, 0, 1, 1},
      {"a preferred target not handed in does not count", {{{50, 0}}, {{51, 0}, Kind::NotHandedIn}}, {0, 0}, 0, 1, 0},
      {"a hidden preferred target does not count", {{{50, 0}}, {{51, 0}, Kind::Hidden}}, {0, 0}, 0, 1, 0},
      {"a preferred target behind the camera does not count",
       {{{50, 0}}, {{-51, 0}, Kind::BehindCamera}},
       {0, 0},
       0,
       1,
       0},
      {"no eligible entry gives none, preferred or not", {{{50, 0}}}, {0, 0}, 10, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrosshairWorld w;
    w.aim->maxPickScreenDistance = c.maxPick;
    std::vector<Transform*> points;
    for (const Point& p : c.points) {
      // The last argument decides whether the point is added to the crosshair's list.
      Transform* t = w.AimPoint("point", p.at, p.kind != Kind::NotHandedIn);
      if (p.kind == Kind::BehindCamera) w.MoveBehindCamera(t);
      if (p.kind == Kind::Hidden) t->GetGameObject()->SetActive(false);
      if (p.kind == Kind::Destroyed) {
        // Destroyed at once and not at the end of the frame, so the list holds a dead entry when
        // the pick is made.
        w.game.DestroyImmediate(t->GetGameObject());
        // The raw pointer is no longer valid. The null is still pushed below, which keeps the
        // indices used by 'prefer' and 'expected' in step with the case's points.
        t = nullptr;
      }
      points.push_back(t);
    }
    // No frame runs before the pick, so no lock-on can move the crosshair away from this position.
    w.SetCrosshair(c.crosshair);
    Transform* prefer = c.prefer >= 0 ? points[c.prefer] : nullptr;
    Transform* expected = c.expected >= 0 ? points[c.expected] : nullptr;
    // The pick is called directly and its result compared, so neither sliding nor sticking plays a
    // part.
    EXPECT_EQ(w.aim->GetBestTargetByCrosshair(prefer), expected);
  }
}

TEST(CrosshairPick, ProjectsIntoCanvasUnitsAndRefusesPointsAtOrBehindTheCamera) {
  CrosshairWorld w;
  // 10 units ahead, 1 unit to the side: 360 px / (10 tan 30 deg) = 62.35 px per unit, 31.18 canvas units.
  struct Case {
    // The third case is twice as deep and twice as far off the axis as the second, so it gives the
    // same 31.18. The last two lie at depth 0 and behind the camera.
    Vector3 world;
    bool projects;
    Vector2 canvas;
  };
  const Case cases[] = {
      {{0, 0, 10}, true, {0, 0}}, {{1, 0, 10}, true, {31.18f, 0}}, {{0, -2, 20}, true, {0, -31.18f}},
      {{1, 0, 0}, false, {0, 0}}, {{1, 0, -10}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "world (" << c.world.x << ", " << c.world.y << ", " << c.world.z << ")");
    // Starts at a value that no case expects, which shows that the output is written in each case
    // and set to zero when the projection is refused.
    Vector2 got{99, 99};
    EXPECT_EQ(w.aim->ProjectToCanvas(c.world, got), c.projects);
    ExpectAt(got, c.canvas);
  }
  w.aim->cam.Reset();
  Vector2 got;
  EXPECT_FALSE(w.aim->ProjectToCanvas({0, 0, 10}, got)) << "no camera, no projection";
}

// ---------------------------------------------------------------- dragging

TEST(CrosshairDrag, BecomesADragOnlyPastSixtyCanvasUnitsOnTheTrackpad) {
  struct Case {
    // The limit applies to the length of the move, not to one axis: (48, 36) is exactly 60 long
    // and does not drag, while (50, 40) is about 64 and does.
    Vector2 move;
    bool drags;
  };
  // The move is in canvas units; the screen moves twice as far, so a pixel threshold would drag every time.
  const Case cases[] = {{{50, 0}, false},  {{60, 0}, false}, {{61, 0}, true},
                        {{48, 36}, false}, {{50, 40}, true}, {{0, -61}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "move (" << c.move.x << ", " << c.move.y << ")");
    CrosshairWorld w;
    Transform* target = w.AimPoint("target", {-100, 50});
    w.game.Frame();
    const Vector2 start{100, 0};
    w.Press(start);
    ASSERT_TRUE(w.trackpad->isPointerDown);
    w.MoveFinger(start + c.move);
    EXPECT_EQ(w.aim->isDragging, c.drags);
    // Beginning a drag lets go of the target. Below the threshold the lock stays as it was.
    EXPECT_EQ(w.aim->currentTarget.Get(), c.drags ? nullptr : target);
    ExpectAt(w.Crosshair(), {-100, 50}, "the crosshair does not jump when a drag begins");
    // Lifting has to end the drag in the cases where one began and change nothing in the others.
    w.Lift(start + c.move);
    EXPECT_FALSE(w.aim->isDragging);
  }
}

TEST(CrosshairDrag, FollowsTheFingerFromWhereTheDragBeganInsideTheLimit) {
  CrosshairWorld w;
  w.AimPoint("target", {-100, 50});
  w.game.Frame();
  w.Press({100, 0});
  w.MoveFinger({170, 0});
  ASSERT_TRUE(w.aim->isDragging);
  // The start is where the finger was pressed, not where it passed the threshold.
  EXPECT_EQ(w.aim->dragStartPos, Vector2(100, 0));
  // The crosshair at (-100, 50) minus the finger at (170, 0). Adding this offset to the finger's
  // position is what keeps the crosshair from jumping.
  ExpectAt(w.aim->dragOffset, {-270, 50});

  struct Step {
    // The crosshair is the finger plus the offset, then clamped: (190, -20) gives (-80, 30), while
    // (-300, 170) gives (-570, 220) and is held at (-200, 100).
    Vector2 finger;
    Vector2 crosshair;
  };
  const Step steps[] = {
      {{190, -20}, {-80, 30}},     // moved with the finger
      {{-300, 170}, {-200, 100}},  // clamped to the limit's minimum x and maximum y
      {{300, -170}, {30, -100}},   // back in on x, clamped to the minimum y
      {{310, 0}, {40, 50}},
  };
  // The steps run within one drag. The offset must not change while the crosshair is held at the
  // limit, or the later positions would be shifted.
  for (const Step& s : steps) {
    w.MoveFinger(s.finger);
    ExpectAt(w.Crosshair(), s.crosshair);
  }
}

TEST(CrosshairDrag, APressOffTheTrackpadNeverDrags) {
  CrosshairWorld w;
  Transform* target = w.AimPoint("target", {-100, 50});
  w.game.Frame();
  w.Press({-250, 0});  // left of the trackpad
  EXPECT_FALSE(w.trackpad->isPointerDown);
  // This move is well over 60 units long, so only the place of the press keeps it from becoming a
  // drag.
  w.MoveFinger({-100, -120});
  w.MoveFinger({200, 100});  // even over the trackpad, the press did not begin there
  EXPECT_FALSE(w.aim->isDragging);
  EXPECT_EQ(w.aim->currentTarget.Get(), target);
  ExpectAt(w.Crosshair(), {-100, 50});
}

// ---------------------------------------------------------------- release and the slide

TEST(CrosshairRelease, SlidesToTheNearestAimPointWithSmoothstepOnTheProjectionTakenAtItsStart) {
  CrosshairWorld w;
  w.AimPoint("a", {-100, 50});
  Transform* b = w.AimPoint("b", {150, -60});
  w.game.Frame();
  w.Press({10, 0});
  // Passes the threshold and fixes the offset at (-180, 50), so the next move to (310, -110) puts
  // the crosshair at (130, -60), 20 units from b.
  w.MoveFinger({80, 0});
  w.MoveFinger({310, -110});
  ExpectAt(w.Crosshair(), {130, -60});
  w.Lift({310, -110});

  EXPECT_FALSE(w.aim->isDragging);
  EXPECT_TRUE(w.aim->isLerping);
  EXPECT_TRUE(w.aim->lockedOn);
  EXPECT_EQ(w.aim->currentTarget.Get(), b);
  // One frame is 1/18 of the 0.3 s. Smoothstep makes that about 0.009, so the crosshair has moved
  // by only 0.18 units.
  const float s1 = SmoothStep01(CrosshairWorld::kFrame / 0.3f);
  ExpectAt(w.Crosshair(), {130 + 20 * s1, -60}, "the slide begins with the release");

  w.game.Step(2);
  // Three frames are 1/6 of the time, which eases to about 0.074 and gives x = 131.5.
  const float s3 = SmoothStep01(3 * CrosshairWorld::kFrame / 0.3f);
  ExpectAt(w.Crosshair(), {130 + 20 * s3, -60});
  b->SetPosition(w.WorldAt({150, 0}));  // the target moves away during the slide
  // Nine frames in all, 0.15 s, where smoothstep is exactly one half.
  w.game.Step(6);
  ExpectAt(w.Crosshair(), {140, -60}, "half way at half time, still towards where the target was");
  EXPECT_TRUE(w.aim->isLerping);

  // The rest of the 20 frames, enough to finish the slide and leave frames for sticking.
  w.game.Step(kSlideFrames - 9);
  EXPECT_FALSE(w.aim->isLerping);
  ExpectAt(w.Crosshair(), {150, 0}, "the stick after the slide catches the target up");
  b->SetPosition(w.WorldAt({100, 20}));
  w.game.Frame();
  ExpectAt(w.Crosshair(), {100, 20}, "and sticking goes on");
}

TEST(CrosshairRelease, FarFromEveryEnemyStaysWhereReleasedOnlyWithAReachLimit) {
  struct Case {
    // The reach for the pick on release. A negative value means no limit, just like 0.
    float maxPick;
    bool slides;
  };
  for (const Case& c : {Case{60, false}, Case{0, true}, Case{-1, true}}) {
    SCOPED_TRACE(testing::Message() << "maxPickScreenDistance " << c.maxPick);
    CrosshairWorld w;
    Transform* target = w.AimPoint("target", {-100, 50});
    w.game.Frame();
    // Set after the first frame, so the limit cannot affect the first lock-on, only the pick at
    // release.
    w.aim->maxPickScreenDistance = c.maxPick;
    w.Press({5, 0});
    // 65 units from the press, so the drag begins here with an offset of (-170, 50).
    w.MoveFinger({70, 0});
    w.MoveFinger({310, -150});  // crosshair to (140, -100), 283 units from the target
    w.Lift({310, -150});
    w.game.Step(kSlideFrames);
    if (c.slides) {
      EXPECT_EQ(w.aim->currentTarget.Get(), target);
      ExpectAt(w.Crosshair(), {-100, 50});
    } else {
      EXPECT_FALSE(w.aim->currentTarget);
      ExpectAt(w.Crosshair(), {140, -100});
    }
    // Being without a target after a release does not hide the crosshair while there are still aim
    // points.
    EXPECT_TRUE(w.CrosshairShown());
  }
}

TEST(CrosshairRelease, MoveCrosshairToTargetWaitsGameTimeAndReplacesTheRunningSlide) {
  CrosshairWorld w;
  w.AimPoint("a", {-100, 50});
  w.game.Frame();
  w.game.Time().timeScale = 0.5f;

  // Real seconds below; game time runs at half of it.
  w.aim->MoveCrosshairToTarget(0.2f);
  w.game.StepSeconds(0.2);
  EXPECT_FALSE(w.aim->isLerping);
  // Called at 0.1 s of game time, so the new slide is due at 0.3 s.
  w.aim->MoveCrosshairToTarget(0.2f);  // replaces the first, due at 0.2 s of game time
  // Brings game time to 0.25 s, past the first slide's due time but before the second's.
  w.game.StepSeconds(0.3);
  EXPECT_FALSE(w.aim->isLerping) << "the replaced slide never ran";
  w.game.StepSeconds(0.15);  // past the second one's 0.3 s of game time
  EXPECT_TRUE(w.aim->isLerping);
  // Adds 0.4 s of game time. The slide takes 0.3 s of it, so it is over by then.
  w.game.StepSeconds(0.8);
  EXPECT_FALSE(w.aim->isLerping);
  ExpectAt(w.Crosshair(), {-100, 50});
}

TEST(CrosshairRelease, ASlideWithoutATargetOrAProjectionEndsAtOnce) {
  CrosshairWorld w;
  Transform* a = w.AimPoint("a", {-100, 50});
  w.game.Frame();

  // Only the target is cleared, while the aim point stays in the list. The slide must not choose a
  // new one for itself.
  w.aim->currentTarget.Reset();
  w.aim->MoveCrosshairToTarget(0.0f);
  w.game.Step(2);
  EXPECT_FALSE(w.aim->isLerping);

  w.aim->currentTarget = a;
  w.MoveBehindCamera(a);
  // Set by hand so that the check below can only pass if the slide itself clears the flag on
  // giving up.
  w.aim->isLerping = true;
  w.aim->MoveCrosshairToTarget(0.0f);
  w.game.Step(2);
  EXPECT_FALSE(w.aim->isLerping) << "a target that does not project ends the slide";
  ExpectAt(w.Crosshair(), {-100, 50});
}

// ---------------------------------------------------------------- deaths

TEST(CrosshairSwitch, MovesOnToTheAimPointNearestToTheCrosshair) {
  CrosshairWorld w;
  Transform* dying = w.AimPoint("dying", {-150, 80});
  // Only 22 units from the centre but about 192 from the dying target, against 120 for the other
  // one. It would win only if distance were measured from the centre of the screen.
  Transform* nearCentre = w.AimPoint("near the centre", {20, -10});
  Transform* nearDying = w.AimPoint("near the dying one", {-150, -40});
  w.SetCrosshair({-160, 80});
  w.game.Frame();
  ASSERT_EQ(w.aim->currentTarget.Get(), dying);

  // Takes the dead enemy's point out of the list before picking, so it cannot be chosen again.
  w.aim->SwitchTarget(dying);
  EXPECT_EQ(w.aim->nearByEnemies.size(), 2u);
  EXPECT_EQ(w.aim->currentTarget.Get(), nearDying);
  EXPECT_TRUE(w.aim->lockedOn);
  EXPECT_TRUE(w.aim->isLerping);
  w.game.Step(kSlideFrames);
  ExpectAt(w.Crosshair(), {-150, -40});
  EXPECT_FALSE(w.aim->isLerping);

  w.aim->SwitchTarget(nearCentre);  // not the current one: removed, and the pick is made again
  EXPECT_EQ(w.aim->nearByEnemies.size(), 1u);
  // The crosshair already rests on this target, so picking again leaves it in place.
  EXPECT_EQ(w.aim->currentTarget.Get(), nearDying);
}

TEST(CrosshairSwitch, TheLastAimPointOfAWaveHidesTheCrosshairUntilTheNextWave) {
  CrosshairWorld w;
  Transform* last = w.AimPoint("last", {40, 40});
  w.game.Frame();
  w.aim->SwitchTarget(last);
  EXPECT_TRUE(w.aim->nearByEnemies.empty());
  EXPECT_FALSE(w.aim->currentTarget);
  EXPECT_FALSE(w.aim->lockedOn);
  EXPECT_FALSE(w.CrosshairShown());
  // The empty list must keep the crosshair hidden over later frames too, not only right after the
  // death.
  w.game.Step(10);
  EXPECT_FALSE(w.CrosshairShown());

  // The next wave's group is shown: the level flow hands in its aim points and sticks.
  Transform* next = w.AimPoint("next", {-60, -30});
  w.aim->isLerping = false;
  w.aim->StickToTarget();
  w.game.Frame();
  EXPECT_TRUE(w.CrosshairShown());
  EXPECT_EQ(w.aim->currentTarget.Get(), next);
  ExpectAt(w.Crosshair(), {-60, -30});
}

TEST(CrosshairSwitch, IsFoundByInstanceAndCallableByName) {
  CrosshairWorld w;
  EXPECT_EQ(CrosshairDragController::Instance(), w.aim);
  Transform* a = w.AimPoint("a", {-100, 50});
  w.game.Frame();
  w.aim->currentTarget = a;
  w.aim->isLerping = false;
  // No frame runs after this move, so only the call by name can bring the crosshair to the new
  // position.
  a->SetPosition(w.WorldAt({30, 30}));
  EXPECT_TRUE(w.aim->CallMethod("StickToTarget"));
  ExpectAt(w.Crosshair(), {30, 30});
  // The by-name call must also accept a method that takes an argument, here the delay.
  EXPECT_TRUE(w.aim->CallMethod("MoveCrosshairToTarget", 0.0f));
}

}  // namespace
}  // namespace bh::test
