// The shipped enemy soldier's health bar: a world-space canvas over its head, hidden until the
// first hit, its fill following the soldier's health, seen by the level's camera.
#include <gtest/gtest.h>

#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "platform/core/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UIDrawList.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

TEST(EnemyHealthBarContentTest, ShowsOverTheHeadFromTheFirstHitWithTheHealthLeft) {
  std::unique_ptr<GameSession> session = StartQuietSession();
  ASSERT_NE(session, nullptr);
  // With the tutorial out of the way and progress at 0, the saved game starts in the first level
  // of the mission.
  DataController::SetTutorialMission(false);
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 0);
  bool shown = false;
  Events(session->GetGame()).Subscribe([&](const GameplayEvent& ev) { shown = shown || ev.name == "group_shown"; });
  session->StartFromSave();
  // Waits for the first group of enemies, for at most 200 steps of 0.1 s, which is 20 s of play.
  for (int i = 0; i < 200 && !shown; ++i) session->StepSeconds(0.1);
  ASSERT_TRUE(shown);
  session->StepSeconds(1.0);

  SoldierCoverShootingAI* enemy = nullptr;
  // The registry holds wave enemies of several kinds, hence the cast. Inactive soldiers and those
  // that are shooting targets are passed over, and the last match is the one used.
  for (WaveEnemy* w : Registry<WaveEnemy>(session->GetGame()))
    if (auto* soldier = dynamic_cast<SoldierCoverShootingAI*>(w);
        soldier && soldier->GetGameObject()->ActiveInHierarchy() && !soldier->IsShootingTarget())
      enemy = soldier;
  ASSERT_NE(enemy, nullptr);
  Image* fill = enemy->healthFillBar.Get();
  ASSERT_NE(fill, nullptr) << "the bar is wired";
  // The fill's parent is the object that is hidden and shown, and it carries the canvas too. The
  // fill itself is just the image inside it.
  GameObject* bar = fill->GetTransform()->GetParent()->GetGameObject();
  const Canvas* canvas = bar->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->renderMode, RenderMode::WorldSpace);
  EXPECT_FALSE(bar->ActiveSelf()) << "hidden before the first hit";
  EXPECT_GT(bar->GetTransform()->GetPosition().y, enemy->GetTransform()->GetPosition().y + 1.8f) << "over the head";

  // Taking 30% of the maximum leaves a fill of 0.7 whatever health the shipped soldier has. No
  // frame runs before the checks, so the bar must be updated by the damage call itself.
  enemy->TakeDamage(enemy->maxHealth * 0.3f, Vector3::forward(), nullptr);
  EXPECT_TRUE(bar->ActiveSelf());
  EXPECT_FLOAT_EQ(fill->GetFillAmount(), 0.7f);
  std::vector<UIDrawItem> items;
  UIDrawList::Build(session->GetGame(), items);
  bool drawn = false;
  // The item must be this very image and be marked as world space. Other images in the list, such
  // as those of the screen's own interface, do not count.
  for (const UIDrawItem& i : items) drawn = drawn || (i.image == fill && i.worldSpace);
  EXPECT_TRUE(drawn) << "the level's camera sees the bar";
}

}  // namespace
}  // namespace bh::test
