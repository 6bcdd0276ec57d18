// The authored "Soldier" controller: the parameters the soldier writes exist with their kinds, and
// the values it writes lead to the states that play the soldier's clips.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/EngineServices.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"
#include "platform/time/Clock.h"

namespace bh::test {
namespace {

class SoldierControllerTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.clock = std::make_unique<FixedClock>(0.02), .consoleLog = false}};
  Animator* animator = nullptr;
  void SetUp() override {
    InstallEngineServices(game);
    for (const auto& e :
         AnimatorControllers(game).LoadFile(std::string(BRASSHOLD_SOURCE_DIR) + "/content/animators/Soldier.json"))
      ADD_FAILURE() << e.ToString();
    animator = game.CreateGameObject("Soldier")->AddComponent<Animator>();
    animator->controller = "Soldier";
    game.Frame();
  }
  std::string Clip(int layer = 0) {
    const std::vector<AnimatorClipInfo> clips = animator->GetCurrentAnimatorClipInfo(layer);
    return clips.empty() ? std::string() : clips.front().clip;
  }
};

TEST_F(SoldierControllerTest, EveryParameterTheSoldierWritesExistsWithItsKind) {
  const std::map<std::string, AnimatorControllerParameterType> expected{
      {"ShelterType", AnimatorControllerParameterType::Int},
      {"ShelterDirection", AnimatorControllerParameterType::Float},
      {"IdleStart", AnimatorControllerParameterType::Trigger},
      {"Talk", AnimatorControllerParameterType::Trigger},
      {"Call", AnimatorControllerParameterType::Trigger},
      {"LookOut", AnimatorControllerParameterType::Bool},
      {"IsShoot", AnimatorControllerParameterType::Bool},
      {"IsMove", AnimatorControllerParameterType::Bool},
      {"MoveValue", AnimatorControllerParameterType::Float},
      {"IsStopping", AnimatorControllerParameterType::Bool},
      {"Shelter", AnimatorControllerParameterType::Bool},
      {"EquipType", AnimatorControllerParameterType::Int},
      {"IsReload", AnimatorControllerParameterType::Bool},
      {"HitType", AnimatorControllerParameterType::Float},
      {"Hit", AnimatorControllerParameterType::Trigger},
      {"TauntIndex", AnimatorControllerParameterType::Int},
      {"DoTaunt", AnimatorControllerParameterType::Trigger},
      {"IsDead", AnimatorControllerParameterType::Trigger}};
  std::map<std::string, AnimatorControllerParameterType> actual;
  for (const AnimatorControllerParameter& p : animator->GetParameters()) actual[p.name] = p.type;
  for (const auto& [name, type] : expected) {
    ASSERT_TRUE(actual.count(name)) << name;
    EXPECT_EQ(actual[name], type) << name;
  }
  EXPECT_GE(animator->GetLayerIndex("TauntLayer"), 0);
}

struct PoseCase {
  const char* name;
  std::function<void(Animator&)> write;
  const char* clip;
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class SoldierPoseTest : public SoldierControllerTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(SoldierPoseTest, TheWrittenValuesPlayTheSoldiersClip) {
  GetParam().write(*animator);
  game.StepSeconds(0.6);
  EXPECT_EQ(Clip(), GetParam().clip) << animator->GetCurrentAnimatorStateInfo(0).name;
}

void Shoot(Animator& a, int shelter, float side, int equip) {
  a.SetInteger("ShelterType", shelter);
  a.SetFloat("ShelterDirection", side);
  a.SetInteger("EquipType", equip);
  a.SetBool("LookOut", true);
  a.SetBool("IsShoot", true);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, SoldierPoseTest,
    ::testing::Values(
        PoseCase{"StandingCover", [](Animator& a) { a.SetInteger("ShelterType", 0); }, "Cover_Idle"},
        PoseCase{"CrouchingCover", [](Animator& a) { a.SetInteger("ShelterType", 1); }, "Cover_Crouch_Idle"},
        PoseCase{"Walking", [](Animator& a) { a.SetBool("IsMove", true), a.SetFloat("MoveValue", 0.5f); },
                 "Rifle_Walk"},
        PoseCase{"Running", [](Animator& a) { a.SetBool("IsMove", true), a.SetFloat("MoveValue", 1.0f); }, "Rifle_Run"},
        PoseCase{"ShootingInTheOpen", [](Animator& a) { Shoot(a, -1, 0, 0); }, "Enemy_Shoot"},
        PoseCase{"ShootingStandingRight", [](Animator& a) { Shoot(a, 0, 0, 0); }, "Enemy_Cover_Shoot_Right"},
        PoseCase{"ShootingStandingLeft", [](Animator& a) { Shoot(a, 0, 1, 0); }, "Enemy_Cover_Shoot_Left"},
        PoseCase{"ShootingCrouchingRight", [](Animator& a) { Shoot(a, 1, 0, 0); }, "Enemy_Crouch_Shoot_Right"},
        PoseCase{"ShootingCrouchingLeft", [](Animator& a) { Shoot(a, 1, 1, 0); }, "Enemy_Crouch_Shoot_Left"},
        PoseCase{"ShotgunShooting", [](Animator& a) { Shoot(a, 0, 0, 1); }, "Enemy_Shotgun_Shoot"},
        PoseCase{"RifleReload", [](Animator& a) { a.SetBool("IsReload", true); }, "Enemy_Reload"},
        PoseCase{"ShotgunReload", [](Animator& a) { a.SetInteger("EquipType", 1), a.SetBool("IsReload", true); },
                 "Enemy_Shotgun_Reload"},
        PoseCase{"Talking", [](Animator& a) { a.SetTrigger("Talk"); }, "Talk"},
        PoseCase{"Dying", [](Animator& a) { a.SetTrigger("IsDead"); }, "Death_Forward"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SoldierControllerTest, AFlinchPlaysItsHitAndATauntPlaysOnTheTauntLayerTaggedTaunt) {
  animator->SetFloat("HitType", 2.0f);
  animator->SetTrigger("Hit");
  game.StepSeconds(0.2);
  EXPECT_EQ(Clip(), "Hit_Back");
  const int taunt = animator->GetLayerIndex("TauntLayer");
  animator->SetInteger("TauntIndex", 2);
  animator->SetTrigger("DoTaunt");
  game.StepSeconds(0.3);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt"));
  game.StepSeconds(2.0);
  EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt")) << "the taunt ends";
}

}  // namespace
}  // namespace bh::test
