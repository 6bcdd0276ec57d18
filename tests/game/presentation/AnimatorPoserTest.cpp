// The poser eases a model part to the pose of its animator's state (by name, path or tag, with
// parameter conditions), holds it exactly, and takes it back after other code moved the part.
#include <gtest/gtest.h>

#include "game/presentation/AnimatorPoser.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace bh::test {
namespace {

const char* kController = R"({"name": "Poser",
  "parameters": [{"name": "Crouch", "type": "Bool"}, {"name": "Aim", "type": "Bool"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "loop": true,
     "transitions": [{"to": "Cover", "duration": 0, "conditions": [{"parameter": "Crouch", "mode": "If"}]}]},
    {"name": "Cover", "tag": "Low", "loop": true,
     "transitions": [{"to": "Idle", "duration": 0, "conditions": [{"parameter": "Crouch", "mode": "IfNot"}]}]}]}]})";

constexpr Vector3 kRest{0, 1, 0};

class AnimatorPoserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameOptions o;
    o.consoleLog = false;
    o.clock = std::make_unique<FixedClock>(1.0 / 16.0);
    game = std::make_unique<Game>(std::move(o));
    Animations(*game);
    for (const auto& e : AnimatorControllers(*game).LoadText(kController, "poser.json")) ADD_FAILURE() << e.ToString();
    GameObject* soldier = game->CreateGameObject("soldier");
    animator = soldier->AddComponent<Animator>();
    animator->controller = "Poser";
    GameObject* model = game->CreateGameObject("Model");
    model->GetTransform()->SetParent(soldier->GetTransform());
    model->GetTransform()->SetLocalPosition(kRest);
    part = model->GetTransform();
    auto* poser = soldier->AddComponent<AnimatorPoser>();
    poser->animator.Reset(animator);
    poser->target.Reset(part);
    poser->speed = 6.0f;
    // The aiming pose comes first: it wins over the plain cover pose while its condition holds.
    poser->poses = {
        {.state = "Low", .conditions = {{.parameter = "Aim", .equals = 1.0f}}, .position = {0, 0.5f, 0}},
        {.state = "Base.Cover", .position = {0, -0.5f, 0}, .rotation = {-30, 0, 0}},
    };
  }

  /// Long enough to reach any pose from any other at this speed.
  void Settle() { game->Step(80); }

  std::unique_ptr<Game> game;
  Animator* animator = nullptr;
  Transform* part = nullptr;
};

void ExpectExactly(Vector3 actual, Vector3 expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

void ExpectFacing(Quaternion actual, Vector3 euler) {
  EXPECT_GE(std::fabs(Quaternion::Dot(actual, Quaternion::Euler(euler))), 1.0f - 1e-6f);
}

TEST_F(AnimatorPoserTest, EasesToEachStatesPoseAndHoldsItExactly) {
  Settle();
  ExpectExactly(part->GetLocalPosition(), kRest);  // no pose for Idle: the authored rest pose

  animator->SetBool("Crouch", true);
  game->Step(2);
  const float partWay = part->GetLocalPosition().y;
  EXPECT_LT(partWay, 1.0f);
  EXPECT_GT(partWay, 0.5f) << "eased, not jumped";
  Settle();
  ExpectExactly(part->GetLocalPosition(), {0, 0.5f, 0});
  ExpectFacing(part->GetLocalRotation(), {-30, 0, 0});
  const Quaternion held = part->GetLocalRotation();
  game->Step(20);
  ExpectExactly(part->GetLocalPosition(), {0, 0.5f, 0});
  EXPECT_EQ(part->GetLocalRotation().x, held.x);
  EXPECT_EQ(part->GetLocalRotation().w, held.w);

  animator->SetBool("Aim", true);  // the tagged pose with a condition
  Settle();
  ExpectExactly(part->GetLocalPosition(), {0, 1.5f, 0});
  ExpectFacing(part->GetLocalRotation(), {0, 0, 0});

  animator->SetBool("Crouch", false);
  Settle();
  ExpectExactly(part->GetLocalPosition(), kRest);
}

TEST_F(AnimatorPoserTest, APartMovedByOtherCodeWhileHoldingIsTakenBack) {
  animator->SetBool("Crouch", true);
  Settle();
  part->SetLocalPosition({3, 3, 3});
  part->SetLocalRotation(Quaternion::Euler(0, 90, 0));
  game->Step(1);
  EXPECT_LT(part->GetLocalPosition().x, 3.0f);
  Settle();
  ExpectExactly(part->GetLocalPosition(), {0, 0.5f, 0});
  ExpectFacing(part->GetLocalRotation(), {-30, 0, 0});
}

}  // namespace
}  // namespace bh::test
