/*
 * Checks that an aim point eases after an enemy's chest bone, a little above it, and stays still
 * when there is nothing to follow or no time passes. The fixture builds a small rig and a follower
 * on an object of its own. A test assigns the animator, and the follower looks up the bone by the
 * name stored there during its next frame. Positions are then compared after a known number of
 * frames at 60 per second.
 */
#include <gtest/gtest.h>

#include "game/player/CrosshairFollower.h"
#include "platform/EngineServices.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

constexpr float kTol = 1e-3f;

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
  EXPECT_NEAR(a.z, b.z, kTol);
}

// An enemy with a humanoid rig (its chest bone under the hips) and its aim point at the origin.
class CrosshairFollowerTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  Animator* animator = nullptr;
  Transform* chest = nullptr;
  CrosshairFollower* follower = nullptr;

  void SetUp() override {
    InstallEngineServices(game);
    GameObject* enemy = game.CreateGameObject("Soldier");
    enemy->GetTransform()->SetPosition({2, 0, 8});
    animator = enemy->AddComponent<Animator>();
    Transform* hips = game.CreateGameObject("mixamorig:Hips", enemy->GetTransform())->GetTransform();
    chest = game.CreateGameObject("mixamorig:Spine2", hips)->GetTransform();
    // With the enemy at (2, 0, 8) and the hips unmoved, the chest ends up at (2, 1.4, 8) in the
    // world.
    chest->SetLocalPosition({0, 1.4f, 0});
    follower = game.CreateGameObject("ShootTarget")->AddComponent<CrosshairFollower>();
  }
};

TEST_F(CrosshairFollowerTest, EasesTowardsTheChestPlusOffsetEachFrame) {
  follower->animator = animator;
  game.Frame();
  EXPECT_EQ(follower->chestBone.Get(), chest);
  // The chest's height of 1.4 plus an offset of 0.2.
  const Vector3 goal{2, 1.6f, 8};
  // The factor is 10 / 60, so the first frame covers a sixth of the way from the origin.
  ExpectNear(follower->GetTransform()->GetPosition(), goal * (10.0f / 60.0f));  // smoothSpeed 10 at 60 fps

  // Each frame leaves 5/6 of the distance, so after 120 frames the rest is far below the
  // tolerance.
  game.StepSeconds(2.0);
  ExpectNear(follower->GetTransform()->GetPosition(), goal);

  chest->SetPosition({-1, 1.0f, 9});  // the body moves
  follower->smoothSpeed = 1000.0f;    // a factor past 1 is clamped: straight to the goal
  game.Frame();
  ExpectNear(follower->GetTransform()->GetPosition(), {-1, 1.2f, 9});
}

TEST_F(CrosshairFollowerTest, StaysPutWithoutAChestBoneOrWhileTimeStands) {
  struct Case {
    const char* what;
    bool withAnimator;
    const char* chestName;
    float timeScale;
  };
  const Case cases[] = {
      {"no animator", false, "mixamorig:Spine2", 1.0f},
      {"a rig without that bone", true, "Chest", 1.0f},
      {"the game is paused", true, "mixamorig:Spine2", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh game for each case, so no bone, follower or time scale carries over.
    Game g{GameOptions{.consoleLog = false}};
    InstallEngineServices(g);
    GameObject* enemy = g.CreateGameObject("Soldier");
    auto* a = enemy->AddComponent<Animator>();
    // The rig below always has mixamorig:Spine2, so asking for "Chest" makes the lookup fail.
    a->chestBone = c.chestName;
    g.CreateGameObject("mixamorig:Spine2", enemy->GetTransform())->GetTransform()->SetLocalPosition({0, 1.4f, 0});
    auto* f = g.CreateGameObject("ShootTarget")->AddComponent<CrosshairFollower>();
    // Not the origin, so a follower wrongly reset to zero would be noticed.
    f->GetTransform()->SetPosition({0, 0.5f, 0});
    if (c.withAnimator) f->animator = a;
    g.Time().timeScale = c.timeScale;
    g.Step(5);
    ExpectNear(f->GetTransform()->GetPosition(), {0, 0.5f, 0});
  }
}

}  // namespace
}  // namespace bh::test
