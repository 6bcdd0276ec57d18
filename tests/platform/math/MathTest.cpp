// The math layer against independent references: explicit rotation matrices for the Euler order, the exact
// critically damped spring for SmoothDamp, and geometric properties (lengths, angles, planes) elsewhere.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <type_traits>
#include <utility>

#include "platform/math/Math.h"

namespace bh {
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to sit in bh
// beside the types they print. In the anonymous namespace below they would not be found, and a
// failed comparison would fall back to the framework's generic printing.
void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
void PrintTo(const Quaternion& q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace bh

namespace {

using bh::Color;
using bh::Matrix4x4;
using bh::Quaternion;
using bh::Vector2;
using bh::Vector3;
using bh::Vector4;
namespace Mathf = bh::Mathf;

const Vector3 kRight = Vector3::right(), kUp = Vector3::up(), kForward = Vector3::forward();
const Vector3 kLeft = Vector3::left(), kDown = Vector3::down(), kBack = Vector3::back();

// Text for traces and failure messages. std::to_string prints six decimals, so a component such as
// 1e-7 shows as 0.000000 in a message although it is not zero.
std::string Str(Vector3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-4f) {
  // The distance is written out by component so that the yardstick used by nearly every test here
  // does not itself lean on the vector operators being tested.
  float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  // The test is phrased as "within tolerance passes": with a NaN component the comparison is
  // false, so a NaN result falls through to the failure below.
  if (d <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Str(a) << " vs " << Str(b) << " differ by " << d;
}

// Two quaternions are the same rotation when they move the three axes alike (q and -q included).
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tol = 1e-4f) {
  // A rotation is linear, so its effect on the three basis axes fixes it completely. Comparing
  // components instead would reject q against -q, which turn every vector alike.
  for (Vector3 axis : {kRight, kUp, kForward}) {
    auto r = Near(a * axis, b * axis, tol);
    // Adds the axis that went wrong to the message Near already built, so a failure names both the
    // vectors and the input.
    if (!r) return r << " rotating " << Str(axis);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsUnit(Quaternion q) {
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Tighter than the tolerance for rotated vectors: a quaternion's length error enters a rotated
  // vector about twice over, so it is checked on its own.
  if (std::fabs(n - 1.0f) < 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "norm " << n;
}

// Expects a vector of non-zero length. A zero vector would give 0/0 in each component, which Near
// then reports as a failure.
Vector3 Unit(Vector3 v) {
  float m = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / m, v.y / m, v.z / m};
}

// 3x3 rotation matrices written out by hand, row-major, in the left-handed Y-up space: a positive angle
// about Y turns +Z toward +X, about X turns +Y toward +Z, about Z turns +X toward +Y.
struct Mat3 {
  // Kept in double so that the reference adds next to no rounding of its own; values narrow to
  // float only when a vector comes out.
  double a[3][3];
  Mat3 operator*(const Mat3& o) const {
    // The empty braces zero the entries, which the loops below rely on because they add into them.
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.a[i][j] += a[i][k] * o.a[k][j];
    return r;
  }
  Vector3 operator*(Vector3 v) const {
    return {static_cast<float>(a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z),
            static_cast<float>(a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z),
            static_cast<float>(a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z)};
  }
};
double Rad(double degrees) { return degrees * 3.14159265358979323846 / 180.0; }
// The signs carry the handedness. For 90 degrees s is 1 and c is 0, so +Z, the third column,
// becomes (0, -1, 0): a positive pitch looks down.
Mat3 RotX(double d) {
  double c = std::cos(Rad(d)), s = std::sin(Rad(d));
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
// For 90 degrees the third column is (1, 0, 0), so +Z goes to +X. The minus sign sits in the lower
// left here, opposite to the place it takes about X and Z.
Mat3 RotY(double d) {
  double c = std::cos(Rad(d)), s = std::sin(Rad(d));
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
// For 90 degrees the first column is (0, 1, 0), so +X goes to +Y.
Mat3 RotZ(double d) {
  double c = std::cos(Rad(d)), s = std::sin(Rad(d));
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
// Z first, then X, then Y.
Mat3 ReferenceEuler(Vector3 e) { return RotY(e.y) * RotX(e.x) * RotZ(e.z); }

// Rodrigues' formula, for checking quaternion rotation of vectors.
Vector3 ReferenceAngleAxis(float degrees, Vector3 axis, Vector3 v) {
  // The formula holds for a unit axis only, while the tests pass axes of arbitrary length, so the
  // axis is normalised first.
  Vector3 k = Unit(axis);
  double c = std::cos(Rad(degrees)), s = std::sin(Rad(degrees));
  double kv = double(k.x) * v.x + double(k.y) * v.y + double(k.z) * v.z;
  // The order of the factors sets the direction of turn: up cross forward is right, so a quarter
  // turn about up takes forward to right, as RotY does.
  Vector3 kxv = Vector3::Cross(k, v);
  return {static_cast<float>(v.x * c + kxv.x * s + k.x * kv * (1 - c)),
          static_cast<float>(v.y * c + kxv.y * s + k.y * kv * (1 - c)),
          static_cast<float>(v.z * c + kxv.z * s + k.z * kv * (1 - c))};
}

// ---- Quaternion: rotations and Euler angles ----

TEST(QuaternionTest, PositiveAnglesTurnTheLeftHandedWay) {
  // Each case turns about a single axis, so only the sign of the turn is at stake here and the
  // order of the axes cannot hide or cause a failure.
  struct Case {
    Vector3 euler, in, out;
  } cases[] = {
      {{90, 0, 0}, kForward, kDown},                                                                  // pitch down
      {{-90, 0, 0}, kForward, kUp},  {{90, 0, 0}, kUp, kForward},    {{0, 90, 0}, kForward, kRight},  // yaw right
      {{0, 90, 0}, kRight, kBack},   {{0, -90, 0}, kForward, kLeft}, {{0, 0, 90}, kRight, kUp},       // roll
      {{0, 0, 90}, kUp, kLeft},      {{0, 180, 0}, kForward, kBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.euler) + " * " + Str(c.in));
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out));
  }
}

// Take the first case with yaw applied first instead: forward would go to right, and the pitch
// about X would leave it there, giving right rather than down.
TEST(QuaternionTest, EulerAppliesZThenXThenY) {
  // Each case gives a different answer under any other order of the same three turns.
  struct Case {
    Vector3 euler, in, out;
  } cases[] = {
      {{90, 90, 0}, kForward, kDown},   // X first: forward -> down, then Y leaves down alone
      {{90, 0, 90}, kRight, kForward},  // Z first: right -> up, then X: up -> forward
      {{0, 90, 90}, kRight, kUp},       // Z first: right -> up, then Y leaves up alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.euler) + " * " + Str(c.in));
    EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out));
  }
  // Composition of the single-axis turns in that order.
  Vector3 e{20, 70, -35};
  // The right-hand factor of a product acts first, so the expression reads from right to left as
  // Z, X, Y.
  EXPECT_TRUE(SameRotation(Quaternion::Euler(e),
                           Quaternion::Euler(0, e.y, 0) * Quaternion::Euler(e.x, 0, 0) * Quaternion::Euler(0, 0, e.z)));
}

TEST(QuaternionTest, EulerMatchesHandWrittenRotationMatrices) {
  // Besides ordinary angles the list holds both poles (pitch 90 and -90), a pitch past the pole,
  // and yaw and roll of a full turn or more. The matrices need no special case for these, so they
  // can judge the quaternion there.
  const Vector3 angles[] = {{0, 0, 0},      {30, 45, 60},  {-30, -45, -60}, {89, 10, 20},
                            {90, 30, 20},   {-90, 30, 20}, {180, 0, 0},     {123, 234, 345},
                            {10, 370, -10}, {45, 180, 90}, {0, 0, 180},     {359.5f, 0.5f, 720}};
  // The last probe has three different magnitudes and mixed signs, so swapped or negated
  // components cannot cancel out as they might on a bare axis.
  const Vector3 probes[] = {kRight, kUp, kForward, {1, -2, 3}};
  for (Vector3 e : angles) {
    SCOPED_TRACE("Euler" + Str(e));
    Quaternion q = Quaternion::Euler(e);
    EXPECT_TRUE(IsUnit(q));
    Mat3 m = ReferenceEuler(e);
    // The allowance grows with the length of the probe because float error does: for (1, -2, 3),
    // of length about 3.74, it is about 4.7e-4.
    for (Vector3 p : probes) EXPECT_TRUE(Near(q * p, m * p, 1e-4f * (1 + p.Magnitude())));
  }
}

// Pins the actual angles, where the round-trip test below accepts different angles for the same
// rotation. Looking down at {90, 30, 20} leaves only 30 - 20 = 10 of yaw; looking up at {-90, 30,
// 20} leaves 30 + 20 = 50, and the pitch wraps to 270.
TEST(QuaternionTest, EulerAnglesGivesBackUnambiguousAnglesWrappedTo360) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{10, 370, -10}, {10, 10, 350}},
      {{89, 10, 20}, {89, 10, 20}},
      {{0, 179, 0}, {0, 179, 0}},
      {{-0.001f, 0, 0}, {359.999f, 0, 0}},
      // Gimbal lock: z is 0 and y carries the turn (y - z looking down, y + z looking up).
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 30, 20}, {270, 50, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Euler" + Str(c.in));
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.out[i]), 0.0f, 2e-3f) << "axis " << i << " " << Str(e);
  }
}

// Different angle triples can name one rotation: {123, 0, 0} is the same as {57, 180, 180}. The
// check therefore compares the rotations rebuilt from the angles, not the angles themselves.
TEST(QuaternionTest, EulerAnglesRoundTripsAnyRotationIncludingNearGimbalLock) {
  // A fixed seed repeats the same inputs from run to run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> any(-360.0f, 360.0f), nearLock(-0.2f, 0.2f);
  // The ASSERT macros return from the lambda, not from the test, so after a failing input the
  // loops still go on to the next one.
  auto check = [](Vector3 in) {
    Quaternion q = Quaternion::Euler(in);
    Vector3 e = q.EulerAngles();
    for (int i = 0; i < 3; ++i) {
      ASSERT_GE(e[i], 0.0f) << Str(in);
      ASSERT_LT(e[i], 360.0f) << Str(in);
    }
    // Pitch is reported within a quarter turn of level, wrapped to 0..360. A pitch in between,
    // such as 123, has to come back as its mirror 57 with yaw and roll half a turn on.
    ASSERT_TRUE(e.x <= 90.0f || e.x >= 270.0f) << Str(in) << " -> " << Str(e);
    ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 2e-4f)) << Str(in) << " -> " << Str(e);
  };
  for (int i = 0; i < 3000; ++i) check({any(rng), any(rng), any(rng)});
  // Alternates between the two poles and strays up to 0.2 degrees to either side, the region where
  // yaw and roll become hard to tell apart; the loop after this one lands on the poles exactly.
  for (int i = 0; i < 3000; ++i) check({(i % 2 ? 90.0f : -90.0f) + nearLock(rng), any(rng), any(rng)});
  for (float x : {90.0f, -90.0f, 270.0f, 89.999f, 90.001f, -89.999f})
    for (float y : {0.0f, 45.0f, -170.0f})
      for (float z : {0.0f, 30.0f, 179.0f}) check({x, y, z});
}

TEST(QuaternionTest, RotatingAVectorMatchesRodriguesAndComposes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    Vector3 axis{u(rng), u(rng), u(rng)}, v{u(rng) * 5, u(rng) * 5, u(rng) * 5};
    // ReferenceAngleAxis divides by the axis length, so draws close to the zero vector are left
    // out.
    if (axis.Magnitude() < 0.1f) continue;
    // Reaches 400 degrees both ways, so turns of more than a full circle and negative ones are
    // covered.
    float angle = u(rng) * 400.0f;
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    ASSERT_TRUE(IsUnit(q));
    ASSERT_TRUE(Near(q * v, ReferenceAngleAxis(angle, axis, v), 1e-4f * (1 + v.Magnitude())));
    Quaternion r = Quaternion::Euler(u(rng) * 180, u(rng) * 180, u(rng) * 180);
    ASSERT_TRUE(Near((q * r) * v, q * (r * v), 1e-4f * (1 + v.Magnitude())));  // b first, then a
    // Undoing q on an already rotated vector has to give the vector back, which checks Inverse
    // without needing a reference for it.
    ASSERT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v, 1e-4f * (1 + v.Magnitude())));
    Quaternion qr = q;
    qr *= r;
    ASSERT_TRUE(SameRotation(qr, q * r));
  }
}

TEST(QuaternionTest, LookRotationFacesForwardAndKeepsUpAsCloseAsPossible) {
  struct Case {
    Vector3 forward, up;
  } cases[] = {
      {kForward, kUp},
      {kRight, kUp},
      {kBack, kUp},
      {{1, 0, 1}, kUp},
      {{0, -1, 1}, kUp},
      {{3, 4, -5}, kUp},
      {{0.2f, 0.97f, 0}, kUp},
      {kForward, {1, 1, 0}},
      {{2, 0, 0}, {0, 5, 0}},
      {{1, 2, 3}, {-2, 1, 0.5f}},
      {kForward, kDown},
      {kUp, kForward},
  };
  // Lengths and angles vary on purpose: forward and up need be neither unit nor perpendicular. In
  // each case up has a part across forward, which the expected value below needs.
  for (const auto& c : cases) {
    SCOPED_TRACE("forward " + Str(c.forward) + " up " + Str(c.up));
    Quaternion q = Quaternion::LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsUnit(q));
    Vector3 f = Unit(c.forward);
    EXPECT_TRUE(Near(q * kForward, f));
    // The rotated up is the given up with its forward part removed.
    Vector3 u = c.up - f * Vector3::Dot(c.up, f);
    // For forward (0, -1, 1) and the world up, f is (0, -0.707, 0.707) and the dot product -0.707.
    // Removing that part leaves (0, 0.5, 0.5), so the camera's up leans forward as it looks down.
    EXPECT_TRUE(Near(q * kUp, Unit(u)));
    EXPECT_TRUE(Near(q * kRight, Vector3::Cross(q * kUp, q * kForward)));  // no mirroring
  }
}

TEST(QuaternionTest, LookRotationOfAxesMatchesEuler) {
  struct Case {
    Vector3 forward, euler;
  } cases[] = {
      {kForward, {0, 0, 0}},
      {kRight, {0, 90, 0}},
      {kBack, {0, 180, 0}},
      {kLeft, {0, -90, 0}},
      {{0, -1, 1}, {45, 0, 0}},
      {{1, 0, 1}, {0, 45, 0}},
      // Up parallel to forward: the smallest turn from +Z.
      {kUp, {-90, 0, 0}},
      {kDown, {90, 0, 0}},
      {{0, 7, 0}, {-90, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.forward));
    // Called without an up. The {0, 7, 0} case must equal the one for plain up, so the length of
    // forward has no influence even where up gives no help.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(c.forward), Quaternion::Euler(c.euler)));
  }
}

TEST(QuaternionTest, LookRotationDegenerateInputs) {
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero(), kRight), Quaternion::identity()));
  // A vector this short counts as no direction at all, the same as zero.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation({1e-7f, 0, 0}), Quaternion::identity()));
  // A zero up still faces forward.
  EXPECT_TRUE(Near(Quaternion::LookRotation({1, 1, 0}, Vector3::zero()) * kForward, Unit({1, 1, 0})));
  // Up only slightly off forward still counts as an up.
  Quaternion q = Quaternion::LookRotation(kUp, {0, 1, 0.001f});
  EXPECT_TRUE(Near(q * kForward, kUp));
  // Taking the forward part out of (0, 1, 0.001) leaves (0, 0, 0.001), which normalises to +Z.
  // Rejecting such a short remainder would lose the caller's up; the looser tolerance allows for
  // its rounding.
  EXPECT_TRUE(Near(q * kUp, kForward, 1e-3f));
}

TEST(QuaternionTest, FromToRotationIsTheSmallestTurnBetweenDirections) {
  struct Case {
    Vector3 from, to;
  } cases[] = {
      {kForward, kRight},
      {kUp, {1, 1, 0}},
      {{2, 0, 0}, {0, 0, -3}},
      {{1, 2, 3}, {-3, 1, 0.5f}},
      {kForward, kForward},
      {{1, 1, 1}, {2, 2, 2}},
      // Opposite directions, including ones lying on each world axis.
      {kForward, kBack},
      {kUp, kDown},
      {kRight, kLeft},
      {{1, 2, 3}, {-1, -2, -3}},
      {{0, 1, 1e-4f}, {0, -1, -1e-4f}},
      {{1, 0, 0}, {-1, 1e-4f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.from) + " -> " + Str(c.to));
    Quaternion q = Quaternion::FromToRotation(c.from, c.to);
    EXPECT_TRUE(IsUnit(q));
    // Twice the usual tolerance, since some cases lie within 1e-4 of exactly opposite, where the
    // turn is close to undefined.
    EXPECT_TRUE(Near(q * Unit(c.from), Unit(c.to), 2e-4f));
    float angle;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    // Mapping one direction onto the other is not enough: infinitely many rotations do so. The
    // smallest of them turns by exactly the angle between the two.
    EXPECT_NEAR(angle, Vector3::Angle(c.from, c.to), 0.02f);
    // With next to no turn the axis carries no information, and ToAngleAxis gives right by
    // convention when there is none, so perpendicularity is tested only for real turns.
    if (angle > 0.01f) {
      EXPECT_NEAR(Vector3::Dot(axis, Unit(c.from)), 0.0f, 1e-3f);  // turns about a perpendicular
    }
  }
  // A zero vector has no direction to turn from or to, so the answer is no rotation.
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::zero(), kUp), Quaternion::identity()));
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(kUp, Vector3::zero()), Quaternion::identity()));
}

TEST(QuaternionTest, AngleAxisAndToAngleAxis) {
  EXPECT_TRUE(Near(Quaternion::AngleAxis(90, kUp) * kForward, kRight));
  EXPECT_TRUE(Near(Quaternion::AngleAxis(90, {0, 10, 0}) * kForward, kRight));  // axis need not be unit
  // No axis means no turn, whatever the angle.
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity()));

  // Angles come out from 0 upward, so the sign moves to the axis: -90 about up returns as 90 about
  // down. A 270 turn keeps its own angle and is not shortened to 90.
  struct Case {
    float angleIn;
    Vector3 axisIn;
    float angleOut;
    Vector3 axisOut;
  } cases[] = {
      {90, kUp, 90, kUp},         {45, {1, 1, 0}, 45, Unit({1, 1, 0})},
      {-90, kUp, 90, kDown},      {270, kUp, 270, kUp},                // the long way stays the long way
      {180, kRight, 180, kRight}, {0.01f, kForward, 0.01f, kForward},  // small angles survive
      {0, {0, 3, 4}, 0, kRight},                                       // no rotation: right by convention
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.angleIn) + " about " + Str(c.axisIn));
    // Starts at a value no case expects, so a call that failed to write the angle would not pass
    // by luck.
    float angle = -1;
    Vector3 axis;
    Quaternion::AngleAxis(c.angleIn, c.axisIn).ToAngleAxis(angle, axis);
    // Small angles get a tighter bound: against 0.01 degrees, a tolerance of 1e-3 would let an
    // error of a tenth through.
    EXPECT_NEAR(angle, c.angleOut, c.angleOut < 1 ? 2e-4f : 1e-3f);
    EXPECT_TRUE(Near(axis, c.axisOut, 1e-3f));
  }
}

TEST(QuaternionTest, AngleBetweenRotations) {
  // A start that is not identity shows that the angle is relative: b made as a times a 33 degree
  // turn is 33 from a, however a itself is oriented.
  Quaternion a = Quaternion::Euler(10, 20, 30);
  struct Case {
    Quaternion a, b;
    float angle;
  } cases[] = {
      {Quaternion::identity(), Quaternion::Euler(0, 90, 0), 90},
      {Quaternion::identity(), Quaternion::AngleAxis(270, kUp), 90},  // a 270 turn is 90 the other way
      {a, {-a.x, -a.y, -a.z, -a.w}, 0},                               // the same rotation negated
      {a, a * Quaternion::AngleAxis(33, {1, 2, 3}), 33},
      {Quaternion::identity(), Quaternion::Euler(180, 0, 0), 180},
  };
  // Results stay within 0..180, the shorter way between two orientations, so the 270 turn gives
  // 360 - 270 = 90.
  for (const auto& c : cases) EXPECT_NEAR(Quaternion::Angle(c.a, c.b), c.angle, 0.02f);
}

TEST(QuaternionTest, SlerpAndLerpEndpointsMidpointsAndClamping) {
  Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
  // Both functions have the same signature, so one loop over their pointers holds them to the same
  // rules.
  for (auto interp : {&Quaternion::Slerp, &Quaternion::Lerp}) {
    EXPECT_TRUE(SameRotation(interp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(interp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(interp(a, b, -1), a));  // clamped
    EXPECT_TRUE(SameRotation(interp(a, b, 2), b));
    // Halfway, the linear and the spherical blend agree by symmetry, so one expected value serves
    // both. At other fractions they differ, which is why the 0.37 case below asks only for unit
    // length.
    EXPECT_TRUE(SameRotation(interp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(IsUnit(interp(Quaternion::Euler(10, 20, 30), Quaternion::Euler(-50, 140, 5), 0.37f)));
  }
  // Without clamping, 1.5 carries on past the end at the same rate: 1.5 times 90 is 135.
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 1.5f), Quaternion::Euler(0, 135, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::LerpUnclamped(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
}

// From 10 to 350 the short way is 20 degrees through 0, the long way 340 through 180, so the
// midpoint tells them apart: identity or a half turn.
TEST(QuaternionTest, SlerpAndLerpTakeTheShorterArc) {
  Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
  // Of b and its negation, one has a negative dot product with a. Testing both makes sure the sign
  // is dealt with whichever form the end rotation arrives in.
  Quaternion bNegated{-b.x, -b.y, -b.z, -b.w};  // the same rotation from the other hemisphere
  for (auto interp : {&Quaternion::Slerp, &Quaternion::Lerp}) {
    EXPECT_TRUE(SameRotation(interp(a, b, 0.5f), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(interp(a, bNegated, 0.5f), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(interp(Quaternion::Euler(0, 170, 0), Quaternion::Euler(0, -170, 0), 0.5f),
                             Quaternion::Euler(0, 180, 0)));
  }
}

TEST(QuaternionTest, SlerpTurnsAtAConstantRate) {
  Quaternion a = Quaternion::Euler(10, -40, 25), b = Quaternion::Euler(-60, 100, 0);
  float total = Quaternion::Angle(a, b);
  for (float t : {0.1f, 0.25f, 0.5f, 0.8f}) {
    Quaternion s = Quaternion::Slerp(a, b, t);
    // Checked from both ends: shares of t and 1 - t that add up to the total mean the point lies
    // on the direct arc, not merely at the right distance from a.
    EXPECT_NEAR(Quaternion::Angle(a, s), t * total, 0.05f) << t;
    EXPECT_NEAR(Quaternion::Angle(s, b), (1 - t) * total, 0.05f) << t;
  }
  // Rotations too close for the spherical formula still interpolate.
  Quaternion c = Quaternion::Euler(0, 0.01f, 0);
  // Half of 0.01 degrees is about 8.7e-5 radians, less than the default tolerance of 1e-4, so a
  // result that had not moved at all would pass. Hence 1e-6 here.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::identity(), c, 0.5f), Quaternion::Euler(0, 0.005f, 0), 1e-6f));
}

TEST(QuaternionTest, RotateTowardsStepsByAtMostTheLimitAndLandsExactly) {
  Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0)));
  Quaternion landed = Quaternion::RotateTowards(Quaternion::Euler(0, 85, 0), to, 30);
  // Compared by component because the quaternion == is approximate and would accept a near miss.
  // From 85 only 5 degrees remain, under the limit of 30, so the target itself must come back.
  EXPECT_EQ(landed.x, to.x);
  EXPECT_EQ(landed.y, to.y);
  EXPECT_EQ(landed.z, to.z);
  EXPECT_EQ(landed.w, to.w);
  Quaternion q = from;
  // Nine steps of 10 reach 90; the tenth must stay there.
  for (int i = 0; i < 10; ++i) q = Quaternion::RotateTowards(q, to, 10);
  EXPECT_TRUE(SameRotation(q, to));
}

TEST(QuaternionTest, NormalizeGivesAUnitRotationAndKeepsOneThatIsUnitAlready) {
  const Quaternion unit = Quaternion::Euler(10, 20, 30);
  struct Case {
    const char* name;
    Quaternion in;
    Quaternion expected;
  };
  const Case cases[] = {
      {"long", {unit.x * 3, unit.y * 3, unit.z * 3, unit.w * 3}, unit},
      {"short", {unit.x * 1e-3f, unit.y * 1e-3f, unit.z * 1e-3f, unit.w * 1e-3f}, unit},
      {"just off unit", {unit.x * 1.001f, unit.y * 1.001f, unit.z * 1.001f, unit.w * 1.001f}, unit},
      {"zero", {0, 0, 0, 0}, Quaternion::identity()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Quaternion q = Quaternion::Normalize(c.in);
    // The scale of 1.001 gives a squared length of about 1.002, far outside this bound, so an
    // input that is only slightly off must be corrected too.
    EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(q, c.expected));
  }
  // A rotation that is unit to within rounding comes back bit for bit, so storing it again is no change.
  const Quaternion product = unit * Quaternion::Euler(-40, 5, 70);
  const Quaternion kept = Quaternion::Normalize(product);
  // Exact comparison of components, since == would also accept a quaternion that had been rescaled
  // by a rounding step.
  EXPECT_EQ(kept.x, product.x);
  EXPECT_EQ(kept.y, product.y);
  EXPECT_EQ(kept.z, product.z);
  EXPECT_EQ(kept.w, product.w);
}

// Only brackets the threshold: 0.01 degrees apart counts as equal, 1 degree does not. Tests that
// need exact results compare components instead.
TEST(QuaternionTest, EqualityIsApproximate) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  EXPECT_TRUE(q == q * Quaternion::Euler(0, 0.01f, 0));
  EXPECT_FALSE(q == q * Quaternion::Euler(0, 1, 0));
  EXPECT_TRUE(q != Quaternion::identity());
}

// ---- Vectors ----

TEST(VectorTest, AngleAndSignedAngle) {
  struct Case {
    Vector3 from, to;
    float angle;
  } cases[] = {
      {kRight, kUp, 90},
      {kForward, kBack, 180},
      {{1, 2, 3}, {2, 4, 6}, 0},
      {{1, 1, 0}, {5, 0, 0}, 45},
      {Vector3::zero(), kUp, 0},
      {kRight, {1, 1e-4f, 0}, 0.0057296f},
      {{1, 0, 0}, {-1, 1e-3f, 0}, 179.94270f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.from) + " " + Str(c.to));
    // The small case is 1e-4 radians, or 0.0057296 degrees. Its cosine is 1 - 5e-9, which rounds
    // to 1 in float, so a plain arccosine would return 0 and miss the tight bound.
    EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, c.angle < 1 ? 1e-5f : 1e-3f);
  }
  // Signed about up: forward to right is a positive (clockwise from above) turn in this space.
  EXPECT_NEAR(Vector3::SignedAngle(kForward, kRight, kUp), 90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(kForward, kLeft, kUp), -90, 1e-3f);
  EXPECT_NEAR(Vector3::SignedAngle(kForward, {1, 0, -1}, kUp), 135, 1e-3f);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {0, 1}), 90, 1e-3f);
  // In the plane the positive sense is from +X to +Y.
  EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90, 1e-3f);
  EXPECT_NEAR(Vector2::SignedAngle({0, 1}, {1, 0}), -90, 1e-3f);
}

TEST(VectorTest, SlerpInterpolatesDirectionAndLength) {
  // Direction and length are blended separately: lengths 2 and 4 meet at 3, halfway between the
  // two directions. A straight lerp would cut the corner and give (1, 0, 2).
  Vector3 half = Vector3::Slerp(kRight * 2, kForward * 4, 0.5f);
  EXPECT_TRUE(Near(half, Unit({1, 0, 1}) * 3));
  EXPECT_TRUE(Near(Vector3::Slerp(kRight, kForward, 2), kForward));  // clamped
  Vector3 across = Vector3::Slerp(kRight, kLeft, 0.5f);              // opposite: some perpendicular of unit length
  // Opposite directions share no single plane to turn in, so the test fixes only what any valid
  // answer must satisfy: unit length and a right angle to the start.
  EXPECT_NEAR(across.Magnitude(), 1, 1e-4f);
  EXPECT_NEAR(Vector3::Dot(across, kRight), 0, 1e-4f);
  EXPECT_TRUE(Near(Vector3::Slerp(kRight, kRight * 3, 0.5f), kRight * 2));
}

// The angle limit is in radians, unlike the degrees of Quaternion::RotateTowards, and the last
// argument limits the change of length separately.
TEST(VectorTest, RotateTowardsTurnsByTheLimitAndMovesTheLength) {
  const float quarter = Mathf::PI / 4;
  EXPECT_TRUE(Near(Vector3::RotateTowards(kForward, kRight, quarter, 0), Unit({1, 0, 1})));
  // The length may grow by 1, so on its way from 1 to 3 it reaches 2 while the direction turns by
  // an eighth of a circle.
  EXPECT_TRUE(Near(Vector3::RotateTowards(kForward, kRight * 3, quarter, 1), Unit({1, 0, 1}) * 2));
  EXPECT_TRUE(Near(Vector3::RotateTowards(kForward, kRight, 10, 0), kRight));                  // within reach
  EXPECT_TRUE(Near(Vector3::RotateTowards(kForward, kRight, -quarter, 0), Unit({-1, 0, 1})));  // turns away
  EXPECT_TRUE(Near(Vector3::RotateTowards(kForward, kRight, -10, 0), kLeft));                  // ... until opposite
  // A zero start has no direction to turn from, so the result points straight at the target and
  // only the length is limited, here to 2 of 5.
  EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::zero(), kRight * 5, 1, 2), kRight * 2));
}

// The 3-4-5 triangle keeps the numbers plain: 2.5 of a distance of 5 is half the way, (1.5, 2, 0).
// A limit equal to the distance or beyond it gives the target.
TEST(VectorTest, MoveTowardsStepsByTheLimitAndNeverOvershoots) {
  struct Case {
    Vector3 from, to;
    float maxDelta;
    Vector3 out;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}}, {{0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
      {{0, 0, 0}, {3, 4, 0}, 5, {3, 4, 0}},  {{0, 0, 0}, {3, 4, 0}, 50, {3, 4, 0}},
      {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},  {{0, 0, 0}, {0, 0, 2}, -1, {0, 0, -1}},  // negative moves away
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.from) + " -> " + Str(c.to));
    EXPECT_TRUE(Near(Vector3::MoveTowards(c.from, c.to, c.maxDelta), c.out));
    Vector2 r2 = Vector2::MoveTowards(Vector2(c.from), Vector2(c.to), c.maxDelta);
    // Vector2 drops z, so its result can be compared only where the motion has no z part; the last
    // case moves along z alone.
    if (c.from.z == 0 && c.to.z == 0) {
      EXPECT_TRUE(Near(r2, c.out));
    }
  }
  // Reaching the target yields it exactly, so equality tests after moving hold.
  Vector3 target{0.1f, 0.2f, 0.3f}, p{5, 5, 5};
  // Tested by component because the approximate == could end the loop just short of the target.
  // The start is about 8.3 away, so 12 steps of 0.7 suffice and 100 is only a stop against looping
  // forever.
  for (int i = 0; i < 100 && !(p.x == target.x && p.y == target.y && p.z == target.z); ++i)
    p = Vector3::MoveTowards(p, target, 0.7f);
  EXPECT_EQ(p.x, target.x);
  EXPECT_EQ(p.y, target.y);
  EXPECT_EQ(p.z, target.z);

  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(10, -10, 3), 7);
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
  // The 20 degrees left are within the limit, so the target is returned as given, 10 and not 370.
  EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10);
}

TEST(VectorTest, ProjectionsAndReflection) {
  Vector3 v{3, 4, 5};
  // The direction need not be unit: the dot product is 8, divided by the squared length 4 gives 2,
  // times (0, 2, 0) gives (0, 4, 0).
  EXPECT_TRUE(Near(Vector3::Project(v, {0, 2, 0}), {0, 4, 0}));
  EXPECT_TRUE(Near(Vector3::Project(v, Vector3::zero()), Vector3::zero()));
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane(v, {0, 3, 0}), {3, 0, 5}));
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, kUp), {1, 1, 0}));
  // A length of 50 is scaled down to 5 with the direction kept; the next case, of length 0.5, is
  // already within the limit and must not be stretched.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({30, 40, 0}, 5), {3, 4, 0}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0.3f, 0.4f, 0}, 5), {0.3f, 0.4f, 0}));
  // Too short to normalise, so it gives zero instead of blowing rounding noise up into a unit
  // vector.
  EXPECT_TRUE(Near(Vector3{1e-6f, 0, 0}.Normalized(), Vector3::zero()));
  EXPECT_TRUE(Near(Vector2::Reflect({1, -1}, {0, 1}), Vector3{1, 1, 0}));
  EXPECT_TRUE(Near(Vector2::Perpendicular({1, 0}), Vector3{0, 1, 0}));
}

TEST(VectorTest, EqualityIsApproximate) {
  EXPECT_TRUE((Vector3{1, 2, 3} == Vector3{1, 2, 3.000001f}));
  EXPECT_FALSE((Vector3{1, 2, 3} == Vector3{1, 2, 3.001f}));
  EXPECT_TRUE((Vector3{1, 2, 3} != Vector3{1, 2.001f, 3}));
  EXPECT_TRUE((Vector2{1, 2} == Vector2{1.000001f, 2}));
  EXPECT_FALSE((Vector2{1, 2} == Vector2{1.001f, 2}));
}

// ---- SmoothDamp ----

// The critically damped spring x'' = -w^2 (x - target) - 2 w x' with w = 2 / smoothTime, solved exactly.
struct Spring {
  float position, velocity;
};
// With c the starting offset, the position is target + (c + (v + wc)t)e^(-wt), and the velocity is
// its derivative. From 0 to 10 with smooth time 0.5, after 0.5 s: w is 4, c is -10, and -30 times
// e^-2 is -4.06, so the position is 5.94 and the velocity 10.83.
Spring ExactSpring(float current, float target, float velocity, float smoothTime, float t) {
  double w = 2.0 / smoothTime, c = current - target, e = std::exp(-w * t);
  return {static_cast<float>(target + (c + (velocity + w * c) * t) * e),
          static_cast<float>((velocity - w * (velocity + w * c) * t) * e)};
}

TEST(SmoothDampTest, OneStepFollowsTheCriticallyDampedSpring) {
  struct Case {
    float current, target, velocity, smoothTime, dt;
  } cases[] = {
      {0, 10, 0, 0.3f, 0.02f},  {0, 10, 0, 0.3f, 0.1f},  {5, -5, 2, 0.35f, 1.0f / 60},
      {0, 1, -3, 0.12f, 0.02f}, {100, 0, 0, 1.0f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target) + " dt " + std::to_string(c.dt));
    // SmoothDamp reads the velocity and writes it back through this argument, so each form gets
    // its own copy and the case keeps the starting value for the reference.
    float v = c.velocity;
    float x = Mathf::SmoothDamp(c.current, c.target, v, c.smoothTime, Mathf::Infinity, c.dt);
    Spring exact = ExactSpring(c.current, c.target, c.velocity, c.smoothTime, c.dt);
    // The size of the motion, by which errors are judged: a start 10 away at rest may be off by
    // 0.02, a start 100 away by 0.2.
    float scale = std::fabs(c.current - c.target) + std::fabs(c.velocity) * c.smoothTime;
    EXPECT_NEAR(x, exact.position, 2e-3f * scale);
    EXPECT_NEAR(v, exact.velocity, 2e-3f * scale / c.smoothTime * 2);

    // The vector forms move each axis the same way.
    Vector3 v3{0, c.velocity, 0};
    // The motion lies along y here and along x in the Vector2 call, with the other components at
    // zero, so the vector forms must reduce to the scalar one.
    Vector3 x3 = Vector3::SmoothDamp({0, c.current, 0}, {0, c.target, 0}, v3, c.smoothTime, Mathf::Infinity, c.dt);
    EXPECT_NEAR(x3.y, x, 1e-4f * (1 + std::fabs(x)));
    EXPECT_NEAR(v3.y, v, 1e-3f * (1 + std::fabs(v)));
    Vector2 v2{c.velocity, 0};
    Vector2 x2 = Vector2::SmoothDamp({c.current, 0}, {c.target, 0}, v2, c.smoothTime, Mathf::Infinity, c.dt);
    EXPECT_NEAR(x2.x, x, 1e-4f * (1 + std::fabs(x)));
    EXPECT_NEAR(v2.x, v, 1e-3f * (1 + std::fabs(v)));
  }
}

TEST(SmoothDampTest, ManySmallStepsMatchTheSpringOverTime) {
  float x = 0, v = 0;
  // The velocity carries over from step to step; 30 steps of 1/60 make the 0.5 s that the
  // reference solves in one go.
  for (int i = 0; i < 30; ++i) x = Mathf::SmoothDamp(x, 10, v, 0.5f, Mathf::Infinity, 1.0f / 60);
  Spring exact = ExactSpring(0, 10, 0, 0.5f, 0.5f);
  EXPECT_NEAR(x, exact.position, 0.01f);
  EXPECT_NEAR(v, exact.velocity, 0.05f);  // the step's exponential is a close polynomial fit, not exact
}

TEST(SmoothDampTest, ConvergesAndComesToRestWithoutEverPassingTheTarget) {
  struct Case {
    float current, target, velocity, smoothTime, dt;
  } cases[] = {
      {0, 10, 0, 0.3f, 1.0f / 60}, {0, 10, 0, 0.3f, 0.25f}, {0, 1, 100, 0.3f, 0.02f},  // flung at the target
      {5, -5, -300, 0.2f, 0.1f},   {0, 1, 0, 0.01f, 1.0f},  {0, 1, -50, 0.3f, 0.02f},  // starts moving away
      {3, 3, 0, 0.3f, 0.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target) + " v0 " + std::to_string(c.velocity));
    float x = c.current, v = c.velocity;
    // Makes one inequality serve both directions. Starting below 10, side is -1: at 4 the product
    // is 6 and passes, at 12 it is -2 and fails.
    float side = c.current < c.target ? -1.0f : 1.0f;  // which side of the target we start on
    Vector3 p{c.current, 0, 0}, pv{c.velocity, 0, 0};
    // Ten simulated seconds whatever the step, so a step of 0.25 runs 40 times and one of 1.0 runs
    // 10 times.
    for (int i = 0; i < static_cast<int>(10 / c.dt); ++i) {
      x = Mathf::SmoothDamp(x, c.target, v, c.smoothTime, Mathf::Infinity, c.dt);
      // Checked at every step because the cases with a large initial velocity or a coarse step
      // would otherwise jump past the target and come back before the final check.
      ASSERT_GE((x - c.target) * side, 0.0f) << "step " << i << " at " << x;
      ASSERT_FALSE(std::isnan(x) || std::isnan(v));
      p = Vector3::SmoothDamp(p, {c.target, 0, 0}, pv, c.smoothTime, Mathf::Infinity, c.dt);
      ASSERT_GE((p.x - c.target) * side, 0.0f) << "vector, step " << i << " at " << p.x;
    }
    EXPECT_NEAR(x, c.target, 1e-3f);
    EXPECT_NEAR(v, 0, 1e-2f);
    EXPECT_TRUE(Near(p, {c.target, 0, 0}, 1e-3f));
    EXPECT_TRUE(Near(pv, Vector3::zero(), 1e-2f));
  }
}

TEST(SmoothDampTest, VectorNeverPassesTheTargetFromAnyDirection) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(-10.0f, 10.0f);
  for (int trial = 0; trial < 50; ++trial) {
    Vector3 start{u(rng), u(rng), u(rng)}, target{u(rng), u(rng), u(rng)}, vel{u(rng), u(rng), u(rng)};
    Vector3 p = start;
    for (int i = 0; i < 300; ++i) {
      p = Vector3::SmoothDamp(p, target, vel, 0.3f, Mathf::Infinity, 0.05f);
      // Positive when p lies beyond the plane through the target at right angles to the line from
      // the start. Sideways drift from the random velocity is allowed; going past is not.
      ASSERT_FALSE(Vector3::Dot(target - start, p - target) > 1e-4f) << "trial " << trial << " step " << i;
    }
    EXPECT_TRUE(Near(p, target, 1e-3f));
  }
}

TEST(SmoothDampTest, MaxSpeedLimitsHowFastTheDistanceCloses) {
  const float maxSpeed = 2, dt = 1.0f / 60;
  float x = 0, v = 0;
  Vector3 p, pv;
  // A slanted direction makes the limit apply to the whole speed: capping each axis at 2 by itself
  // could let the vector move faster than that.
  Vector3 target = Unit({1, 2, -2}) * 100;
  for (int i = 0; i < 60 * 10; ++i) {
    float before = x;
    x = Mathf::SmoothDamp(x, 100, v, 0.5f, maxSpeed, dt);
    ASSERT_LE((x - before) / dt, maxSpeed * 1.01f) << "step " << i;
    Vector3 pb = p;
    p = Vector3::SmoothDamp(p, target, pv, 0.5f, maxSpeed, dt);
    ASSERT_LE((p - pb).Magnitude() / dt, maxSpeed * 1.01f) << "step " << i;
  }
  // Far from the target the speed settles at the limit (a little under it with finite steps).
  EXPECT_NEAR(v, maxSpeed, 0.05f);
  EXPECT_NEAR(pv.Magnitude(), maxSpeed, 0.05f);
  // Ten seconds at 2 would cover 20; less 2 times the smooth time of 0.5, that is 19.
  EXPECT_NEAR(x, 10 * maxSpeed - maxSpeed * 0.5f, 0.5f);  // lagging about one smooth time behind
}

TEST(SmoothDampTest, DegenerateInputsStayFinite) {
  float v = 3;
  EXPECT_FLOAT_EQ(Mathf::SmoothDamp(1, 5, v, 0.3f, Mathf::Infinity, 0), 1);  // no time, no move
  // The velocity must survive a zero time step, for instance in a paused frame, so that the motion
  // picks up where it left off.
  EXPECT_FLOAT_EQ(v, 3);
  v = 0;
  EXPECT_FLOAT_EQ(Mathf::SmoothDamp(2, 2, v, 0.3f, Mathf::Infinity, 0), 2);
  // Already on the target with no time passing, a velocity found by dividing distance by time
  // would be 0/0.
  EXPECT_FALSE(std::isnan(v));
  v = 0;
  float x = Mathf::SmoothDamp(0, 1, v, 0, Mathf::Infinity, 0.02f);  // a zero smooth time snaps
  EXPECT_NEAR(x, 1, 1e-4f);
  EXPECT_FALSE(std::isnan(v));
}

// The angle is not wrapped on the way: from 350 it climbs toward 370, which is what lets the check
// below demand that it never falls. DeltaAngle at the end treats 370 and 10 as the same.
TEST(SmoothDampTest, AngleTakesTheShorterWayRound) {
  float a = 350, v = 0;
  for (int i = 0; i < 600; ++i) {
    float before = a;
    a = Mathf::SmoothDampAngle(a, 10, v, 0.2f, Mathf::Infinity, 1.0f / 60);
    ASSERT_GE(a, before);  // upward through 360, never back down through 180
  }
  EXPECT_NEAR(Mathf::DeltaAngle(a, 10), 0, 1e-3f);
}

// ---- Mathf ----

TEST(MathfTest, DeltaAngleIsTheShortestSignedDifference) {
  // Results lie above -180 and up to 180 inclusive, so half a turn is positive from either side,
  // while 190 becomes -170. Inputs may be several turns out: from -725 to 5 is 730, which leaves
  // 10.
  struct Case {
    float current, target, delta;
  } cases[] = {
      {0, 90, 90},   {90, 0, -90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180},       {0, -180, 180},
      {0, 540, 180}, {720, 0, 0},  {-10, 10, 20}, {0, 190, -170}, {1080.5f, 0, -0.5f}, {-725, 5, 10},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-3f) << c.current << " " << c.target;
}

TEST(MathfTest, LerpAngleInterpolatesTheShorterWay) {
  // The result is a plus the clamped share of the shortest difference and is not wrapped: 350 plus
  // half of 20 is 360, and 0 plus half of -90 is -45.
  struct Case {
    float a, b, t, out;
  } cases[] = {
      {350, 10, 0.5f, 360}, {0, 270, 0.5f, -45}, {10, 350, 0.5f, 0},
      {350, 10, 2, 370},    {350, 10, -1, 350},  {0, 90, 0.25f, 22.5f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Mathf::LerpAngle(c.a, c.b, c.t), c.out, 1e-3f) << c.a << " " << c.b << " " << c.t;
}

TEST(MathfTest, RoundingSendsHalvesToTheEvenNeighbour) {
  // Halves come on both sides of zero and next to both odd and even numbers, since rounding them
  // up or away from zero would agree with some of these cases. 16777216 is 2 to the 24th, where
  // floats stop holding every integer.
  struct Case {
    float in;
    int out;
  } cases[] = {
      {0.5f, 0},  {1.5f, 2},  {2.5f, 2},    {3.5f, 4},   {-0.5f, 0},   {-1.5f, -2}, {-2.5f, -2},
      {0.49f, 0}, {0.51f, 1}, {-0.51f, -1}, {12.5f, 12}, {99.5f, 100}, {0, 0},      {16777216.0f, 16777216},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
  }
  // A percentage as the UI shows it: 0.125 -> 12.5 -> 12.
  EXPECT_EQ(Mathf::RoundToInt(0.125f * 100), 12);
  // Out of range and NaN saturate instead of being undefined.
  EXPECT_EQ(Mathf::RoundToInt(1e10f), INT_MAX);
  EXPECT_EQ(Mathf::RoundToInt(-1e10f), INT_MIN);
  EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  // Negative fractions tell floor from a plain cast, which would cut toward zero and give 0.
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(Mathf::FloorToInt(2.999f), 2);
  EXPECT_EQ(Mathf::CeilToInt(2.001f), 3);
}

TEST(MathfTest, InterpolationAndWrapping) {
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 1.5f), 10);  // clamped
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -0.5f), 0);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 30), 1);
  // An empty range has no fraction to report, so the answer is 0 instead of a division by zero.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(5, 5, 7), 0);
  // The curve is 3t^2 - 2t^3, here 0.1875 - 0.03125 = 0.15625. In the next line t is 2 and is
  // clamped to 1, so the end value comes back.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 3 * 0.0625f - 2 * 0.015625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(2, 4, 2), 4);

  // Repeat wraps with a period of the length, PingPong runs up and back over twice that. With
  // length 2, 2.5 wraps to 0.5 but has turned round to 1.5; -0.5 wraps to 1.5 but reflects to 0.5.
  struct Case {
    float t, length, repeat, pingPong;
  } cases[] = {
      {0.5f, 2, 0.5f, 0.5f}, {2.5f, 2, 0.5f, 1.5f}, {-0.5f, 2, 1.5f, 0.5f}, {4, 2, 0, 0}, {3, 2, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-5f) << c.t;
    EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-5f) << c.t;
  }
}

TEST(MathfTest, ClampMinMaxAcceptMixedArgumentTypes) {
  // The result type is part of the contract: one floating argument makes the result float, even
  // where it is a double, and integers alone stay int. A change here fails at compile time.
  static_assert(std::is_same_v<decltype(Mathf::Clamp(0.5f, 0, 1)), float>);
  static_assert(std::is_same_v<decltype(Mathf::Clamp(5, 0, 3)), int>);
  static_assert(std::is_same_v<decltype(Mathf::Max(1, 2.5)), float>);
  EXPECT_FLOAT_EQ(Mathf::Clamp(1.5f, 0, 1), 1);
  EXPECT_FLOAT_EQ(Mathf::Clamp(-0.25, 0, 1), 0);
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
  EXPECT_FLOAT_EQ(Mathf::Clamp01(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(Mathf::Min(3, 2.5f), 2.5f);
  EXPECT_FLOAT_EQ(Mathf::Max(3, 2.5f), 3);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  // Zero counts as positive, so Sign gives no 0 to multiply by.
  EXPECT_EQ(Mathf::Sign(0), 1);
  EXPECT_EQ(Mathf::Sign(-2), -1);
}

// ---- Matrix4x4 ----

TEST(MatrixTest, TrsTransformsPointsAndDirections) {
  // The scale differs on each axis, so scaling after the rotation instead of before it would give
  // other points.
  Vector3 t{1, -2, 3}, s{2, 0.5f, 3};
  Quaternion r = Quaternion::Euler(30, -60, 15);
  Matrix4x4 m = Matrix4x4::TRS(t, r, s);
  for (Vector3 p : {Vector3::zero(), kRight, Vector3{1, 2, 3}, Vector3{-4, 0.5f, 9}}) {
    SCOPED_TRACE(Str(p));
    EXPECT_TRUE(Near(m.MultiplyPoint(p), t + r * Vector3::Scale(s, p), 1e-4f * (1 + p.Magnitude())));
    EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), t + r * Vector3::Scale(s, p), 1e-4f * (1 + p.Magnitude())));
    // A direction is scaled and turned but not moved, so the translation is missing from the
    // expected value.
    EXPECT_TRUE(Near(m.MultiplyVector(p), r * Vector3::Scale(s, p), 1e-4f * (1 + p.Magnitude())));
  }
  // Column-major storage: the translation is the last column.
  EXPECT_FLOAT_EQ(m.Data()[12], t.x);
  EXPECT_FLOAT_EQ(m.Data()[13], t.y);
  EXPECT_FLOAT_EQ(m.Data()[14], t.z);
}

TEST(MatrixTest, ProductAppliesTheRightFactorFirst) {
  Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(0, 90, 0), {1, 1, 1});
  Matrix4x4 b = Matrix4x4::TRS({-5, 0, 1}, Quaternion::Euler(45, 0, 10), {2, 3, 4});
  for (Vector3 p : {Vector3{1, 2, 3}, Vector3{-1, 0.5f, 7}})
    EXPECT_TRUE(Near((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)), 1e-3f));
  Matrix4x4 t = a.Transposed();
  // The first index of m is the column, the second the row, so transposing swaps the two.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(t.m[c][r], a.m[r][c]);
}

TEST(MatrixTest, AffineProductEqualsTheFullProductOfTrsMatrices) {
  const Matrix4x4 a = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(20, 90, -5), {1, 2, 0.5f});
  const Matrix4x4 b = Matrix4x4::TRS({-5, 0.25f, 1}, Quaternion::Euler(45, 0, 10), {2, 3, 4});
  // Matrices from TRS and the identity have 0, 0, 0, 1 as their bottom row, the precondition for
  // an affine shortcut to match the full product. Both orders are tried because the product does
  // not commute.
  for (const auto& [l, r] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, Matrix4x4::identity()}}) {
    const Matrix4x4 full = l * r, affine = l.MultiplyAffine(r);
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) EXPECT_FLOAT_EQ(affine.m[c][row], full.m[c][row]) << c << "," << row;
  }
}

TEST(MatrixTest, InverseUndoesTheTransform) {
  struct Case {
    Vector3 t;
    Vector3 euler;
    Vector3 s;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, -2, 3}, {30, -60, 15}, {2, 0.5f, 3}},
      {{100, 5, -40}, {89, 179, -90}, {0.01f, 1, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.t) + Str(c.euler) + Str(c.s));
    Matrix4x4 m = Matrix4x4::TRS(c.t, Quaternion::Euler(c.euler), c.s);
    Matrix4x4 inv = m.Inverse();
    Matrix4x4 id = inv * m;
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(id.m[col][row], col == row ? 1.0f : 0.0f, 1e-4f);
    for (Vector3 p : {Vector3{1, 2, 3}, Vector3{-7, 0, 0.5f}})
      EXPECT_TRUE(Near(inv.MultiplyPoint(m.MultiplyPoint(p)), p, 1e-3f));
  }
  // A singular matrix has no inverse; identity comes back rather than infinities.
  Matrix4x4 flat = Matrix4x4::TRS({1, 2, 3}, Quaternion::identity(), {1, 0, 1}).Inverse();
  // The zero scale on y flattens space, so no matrix can undo it. The fallback is exactly the
  // identity, hence the comparison without tolerance.
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) EXPECT_EQ(flat.m[col][row], col == row ? 1.0f : 0.0f);
}

TEST(MatrixTest, PerspectiveViewProjectsWhatTheCameraSeesIntoClipSpace) {
  const float fov = 60, aspect = 16.0f / 9, nearPlane = 0.3f, farPlane = 100;
  Vector3 eye{1, 2, 3};
  Quaternion look = Quaternion::Euler(10, 30, 0);
  // The right factor acts first: the view takes the world into camera space, then the projection
  // takes that to clip space.
  Matrix4x4 vp = Matrix4x4::Perspective(fov, aspect, nearPlane, farPlane) * Matrix4x4::View(eye, look);
  // Takes a point in the camera's own frame, x right, y up, z ahead, places it in the world, and
  // projects it. The checks can thus be stated relative to the camera although it is moved and
  // turned.
  auto clip = [&](Vector3 local) { return vp * Vector4(eye + look * local, 1); };
  auto ndc = [&](Vector3 local) {
    Vector4 c = clip(local);
    return Vector3{c.x / c.w, c.y / c.w, c.z / c.w};
  };
  float halfHeight = std::tan(fov * 0.5f * Mathf::Deg2Rad);

  Vector4 ahead = clip({0, 0, 5});
  EXPECT_NEAR(ahead.w, 5, 1e-3f);  // w is the distance in front of the camera
  // Scaling by (1, 1, 0) drops the depth, leaving only the screen position, which must be the
  // centre.
  EXPECT_TRUE(Near(Vector3::Scale(ndc({0, 0, 5}), {1, 1, 0}), Vector3::zero(), 1e-4f));
  EXPECT_GT(ndc({0, 0, 5}).z, -1);
  EXPECT_LT(ndc({0, 0, 5}).z, 1);
  EXPECT_GT(ndc({1, 0, 5}).x, 0);                                 // the camera's right is screen right: no mirroring
  EXPECT_GT(ndc({0, 1, 5}).y, 0);                                 // its up is screen up
  // Half of 60 degrees has a tangent of 0.577, so at distance 5 the upper edge is 2.887 up; times
  // the aspect of 16/9, the right edge is 5.132 across.
  EXPECT_NEAR(ndc({0, 5 * halfHeight, 5}).y, 1, 1e-4f);           // top edge of the vertical field of view
  EXPECT_NEAR(ndc({5 * halfHeight * aspect, 0, 5}).x, 1, 1e-4f);  // right edge
  // Depth runs from -1 at the near plane to 1 at the far plane, the OpenGL convention.
  EXPECT_NEAR(ndc({0, 0, nearPlane}).z, -1, 1e-4f);
  EXPECT_NEAR(ndc({0, 0, farPlane}).z, 1, 1e-3f);
  EXPECT_LT(clip({0, 0, -5}).w, 0);  // behind the camera
  // The view alone puts the camera at the origin looking down -Z.
  EXPECT_TRUE(Near(Matrix4x4::View(eye, look).MultiplyPoint(eye + look * Vector3{1, 2, 5}), {1, 2, -5}, 1e-4f));
}

TEST(MatrixTest, OrthographicMapsTheBoxToTheClipCube) {
  Matrix4x4 o = Matrix4x4::Orthographic(-4, 4, -3, 3, 1, 11);
  // The z values are negative because view space looks down -Z: the near distance 1 is z = -1 and
  // the far distance 11 is z = -11. The middle, 6, maps to 0.
  EXPECT_TRUE(Near(o.MultiplyPoint({-4, -3, -1}), {-1, -1, -1}));
  EXPECT_TRUE(Near(o.MultiplyPoint({4, 3, -11}), {1, 1, 1}));
  EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, -6}), {0, 0, 0}));
}

// ---- Color ----

TEST(ColorTest, FromHexParsesTheFourForms) {
  // In the short forms each digit is doubled, so 8 stands for 0x88, or 136 of 255. Without alpha
  // digits the colour is opaque.
  struct Case {
    const char* text;
    Color out;
  } cases[] = {
      {"#FF0000", {1, 0, 0, 1}},
      {"#00ff0080", {0, 1, 0, 128 / 255.0f}},
      {"#336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
      {"#f80", {1, 0x88 / 255.0f, 0, 1}},
      {"#F808", {1, 0x88 / 255.0f, 0, 0x88 / 255.0f}},
      {"#000000", {0, 0, 0, 1}},
      {"#aBcDeF00", {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 0}},
  };
  for (const auto& c : cases) {
    // Starts outside the range of parsed channels, so one that was left unwritten would show up.
    Color got{9, 9, 9, 9};
    ASSERT_TRUE(Color::FromHex(c.text, got)) << c.text;
    EXPECT_EQ(got, c.out) << c.text;
  }
}

TEST(ColorTest, FromHexRejectsBadTextAndLeavesTheColour) {
  // Several of these have six characters after the # and so get past a length check: the blank,
  // the signs and the 0x prefix, all of which the strtol family accepts, must be refused digit by
  // digit.
  const char* bad[] = {"FF0000",  "#FF000", "#GG0000", "# F0000",     "#-10000", "#+f0000",
                       "#0x1234", "",       "#",       "#FF0000FF00", "#ff00zz", "#12 45"};
  for (const char* text : bad) {
    Color got{0.25f, 0.5f, 0.75f, 1};
    EXPECT_FALSE(Color::FromHex(text, got)) << "'" << text << "'";
    // A failed parse writes nothing, not even the channels read before the bad digit, so a caller
    // can preset a default.
    EXPECT_EQ(got, (Color{0.25f, 0.5f, 0.75f, 1})) << text;
  }
  Color got;
  EXPECT_FALSE(Color::FromHex(nullptr, got));
}

TEST(ColorTest, LerpAndArithmetic) {
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3), Color::white());
  // Neither the fraction nor the channels are limited to 1, and alpha is extrapolated along with
  // the colour.
  EXPECT_EQ(Color::LerpUnclamped(Color::clear(), Color::red(), 2), (Color{2, 0, 0, 2}));
  EXPECT_EQ(Color::red() * 0.5f + Color::blue() * 0.5f, (Color{0.5f, 0, 0.5f, 1}));
  // Arithmetic covers alpha as well: halving gives half opacity here, and white minus red below
  // ends with alpha 0.
  EXPECT_EQ(Color::magenta() / 2, (Color{0.5f, 0, 0.5f, 0.5f}));
  EXPECT_EQ(Color::white() - Color::red(), (Color{0, 1, 1, 0}));
}

}  // namespace
