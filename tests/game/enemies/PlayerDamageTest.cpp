// The player's soldier as a damage receiver: projectiles reach it through any of its parts,
// explosions never do.
#include <gtest/gtest.h>

#include "game/enemies/DamageDispatch.h"
#include "game/player/PlayerTestWorld.h"

namespace bh::test {
namespace {

struct PlayerHitCase {
  const char* name;
  DamageSource source;
  const char* receiver;
  // Health left after a hit of 120. The bullet case gives 500 - 120 = 380, and the explosion case
  // keeps the full 500.
  float healthLeft;
};

class PlayerHitTest : public ::testing::TestWithParam<PlayerHitCase> {};

TEST_P(PlayerHitTest, APartOfTheSoldierPassesTheHitToItsController) {
  const PlayerHitCase& c = GetParam();
  PlayerWorld w;
  w.StartInCover();
  // The spine is a bare child without a receiver of its own, so a hit on it reaches the player
  // only through a search up its parents.
  GameObject* spine = w.game.CreateGameObject("Spine", w.player->GetTransform());
  DamageInfo info;
  info.amount = 120.0f;
  info.source = c.source;
  info.object = spine;

  EXPECT_STREQ(DealDamage(w.game, info), c.receiver);

  EXPECT_FLOAT_EQ(w.player->health, c.healthLeft);
  // The event is expected just when health was lost, so an ignored explosion must stay silent too.
  EXPECT_EQ(w.Count("player_damaged"), c.healthLeft < w.player->maxHealth ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, PlayerHitTest,
                         ::testing::Values(PlayerHitCase{"Bullet", DamageSource::Bullet, "player", 380.0f},
                                           PlayerHitCase{"Explosion", DamageSource::Explosion, "none", 500.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bh::test
