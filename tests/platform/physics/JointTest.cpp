// Joints: a limb held to the world or to another body, welded bodies, twist limits, partners gone.
#include <cmath>

#include "PhysicsTestSupport.h"
#include "platform/physics/Joint.h"

namespace bh::test {
namespace {

// Hangs bodies on joints, steps the game and measures how far the joint lets them stray. Limb
// builds the usual part, a dynamic capsule whose anchor is its upper end, and a test may still
// change limits or make the body kinematic before the first step. Most checks compare the anchor,
// or one body in the other's local space, with where it started; the others check the twist angle
// and whether a limb hangs or falls.
class JointTest : public PhysicsTest {
 protected:
  /// A 1 m capsule along y hanging below 'top' with its joint at its upper end.
  template <class J>
  J* Limb(const std::string& name, Vector3 top, Rigidbody* connected) {
    // The object sits at the capsule's centre, half its height below top, and the local anchor (0,
    // 0.5, 0) leads back up: top y = 5 gives centre 4.5 and anchor 5.
    GameObject* go = Object(name, top - Vector3(0, 0.5f, 0));
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->radius = 0.1f;
    capsule->height = 1.0f;
    go->AddComponent<Rigidbody>();
    J* joint = go->AddComponent<J>();
    joint->anchor = {0, 0.5f, 0};
    // The twist axis runs along the limb, so twisting is turning about its own length.
    joint->axis = {0, 1, 0};
    // Null holds the limb to a fixed place in the world.
    joint->connectedBody = connected;
    return joint;
  }
};

TEST_F(JointTest, LimbHeldToTheWorldSwingsAboutItsAnchor) {
  CharacterJoint* joint = Limb<CharacterJoint>("arm", {0, 5, 0}, nullptr);
  joint->swingAxis = {1, 0, 0};
  joint->swing1Limit.limit = 80.0f;
  joint->swing2Limit.limit = 80.0f;
  Rigidbody* rb = joint->GetComponent<Rigidbody>();
  rb->AddForce({3, 0, 0}, ForceMode::VelocityChange);
  // The largest error of all 100 steps is kept, since a joint that stretches in mid-swing and
  // recovers would pass a check at the end.
  float maxOffset = 0.0f;
  bool swung = false;
  for (int i = 0; i < 100; ++i) {
    game.Step(1);
    const Vector3 anchorNow = rb->GetTransform()->TransformPoint(joint->anchor);
    maxOffset = std::max(maxOffset, Vector3::Distance(anchorNow, {0, 5, 0}));
    // The centre is 0.5 m from the anchor, so 0.2 m sideways is a swing of about 24 degrees, well
    // inside the 80 degree limits.
    swung = swung || std::fabs(rb->GetTransform()->GetPosition().x) > 0.2f;
  }
  EXPECT_TRUE(joint->IsActive());
  EXPECT_TRUE(swung);
  EXPECT_LT(maxOffset, 0.03f) << "the upper end stays at the anchor";
  EXPECT_GT(rb->GetTransform()->GetPosition().y, 4.0f) << "did not fall away";
}

TEST_F(JointTest, FixedJointKeepsTwoBodiesInTheirRelativePose) {
  Ground();
  BoxCollider* a = Box("a", {0, 3, 0}, {1, 1, 1});
  BoxCollider* b = Box("b", {1.2f, 3.5f, 0}, {1, 1, 1});
  Rigidbody* ra = Body(a);
  Body(b);
  b->GetGameObject()->AddComponent<FixedJoint>()->connectedBody = ra;
  // Spin on a alone strains the weld: b has to be carried round with it.
  ra->AddTorque({0, 0, 4}, ForceMode::VelocityChange);
  // Measured in a's local space, where falling and turning as a pair cancel out; only slip between
  // the two bodies changes it.
  const Vector3 offset = a->GetTransform()->InverseTransformPoint(b->GetTransform()->GetPosition());
  game.Step(120);
  const Vector3 now = a->GetTransform()->InverseTransformPoint(b->GetTransform()->GetPosition());
  ExpectNear(now, offset, 0.03f);
  EXPECT_LT(a->GetTransform()->GetPosition().y, 2.0f) << "the pair fell together";
}

TEST_F(JointTest, TwistStaysWithinItsLimits) {
  BoxCollider* anchorBox = Box("shoulder", {0, 5, 0}, {0.3f, 0.3f, 0.3f});
  Rigidbody* shoulder = Body(anchorBox);
  // The shoulder must not give way, or it would turn along with the arm and the measured angle
  // would not be the joint's twist.
  shoulder->isKinematic = true;
  CharacterJoint* joint = Limb<CharacterJoint>("arm", {0, 4.85f, 0}, shoulder);
  joint->lowTwistLimit.limit = -10.0f;
  joint->highTwistLimit.limit = 30.0f;
  Rigidbody* arm = joint->GetComponent<Rigidbody>();
  // The default limit of 7 rad/s would cut the 20 rad/s spin short.
  arm->maxAngularVelocity = 50.0f;
  // Each direction drives the arm against one of the limits. The second pass starts from wherever
  // the first one left the arm.
  for (float spin : {20.0f, -20.0f}) {
    arm->AddTorque({0, spin, 0}, ForceMode::VelocityChange);
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
      game.Step(1);
      // Twist about y: the arm's x axis turned in the horizontal plane (left-handed: positive turns x toward -z).
      const Vector3 x = arm->GetTransform()->Right();
      // A twist of +30 degrees turns x to (0.87, 0, -0.5), and atan2(0.5, 0.87) gives 30 back.
      const float angle = std::atan2(-x.z, x.x) / Mathf::Deg2Rad;
      lowest = std::min(lowest, angle);
      highest = std::max(highest, angle);
    }
    // The solver may overshoot a limit a little, so 3 degrees are allowed on either side.
    EXPECT_GT(lowest, -10.0f - 3.0f) << spin;
    EXPECT_LT(highest, 30.0f + 3.0f) << spin;
    // Guards against a joint that simply locks the twist and so keeps within any limits.
    EXPECT_GT(highest - lowest, 8.0f) << "it did twist";
  }
}

TEST_F(JointTest, JointLetsGoWhenItsPartnerIsDestroyed) {
  BoxCollider* torso = Box("torso", {0, 5, 0}, {0.5f, 0.5f, 0.5f});
  Rigidbody* body = Body(torso);
  body->isKinematic = true;
  CharacterJoint* joint = Limb<CharacterJoint>("arm", {0, 4.75f, 0}, body);
  game.Step(20);
  EXPECT_TRUE(joint->IsActive());
  EXPECT_GT(joint->GetTransform()->GetPosition().y, 4.0f) << "hanging from the torso";
  // The joint's own object lives on and must notice the loss; torso and body are not used after
  // this.
  game.Destroy(torso->GetGameObject());
  game.Step(30);
  EXPECT_FALSE(joint->IsActive());
  EXPECT_LT(joint->GetTransform()->GetPosition().y, 3.5f) << "fell";
}

TEST_F(JointTest, RagdollLimbsFollowTheirKinematicParentUntilLetGo) {
  GameObject* hips = Object("hips", {0, 2, 0});
  hips->AddComponent<BoxCollider>()->size = {0.4f, 0.3f, 0.3f};
  Rigidbody* root = hips->AddComponent<Rigidbody>();
  root->isKinematic = true;
  CharacterJoint* leg = Limb<CharacterJoint>("leg", {0, 1.85f, 0}, root);
  // Parented as well as jointed: while both bodies are kinematic, the transform hierarchy carries
  // the leg.
  leg->GetTransform()->SetParent(hips->GetTransform());
  Rigidbody* legBody = leg->GetComponent<Rigidbody>();
  legBody->isKinematic = true;
  game.Step(2);
  hips->GetTransform()->SetPosition({3, 2, 0});
  game.Step(1);
  ExpectNear(legBody->GetPosition(), {3, 1.35f, 0}, 1e-4f, "carried as a kinematic child");
  // From here the joint has to hold the leg, and at the place the hips moved to, not where the
  // joint was made.
  legBody->isKinematic = false;
  legBody->AddForce({0, 0, 2}, ForceMode::VelocityChange);
  game.Step(40);
  const Vector3 top = leg->GetTransform()->TransformPoint(leg->anchor);
  ExpectNear(top, {3, 1.85f, 0}, 0.05f, "still hangs from the hips");
}

}  // namespace
}  // namespace bh::test
