#pragma once
// A projectile as the gun that spawns it sees it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// A projectile whose damage its spawner sets (found on the spawned object, not registered).
class Projectile : public Component {
 public:
  using Super = Component;
  /// The damage it deals on a hit [Limits: >= 0].
  virtual void SetDamage(float amount) = 0;
};

}  // namespace bh
