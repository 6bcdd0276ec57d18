// Force modes, torques and explosion pushes, measured as velocity changes over one physics step.
#include <cmath>

#include "PhysicsTestSupport.h"

namespace bh::test {
namespace {

struct ForceCase {
  const char* name;
  ForceMode mode;
  float mass;
  Vector3 force;
  Vector3 expectedDv;
  bool immediate;  // the change shows before the step
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, VelocityAfterOneStepFollowsTheMode) {
  const ForceCase& c = GetParam();
  Rigidbody* rb = Body(Sphere("ball", {0, 5, 0}, 0.5f), c.mass, false);
  rb->AddForce(c.force, c.mode);
  if (c.immediate) ExpectNear(rb->GetVelocity(), c.expectedDv, 1e-4f, "before the step");
  game.Step(1);
  ExpectNear(rb->GetVelocity(), c.expectedDv, 1e-4f, "after one step");
  game.Step(1);
  ExpectNear(rb->GetVelocity(), c.expectedDv, 1e-4f, "a force lasts one step only");
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(
                             // dv = F / m * dt
                             ForceCase{"Force", ForceMode::Force, 2.0f, {10, 0, 0}, {0.1f, 0, 0}, false},
                             // dv = F * dt, whatever the mass
                             ForceCase{"Acceleration", ForceMode::Acceleration, 2.0f, {10, 0, 0}, {0.2f, 0, 0}, false},
                             // dv = F / m
                             ForceCase{"Impulse", ForceMode::Impulse, 2.0f, {10, 0, 0}, {5.0f, 0, 0}, true},
                             // dv = F
                             ForceCase{
                                 "VelocityChange", ForceMode::VelocityChange, 2.0f, {10, 0, -3}, {10.0f, 0, -3}, true},
                             ForceCase{"HeavyImpulse", ForceMode::Impulse, 50.0f, {0, 100, 0}, {0, 2.0f, 0}, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct TorqueCase {
  const char* name;
  ForceMode mode;
  Vector3 torque;
  Vector3 expectedDw;
};

class TorqueModeTest : public PhysicsTest, public ::testing::WithParamInterface<TorqueCase> {};

TEST_P(TorqueModeTest, AngularVelocityAfterOneStepFollowsTheMode) {
  // A 2 kg ball of radius 0.5 has the moment of inertia 0.4 * 2 * 0.25 = 0.2 about every axis.
  const TorqueCase& c = GetParam();
  Rigidbody* rb = Body(Sphere("ball", {0, 5, 0}, 0.5f), 2.0f, false);
  rb->angularDrag = 0.0f;
  ExpectNear(rb->GetInertiaTensor(), {0.2f, 0.2f, 0.2f}, 1e-4f, "inertia");
  rb->AddTorque(c.torque, c.mode);
  game.Step(1);
  ExpectNear(rb->GetAngularVelocity(), c.expectedDw, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TorqueModeTest,
    ::testing::Values(TorqueCase{"Force", ForceMode::Force, {0, 1, 0}, {0, 0.1f, 0}},
                      TorqueCase{"Acceleration", ForceMode::Acceleration, {0, 1, 0}, {0, 0.02f, 0}},
                      TorqueCase{"Impulse", ForceMode::Impulse, {0, 1, 0}, {0, 5.0f, 0}},
                      TorqueCase{"VelocityChange", ForceMode::VelocityChange, {0, 0, 2}, {0, 0, 2}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, SpinIsLimitedByMaxAngularVelocity) {
  Rigidbody* rb = Body(Sphere("ball", {0, 5, 0}, 0.5f), 1.0f, false);
  rb->angularDrag = 0.0f;
  rb->AddTorque({0, 300, 0}, ForceMode::VelocityChange);
  game.Step(1);
  EXPECT_NEAR(rb->GetAngularVelocity().Magnitude(), 7.0f, 1e-3f) << "the default limit";
  rb->maxAngularVelocity = 50.0f;
  rb->AddTorque({0, 300, 0}, ForceMode::VelocityChange);
  game.Step(1);
  EXPECT_NEAR(rb->GetAngularVelocity().Magnitude(), 50.0f, 1e-2f);
}

TEST_F(PhysicsTest, ForceAtAPointOffTheCentreAddsSpin) {
  // 1 kg unit cube: inertia 1/6 about each axis. The impulse (0, 0, 1) at x = +0.5 adds
  // I^-1 (r x J) = 6 * (0, -0.5, 0) of spin besides the push.
  Rigidbody* rb = Body(Box("cube", {0, 5, 0}, {1, 1, 1}), 1.0f, false);
  rb->angularDrag = 0.0f;
  rb->AddForceAtPosition({0, 0, 1}, {0.5f, 5, 0}, ForceMode::Impulse);
  game.Step(1);
  ExpectNear(rb->GetVelocity(), {0, 0, 1}, 1e-3f);
  ExpectNear(rb->GetAngularVelocity(), {0, -3, 0}, 1e-2f);
}

TEST_F(PhysicsTest, DragSlowsEachStepByOneOverOnePlusDragTimesStep) {
  Rigidbody* rb = Body(Sphere("ball", {0, 5, 0}, 0.5f), 1.0f, false);
  rb->drag = 5.0f;
  rb->SetVelocity({10, 0, 0});
  game.Step(1);
  EXPECT_NEAR(rb->GetVelocity().x, 10.0f / (1.0f + 5.0f * kStep), 1e-3f);
  game.Step(1);
  EXPECT_NEAR(rb->GetVelocity().x, 10.0f / std::pow(1.0f + 5.0f * kStep, 2.0f), 1e-3f);
}

// ---------------------------------------------------------------- explosions

struct ExplosionCase {
  const char* name;
  Vector3 explosion;  // the cube spans -0.5..0.5 around (0, 5, 0)
  float radius;
  float upwardsModifier;
  Vector3 expectedDv;  // 2 kg cube, force 10 as an impulse
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushFallsOffLinearlyFromTheNearestPointOfTheBounds) {
  const ExplosionCase& c = GetParam();
  Rigidbody* rb = Body(Box("crate", {0, 5, 0}, {1, 1, 1}), 2.0f, false);
  rb->AddExplosionForce(10.0f, c.explosion, c.radius, c.upwardsModifier, ForceMode::Impulse);
  game.Step(1);
  ExpectNear(rb->GetVelocity(), c.expectedDv, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Distances, ExplosionTest,
    ::testing::Values(
        // Touching the face: distance 0, the full impulse 10 -> dv 5 away from the explosion.
        ExplosionCase{"AtTheSurface", {-0.5f, 5, 0}, 4.0f, 0.0f, {5, 0, 0}},
        // Half the radius from the nearest face: half the impulse.
        ExplosionCase{"HalfTheRadius", {-2.5f, 5, 0}, 4.0f, 0.0f, {2.5f, 0, 0}},
        ExplosionCase{"QuarterRadiusFromBelow", {0, 3.5f, 0}, 4.0f, 0.0f, {0, 3.75f, 0}},
        ExplosionCase{"BeyondTheRadius", {-5.0f, 5, 0}, 4.0f, 0.0f, {0, 0, 0}},
        // Radius 0: the full force at any distance.
        ExplosionCase{"ZeroRadiusReachesEverywhere", {-50.0f, 5, 0}, 0.0f, 0.0f, {5, 0, 0}},
        // The modifier lowers the apparent centre by 1: direction (2, 1, 0), half strength.
        ExplosionCase{"UpwardsModifierLifts", {-2.5f, 5, 0}, 4.0f, 1.0f, Vector3(2, 1, 0).Normalized() * 2.5f},
        // Inside the body the nearest point is the centre itself: full strength, straight up.
        ExplosionCase{"AtTheCentre", {0, 5, 0}, 4.0f, 0.0f, {0, 5, 0}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, ExplosionBelowTheCentreLineSpinsTheBody) {
  // Applied at the nearest point (-0.5, 5, 0) along (2, 1, 0): r x J about z, I = 1/3 for 2 kg.
  Rigidbody* rb = Body(Box("crate", {0, 5, 0}, {1, 1, 1}), 2.0f, false);
  rb->angularDrag = 0.0f;
  rb->AddExplosionForce(10.0f, {-2.5f, 5, 0}, 4.0f, 1.0f, ForceMode::Impulse);
  game.Step(1);
  const Vector3 j = Vector3(2, 1, 0).Normalized() * 5.0f;
  const Vector3 expected = Vector3::Cross({-0.5f, 0, 0}, j) * 3.0f;
  ExpectNear(rb->GetAngularVelocity(), expected, 2e-2f);
}

TEST_F(PhysicsTest, ExplosionsAndForcesLeaveKinematicBodiesAlone) {
  Rigidbody* rb = Body(Box("crate", {0, 5, 0}, {1, 1, 1}), 2.0f, false);
  rb->isKinematic = true;
  rb->AddExplosionForce(700.0f, {-1, 5, 0}, 5.0f, 1.0f, ForceMode::Impulse);
  rb->AddForce({100, 0, 0}, ForceMode::VelocityChange);
  game.Step(2);
  ExpectNear(rb->GetTransform()->GetPosition(), {0, 5, 0}, 1e-5f);
  // Let go, the same push moves it.
  rb->isKinematic = false;
  rb->AddExplosionForce(10.0f, {-0.5f, 5, 0}, 4.0f, 0.0f, ForceMode::Impulse);
  game.Step(1);
  ExpectNear(rb->GetVelocity(), {5, 0, 0}, 1e-3f);
}

}  // namespace
}  // namespace bh::test
