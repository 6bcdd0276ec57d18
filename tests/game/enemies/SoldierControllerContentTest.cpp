// The authored "Soldier" controller: the parameters the soldier writes exist with their kinds, and
// the values it writes lead to the states that play the soldier's clips.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "platform/EngineServices.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"
#include "platform/time/Clock.h"

namespace bh::test {
namespace {

// Drives the authored controller through a bare animator, with no soldier present, so a failure
// points at the content file and not at the soldier's code.
class SoldierControllerTest : public ::testing::Test {
 protected:
  // A fixed clock of 0.02 s per frame makes the poses independent of the machine's speed: 0.6 s
  // are 30 frames, 0.2 s are 10.
  Game game{GameOptions{.clock = std::make_unique<FixedClock>(0.02), .consoleLog = false}};
  Animator* animator = nullptr;
  void SetUp() override {
    InstallEngineServices(game);
    // Each load error becomes a failure of its own without ending the set-up, so a broken file
    // shows all its errors in one run.
    for (const auto& e :
         AnimatorControllers(game).LoadFile(std::string(BRASSHOLD_SOURCE_DIR) + "/content/animators/Soldier.json"))
      ADD_FAILURE() << e.ToString();
    animator = game.CreateGameObject("Soldier")->AddComponent<Animator>();
    animator->controller = "Soldier";
    // The controller is assigned by name, after the library has loaded it. One frame then passes
    // so the animator has taken it up before a test reads or writes parameters.
    game.Frame();
  }
  // Name of the first clip playing on a layer. With nothing playing it is an empty string, which
  // fails a comparison readably where front() on an empty list would be undefined.
  std::string Clip(int layer = 0) {
    const std::vector<AnimatorClipInfo> clips = animator->GetCurrentAnimatorClipInfo(layer);
    return clips.empty() ? std::string() : clips.front().clip;
  }
};

TEST_F(SoldierControllerTest, EveryParameterTheSoldierWritesExistsWithItsKind) {
  // The check runs one way: a listed parameter must exist with this kind, while additional
  // parameters in the controller are no failure.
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
    // Has to stop the test before the lookup below, because operator[] on a missing name would
    // insert a default kind and compare that.
    ASSERT_TRUE(actual.count(name)) << name;
    EXPECT_EQ(actual[name], type) << name;
  }
  // A missing layer gives a negative index. Taunts need this layer, as they play beside the base
  // layer.
  EXPECT_GE(animator->GetLayerIndex("TauntLayer"), 0);
}

// One row of the pose table: what is written and what must play. Clip and state are both checked
// because two states can share a clip, as Talk and Call both play "Talk".
struct PoseCase {
  const char* name;
  std::function<void(Animator&)> write;
  const char* clip;
  /// The state that plays it.
  const char* state;
  /// Written once the first values have played for a moment (a run that ends at its cover).
  std::function<void(Animator&)> then = {};
  /// How long the values play before the clip is looked at (a flinch is over soon).
  double seconds = 0.6;
};
// googletest finds this by argument lookup, so it must stay in the namespace of PoseCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class SoldierPoseTest : public SoldierControllerTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(SoldierPoseTest, TheWrittenValuesPlayTheSoldiersClip) {
  const PoseCase& c = GetParam();
  c.write(*animator);
  game.StepSeconds(c.seconds);
  // An empty function tests false; calling it would throw, so rows without a second step skip this
  // block.
  if (c.then) {
    c.then(*animator);
    game.StepSeconds(0.2);
  }
  // The state's name is added to the message so that a wrong clip also tells where the animator
  // ended up.
  EXPECT_EQ(Clip(), c.clip) << animator->GetCurrentAnimatorStateInfo(0).name;
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, c.state);
}

// Writes a full firing pose. As the table shows, shelter -1 is the open, 0 standing and 1
// crouching cover; side 0 is right and 1 left; equip 1 is the shotgun. LookOut is set along with
// IsShoot because a burst follows a look-out.
void Shoot(Animator& a, int shelter, float side, int equip) {
  a.SetInteger("ShelterType", shelter);
  a.SetFloat("ShelterDirection", side);
  a.SetInteger("EquipType", equip);
  a.SetBool("LookOut", true);
  a.SetBool("IsShoot", true);
}

// The same pose before the burst: IsShoot and EquipType keep their defaults, so the lean-out
// states have to be chosen from shelter and side alone.
void LookOut(Animator& a, int shelter, float side) {
  a.SetInteger("ShelterType", shelter);
  a.SetFloat("ShelterDirection", side);
  a.SetBool("LookOut", true);
}

// Used twice: as the cases of the pose test and as the list of reachable states further down. A
// state added to the base layer therefore needs a row here. An empty {} stands for no second step,
// so that the duration after it can be given.
const PoseCase kPoses[] = {
    PoseCase{"StandingCover", [](Animator& a) { a.SetInteger("ShelterType", 0); }, "Cover_Idle", "Cover Stand"},
    PoseCase{"CrouchingCover", [](Animator& a) { a.SetInteger("ShelterType", 1); }, "Cover_Crouch_Idle",
             "Cover Crouch"},
    PoseCase{"Walking", [](Animator& a) { a.SetBool("IsMove", true), a.SetFloat("MoveValue", 0.5f); }, "Rifle_Walk",
             "Walk"},
    PoseCase{"Running", [](Animator& a) { a.SetBool("IsMove", true), a.SetFloat("MoveValue", 1.0f); }, "Rifle_Run",
             "Run"},
    PoseCase{"ShootingInTheOpen", [](Animator& a) { Shoot(a, -1, 0, 0); }, "Enemy_Shoot", "Open Shoot"},
    PoseCase{"ShootingStandingRight", [](Animator& a) { Shoot(a, 0, 0, 0); }, "Enemy_Cover_Shoot_Right",
             "Cover Shoot Right"},
    PoseCase{"ShootingStandingLeft", [](Animator& a) { Shoot(a, 0, 1, 0); }, "Enemy_Cover_Shoot_Left",
             "Cover Shoot Left"},
    PoseCase{"ShootingCrouchingRight", [](Animator& a) { Shoot(a, 1, 0, 0); }, "Enemy_Crouch_Shoot_Right",
             "Crouch Shoot Right"},
    PoseCase{"ShootingCrouchingLeft", [](Animator& a) { Shoot(a, 1, 1, 0); }, "Enemy_Crouch_Shoot_Left",
             "Crouch Shoot Left"},
    PoseCase{"ShotgunShooting", [](Animator& a) { Shoot(a, 0, 0, 1); }, "Enemy_Shotgun_Shoot", "Shotgun Shoot"},
    PoseCase{"RifleReload", [](Animator& a) { a.SetBool("IsReload", true); }, "Enemy_Reload", "Reload"},
    PoseCase{"ShotgunReload", [](Animator& a) { a.SetInteger("EquipType", 1), a.SetBool("IsReload", true); },
             "Enemy_Shotgun_Reload", "Shotgun Reload"},
    PoseCase{"Talking", [](Animator& a) { a.SetTrigger("Talk"); }, "Talk", "Talk"},
    PoseCase{"LeaningOutInTheOpen", [](Animator& a) { LookOut(a, -1, 0); }, "Rifle_Aim", "Look Out"},
    PoseCase{"LeaningOutStandingRight", [](Animator& a) { LookOut(a, 0, 0); }, "Cover_LookOut_Right", "Look Out Right"},
    PoseCase{"LeaningOutStandingLeft", [](Animator& a) { LookOut(a, 0, 1); }, "Cover_LookOut_Left", "Look Out Left"},
    PoseCase{"LeaningOutCrouchingRight", [](Animator& a) { LookOut(a, 1, 0); }, "Cover_Crouch_LookOut_Right",
             "Crouch Look Out Right"},
    PoseCase{"LeaningOutCrouchingLeft", [](Animator& a) { LookOut(a, 1, 1); }, "Cover_Crouch_LookOut_Left",
             "Crouch Look Out Left"},
    PoseCase{"BurstPauseStaysLeaningOut",
             [](Animator& a) {
               // Both writes land before a frame runs, so the controller sees LookOut without
               // IsShoot, as in the pause between bursts, and must hold the lean instead of going
               // back into cover.
               Shoot(a, 1, 1, 0);
               a.SetBool("IsShoot", false);
             },
             "Cover_Crouch_LookOut_Left", "Crouch Look Out Left"},
    PoseCase{"TurretGunner", [](Animator& a) { a.SetInteger("EquipType", 2); }, "Turret_Gunner", "Turret Gunner"},
    PoseCase{"PracticeDummy", [](Animator& a) { a.SetInteger("EquipType", 3); }, "Dummy_Idle", "Dummy Idle"},
    PoseCase{"Dying", [](Animator& a) { a.SetTrigger("IsDead"); }, "Death_Forward", "Death Forward"},
    PoseCase{"DyingBackward", [](Animator& a) { a.SetFloat("HitType", 2), a.SetTrigger("IsDead"); }, "Death_Backward",
             "Death Backward"},
    PoseCase{"DyingOfAHeadshot", [](Animator& a) { a.SetFloat("HitType", 3), a.SetTrigger("IsDead"); },
             "Death_Headshot", "Death Headshot"},
    PoseCase{"StandingInTheOpen", [](Animator& a) { a.SetInteger("ShelterType", -1); }, "Rifle_Idle", "Idle"},
    PoseCase{"Calling", [](Animator& a) { a.SetTrigger("Call"); }, "Talk", "Call"},
    PoseCase{"StoppingAtTheEndOfARun", [](Animator& a) { a.SetBool("IsMove", true), a.SetFloat("MoveValue", 1.0f); },
             "Rifle_Run_Stop", "Run Stop",
             [](Animator& a) {
               // The run has played for 0.6 s by now, so the stop is entered from the running
               // state. All three values change before the next frame, which rules out a step back
               // into Run.
               a.SetBool("IsStopping", true);
               a.SetBool("IsMove", false);
               a.SetFloat("MoveValue", 0.0f);
             }},
    PoseCase{"FlinchingFromTheFront",
             [](Animator& a) { a.SetFloat("HitType", 0), a.SetTrigger("Hit"); },
             "Hit_Front",
             "Hit Front",
             {},
             0.2},
    PoseCase{"FlinchingFromBehind",
             [](Animator& a) { a.SetFloat("HitType", 2), a.SetTrigger("Hit"); },
             "Hit_Back",
             "Hit Back",
             {},
             0.2}};

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Poses, SoldierPoseTest, ::testing::ValuesIn(kPoses),
                         [](const auto& p) { return std::string(p.param.name); });

// A state no case above reaches would be one the soldier never shows.
TEST_F(SoldierControllerTest, EveryStateOfTheBaseLayerIsReachedByACaseOfTheTable) {
  AnimatorControllerPtr controller = AnimatorControllers(game).Find("Soldier");
  // Both assertions protect the lines below, which dereference the controller and take its first
  // layer.
  ASSERT_TRUE(controller);
  ASSERT_FALSE(controller->layers.empty());
  std::set<std::string> reached;
  // Takes the states as the rows declare them. That each is really reached is shown by the pose
  // test, so the two tests only prove coverage together.
  for (const PoseCase& c : kPoses) reached.insert(c.state);
  // Layer 0 alone is covered; the taunt layer has its own test below.
  for (const AnimatorState& state : controller->layers[0].states) EXPECT_TRUE(reached.count(state.name)) << state.name;
}

TEST_F(SoldierControllerTest, AFlinchPlaysItsHitAndATauntPlaysOnTheTauntLayerTaggedTaunt) {
  // The value goes in before the trigger, because it picks the flinch when the trigger fires: 0
  // gives Hit_Front, 2 gives Hit_Back.
  animator->SetFloat("HitType", 2.0f);
  animator->SetTrigger("Hit");
  game.StepSeconds(0.2);
  EXPECT_EQ(Clip(), "Hit_Back");
  const int taunt = animator->GetLayerIndex("TauntLayer");
  animator->SetInteger("TauntIndex", 2);
  animator->SetTrigger("DoTaunt");
  // At 0.3 s the taunt must be playing; 2 s later it must be over with nothing more written, so
  // the state has to leave by itself.
  game.StepSeconds(0.3);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt"));
  game.StepSeconds(2.0);
  EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(taunt).IsTag("Taunt")) << "the taunt ends";
}

}  // namespace
}  // namespace bh::test
