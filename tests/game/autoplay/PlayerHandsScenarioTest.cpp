// The player's soldier holds his rifle in both hands as the bot plays the first Desert level: while
// he leans out and fires, the off hand stays on the gun's grip over the aim IK's turn of the spine;
// during a reload it lets go to fetch the magazine, and takes the grip again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "game/GameSession.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "platform/animation/Animator.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

class PlayerHandsScenarioTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  Game* game = nullptr;
  int shots = 0, reloads = 0;

  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    game = &session->GetGame();
    DataController::SetTutorialMission(false);
    DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 0);
    Events(*game).Subscribe([this](const GameplayEvent& ev) {
      if (ev.name == "shot") ++shots;
      if (ev.name == "reload") ++reloads;
    });
    AutoplayBot::Install(*game);
    session->StartFromSave();
  }

  template <class Pred>
  bool StepUntil(Pred done, double seconds) {
    const double end = game->Time().time + seconds;
    while (!done()) {
      if (game->Time().time > end) return false;
      session->StepFrames(1);
    }
    return true;
  }

  PlayerControllerBrasshold* Player() const { return game->FindObjectOfType<PlayerControllerBrasshold>(); }
  // Metres between the left hand and the held gun's grip.
  float HandOffGrip() const {
    PlayerControllerBrasshold* player = Player();
    GunController* gun = player ? player->gunController.Get() : nullptr;
    Animator* body = player ? player->GetComponent<Animator>() : nullptr;
    Transform* hand = body ? body->GetBoneTransform(HumanBodyBones::LeftHand) : nullptr;
    Transform* grip = gun ? gun->GetTransform()->Find("Off Hand Grip") : nullptr;
    if (!hand || !grip) return Mathf::Infinity;
    return Vector3::Distance(hand->GetPosition(), grip->GetPosition());
  }
};

class PlayerGunHandsTest : public PlayerHandsScenarioTest, public ::testing::WithParamInterface<const char*> {};

// Each gun has its grip where its handguard is (the shotgun's further out than the rifle's), so it
// is the arm's IK, not the clip, that puts the hand there.
TEST_P(PlayerGunHandsTest, TheOffHandHoldsTheGripWhileFiringAndLetsGoForTheMagazine) {
  ASSERT_TRUE(StepUntil([&] { return Player() != nullptr; }, 10.0));
  Transform* socket = Player()->GetTransform()->FindDescendant("Weapon Socket");
  ASSERT_NE(socket, nullptr);
  for (Transform* gun : socket->Children()) gun->GetGameObject()->SetActive(gun->GetName() == GetParam());
  session->StepFrames(1);
  ASSERT_TRUE(Player()->gunController);
  ASSERT_EQ(Player()->gunController->GetName(), GetParam());

  ASSERT_TRUE(StepUntil([&] { return shots >= 1; }, 120.0)) << "the bot leans out and fires";
  PlayerControllerBrasshold* player = Player();
  float farthest = 0.0f;
  int firingFrames = 0;
  while (firingFrames < 30 && reloads == 0) {
    session->StepFrames(1);
    if (!player->GetComponent<Animator>()->GetBool("LookOut")) continue;
    farthest = std::max(farthest, HandOffGrip());
    ++firingFrames;
  }
  ASSERT_GE(firingFrames, 10);
  EXPECT_LT(farthest, 0.01f) << "metres between the off hand and the grip while leaning out";

  const int before = reloads;
  ASSERT_TRUE(StepUntil([&] { return reloads > before; }, 120.0)) << "the magazine runs dry";
  // The hand is away at the belt for the magazine in the middle of the reload.
  float away = 0.0f;
  const double reloadStart = game->Time().time;
  while (game->Time().time < reloadStart + 1.0) {
    session->StepFrames(1);
    away = std::max(away, HandOffGrip());
  }
  EXPECT_GT(away, 0.1f) << "the off hand leaves the grip during the reload";
  ASSERT_TRUE(StepUntil([&] { return !GunController::Shared(*game).isReloading; }, 3.0));
  session->StepSeconds(0.5);
  EXPECT_LT(HandOffGrip(), 0.01f) << "back on the grip after the reload";
}

INSTANTIATE_TEST_SUITE_P(Guns, PlayerGunHandsTest,
                         ::testing::Values("Rifle", "Carbine", "Battle Rifle", "Shotgun", "Auto Shotgun",
                                           "Combat Shotgun", "Marksman Rifle", "Sniper", "Heavy Sniper"),
                         [](const auto& p) {
                           std::string name = p.param;
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace bh::test
