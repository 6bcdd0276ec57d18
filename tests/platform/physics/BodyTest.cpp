// Bodies: gravity, kinematic bodies and Transforms, teleports, fast bodies against thin walls,
// hierarchy changes, centre of mass, spawning copies.
#include "PhysicsTestSupport.h"

namespace bh::test {
namespace {

struct GravityCase {
  const char* name;
  bool useGravity;
  bool kinematic;
  Vector3 worldGravity;
  Vector3 expectedVelocity;  // after 50 steps (1 s)
};

class GravityTest : public PhysicsTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(GravityTest, OneSecondOfFalling) {
  const GravityCase& c = GetParam();
  world.SetGravity(c.worldGravity);
  Rigidbody* rb = Body(Sphere("ball", {0, 100, 0}, 0.5f), 3.0f, c.useGravity);
  rb->isKinematic = c.kinematic;
  game.Step(50);
  ExpectNear(rb->GetVelocity(), c.expectedVelocity, 1e-3f);
  // Semi-implicit steps: the drop is g * dt^2 * n (n + 1) / 2.
  const Vector3 drop = c.expectedVelocity * (kStep * 51.0f / 2.0f);
  // With v the velocity after 50 steps, the drop is v * 0.02 * 51 / 2 = 0.51 v. For 9.81 m/s that
  // is 5.003 m, against 4.905 m for exact free fall; the 2 mm tolerance tells the two apart.
  ExpectNear(rb->GetTransform()->GetPosition(), Vector3(0, 100, 0) + drop, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Settings, GravityTest,
                         ::testing::Values(GravityCase{"Default", true, false, {0, -9.81f, 0}, {0, -9.81f, 0}},
                                           GravityCase{"GravityOff", false, false, {0, -9.81f, 0}, {0, 0, 0}},
                                           GravityCase{"Kinematic", true, true, {0, -9.81f, 0}, {0, 0, 0}},
                                           GravityCase{"SidewaysWorld", true, false, {2, 0, 0}, {2, 0, 0}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, GravityCanBeSwitchedWhileFalling) {
  Rigidbody* rb = Body(Sphere("ball", {0, 100, 0}, 0.5f));
  game.Step(10);
  const float v = rb->GetVelocity().y;
  rb->useGravity = false;
  game.Step(10);
  EXPECT_NEAR(rb->GetVelocity().y, v, 1e-4f) << "keeps falling at the same speed";
  rb->useGravity = true;
  game.Step(10);
  EXPECT_NEAR(rb->GetVelocity().y, v - 9.81f * 0.2f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndStaysWhereItIsPut) {
  BoxCollider* box = Box("lift", {0, 5, 0}, {2, 0.2f, 2});
  Rigidbody* rb = Body(box);
  rb->isKinematic = true;
  game.Step(20);
  ExpectNear(box->GetTransform()->GetPosition(), {0, 5, 0}, 1e-6f, "gravity does not move it");
  // A kinematic body takes its pose from the Transform, so one step after this write both the body
  // and the shape that rays hit must be at the new height.
  box->GetTransform()->SetPosition({0, 8, 0});
  game.Step(1);
  ExpectNear(rb->GetPosition(), {0, 8, 0}, 1e-5f);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 20, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 8.1f, 1e-3f);
  ExpectNear(box->GetTransform()->GetPosition(), {0, 8, 0}, 1e-6f);
}

TEST_F(PhysicsTest, BallRestsOnAKinematicPlatformThatMoves) {
  BoxCollider* platform = Box("platform", {0, 0, 0}, {4, 0.2f, 4});
  Body(platform)->isKinematic = true;
  // Platform top at 0.1 plus the ball's radius of 0.5 gives a rest height of 0.6; the ball starts
  // 1 cm higher and settles during the first 20 steps.
  SphereCollider* ball = Sphere("ball", {0, 0.61f, 0}, 0.5f);
  Body(ball);
  game.Step(20);
  EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.6f, 0.02f);
  // The platform rises 2 cm before each step, 1 m over the loop. The rise is split so that contact
  // has a small gap to close in each step instead of one jump of 1 m.
  for (int i = 0; i < 50; ++i) {
    platform->GetTransform()->Translate({0, 0.02f, 0}, Space::World);
    game.Step(1);
  }
  EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 1.6f, 0.05f) << "lifted with the platform";
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformTeleportsItAndKeepsItsVelocity) {
  Rigidbody* rb = Body(Sphere("ball", {0, 50, 0}, 0.5f), 1.0f, false);
  rb->SetVelocity({1, 0, 0});
  game.Step(10);
  // The new place is taken before the step's motion is added, so the ball ends at 100 + 1 * 0.02 =
  // 100.02, not at 100 or back on its old path.
  rb->GetTransform()->SetPosition({100, 3, 7});
  game.Step(1);
  ExpectNear(rb->GetTransform()->GetPosition(), {100.02f, 3, 7}, 1e-3f);
  ExpectNear(rb->GetVelocity(), {1, 0, 0}, 1e-4f);
  // On a dynamic body this also acts as a teleport that leaves the velocity alone: -5 + 0.02 =
  // -4.98.
  rb->MovePosition({-5, 0, 0});
  game.Step(1);
  ExpectNear(rb->GetTransform()->GetPosition(), {-4.98f, 0, 0}, 1e-3f);
}

// stopsAtWall selects which expectations apply: held at the wall with one report on each side, or
// past it with none.
struct SweepCase {
  const char* name;
  CollisionDetectionMode mode;
  bool stopsAtWall;
};

class FastBodyTest : public PhysicsTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(FastBodyTest, BulletAgainstAThinWall) {
  // 500 m/s covers 10 m per step; the wall is 10 cm thick, 5 m ahead.
  BoxCollider* wall = Box("wall", {5, 0, 0}, {0.1f, 4, 4});
  SphereCollider* bullet = Sphere("bullet", {0, 0, 0}, 0.05f);
  Rigidbody* rb = Body(bullet, 0.01f, false);
  rb->collisionDetectionMode = GetParam().mode;
  rb->SetVelocity({500, 0, 0});
  ContactRecorder* onBullet = Record(bullet);
  ContactRecorder* onWall = Record(wall);
  game.Step(5);
  // The near face is at 4.95, so a bullet of radius 0.05 stops with its centre near 4.9. Without
  // sweeping, its centre is tested at 0, 10, 20 and so on, which never overlaps the wall, and it
  // ends near 50.
  const float x = bullet->GetTransform()->GetPosition().x;
  if (GetParam().stopsAtWall) {
    EXPECT_LT(x, 5.0f) << "held at the near face";
    EXPECT_GT(x, 4.8f);
    EXPECT_EQ(onBullet->collisionEnter, 1);
    EXPECT_EQ(onWall->collisionEnter, 1);
  } else {
    EXPECT_GT(x, 40.0f) << "tunnelled straight through";
    EXPECT_EQ(onBullet->Total(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FastBodyTest,
                         ::testing::Values(SweepCase{"Discrete", CollisionDetectionMode::Discrete, false},
                                           SweepCase{"Continuous", CollisionDetectionMode::Continuous, true},
                                           SweepCase{"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic,
                                                     true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, DetachedBodyKeepsItsWorldPoseAndFallsFromThere) {
  GameObject* drone = Object("drone", {3, 10, 0});
  // The quarter turn about y maps the drone's local z axis onto world x, so an offset of 2 along z
  // becomes 3 + 2 = 5 in x.
  drone->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject* part = game.CreateGameObject("part", drone->GetTransform());
  part->GetTransform()->SetLocalPosition({0, 0, 2});  // world (5, 10, 0) after the turn
  part->AddComponent<BoxCollider>();
  ExpectNear(part->GetTransform()->GetPosition(), {5, 10, 0}, 1e-4f);
  game.Step(2);
  // Detaching has to keep the world pose: the local offset taken as a world position would put the
  // part at (0, 0, 2), and the body added next starts from wherever the part is.
  part->GetTransform()->SetParent(nullptr);
  Rigidbody* rb = part->AddComponent<Rigidbody>();
  ExpectNear(rb->GetPosition(), {5, 10, 0}, 1e-4f);
  game.Step(1);
  // One step from rest falls g * dt * dt, about 3.9 mm, because the speed is updated before the
  // position; updating the position first would give no fall yet.
  ExpectNear(part->GetTransform()->GetPosition(), {5, 10 - 9.81f * kStep * kStep, 0}, 1e-4f);
  EXPECT_EQ(part->GetComponent<BoxCollider>()->GetAttachedRigidbody(), rb);
  drone->GetTransform()->SetPosition({0, 0, 0});
  game.Step(1);
  EXPECT_NEAR(part->GetTransform()->GetPosition().x, 5.0f, 1e-4f) << "no longer follows the drone";
}

TEST_F(PhysicsTest, ColliderReparentedUnderABodyJoinsIt) {
  GameObject* cart = Object("cart", {0, 10, 0});
  Rigidbody* rb = cart->AddComponent<Rigidbody>();
  rb->useGravity = false;
  BoxCollider* crate = Box("crate", {0, 12, 0}, {1, 1, 1});
  game.Step(1);
  EXPECT_EQ(crate->GetAttachedRigidbody(), nullptr);
  // Reparenting keeps the crate's world pose, 2 m above the cart, and the crate is expected to
  // belong to the cart's body once a step has run.
  crate->GetTransform()->SetParent(cart->GetTransform());
  game.Step(1);
  EXPECT_EQ(crate->GetAttachedRigidbody(), rb);
  rb->SetVelocity({0, 0, 5});
  game.Step(10);
  ExpectNear(crate->GetTransform()->GetPosition(), {0, 12, 1}, 1e-3f, "carried along");
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
  BoxCollider* box = Box("crate", {0, 5, 0}, {1, 1, 1});
  Rigidbody* rb = Body(box);
  game.Step(10);
  EXPECT_EQ(box->GetAttachedRigidbody(), rb);
  game.Destroy(rb);
  game.Step(1);
  EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
  // Read after the step that followed the removal, so that the fall made while the body existed
  // does not count; from here on the crate must hang still.
  const Vector3 at = box->GetTransform()->GetPosition();
  game.Step(20);
  ExpectNear(box->GetTransform()->GetPosition(), at, 1e-6f);
  RaycastHit hit;
  ASSERT_TRUE(world.Raycast({0, 20, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider.Get(), box);
  EXPECT_FALSE(hit.rigidbody);
}

TEST_F(PhysicsTest, CentreOfMassIsTheVolumeWeightedMiddleOfTheColliders) {
  // A 1 m cube at x = 0 and a 2 m cube (8 times the volume) at x = 3: centre at 3 * 8 / 9.
  GameObject* root = Object("root", {10, 0, 0});
  Rigidbody* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  root->AddComponent<BoxCollider>();
  GameObject* big = game.CreateGameObject("big", root->GetTransform());
  big->GetTransform()->SetLocalPosition({3, 0, 0});
  big->AddComponent<BoxCollider>()->size = {2, 2, 2};
  // 24 / 9 is about 2.667, so the world position is 12.667. The child's collider counts as soon as
  // it is added, with no step in between.
  ExpectNear(rb->WorldCenterOfMass(), {10 + 3.0f * 8.0f / 9.0f, 0, 0}, 1e-4f);
  ExpectNear(rb->GetCenterOfMass(), {3.0f * 8.0f / 9.0f, 0, 0}, 1e-4f);
  // A push through the centre of mass moves it without turning it.
  rb->AddForceAtPosition({0, 0, 9}, rb->WorldCenterOfMass(), ForceMode::Impulse);
  game.Step(10);
  ExpectNear(rb->GetAngularVelocity(), {0, 0, 0}, 1e-4f);
  // An impulse of 9 on a body of mass 1 gives 9 m/s, which over 0.2 s is 1.8 m.
  ExpectNear(root->GetTransform()->GetPosition(), {10, 0, 1.8f}, 1e-3f);
  ExpectNear(root->GetTransform()->GetRotation() * Vector3::right(), Vector3::right(), 1e-4f);
}

TEST_F(PhysicsTest, RagdollStyleSwitchFromKinematicToDynamic) {
  // Kinematic bodies ride with their parent until let go; then they fall from where they were.
  GameObject* soldier = Object("soldier", {0, 2, 0});
  GameObject* arm = game.CreateGameObject("arm", soldier->GetTransform());
  arm->GetTransform()->SetLocalPosition({1, 0, 0});
  arm->AddComponent<CapsuleCollider>()->radius = 0.2f;
  Rigidbody* rb = arm->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  game.Step(5);
  soldier->GetTransform()->SetPosition({5, 2, 0});
  game.Step(1);
  ExpectNear(rb->GetPosition(), {6, 2, 0}, 1e-5f);
  rb->SetVelocity({0, 0, 0});
  rb->isKinematic = false;
  rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  game.Step(10);
  // Ten steps of gravity drop the arm by about 0.216 m, and 3 m/s over the same 0.2 s gives 0.6 m
  // along z. It is still a child of the soldier, yet moves on its own.
  EXPECT_LT(arm->GetTransform()->GetPosition().y, 2.0f - 0.1f);
  EXPECT_NEAR(arm->GetTransform()->GetPosition().z, 0.6f, 1e-3f);
}

TEST_F(PhysicsTest, SpawnedCopiesGetBodiesOfTheirOwn) {
  GameObject* prefab = Object("shell", {0, 0, 0});
  prefab->AddComponent<SphereCollider>()->radius = 0.1f;
  prefab->AddComponent<Rigidbody>()->useGravity = false;
  // An inactive object puts no body into the world, so the template can serve as a source for
  // copies without taking part in the simulation.
  prefab->SetActive(false);
  EXPECT_EQ(world.BodyCount(), 0);
  GameObject* a = game.Instantiate(*prefab, {0, 0, 0}, Quaternion::identity());
  GameObject* b = game.Instantiate(*prefab, {5, 0, 0}, Quaternion::identity());
  a->SetActive(true);
  b->SetActive(true);
  EXPECT_EQ(world.BodyCount(), 2);
  a->GetComponent<Rigidbody>()->SetVelocity({0, 1, 0});
  b->GetComponent<Rigidbody>()->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  game.Step(50);
  ExpectNear(a->GetTransform()->GetPosition(), {0, 1, 0}, 1e-3f);
  ExpectNear(b->GetTransform()->GetPosition(), {5, 0, 2}, 1e-3f);
  ExpectNear(prefab->GetTransform()->GetPosition(), {0, 0, 0}, 1e-6f);
}

TEST_F(PhysicsTest, ConstraintsFreezeTheChosenAxes) {
  Ground();
  Rigidbody* rb = Body(Box("crate", {0, 3, 0}, {1, 1, 1}));
  // Y is frozen against both gravity and the upward push of 5, and the rotation against the
  // torque. X stays free: 2 m/s for 25 steps of 0.02 s is 1 m.
  rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  rb->AddForce({2, 5, 0}, ForceMode::VelocityChange);
  rb->AddTorque({0, 0, 3}, ForceMode::VelocityChange);
  game.Step(25);
  ExpectNear(rb->GetTransform()->GetPosition(), {1, 3, 0}, 1e-3f);
  ExpectNear(rb->GetAngularVelocity(), {0, 0, 0}, 1e-5f);
}

TEST_F(PhysicsTest, SleepingBodyWakesWhenPushed) {
  Ground();
  Rigidbody* rb = Body(Box("crate", {0, 0.5f, 0}, {1, 1, 1}));
  game.Step(5);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  game.Step(5);
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  // Waking happens in the AddForce call itself, before another step runs.
  EXPECT_FALSE(rb->IsSleeping());
  game.Step(5);
  // Without friction 3 m/s would cover 0.3 m in 0.1 s; the limit of 0.1 leaves room for the
  // floor's drag.
  EXPECT_GT(rb->GetTransform()->GetPosition().z, 0.1f);
}

// A push given to a body waiting outside the world (disabled) is its first motion once it joins.
TEST_F(PhysicsTest, ImpulsesOnABodyNotYetInTheWorldAreKeptForWhenItJoins) {
  Rigidbody* rb = Body(Box("crate", {0, 5, 0}, {1, 1, 1}), 2.0f, false);
  rb->SetEnabled(false);
  rb->AddForce({4, 0, 0}, ForceMode::Impulse);
  rb->AddForceAtPosition({0, 0, 2}, {0, 5, 0}, ForceMode::VelocityChange);
  rb->AddForce({0, 100, 0}, ForceMode::Force);  // a force needs a step to act in: dropped
  rb->SetEnabled(true);
  // The impulse is divided by the mass, 4 / 2 = 2 along x, while the velocity change ignores it
  // and adds 2 along z. Y stays 0 because the plain force was not kept.
  ExpectNear(rb->GetVelocity(), {2, 0, 2}, 1e-5f);
  Rigidbody* still = Body(Box("anvil", {5, 5, 0}, {1, 1, 1}), 2.0f, false);
  still->isKinematic = true;
  still->SetEnabled(false);
  // The body is kinematic when pushed, so the impulse is dropped; turning dynamic before joining
  // does not bring it back.
  still->AddForce({4, 0, 0}, ForceMode::Impulse);
  still->isKinematic = false;
  still->SetEnabled(true);
  ExpectNear(still->GetVelocity(), {0, 0, 0}, 1e-6f);
}

// A body asleep on the floor leaves the pairs it has with the floor and other resting bodies and
// gets them back when it wakes. However it is woken, it must land on the floor again (not sink
// through it for want of its pair), and its touch with the floor goes on as one touch.
enum class Wake { ByCode, PushedAlongTheFloor, MovedByCode, HitByAFlyingBall };

class RestingBodyWakeTest : public PhysicsTest, public ::testing::WithParamInterface<Wake> {
 protected:
  // Applies the case's way of waking the crate. Apart from the bare wake call, each way also sends
  // the crate toward positive x, which the test checks afterwards.
  void WakeUp(Rigidbody& crate) {
    switch (GetParam()) {
      case Wake::ByCode:
        crate.WakeUp();
        break;
      case Wake::PushedAlongTheFloor:
        crate.AddForce({2, 0, 0}, ForceMode::VelocityChange);
        break;
      case Wake::MovedByCode:
        crate.GetTransform()->SetPosition(crate.GetTransform()->GetPosition() + Vector3{1, 0, 0});
        break;
      // The ball's surface starts 2.3 m from the crate, so at 8 m/s it hits after about 0.29 s,
      // well inside the 100 steps that follow.
      case Wake::HitByAFlyingBall:
        // No gravity: the ball touches the crate only, never the floor.
        Body(Sphere("ball", {-3, 0.5f, 0}, 0.2f), 2.0f, false)->SetVelocity({8, 0, 0});
        break;
    }
  }
};

TEST_P(RestingBodyWakeTest, WokenItRestsOnTheFloorAgainInOneUnbrokenTouch) {
  BoxCollider* ground = Ground();
  ContactRecorder* onGround = Record(ground);
  Rigidbody* crate = Body(Box("crate", {0, 0.5f, 0}, {1, 1, 1}));
  game.Step(5);
  crate->Sleep();
  game.Step(20);
  ASSERT_TRUE(crate->IsSleeping());
  const Vector3 before = crate->GetTransform()->GetPosition();
  WakeUp(*crate);
  game.Step(100);
  const Vector3 after = crate->GetTransform()->GetPosition();
  EXPECT_NEAR(after.y, 0.5f, 0.05f) << "lies on the floor";
  if (GetParam() != Wake::ByCode) EXPECT_GT(after.x - before.x, 0.3f) << "went the way it was sent";
  // The recorder sits on the ground and counts whatever lands there, so a second enter would mean
  // the crate's touch had been broken and begun anew.
  EXPECT_EQ(onGround->collisionEnter, 1) << "one touch from the first landing on";
  EXPECT_EQ(onGround->collisionExit, 0);
}

// Indexed by the enumerator's value, so the names must keep the order of Wake, and a new
// enumerator needs its name at the same position.
std::string WakeName(const ::testing::TestParamInfo<Wake>& info) {
  static const char* const names[] = {"ByCode", "PushedAlongTheFloor", "MovedByCode", "HitByAFlyingBall"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Wakes, RestingBodyWakeTest,
                         ::testing::Values(Wake::ByCode, Wake::PushedAlongTheFloor, Wake::MovedByCode,
                                           Wake::HitByAFlyingBall),
                         WakeName);

// Two crates asleep one on the other: pushing the lower one away must wake the upper one through
// the pair the two get back, and it falls to the floor.
TEST_F(PhysicsTest, ACrateRestingOnAnotherFallsWhenTheLowerOneIsPushedAway) {
  Ground();
  Rigidbody* lower = Body(Box("lower", {0, 0.5f, 0}, {1, 1, 1}));
  Rigidbody* upper = Body(Box("upper", {0, 1.5f, 0}, {1, 1, 1}));
  game.Step(10);
  lower->Sleep();
  upper->Sleep();
  game.Step(20);
  ASSERT_TRUE(lower->IsSleeping() && upper->IsSleeping());
  lower->AddForce({12, 0, 0}, ForceMode::VelocityChange);
  for (int i = 0; i < 150; ++i) game.Step(1);
  // The crates are 1 m wide, so past 1.2 m the lower one no longer reaches under the place where
  // the upper one stood.
  EXPECT_GT(lower->GetTransform()->GetPosition().x, 1.2f);
  EXPECT_NEAR(upper->GetTransform()->GetPosition().y, 0.5f, 0.1f) << "fell to the floor";
  EXPECT_NEAR(lower->GetTransform()->GetPosition().y, 0.5f, 0.05f) << "slid along the floor";
}

}  // namespace
}  // namespace bh::test
