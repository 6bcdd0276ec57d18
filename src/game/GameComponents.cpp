#include "game/GameComponents.h"

#include "content/ComponentRegistry.h"
#include "game/core/LevelBridge.h"

namespace bh {

void RegisterGameComponents(ComponentRegistry& r) {
  r.Register<LevelBridge>();
}

}  // namespace bh
