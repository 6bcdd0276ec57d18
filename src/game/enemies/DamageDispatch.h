#pragma once
// The one way damage is dealt: projectiles, explosions and any other dealer describe the hit and
// hand it here; the first kind of receiver that matches it, in the order its source tries them,
// takes it.
#include "game/core/Damage.h"

namespace bh {

class Game;

/// Deals 'info' to the first receiver that matches, then sends the object hit the record's message
/// (when it has one and the object is still there). A bullet's hit is logged as "projectile_hit"
/// before it is dealt, so the hit reads before the death it causes. Nothing happens when the object
/// hit is gone. Returns the receiver kind's name ("player", "soldier", ..., "none").
const char* DealDamage(Game& game, const DamageInfo& info);

}  // namespace bh
