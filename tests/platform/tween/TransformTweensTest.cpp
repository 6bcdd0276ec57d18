/*
 * Checks tweens that move, turn, scale, punch and shake a Transform by stepping a Game a set
 * number of frames and comparing the result with values worked out by hand. The fixture makes
 * easing linear, so half the duration means half the distance. Tweens advance while game.Step
 * runs, whereas From() and a completing DOKill write to the transform at once. Loops that step
 * until IsActive() turns false rely on the tween ending by itself.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenManager.h"

namespace bh::test {
namespace {

// Frames in one second of game time, so Step(kFps / 2) covers half of a one-second tween.
constexpr int kFps = 60;

class TransformTweensTest : public ::testing::Test {
 protected:
  // Must run before a test makes its tweens: with another default ease the halfway values below
  // would not be plain midpoints.
  TransformTweensTest() { Tweens(game).defaultEase = Ease::Linear; }

  Transform* Make(const char* name, Transform* parent = nullptr) {
    return game.CreateGameObject(name, parent)->GetTransform();
  }

  Game game;
};

// Compares the angle between the two rotations, not their Euler angles, because one rotation can
// be written as several Euler triples, such as 0 and 360 degrees. The Euler angles are printed
// just to make a failure readable.
void ExpectRotation(Quaternion actual, Quaternion expected, const char* what) {
  EXPECT_LT(Quaternion::Angle(actual, expected), 0.05f)
      << what << ": got " << actual.EulerAngles().x << ", " << actual.EulerAngles().y << ", " << actual.EulerAngles().z;
}

// Both children start at the parent's position, world x = 10. The world tween goes from 10 to 20,
// so it is at 15 half way, which is 5 in local terms. The local tween goes from y = 0 to 4 and
// keeps the parent's offset of 10 in its world position.
TEST_F(TransformTweensTest, MovesInWorldOrLocalSpace) {
  Transform* parent = Make("parent");
  parent->SetPosition({10, 0, 0});
  Transform* world = Make("world", parent);
  Transform* local = Make("local", parent);
  DOMove(world, {20, 0, 0}, 1.0f);
  DOLocalMove(local, {0, 4, 0}, 1.0f);
  game.Step(kFps / 2);
  EXPECT_EQ(world->GetPosition(), Vector3(15, 0, 0));
  EXPECT_EQ(world->GetLocalPosition(), Vector3(5, 0, 0));
  EXPECT_EQ(local->GetLocalPosition(), Vector3(0, 2, 0));
  EXPECT_EQ(local->GetPosition(), Vector3(10, 2, 0));
}

TEST_F(TransformTweensTest, SingleAxisTweensLeaveTheOtherAxesToOthers) {
  struct Case {
    const char* name;
    std::function<Tween(Transform*)> make;
    // DOMoveY takes y from 2 to 3 in one second, hence 2.5 in each row. In the first row x goes
    // from 1 to 5 and is 3 half way.
    Vector3 expectedHalf;  // from (1, 2, 3), while something else moves y up by 1 a second
  };
  const Case cases[] = {
      {"DOMoveX", [](Transform* t) { return DOMoveX(t, 5, 1); }, {3, 2.5f, 3}},
      {"DOMoveZ", [](Transform* t) { return DOMoveZ(t, -1, 1); }, {1, 2.5f, 1}},
      {"DOLocalMoveX", [](Transform* t) { return DOLocalMoveX(t, 3, 1); }, {2, 2.5f, 3}},
      {"DOLocalMoveZ", [](Transform* t) { return DOLocalMoveZ(t, 7, 1); }, {1, 2.5f, 5}},
  };
  for (const Case& c : cases) {
    Transform* t = Make(c.name);
    t->SetPosition({1, 2, 3});
    c.make(t);
    // Runs at the same time as the tween under test. If either wrote back a whole position
    // remembered from its start, it would undo the other's axis and the comparison would fail.
    DOMoveY(t, 3, 1);
    game.Step(kFps / 2);
    EXPECT_EQ(t->GetPosition(), c.expectedHalf) << c.name;
  }
  Transform* y = Make("local y");
  y->SetLocalPosition({1, 2, 3});
  DOLocalMoveY(y, 0, 1);
  game.Step(kFps / 2);
  EXPECT_EQ(y->GetLocalPosition(), Vector3(1, 1, 3));
}

// From 350 to 10 the short way is +20 degrees, passing 355 at a quarter and 0 at half. The long
// way would be -340 and stand at 265 after a quarter. FastBeyond360 keeps the full 720, so it
// passes 180 and then 360.
TEST_F(TransformTweensTest, EulerRotationTurnsTheShortWayUnlessToldOtherwise) {
  Transform* fast = Make("fast");
  fast->SetEulerAngles({0, 350, 0});
  DORotate(fast, {0, 10, 0}, 1.0f);
  Transform* beyond = Make("beyond");
  DORotate(beyond, {0, 720, 0}, 1.0f, RotateMode::FastBeyond360);
  game.Step(kFps / 4);
  ExpectRotation(fast->GetRotation(), Quaternion::Euler(0, 355, 0), "fast quarter");
  // The quarter check is the telling one: at half time a full turn looks the same as no turn at
  // all.
  ExpectRotation(beyond->GetRotation(), Quaternion::Euler(0, 180, 0), "beyond quarter");
  game.Step(kFps / 4);
  ExpectRotation(fast->GetRotation(), Quaternion::Euler(0, 0, 0), "fast half");
  ExpectRotation(beyond->GetRotation(), Quaternion::Euler(0, 0, 0), "beyond half: a full turn");
  game.Step(kFps / 2);
  ExpectRotation(fast->GetRotation(), Quaternion::Euler(0, 10, 0), "fast end");
}

TEST_F(TransformTweensTest, LocalRotationsIgnoreTheParentsTurn) {
  Transform* parent = Make("parent");
  parent->SetEulerAngles({0, 90, 0});
  Transform* euler = Make("euler", parent);
  Transform* quat = Make("quat", parent);
  Transform* worldQuat = Make("world quat", parent);
  DOLocalRotate(euler, {0, 0, 40}, 1.0f);
  DOLocalRotateQuaternion(quat, Quaternion::Euler(40, 0, 0), 1.0f);
  // The child inherits the parent's 90 degrees, so in world space it turns from 90 to 0 and is at
  // 45 half way. The two local tweens start from no rotation and the parent's turn must not show
  // in them.
  DORotateQuaternion(worldQuat, Quaternion::identity(), 1.0f);
  game.Step(kFps / 2);
  ExpectRotation(euler->GetLocalRotation(), Quaternion::Euler(0, 0, 20), "local euler");
  ExpectRotation(quat->GetLocalRotation(), Quaternion::Euler(20, 0, 0), "local quaternion");
  ExpectRotation(worldQuat->GetRotation(), Quaternion::Euler(0, 45, 0), "world quaternion");
}

// New objects have scale 1 on each axis, so the targets 3, 1 and 0 give 2, 1 and 0.5 half way, and
// the single axis going to 5 gives 3.
TEST_F(TransformTweensTest, ScalesWholeUniformOrByAxis) {
  Transform* whole = Make("whole");
  Transform* uniform = Make("uniform");
  Transform* axis = Make("axis");
  DOScale(whole, Vector3(3, 1, 0), 1.0f);
  DOScale(uniform, 0.0f, 1.0f);
  DOScaleY(axis, 5.0f, 1.0f);
  game.Step(kFps / 2);
  EXPECT_EQ(whole->GetLocalScale(), Vector3(2, 1, 0.5f));
  EXPECT_EQ(uniform->GetLocalScale(), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(axis->GetLocalScale(), Vector3(1, 3, 1));
}

TEST_F(TransformTweensTest, RelativeAndFromWorkOnShortcuts) {
  Transform* rel = Make("relative");
  rel->SetPosition({1, 1, 1});
  // The given vector is added to the start: (1, 1, 1) plus (0, 2, 0) ends at (1, 3, 1).
  DOMove(rel, {0, 2, 0}, 1.0f).SetRelative();
  Transform* relTurn = Make("relative turn");
  relTurn->SetEulerAngles({0, 30, 0});
  // Half of 400 added to 30 gives 230. Reduced to the short way, 400 would become 40 and the
  // halfway angle would be 50.
  DORotate(relTurn, {0, 400, 0}, 1.0f).SetRelative();  // relative turns are taken as given
  Transform* from = Make("from");
  DOScale(from, 0.0f, 1.0f).From();
  EXPECT_EQ(from->GetLocalScale(), Vector3::zero());  // set at once
  Transform* fromAxis = Make("from axis");
  fromAxis->SetPosition({1, 2, 3});
  // From() swaps the ends: y jumps to 10 now and travels back to the 2 it had, while x and z stay
  // as they are.
  DOMoveY(fromAxis, 10.0f, 1.0f).From();
  EXPECT_EQ(fromAxis->GetPosition(), Vector3(1, 10, 3));
  game.Step(kFps / 2);
  EXPECT_EQ(rel->GetPosition(), Vector3(1, 2, 1));
  ExpectRotation(relTurn->GetRotation(), Quaternion::Euler(0, 230, 0), "relative turn half way");
  EXPECT_EQ(from->GetLocalScale(), Vector3(0.5f, 0.5f, 0.5f));
  game.Step(kFps / 2);
  EXPECT_EQ(rel->GetPosition(), Vector3(1, 3, 1));
  EXPECT_EQ(from->GetLocalScale(), Vector3::one());
  EXPECT_EQ(fromAxis->GetPosition(), Vector3(1, 2, 3));
}

// Each case follows one number through the whole punch and records its extremes. For the position
// case, with start 5 and punch 2, the peak must lie between 6.2 and 7 and the lowest point below
// 4.6.
TEST_F(TransformTweensTest, PunchesSwingAndEndExactlyOnTheStart) {
  struct Case {
    const char* name;
    std::function<Tween(Transform*)> make;
    std::function<float(Transform*)> along;  // the punched quantity
    float start;
    float punch;
  };
  const Case cases[] = {
      {"position",
       [](Transform* t) {
         return DOPunchPosition(t, {0, 2, 0}, 1.0f);
       },
       [](Transform* t) { return t->GetLocalPosition().y; }, 5.0f, 2.0f},
      {"scale",
       [](Transform* t) {
         return DOPunchScale(t, {0.5f, 0.5f, 0.5f}, 0.5f, 10, 0.8f);
       },
       [](Transform* t) { return t->GetLocalScale().x; }, 1.0f, 0.5f},
      {"rotation",
       [](Transform* t) {
         return DOPunchRotation(t, {0, 30, 0}, 1.0f, 6);
       },
       [](Transform* t) { return Mathf::DeltaAngle(0.0f, t->GetLocalEulerAngles().y); }, 0.0f, 30.0f},
  };
  for (const Case& c : cases) {
    Transform* t = Make(c.name);
    t->SetLocalPosition({0, 5, 0});
    const Vector3 position = t->GetLocalPosition();
    const Vector3 scale = t->GetLocalScale();
    const Quaternion rotation = t->GetLocalRotation();
    Tween tw = c.make(t);
    float lo = c.start, hi = c.start;
    while (tw.IsActive()) {
      game.Step(1);
      lo = std::min(lo, c.along(t));
      hi = std::max(hi, c.along(t));
    }
    EXPECT_GT(hi - c.start, 0.6f * c.punch) << c.name;  // out toward the punch
    EXPECT_LT(hi - c.start, 1.0f * c.punch + 1e-4f) << c.name;
    EXPECT_LT(lo - c.start, -0.2f * c.punch) << c.name;  // and back past the start
    // Position, scale and rotation are all checked in each case, so a punch that disturbs a
    // quantity it does not own fails too. The components are compared one by one without a
    // tolerance, so a leftover rounding error fails as well.
    EXPECT_EQ(t->GetLocalPosition().x, position.x) << c.name;
    EXPECT_TRUE(t->GetLocalPosition().y == position.y && t->GetLocalPosition().z == position.z) << c.name;
    EXPECT_TRUE(t->GetLocalScale().x == scale.x && t->GetLocalScale().y == scale.y && t->GetLocalScale().z == scale.z)
        << c.name;
    const Quaternion q = t->GetLocalRotation();
    EXPECT_TRUE(q.x == rotation.x && q.y == rotation.y && q.z == rotation.z && q.w == rotation.w) << c.name;
  }
}

TEST_F(TransformTweensTest, PunchWithoutElasticityNeverGoesBehindTheStart) {
  Transform* t = Make("punch");
  // The last argument is the elasticity. At 0 the punch may return to the start but not swing past
  // it, so z stays at or above 0 on each frame.
  Tween tw = DOPunchPosition(t, {0, 0, 1}, 1.0f, 10, 0.0f);
  while (tw.IsActive()) {
    game.Step(1);
    EXPECT_GE(t->GetLocalPosition().z, 0.0f);
  }
  EXPECT_EQ(t->GetLocalPosition().z, 0.0f);
}

TEST_F(TransformTweensTest, ShakeJoltsWithinItsStrengthAndSettlesBack) {
  Transform* t = Make("shaken");
  t->SetLocalPosition({1, 1, 1});
  Tween tw = DOShakePosition(t, 1.0f, Vector3(0.5f, 0.0f, 0.25f));  // never along y
  float moved = 0.0f;
  while (tw.IsActive()) {
    game.Step(1);
    const Vector3 d = t->GetLocalPosition() - Vector3(1, 1, 1);
    EXPECT_LE(std::fabs(d.x), 0.5f + 1e-4f);
    // A strength of 0 must leave the axis exactly untouched, so there is no tolerance here, unlike
    // on x and z.
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_LE(std::fabs(d.z), 0.25f + 1e-4f);
    moved = std::max(moved, d.Magnitude());
  }
  // Without this a shake that never moved would pass the limits above.
  EXPECT_GT(moved, 0.1f);
  EXPECT_EQ(t->GetLocalPosition(), Vector3(1, 1, 1));
}

TEST_F(TransformTweensTest, ANullTransformGivesAnInactiveHandleAndAWarning) {
  const int before = game.GetLog().WarningCount();
  EXPECT_FALSE(DOMove(nullptr, {}, 1.0f).IsActive());
  EXPECT_FALSE(DOShakePosition(nullptr, 1.0f).IsActive());
  // One warning for each of the two refused calls. DOKill(nullptr) comes after this count, so just
  // its result of 0 is checked.
  EXPECT_EQ(game.GetLog().WarningCount(), before + 2);
  EXPECT_EQ(DOKill(nullptr), 0);
}

TEST_F(TransformTweensTest, DOKillStopsEveryTweenOnTheObject) {
  Transform* t = Make("t");
  DOMove(t, {1, 0, 0}, 1.0f);
  DOScale(t, 2.0f, 1.0f);
  Transform* other = Make("other");
  Tween keep = DOScale(other, 2.0f, 1.0f);
  game.Step(kFps / 2);
  // The true asks for completion, so both tweens jump from half way to their end values before
  // they go. The result counts the tweens killed, and the one on the other object is not among
  // them.
  EXPECT_EQ(DOKill(t, true), 2);
  EXPECT_EQ(t->GetPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(t->GetLocalScale(), Vector3(2, 2, 2));
  EXPECT_TRUE(keep.IsActive());
}

}  // namespace
}  // namespace bh::test
