// The fighting soldiers of the content wear the skeletal characters: the gun sits in the right
// hand's socket with its muzzle and pellet locators, the hit boxes hang from the head and hips
// bones, the health bar rides over the head. A player's bullet on the head bone is a headshot; a
// leaning soldier's aim IK lays the barrel on the player's aim point; a killed soldier falls as a
// ragdoll (or, authored so, by the clip the killing hit picks); the turret gunner and the practice
// dummy take their own poses.
#include <cmath>

#include "SoldierRangeFixture.h"
#include "content/ContentRuntime.h"
#include "game/GameComponents.h"
#include "game/enemies/DamageDispatch.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/enemies/WeaponAI.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/Collider.h"

namespace bh::test {
namespace {

class SoldierCharacterTest : public SoldierRangeFixture {
 protected:
  static Transform* Bone(SoldierCoverShootingAI& s, HumanBodyBones bone) { return s.animator->GetBoneTransform(bone); }
  const GameplayEvent* Last(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
};

struct DressCase {
  const char* prefab;
  /// The gun's name in the hand socket; empty for the dummy.
  const char* gun;
  size_t pelletLocators;
};
void PrintTo(const DressCase& c, std::ostream* os) { *os << c.prefab; }

class SoldierDressTest : public SoldierCharacterTest, public ::testing::WithParamInterface<DressCase> {};

TEST_P(SoldierDressTest, ThePrefabWearsASkeletonWithItsGunInTheRightHandAndItsHitBoxesOnTheBones) {
  const DressCase& c = GetParam();
  GameObject* go = Content(game)->loader->Spawn(c.prefab, {0, 0, 20}, Quaternion::Euler(0, 180, 0));
  ASSERT_NE(go, nullptr);
  auto* soldier = go->GetComponent<SoldierCoverShootingAI>();
  ASSERT_NE(soldier, nullptr);
  game.StepSeconds(0.5);
  Transform* head = Bone(*soldier, HumanBodyBones::Head);
  Transform* hips = Bone(*soldier, HumanBodyBones::Hips);
  Transform* hand = Bone(*soldier, HumanBodyBones::RightHand);
  ASSERT_TRUE(head && hips && hand) << "the character's skeleton is under the animator";

  // The head bone is itself the head hit box; the body's hangs from the hips.
  EXPECT_TRUE(head->GetGameObject()->CompareTag("HitBox"));
  EXPECT_NE(head->GetGameObject()->GetComponent<Collider>(), nullptr);
  Transform* body = hips->Find("Hit Box");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->GetGameObject()->CompareTag("HitBox"));
  EXPECT_NE(body->GetGameObject()->GetComponent<Collider>(), nullptr);

  // The health bar shows over the head and moves with it.
  ASSERT_TRUE(soldier->healthFillBar);
  Transform* bar = soldier->healthFillBar->GetTransform()->GetParent();
  EXPECT_TRUE(bar->IsChildOf(*head));
  EXPECT_GT(bar->GetPosition().y, head->GetPosition().y + 0.3f);
  EXPECT_LT(bar->GetPosition().y, 2.6f);

  if (!*c.gun) {
    EXPECT_FALSE(soldier->weapon);
    return;
  }
  ASSERT_TRUE(soldier->weapon);
  Transform* gun = soldier->weapon->GetTransform();
  EXPECT_EQ(gun->GetName(), c.gun);
  ASSERT_NE(gun->GetParent(), nullptr);
  EXPECT_EQ(gun->GetParent()->GetName(), "Weapon Socket");
  EXPECT_TRUE(gun->IsChildOf(*hand));
  ASSERT_TRUE(soldier->weapon->firePoint);
  EXPECT_TRUE(soldier->weapon->firePoint->IsChildOf(*gun));
  EXPECT_NE(gun->Find("Off Hand Grip"), nullptr);
  ASSERT_EQ(soldier->weapon->shotgunLocator.size(), c.pelletLocators);
  for (const auto& locator : soldier->weapon->shotgunLocator) EXPECT_TRUE(locator && locator->IsChildOf(*gun));
  // The aim IK turns the spine to lay this gun on the target.
  ASSERT_TRUE(soldier->aimIK);
  EXPECT_EQ(soldier->aimIK->solver.transform.Get(), gun);
  for (const AimIKBone& b : soldier->aimIK->solver.bones) EXPECT_TRUE(b.transform && gun->IsChildOf(*b.transform));
}

INSTANTIATE_TEST_SUITE_P(Prefabs, SoldierDressTest,
                         ::testing::Values(DressCase{"Enemy Rifleman", "Rifle", 0},
                                           DressCase{"Enemy Shotgunner", "Shotgun", 5},
                                           DressCase{"Enemy Patrol Soldier", "Rifle", 0},
                                           DressCase{"Enemy Commander", "Rifle", 0},
                                           DressCase{"Practice Target", "", 0}),
                         [](const auto& p) {
                           std::string n = p.param.prefab;
                           std::erase(n, ' ');
                           return n;
                         });

TEST_F(SoldierCharacterTest, APlayerBulletOnTheHeadBoneIsAHeadshotAndOnTheBodyItIsNot) {
  game.StepSeconds(1.0);
  SoldierCoverShootingAI* rifleman = Soldier("Rifleman");
  ASSERT_NE(rifleman, nullptr);
  ASSERT_TRUE(StepUntil([&] { return rifleman->isAtCover; }, 8.0));
  game.StepSeconds(0.5);
  struct Shot {
    HumanBodyBones bone;
    Vector3 aimOffset;
    bool headshot;
  };
  // The body is hit at the belly, below the chest the arms and the rifle cross.
  for (const Shot& shot :
       {Shot{HumanBodyBones::Head, {0, 0.1f, 0}, true}, Shot{HumanBodyBones::Hips, {0, 0.05f, 0}, false}}) {
    const float before = rifleman->health;
    const Vector3 goal = Bone(*rifleman, shot.bone)->GetPosition() + shot.aimOffset;
    const Vector3 from = goal + rifleman->GetTransform()->Forward() * 3.0f;
    GameObject* bullet = Content(game)->loader->Spawn("Player Bullet", from, Quaternion::LookRotation(goal - from));
    ASSERT_NE(bullet, nullptr);
    bullet->GetComponent<Rigidbody>()->SetVelocity((goal - from).Normalized() * 80.0f);
    const size_t seen = events.size();
    ASSERT_TRUE(StepUntil([&] { return rifleman->health < before; }, 1.0)) << "the bullet hit the soldier";
    EXPECT_EQ(rifleman->isHeadshot, shot.headshot);
    const GameplayEvent* hit = Last("projectile_hit");
    ASSERT_TRUE(hit && events.size() > seen);
    EXPECT_EQ(hit->fields.value("object", ""), shot.headshot ? "mixamorig:Head" : "Hit Box");
    EXPECT_EQ(hit->fields.value("headshot", !shot.headshot), shot.headshot);
  }
}

TEST_F(SoldierCharacterTest, ALeaningSoldiersBarrelPointsAtThePlayersAimPoint) {
  game.StepSeconds(1.0);
  for (const char* name : {"Rifleman", "Shotgunner"}) {
    ASSERT_NE(Soldier(name), nullptr) << name;
    ASSERT_TRUE(StepUntil([&] { return Soldier(name)->isAtCover; }, 8.0)) << name;
  }
  player->isAiStartFire = true;
  for (const char* name : {"Rifleman", "Shotgunner"}) {
    SoldierCoverShootingAI* soldier = Soldier(name);
    ASSERT_TRUE(StepUntil(
        [&] {
          return soldier->aimIK->solver.IKPositionWeight >= 1.0f &&
                 soldier->animator->GetCurrentAnimatorStateInfo(0).IsTag("Combat");
        },
        4.0))
        << name;
    const Vector3 aimPoint = player->AiTarget->GetPosition();
    const Transform* grip = soldier->weapon->GetTransform()->Find("Off Hand Grip");
    const Transform* offHand = Bone(*soldier, HumanBodyBones::LeftHand);
    float worst = 0.0f, farthestHand = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
      game.Frame();
      const Transform* gun = soldier->weapon->GetTransform();
      const Vector3 muzzle = soldier->weapon->firePoint->GetPosition();
      worst = std::max(worst, Vector3::Angle(gun->Forward(), aimPoint - muzzle));
      farthestHand = std::max(farthestHand, Vector3::Distance(offHand->GetPosition(), grip->GetPosition()));
    }
    EXPECT_LT(worst, 3.0f) << name << ": degrees between the barrel and the line from its muzzle to the aim point";
    EXPECT_LT(farthestHand, 0.01f) << name << ": metres between the off hand and the gun's grip";
  }
  // Leaning out of its high cover the rifleman's gun clears the cover's side.
  SoldierCoverShootingAI* rifleman = Soldier("Rifleman");
  const Vector3 side = rifleman->GetTransform()->InverseTransformPoint(rifleman->weapon->firePoint->GetPosition());
  EXPECT_GT(side.x, 0.8f) << "a right-hand lean steps out to the right";
}

struct FallCase {
  const char* name;
  bool headshot;
  /// Along the soldier's facing: negative for a hit from the front.
  float along;
  const char* clip;
};
void PrintTo(const FallCase& c, std::ostream* os) { *os << c.name; }

class SoldierFallTest : public SoldierCharacterTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(SoldierFallTest, AnAnimatedDeathPicksItsClipByTheKillingHit) {
  const FallCase& c = GetParam();
  game.StepSeconds(1.0);
  SoldierCoverShootingAI* guard = Soldier("Rifleman");
  ASSERT_NE(guard, nullptr);
  guard->deathType = DeathType::Animation;
  ASSERT_TRUE(StepUntil([&] { return guard->isAtCover; }, 8.0));
  game.StepSeconds(0.5);
  DamageInfo shot;
  shot.amount = 1000.0f;
  shot.source = DamageSource::Bullet;
  shot.direction = guard->GetTransform()->Forward() * c.along + Vector3::right() * 0.1f;
  Transform* head = Bone(*guard, HumanBodyBones::Head);
  shot.object = (c.headshot ? head : Bone(*guard, HumanBodyBones::Hips)->Find("Hit Box"))->GetGameObject();
  shot.headHit = c.headshot;
  DealDamage(game, shot);
  ASSERT_TRUE(guard->isDead);
  EXPECT_FALSE(guard->GetComponent<Ragdoll>()->IsActive()) << "the clip, not the ragdoll, lays the soldier down";
  game.StepSeconds(1.0);
  const std::vector<AnimatorClipInfo> clips = guard->animator->GetCurrentAnimatorClipInfo(0);
  ASSERT_FALSE(clips.empty());
  EXPECT_EQ(clips.front().clip, c.clip);
}

INSTANTIATE_TEST_SUITE_P(Falls, SoldierFallTest,
                         ::testing::Values(FallCase{"ShotFromTheFront", false, -1.0f, "Death_Backward"},
                                           FallCase{"ShotFromBehind", false, 1.0f, "Death_Forward"},
                                           FallCase{"Headshot", true, -1.0f, "Death_Headshot"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct RagdollFallCase {
  const char* prefab;
  /// What leaves the body as a body of its own: the gun in the hand, the dummy's post.
  const char* dropped;
};
void PrintTo(const RagdollFallCase& c, std::ostream* os) { *os << c.prefab; }

class SoldierRagdollTest : public SoldierCharacterTest, public ::testing::WithParamInterface<RagdollFallCase> {};

// Every soldier kind that can be killed falls as a ragdoll of its own skeleton: the push of a shot
// from the front lays it on its back, the gun leaves the hand as a body of its own (the dummy comes
// off its post, which would otherwise sink into the ground with the hips), and everything comes to
// rest on the ground and sleeps.
TEST_P(SoldierRagdollTest, AKilledSoldierFallsAsARagdollPushedByTheShotAndDropsItsGun) {
  const RagdollFallCase& c = GetParam();
  GameObject* go = Content(game)->loader->Spawn(c.prefab, {-10, 0, 4}, Quaternion::Euler(0, 180, 0));
  ASSERT_NE(go, nullptr);
  auto* soldier = go->GetComponent<SoldierCoverShootingAI>();
  auto* ragdoll = go->GetComponent<Ragdoll>();
  ASSERT_TRUE(soldier && ragdoll);
  EXPECT_EQ(soldier->deathType, DeathType::Ragdoll);
  game.StepSeconds(1.0);
  ASSERT_GE(ragdoll->Parts().size(), 11u) << "a body for each main bone";
  EXPECT_FALSE(ragdoll->IsActive());
  Transform* hips = Bone(*soldier, HumanBodyBones::Hips);
  Transform* hand = Bone(*soldier, HumanBodyBones::RightHand);
  const Vector3 hipsBefore = hips->GetPosition();

  DamageInfo shot;
  shot.amount = 1000.0f;
  shot.source = DamageSource::Bullet;
  shot.direction = -soldier->GetTransform()->Forward();
  shot.point = hipsBefore + Vector3::up() * 0.35f;
  shot.object = hips->Find("Hit Box")->GetGameObject();
  std::vector<Vector3> posed;
  for (const Ragdoll::Part& p : ragdoll->Parts()) posed.push_back(p.bone->GetPosition());
  DealDamage(game, shot);
  ASSERT_TRUE(soldier->isDead);
  EXPECT_TRUE(ragdoll->IsActive());
  // The fall starts from the pose shown: no bone jumps on the frame the bodies take over.
  game.Frame();
  for (size_t i = 0; i < posed.size(); ++i)
    EXPECT_LT(Vector3::Distance(ragdoll->Parts()[i].bone->GetPosition(), posed[i]), 0.08f) << ragdoll->Parts()[i].name;
  EXPECT_FALSE(soldier->animator->IsEnabled());
  if (soldier->aimIK) {
    EXPECT_FALSE(soldier->aimIK->IsEnabled());
  }
  if (soldier->offHandIK) {
    EXPECT_FALSE(soldier->offHandIK->IsEnabled());
  }

  ASSERT_TRUE(StepUntil([&] { return ragdoll->IsSettled(); }, 8.0)) << "the body comes to rest within a few seconds";
  for (const Ragdoll::Part& p : ragdoll->Parts()) EXPECT_TRUE(p.body->IsSleeping()) << p.name;
  const Vector3 fell = hips->GetPosition() - hipsBefore;
  EXPECT_LT(hips->GetPosition().y, 0.45f) << "the hips lie on the ground";
  const Rigidbody* chest = ragdoll->BodyOf("mixamorig:Spine1");
  ASSERT_NE(chest, nullptr);
  EXPECT_GT(Vector3::Dot(fell, shot.direction), 0.05f) << "the shot pushes him back";
  EXPECT_GT(chest->GetTransform()->Forward().y, 0.5f) << "a shot from the front lays him on his back";

  Rigidbody* gunBody = ragdoll->WeaponBody();
  ASSERT_NE(gunBody, nullptr) << "the gun drops as a body of its own";
  Transform* gun = gunBody->GetTransform();
  EXPECT_EQ(gun->GetName(), c.dropped);
  if (soldier->weapon) {
    EXPECT_EQ(gun, soldier->weapon->GetTransform());
  }
  EXPECT_FALSE(gun->IsChildOf(*hand)) << "the gun has left the hand";
  EXPECT_FALSE(gun->IsChildOf(*hips)) << "and the skeleton";
  EXPECT_TRUE(gunBody->IsSleeping());
  EXPECT_LT(gun->GetPosition().y, 0.35f) << "the gun lies on the ground";
  EXPECT_LT(Vector3::Distance(gun->GetPosition(), hips->GetPosition()), 2.5f) << "beside the body";
}

INSTANTIATE_TEST_SUITE_P(Prefabs, SoldierRagdollTest,
                         ::testing::Values(RagdollFallCase{"Enemy Rifleman", "Rifle"},
                                           RagdollFallCase{"Enemy Shotgunner", "Shotgun"},
                                           RagdollFallCase{"Enemy Patrol Soldier", "Rifle"},
                                           RagdollFallCase{"Enemy Commander", "Rifle"},
                                           RagdollFallCase{"Practice Target", "Post"}),
                         [](const auto& p) {
                           std::string n = p.param.prefab;
                           std::erase(n, ' ');
                           return n;
                         });

TEST_F(SoldierCharacterTest, TheTurretGunnerAndThePracticeDummyTakeTheirOwnPoses) {
  game.StepSeconds(1.0);
  Transform* turret = game.Find("Turret")->GetTransform();
  Transform* gunner = turret->FindDescendant("Gunner");
  ASSERT_NE(gunner, nullptr);
  auto* gunnerAnimator = gunner->GetGameObject()->GetComponent<Animator>();
  ASSERT_NE(gunnerAnimator, nullptr);
  EXPECT_TRUE(gunnerAnimator->GetCurrentAnimatorStateInfo(0).IsName("Turret Gunner"));
  ASSERT_NE(Soldier("Dummy"), nullptr);
  EXPECT_TRUE(Soldier("Dummy")->animator->GetCurrentAnimatorStateInfo(0).IsName("Dummy Idle"))
      << Soldier("Dummy")->animator->GetCurrentAnimatorStateInfo(0).name << " "
      << Soldier("Dummy")->animator->GetInteger("EquipType");
  // The gunner's hands are on the gun's grips.
  Transform* grips = turret->FindDescendant("Grips");
  Transform* hand = gunnerAnimator->GetBoneTransform(HumanBodyBones::RightHand);
  ASSERT_TRUE(grips && hand);
  EXPECT_LT(Vector3::Distance(hand->GetPosition(), grips->GetPosition()), 0.2f);
}

}  // namespace
}  // namespace bh::test
