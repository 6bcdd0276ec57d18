// The self-guided rocket: straight flight at its speed, the explosion at its target, the lifetime.
#include <gtest/gtest.h>

#include "game/enemies/DamageTestSupport.h"
#include "game/enemies/RocketScript.h"
#include "platform/physics/PhysicsTestSupport.h"

namespace bh::test {
namespace {

class RocketWorld : public DamageWorld {
 protected:
  RocketScript* Rocket(Vector3 at, float speed = 30.0f) {
    auto* r = Object("Rocket", at)->AddComponent<RocketScript>();
    r->speed = speed;
    return r;
  }
};

TEST_F(RocketWorld, FliesStraightAtItsTargetAndExplodesWithinHalfAMetre) {
  RocketScript* rocket = Rocket({0, 1, 0});
  rocket->Init({0, 1, 10}, Template("Blast"));
  // Lets the test ask whether the rocket still exists after it has destroyed its object.
  Handle<GameObject> object = rocket->GetGameObject();
  ExpectNear(rocket->moveDirection, {0, 0, 1}, 1e-6f);
  ExpectNear(rocket->GetTransform()->Forward(), {0, 0, 1}, 1e-5f, "faces its way at once");

  // 0.6 m a frame: 1.0 m short after 15 frames, 0.4 m after 16.
  game.Step(15);
  ASSERT_TRUE(object);
  ExpectNear(object->GetTransform()->GetPosition(), {0, 1, 9}, 1e-3f);
  EXPECT_TRUE(Spawned("Blast").empty());
  game.Frame();
  EXPECT_FALSE(object);
  const auto blasts = Spawned("Blast");
  ASSERT_EQ(blasts.size(), 1u);
  // 16 frames of 0.6 m make 9.6, so the blast appears where the rocket stopped and is not moved on
  // to the target at z = 10.
  ExpectNear(blasts[0]->GetTransform()->GetPosition(), {0, 1, 9.6f}, 1e-3f, "where the rocket was");
  EXPECT_TRUE(blasts[0]->GetTransform()->GetRotation() == Quaternion::identity());
}

TEST_F(RocketWorld, RocketThatNeverArrivesGoesAfterFiveSecondsWithoutExploding) {
  // At 1 m/s the target 100 m away is out of reach, so only the lifetime can end this flight.
  RocketScript* rocket = Rocket({0, 0, 0}, 1.0f);
  rocket->Init({0, 0, 100}, Template("Blast"));
  Handle<GameObject> object = rocket->GetGameObject();
  game.StepSeconds(4.9);
  EXPECT_TRUE(object);
  // Brings the total to 5.1 s. The two checks at 4.9 and 5.1 enclose the limit of five seconds.
  game.StepSeconds(0.2);
  EXPECT_FALSE(object);
  EXPECT_TRUE(Spawned("Blast").empty());
}

TEST_F(RocketWorld, TargetAtTheRocketItselfExplodesOnTheSpotAndAMissingEffectIsFine) {
  RocketScript* rocket = Rocket({3, 0, 3});
  rocket->Init({3, 0, 3}, nullptr);
  Handle<GameObject> object = rocket->GetGameObject();
  // Start and target coincide, so there is no direction to normalise. The zero tolerance demands
  // an exact zero vector, not NaN.
  ExpectNear(rocket->moveDirection, Vector3::zero(), 0.0f);
  // The distance is already 0, so the first frame ends the rocket, and the null effect must not be
  // spawned.
  game.Frame();
  EXPECT_FALSE(object);
}

}  // namespace
}  // namespace bh::test
