/*
 * Adds each concrete component type to the registry with one template call that names the class,
 * so a new type needs both its header included above and its own Register line.
 */
#include "game/enemies/EnemiesComponents.h"

#include "content/ComponentRegistry.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/enemies/ExplosionForce.h"
#include "game/enemies/RocketScript.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/enemies/WeaponAI.h"

namespace bh {

void RegisterEnemiesComponents(ComponentRegistry& r) {
  r.Register<ECExplodingProjectile>();
  r.Register<explosionForce>();
  r.Register<RocketScript>();
  r.Register<EnemyIdleDeathAI>();
  r.Register<EnemyHealth>();
  r.Register<WeaponAI>();
  r.Register<SoldierCoverShootingAI>();
}

}  // namespace bh
