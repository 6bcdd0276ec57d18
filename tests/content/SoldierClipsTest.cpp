// The shipped clips and the soldiers' controllers as the animator plays them: the events the game
// acts on come at the rate and count it expects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/animation/AnimationTestSupport.h"
#include "platform/animation/Animator.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

const std::string kContent = std::string(BRASSHOLD_SOURCE_DIR) + "/content";

// Loads the clips first and then the two controllers whose states use them. Every problem a load
// returns becomes a test failure, but ADD_FAILURE does not stop the test, so the caller gets a
// game in any case.
std::unique_ptr<Game> ShippedAnimationGame() {
  auto game = MakeAnimationGame();
  for (const auto& e : AnimationClips(*game).LoadDirectory(kContent + "/animations")) ADD_FAILURE() << e.ToString();
  for (const char* controller : {"Player", "Idle Enemy"})
    for (const auto& e : AnimatorControllers(*game).LoadFile(kContent + "/animators/" + controller + ".json"))
      ADD_FAILURE() << e.ToString();
  return game;
}

// Writes down the soldier's magazine events in the order they come.
class MagazineHand : public Component {
  BH_COMPONENT(MagazineHand, Component)

 public:
  std::vector<std::string> calls;
  // Animation events find their method by these strings, so each must match the event name in the
  // clips; a method that is not added here would leave no trace in calls.
  static void RegisterMethods(MethodTableBuilder<MagazineHand>& m) {
    m.Add("MagazineDrop", &MagazineHand::MagazineDrop);
    m.Add("OnHandMagActive", &MagazineHand::OnHandMagActive);
    m.Add("OnGunMagActive", &MagazineHand::OnGunMagActive);
  }

 private:
  void MagazineDrop() { calls.push_back("MagazineDrop"); }
  void OnHandMagActive() { calls.push_back("OnHandMagActive"); }
  void OnGunMagActive() { calls.push_back("OnGunMagActive"); }
};

TEST(SoldierClipsTest, AReloadInEitherCoverDropsTakesAndSeatsOneMagazine) {
  // Each cover type gets a fresh game, so the list of calls starts empty both times.
  for (int shelterType : {0, 1}) {
    SCOPED_TRACE(shelterType == 0 ? "high cover" : "low cover");
    auto game = ShippedAnimationGame();
    GameObject* soldier = game->CreateGameObject("Player");
    auto* hand = soldier->AddComponent<MagazineHand>();
    auto* animator = soldier->AddComponent<Animator>();
    animator->controller = "Player";
    animator->SetInteger("ShelterType", shelterType);
    animator->SetBool("Shelter", true);
    // Forty steps are 2.5 s below, so a second has 16 steps: this gives the animator one second to
    // settle in cover before the reload is asked for.
    game->Step(16);
    ASSERT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Cover"));
    animator->SetBool("IsReload", true);
    game->Step(40);  // 2.5 s: the whole 1.6 s reload and then some, still held in the state
    // The flag is held about 0.9 s beyond the end of the reload, so a clip that started over could
    // add calls. Comparing the whole list checks order and count together.
    EXPECT_EQ(hand->calls, (std::vector<std::string>{"MagazineDrop", "OnHandMagActive", "OnGunMagActive"}));
    animator->SetBool("IsReload", false);
    game->Step(8);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsTag("Cover"));
  }
}

TEST(SoldierClipsTest, ShootingClipsFireAtTheSoldiersRateOfFire) {
  // Fifteen shots in 3 s are five per second, three are one per second, and 0 means the clip must
  // not fire at all.
  struct Case {
    const char* clip;
    int shotsIn3s;
  } cases[] = {{"Enemy_Shoot", 15},
               {"Enemy_Cover_Shoot_Right", 15},
               {"Enemy_Cover_Shoot_Left", 15},
               {"Enemy_Crouch_Shoot_Right", 15},
               {"Enemy_Crouch_Shoot_Left", 15},
               {"Enemy_Shotgun_Shoot", 3},
               // The player's gun times its own shots.
               {"Cover_Shoot", 0},
               {"Rifle_Shoot", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    auto game = ShippedAnimationGame();
    // A controller with a single state plays the clip by itself, without the transitions and
    // parameters of the shipped controllers.
    LoadController(*game, std::string(R"({"name": "Shooter", "layers": [{"name": "Base", "states": [
        {"name": "Fire", "clip": ")") +
                              c.clip + R"("}]}]})");
    Rig rig = MakeRig(*game, "Shooter");
    // 48 steps at 16 per second are the 3 s that the counts refer to.
    game->Step(48);
    EXPECT_EQ(rig.receiver->Count("ShootBullet"), c.shotsIn3s);
  }
}

}  // namespace
}  // namespace bh::test
