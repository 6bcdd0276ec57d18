#pragma once
// How actors reach each other through roles: the actor playing a role among the shown ones (read
// from the game's registry for it), found on first access and kept until it is gone. A role
// that says kLookedUpEveryAccess is looked up again on every access. Null when no actor plays
// the role, so callers skip what the role would have done.
#include "platform/core/Game.h"
#include "platform/core/Singleton.h"

namespace bh {

template <class Role>
requires requires { typename Role::RegisteredRole; }
Role* RoleActor(Game& game) {
  if constexpr (requires { Role::kLookedUpEveryAccess; })
    return Singleton::FirstRegistered<Role>(game);
  else
    return Singleton::FindAndKeep<Role>(game);
}

}  // namespace bh
