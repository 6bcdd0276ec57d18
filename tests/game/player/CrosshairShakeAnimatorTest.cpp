/*
 * Checks the recoil kick of a crosshair made of four lines: they jump outwards, ease back and then
 * hide the hit mark. The fixture lays out the lines, assigns them to the animator and runs one
 * frame, in which the rest positions are recorded. Tests then call PlayRecoilShake and compare
 * positions after whole frames of 1/60 s. The arrays of lines, rest positions, directions and
 * names share one index order.
 */
#include <gtest/gtest.h>

#include "game/player/CrosshairShakeAnimator.h"
#include "platform/EngineServices.h"
#include "platform/ui/UiWorld.h"

namespace bh::test {
namespace {

constexpr float kTol = 0.1f;

void ExpectAt(Vector2 actual, Vector2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
}

// The crosshair's four lines 20 canvas units out from its centre, and its hit mark.
class CrosshairShakeTest : public ::testing::Test {
 protected:
  UiWorld ui;
  CrosshairShakeAnimator* shake = nullptr;
  RectTransform* lines[4] = {};
  GameObject* hitmark = nullptr;
  const Vector2 rest[4] = {{0, 20}, {0, -20}, {-20, 0}, {20, 0}};
  // The way each line is kicked, in the same order as 'rest': top, bottom, left, right.
  const Vector2 outward[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
  const char* names[4] = {"top", "bottom", "left", "right"};

  void SetUp() override {
    InstallEngineServices(ui.game);
    Canvas* canvas = ui.MakeCanvas("HUD");
    RectTransform* crosshair = ui.MakeRect("Crosshair", canvas);
    for (int i = 0; i < 4; ++i)
      lines[i] = ui.MakeRect(names[i], crosshair, {.anchoredPosition = rest[i], .sizeDelta = {4, 12}});
    hitmark = ui.MakeRect("Hitmark", crosshair)->GetGameObject();
    shake = crosshair->GetGameObject()->AddComponent<CrosshairShakeAnimator>();
    shake->top = lines[0];
    shake->bottom = lines[1];
    shake->left = lines[2];
    shake->right = lines[3];
    shake->hitmark = hitmark;
    // The lines have to be assigned and in place before this frame, as the animator takes its rest
    // positions from them.
    ui.game.Frame();
  }
};

TEST_F(CrosshairShakeTest, LinesJumpOutByTheSpacingPlusARandomKickAndSettleBackHidingTheHitmark) {
  EXPECT_EQ(CrosshairShakeAnimator::instance(), shake);
  EXPECT_EQ(shake->top0, rest[0]);
  EXPECT_EQ(shake->right0, rest[3]);

  // A copy of the game's generator, taken before the shake draws from it. Taken later, it would
  // give other numbers.
  Random kicks = ui.game.GetRandom();  // the same draws the shake is about to make, in line order
  shake->PlayRecoilShake();
  ui.game.Step(3);  // expandTime 0.05 s
  for (int i = 0; i < 4; ++i) {
    // The top line, for example, goes from 20 to 50 units out, plus a random shift of up to 6.
    const Vector2 peak = rest[i] + outward[i] * 30.0f + kicks.InsideUnitCircle() * 6.0f;
    ExpectAt(lines[i]->GetAnchoredPosition(), peak, names[i]);
  }
  EXPECT_TRUE(hitmark->ActiveSelf()) << "the hit mark shows until the lines are back";

  // Ten frames in all, about 0.167 s, just past the 0.05 + 0.1 s of the whole shake.
  ui.game.Step(7);  // returnTime 0.1 s more
  for (int i = 0; i < 4; ++i) ExpectAt(lines[i]->GetAnchoredPosition(), rest[i], names[i]);
  EXPECT_FALSE(hitmark->ActiveSelf());
}

TEST_F(CrosshairShakeTest, RapidShotsStillSettleAtTheRestPositions) {
  // Each shot comes one frame after the last, while the lines are still moving out. Taking the
  // current positions as the new rest would make them drift away.
  for (int shot = 0; shot < 5; ++shot) {
    hitmark->SetActive(true);
    shake->PlayRecoilShake();
    ui.game.Frame();
  }
  ui.game.StepSeconds(0.3);
  for (int i = 0; i < 4; ++i) ExpectAt(lines[i]->GetAnchoredPosition(), rest[i], names[i]);
  EXPECT_FALSE(hitmark->ActiveSelf());
}

TEST_F(CrosshairShakeTest, MissingLinesAreLeftOut) {
  // Clears only the animator's reference. The line itself still exists, so its position can be
  // checked.
  shake->left.Reset();
  shake->hitmark.Reset();
  shake->PlayRecoilShake();
  ui.game.Step(2);
  ExpectAt(lines[2]->GetAnchoredPosition(), rest[2], "left");
  EXPECT_GT(lines[0]->GetAnchoredPosition().y, rest[0].y + 20.0f);
  ui.game.StepSeconds(0.3);
  ExpectAt(lines[0]->GetAnchoredPosition(), rest[0], "top");
}

}  // namespace
}  // namespace bh::test
