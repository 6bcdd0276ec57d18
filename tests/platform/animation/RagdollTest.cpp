#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/HumanSkeleton.h"

namespace bh::test {
namespace {

std::string Show(Vector3 v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }

constexpr int kGround = 8, kRagdoll = 11, kEnemy = 14;

// A game of one physics step per frame at 50 frames a second, with the game's layers and a floor.
std::unique_ptr<Game> MakeRagdollGame() {
  GameOptions o;
  o.consoleLog = false;
  o.clock = std::make_unique<FixedClock>(0.02);
  auto game = std::make_unique<Game>(std::move(o));
  Animations(*game);
  PhysicsLayers& layers = game->State<PhysicsLayers>();
  layers.names[kGround] = "Ground";
  layers.names[kRagdoll] = "Ragdoll";
  layers.names[kEnemy] = "enemy";
  GameObject* floor = game->CreateGameObject("Floor");
  floor->SetLayer(kGround);
  floor->GetTransform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
  return game;
}

struct Soldier {
  HumanSkeleton skeleton;
  Ragdoll* ragdoll = nullptr;
};

Soldier MakeSoldier(Game& game, Vector3 at = {}, const std::string& name = "Soldier") {
  Soldier s;
  s.skeleton = MakeHumanSkeleton(game, name, at);
  s.ragdoll = s.skeleton.root->AddComponent<Ragdoll>();
  s.ragdoll->weapon = s.skeleton.rifle;
  return s;
}

const char* const kPartBones[] = {"Hips",         "Spine1",    "Head",    "LeftArm",    "LeftForeArm", "RightArm",
                                  "RightForeArm", "LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg"};

// Steps until the ragdoll has settled; the game time it took, or a negative value.
float SettleWithin(Game& game, const Ragdoll& ragdoll, float seconds) {
  for (int i = 0; i * 0.02f < seconds; ++i) {
    game.Frame();
    if (ragdoll.IsSettled()) return static_cast<float>(i) * 0.02f;
  }
  return -1.0f;
}

TEST(RagdollTest, BuildsABodyPerMainBoneThatWaitsOutsideTheWorldUntilLetGoFromTheAnimatedPose) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  game->Frame();
  ASSERT_EQ(s.ragdoll->Parts().size(), std::size(kPartBones));
  const int bodiesBefore = PhysicsWorld::Of(*game).BodyCount();
  for (const char* bone : kPartBones) {
    SCOPED_TRACE(bone);
    Rigidbody* body = s.ragdoll->BodyOf(std::string("mixamorig:") + bone);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(body->IsEnabled()) << "a living soldier's ragdoll costs the physics nothing";
    EXPECT_EQ(body->GetGameObject()->GetLayer(), kRagdoll);
    EXPECT_NE(body->GetGameObject(), s.skeleton.root);
    for (Collider* c : body->GetGameObject()->GetComponents<Collider>()) EXPECT_FALSE(c->IsEnabled());
    EXPECT_EQ(body->GetComponent<CharacterJoint>() != nullptr, std::string(bone) != "Hips")
        << "every part but the hips hangs from its parent";
  }

  // The animation moves the arm and the soldier walks on; the bodies start from that pose.
  Transform* fore = s.skeleton.Bone("LeftForeArm");
  fore->SetLocalEulerAngles({0, 70, 0});
  s.skeleton.root->GetTransform()->SetPosition({2, 0, 1});
  game->Frame();
  s.ragdoll->Activate();
  EXPECT_EQ(PhysicsWorld::Of(*game).BodyCount(), bodiesBefore + 12) << "eleven parts and the rifle";
  int joints = 0;
  for (const char* bone : kPartBones)
    if (auto* j = s.ragdoll->BodyOf(std::string("mixamorig:") + bone)->GetComponent<CharacterJoint>())
      joints += j->IsActive();
  EXPECT_EQ(joints, 10);
  Rigidbody* body = s.ragdoll->BodyOf("mixamorig:LeftForeArm");
  EXPECT_LT(Vector3::Distance(body->GetPosition(), fore->GetPosition()), 1e-4f);
  const Vector3 alongBone = s.skeleton.Bone("LeftHand")->GetPosition() - fore->GetPosition();
  EXPECT_LT(Vector3::Angle(body->GetRotation() * Vector3::up(), alongBone), 0.5f)
      << "the capsule lies along the forearm";
}

// The ragdoll falls on the floor and comes to rest within a few seconds of game time, pushed
// (a bullet in the chest, an explosion) or not; it then sleeps, lies still, and its joints are
// within anatomical limits.
TEST(RagdollTest, FallsSettlesAndSleepsWithEveryJointWithinItsLimits) {
  struct Push {
    const char* name;
    Vector3 impulse;
    bool restsHoldingTheRifle = false;  // a skeleton whose rest pose has the arms bent
  };
  const Push pushes[] = {{"collapses where it stands", {}},
                         {"shot in the back", {0, 0, 60}},
                         {"shot in the chest", {0, 0, -60}},
                         {"shot from the side", {60, 0, 0}},
                         {"blown up and away", {-40, 30, 40}},
                         {"rests holding the rifle, shot in the chest", {0, 0, -60}, true},
                         {"rests holding the rifle, blown sideways", {50, 20, 0}, true}};
  // Child bone, parent bone, greatest swing of the child's axis from its rest (degrees; the T-pose,
  // so not checked for the shoulders of a skeleton resting with the rifle), greatest
  // twist about it (as a body can turn: a shoulder a quarter turn, a hip half that); hinges: bent
  // toward the front (+1) or the back (-1) only, within their plane.
  struct Limit {
    const char* bone;
    const char* tip;
    const char* parent;
    float swing, twist;
    int hinge;
  };
  const Limit limits[] = {
      {"Spine1", "Neck", "Hips", 40, 20, 0},
      {"Head", nullptr, "Spine1", 50, 45, 0},
      {"LeftArm", "LeftForeArm", "Spine1", 125, 90, 0},
      {"RightArm", "RightForeArm", "Spine1", 125, 90, 0},
      {"LeftUpLeg", "LeftLeg", "Hips", 90, 45, 0},
      {"RightUpLeg", "RightLeg", "Hips", 90, 45, 0},
      {"LeftForeArm", "LeftHand", "LeftArm", 0, 0, 1},
      {"RightForeArm", "RightHand", "RightArm", 0, 0, 1},
      {"LeftLeg", "LeftFoot", "LeftUpLeg", 0, 0, -1},
      {"RightLeg", "RightFoot", "RightUpLeg", 0, 0, -1},
  };
  constexpr float kSlack = 6.0f;  // joints give a little under load
  for (const Push& push : pushes) {
    SCOPED_TRACE(push.name);
    auto game = MakeRagdollGame();
    Soldier s = MakeSoldier(*game);
    // The bones' rest directions (the skeleton is built unturned: rest rotations are identity).
    std::vector<Vector3> rest;
    for (const Limit& l : limits)
      rest.push_back(l.tip
                         ? (s.skeleton.Bone(l.tip)->GetPosition() - s.skeleton.Bone(l.bone)->GetPosition()).Normalized()
                         : Vector3::up());
    if (push.restsHoldingTheRifle) HoldRifle(s.skeleton);  // the ragdoll takes this as its rest pose
    game->Frame();
    const Vector3 chest = s.skeleton.Bone("Spine2")->GetPosition();
    s.ragdoll->Activate(push.impulse, chest);
    const float settled = SettleWithin(*game, *s.ragdoll, 8.0f);
    ASSERT_GE(settled, 0.0f) << "not at rest after 8 s";

    for (const char* bone : kPartBones) {
      Rigidbody* body = s.ragdoll->BodyOf(std::string("mixamorig:") + bone);
      EXPECT_TRUE(body->IsSleeping()) << bone;
      EXPECT_LT(body->GetTransform()->GetPosition().y, 0.55f) << bone << " lies on the floor";
    }
    const Vector3 hips = s.skeleton.Bone("Hips")->GetPosition();
    if (push.impulse.SqrMagnitude() > 0.0f)
      EXPECT_GT(Vector3::Dot(Vector3{hips.x, 0, hips.z}, push.impulse), 0.0f) << "falls the way it is pushed";
    EXPECT_LT(
        Vector3::Distance(s.skeleton.Bone("Hips")->GetPosition(), s.ragdoll->BodyOf("mixamorig:Hips")->GetPosition()),
        1e-4f)
        << "the bones lie where the bodies are";

    for (size_t i = 0; i < std::size(limits); ++i) {
      const Limit& l = limits[i];
      SCOPED_TRACE(l.bone);
      const Quaternion relative =
          Quaternion::Inverse(s.skeleton.Bone(l.parent)->GetRotation()) * s.skeleton.Bone(l.bone)->GetRotation();
      const Vector3 axis = relative * rest[i];
      const bool armsRestElsewhere = push.restsHoldingTheRifle && std::string(l.parent) == "Spine1";
      if (l.hinge == 0 && !armsRestElsewhere) {
        EXPECT_LE(Vector3::Angle(rest[i], axis), l.swing + kSlack);
        // Twist: what is left of the turn once the axis is swung back onto its rest direction.
        const Quaternion twist = Quaternion::FromToRotation(axis, rest[i]) * relative;
        EXPECT_LE(Quaternion::Angle(twist, Quaternion::identity()), l.twist + kSlack);
      } else if (l.hinge != 0) {
        // Measured from the straight limb, whatever the rest pose.
        const Vector3 hinge = Vector3::Cross(rest[i], Vector3::forward() * static_cast<float>(l.hinge)).Normalized();
        const float bend = std::atan2(Vector3::Dot(Vector3::Cross(rest[i], axis), hinge), Vector3::Dot(rest[i], axis)) /
                           Mathf::Deg2Rad;
        EXPECT_GE(bend, -kSlack) << "never bends the wrong way";
        EXPECT_LE(bend, 140.0f + kSlack);
        EXPECT_LE(std::fabs(std::asin(std::clamp(Vector3::Dot(axis, hinge), -1.0f, 1.0f)) / Mathf::Deg2Rad),
                  10.0f + kSlack)
            << "bends in its plane";
      }
    }

    // Asleep, it stays exactly where it lies.
    const Vector3 head = s.skeleton.Bone("Head")->GetPosition();
    game->Step(50);
    EXPECT_EQ(s.skeleton.Bone("Head")->GetPosition(), head);
    EXPECT_TRUE(s.ragdoll->IsSettled());
  }
}

// A soldier drops onto one who already lies still. Touching bodies sleep only all together, so
// each ragdoll is woken while the other still settles: they must come to rest together and stay
// so, not take turns waking each other.
TEST(RagdollTest, TwoRagdollsLyingOnEachOtherComeToRestTogether) {
  auto game = MakeRagdollGame();
  Soldier below = MakeSoldier(*game, {0, 0, 0}, "Below");
  game->Frame();
  below.ragdoll->Activate(Vector3{0, 0, 150}, below.skeleton.Bone("Spine2")->GetPosition());
  ASSERT_GE(SettleWithin(*game, *below.ragdoll, 8.0f), 0.0f);

  const Vector3 chest = below.ragdoll->BodyOf("mixamorig:Spine1")->GetPosition();
  Soldier above = MakeSoldier(*game, {chest.x, 0, chest.z}, "Above");
  game->Frame();
  above.ragdoll->Activate();
  game->Step(10);
  ASSERT_FALSE(above.ragdoll->IsSettled());
  bool together = false;
  for (int i = 0; i < 500 && !together; ++i) {
    game->Frame();
    together = below.ragdoll->IsSettled() && above.ragdoll->IsSettled();
  }
  ASSERT_TRUE(together) << "never both at rest within 10 s";
  EXPECT_LT(above.ragdoll->BodyOf("mixamorig:Hips")->GetPosition().y, 0.8f) << "lies on the floor or on the other";

  const Vector3 head = below.skeleton.Bone("Head")->GetPosition();
  for (int i = 0; i < 150; ++i) {
    game->Frame();
    ASSERT_TRUE(below.ragdoll->IsSettled() && above.ragdoll->IsSettled()) << "woken again after " << i << " frames";
  }
  for (const char* bone : kPartBones) {
    const std::string name = std::string("mixamorig:") + bone;
    EXPECT_TRUE(below.ragdoll->BodyOf(name)->IsSleeping()) << name;
    EXPECT_TRUE(above.ragdoll->BodyOf(name)->IsSleeping()) << name;
  }
  EXPECT_LT(Vector3::Distance(below.skeleton.Bone("Head")->GetPosition(), head), 0.05f);
}

// A ragdoll at rest that something pushes hard (a blast on the chest) leaves its rest at once,
// however long it has lain still, its bones follow the bodies, and it comes to rest again.
TEST(RagdollTest, ASettledRagdollPushedHardSettlesAnewWhereThePushSendsIt) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  game->Frame();
  s.ragdoll->Activate();
  ASSERT_GE(SettleWithin(*game, *s.ragdoll, 8.0f), 0.0f);
  game->Step(50);  // lain still a while
  ASSERT_TRUE(s.ragdoll->IsSettled());
  const Vector3 hips = s.skeleton.Bone("Hips")->GetPosition();
  s.ragdoll->BodyOf("mixamorig:Spine1")->AddForce({0, 0, 120}, ForceMode::Impulse);
  game->Step(3);
  EXPECT_FALSE(s.ragdoll->IsSettled()) << "still at rest after the push";
  ASSERT_GE(SettleWithin(*game, *s.ragdoll, 8.0f), 0.0f);
  EXPECT_GT(s.skeleton.Bone("Hips")->GetPosition().z - hips.z, 0.3f) << "the bones went with the bodies";
}

// Runs the root of the character forward at a steady speed, as locomotion does.
class Runner : public Component {
  BH_COMPONENT(Runner, Component)

 public:
  Vector3 velocity;
  void Update() override {
    GetTransform()->SetPosition(GetTransform()->GetPosition() + velocity * GetGame().Time().deltaTime);
  }
};

// The bodies are moved by hand (held kinematic, 10 m/s) for 1.5 s and then left still: the ragdoll counts
// as settled once they have been still for its settling window, whenever that window began.
TEST(RagdollTest, ComesToRestOneSettlingWindowAfterTheBodiesStop) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  game->Step(2);
  s.ragdoll->Activate();
  game->Frame();
  std::vector<Rigidbody*> bodies;
  for (const Ragdoll::Part& p : s.ragdoll->Parts()) bodies.push_back(p.body.Get());
  bodies.push_back(s.ragdoll->WeaponBody());
  for (Rigidbody* b : bodies) {
    ASSERT_NE(b, nullptr);
    b->isKinematic = true;
  }
  float stoppedAt = -1.0f, settledAt = -1.0f;
  for (int i = 0; i < 250 && settledAt < 0.0f; ++i) {
    const float t = static_cast<float>(i) * 0.02f;
    if (t < 1.5f) {
      for (Rigidbody* b : bodies)
        b->GetTransform()->SetPosition(b->GetTransform()->GetPosition() + Vector3{0, 0, 0.2f});
    } else if (stoppedAt < 0.0f) {
      stoppedAt = t;
    }
    game->Frame();
    if (s.ragdoll->IsSettled()) settledAt = t;
  }
  ASSERT_GE(stoppedAt, 0.0f);
  ASSERT_GE(settledAt, 0.0f) << "never came to rest";
  const float still = settledAt - stoppedAt;
  EXPECT_GE(still, s.ragdoll->settleSeconds - 0.05f) << "at rest before a whole window was still";
  EXPECT_LE(still, s.ragdoll->settleSeconds + 0.3f) << "kept waiting after the bodies had stopped";
}

// Makes a running soldier from its first Update, as a wave spawning its enemies does: his
// ragdoll follows the bones from that frame on, before its own Start has built the bodies.
class RunnerSpawner : public Component {
  BH_COMPONENT(RunnerSpawner, Component)

 public:
  Soldier made;
  void Update() override {
    if (made.ragdoll) return;
    made = MakeSoldier(GetGame(), {3, 0, 0}, "Spawned");
    made.skeleton.root->AddComponent<Runner>()->velocity = {0, 0, 4};
  }
};

TEST(RagdollTest, ASoldierMadeInTheMiddleOfAFrameAlsoFallsWithTheSpeedOfHisBones) {
  auto game = MakeRagdollGame();
  auto* spawner = game->CreateGameObject("Wave")->AddComponent<RunnerSpawner>();
  game->Step(10);
  Soldier& s = spawner->made;
  ASSERT_NE(s.ragdoll, nullptr);
  s.ragdoll->Activate();
  s.skeleton.root->GetComponent<Runner>()->SetEnabled(false);
  game->Frame();
  for (const char* bone : kPartBones) {
    const Vector3 v = s.ragdoll->BodyOf(std::string("mixamorig:") + bone)->GetVelocity();
    EXPECT_NEAR(v.z, 4.0f, 0.6f) << bone << " " << Show(v);
  }
}

TEST(RagdollTest, BodiesCarryOnWithTheSpeedTheAnimatedBonesHadAndTheWeaponDropsOnItsOwn) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  Transform* hand = s.skeleton.Bone("RightHand");
  auto* runner = s.skeleton.root->AddComponent<Runner>();
  runner->velocity = {0, 0, 4};
  game->Step(10);
  s.ragdoll->Activate();
  runner->SetEnabled(false);
  EXPECT_NE(s.skeleton.rifle->GetParent(), s.skeleton.Bone("RightHand")->GetParent()) << "out of the hand";
  EXPECT_FALSE(s.skeleton.rifle->IsChildOf(*hand));
  game->Frame();
  for (const char* bone : kPartBones) {
    const Vector3 v = s.ragdoll->BodyOf(std::string("mixamorig:") + bone)->GetVelocity();
    EXPECT_NEAR(v.z, 4.0f, 0.6f) << bone << " " << Show(v);
  }
  Rigidbody* gun = s.ragdoll->WeaponBody();
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->isKinematic);
  EXPECT_NEAR(gun->GetVelocity().z, 4.0f, 0.6f);
  const float settled = SettleWithin(*game, *s.ragdoll, 8.0f);
  ASSERT_GE(settled, 0.0f);
  EXPECT_GT(s.skeleton.Bone("Hips")->GetPosition().z, 0.8f) << "a running soldier falls forward";
  EXPECT_LT(s.skeleton.rifle->GetPosition().y, 0.2f) << "the rifle lies on the floor";
  EXPECT_TRUE(gun->IsSleeping());

  // A still soldier just drops.
  auto still = MakeRagdollGame();
  Soldier t = MakeSoldier(*still);
  still->Step(10);
  t.ragdoll->Activate();
  still->Frame();
  EXPECT_LT(t.ragdoll->BodyOf("mixamorig:Hips")->GetVelocity().Magnitude(), 0.3f);
}

// The character's hit boxes (a capsule around him, a sphere on the head bone) stay where they are
// when he dies; his body falls through them to the floor instead of resting on them.
TEST(RagdollTest, TheBodiesPassThroughTheCharactersOwnHitBoxes) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  GameObject* box = game->CreateGameObject("Hit Box", s.skeleton.root->GetTransform());
  box->SetLayer(kEnemy);
  auto* capsule = box->AddComponent<CapsuleCollider>();
  capsule->center = {0, 0.9f, 0};
  capsule->radius = 0.35f;
  capsule->height = 1.8f;
  GameObject* headBox = game->CreateGameObject("Head Hit Box", s.skeleton.Bone("Head"));
  headBox->SetLayer(kEnemy);
  headBox->GetTransform()->SetLocalPosition({0, 0.1f, 0});
  auto* sphere = headBox->AddComponent<SphereCollider>();
  sphere->radius = 0.12f;
  game->Frame();
  s.ragdoll->Activate({0, 0, 20}, s.skeleton.Bone("Spine2")->GetPosition());
  for (const char* bone : kPartBones)
    for (Collider* c :
         s.ragdoll->BodyOf(std::string("mixamorig:") + bone)->GetGameObject()->GetComponents<Collider>()) {
      EXPECT_TRUE(PhysicsWorld::Of(*game).GetIgnoreCollision(c, capsule)) << bone;
      EXPECT_TRUE(PhysicsWorld::Of(*game).GetIgnoreCollision(c, sphere)) << bone;
    }
  ASSERT_GE(SettleWithin(*game, *s.ragdoll, 8.0f), 0.0f);
  EXPECT_LT(s.skeleton.Bone("Hips")->GetPosition().y, 0.3f) << "on the floor, not on the hit box";
}

// Game code may let the bodies go itself (every body below the character dynamic, colliders on,
// a push on one of them): the ragdoll takes over from there.
TEST(RagdollTest, BodiesLetGoByGameCodeAlsoDriveTheBones) {
  auto game = MakeRagdollGame();
  Soldier s = MakeSoldier(*game);
  auto* animator = s.skeleton.root->AddComponent<Animator>();
  game->Step(3);
  for (Rigidbody* body : s.skeleton.root->GetComponentsInChildren<Rigidbody>()) {
    if (body->GetGameObject() == s.skeleton.root) continue;
    body->isKinematic = false;
    for (Collider* c : body->GetGameObject()->GetComponents<Collider>()) c->SetEnabled(true);
  }
  s.ragdoll->BodyOf("mixamorig:Spine1")->AddForce({0, 0, 50}, ForceMode::Impulse);
  ASSERT_GE(SettleWithin(*game, *s.ragdoll, 8.0f), 0.0f);
  EXPECT_TRUE(s.ragdoll->IsActive());
  EXPECT_FALSE(animator->IsEnabled()) << "the animation no longer poses the bones";
  EXPECT_LT(s.skeleton.Bone("Head")->GetPosition().y, 0.4f);
  EXPECT_GT(s.skeleton.Bone("Hips")->GetPosition().z, 0.2f) << "pushed forward";
}

TEST(RagdollTest, ACharacterWithoutHipsIsReportedAndGetsNoBodies) {
  auto game = MakeRagdollGame();
  std::vector<std::string> warnings;
  game->GetLog().Subscribe([&](const LogEntry& e) {
    if (e.type == LogType::Warning) warnings.push_back(e.message);
  });
  GameObject* bean = game->CreateGameObject("Bean");
  game->CreateGameObject("mixamorig:Head", bean->GetTransform());
  auto* ragdoll = bean->AddComponent<Ragdoll>();
  game->Frame();
  EXPECT_TRUE(ragdoll->Parts().empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("mixamorig:Hips"), std::string::npos) << warnings[0];
  ragdoll->Activate({0, 0, 10}, {});
  game->Step(5);
  EXPECT_FALSE(ragdoll->IsActive());
}

}  // namespace
}  // namespace bh::test
