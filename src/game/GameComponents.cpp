#include "game/GameComponents.h"

#include "content/ComponentRegistry.h"
#include "game/core/LevelBridge.h"
#include "game/core/LoadAditiveSceneController.h"
#include "game/menu/MenuPlaceholder.h"
#include "game/presentation/AnimatorPoser.h"
#include "game/presentation/SoundManager.h"
#include "game/core/LevelManagerBrasshold.h"

namespace bh {

void RegisterGameComponents(ComponentRegistry& r) {
  r.Register<LevelBridge>();
  r.Register<LevelManagerBrasshold>();
  r.Register<LoadAditiveSceneController>();
  r.Register<MenuPlaceholder>();
  r.Register<SoundManager>();
  r.Register<AutoRegisterAudioSource>();
  r.Register<AnimatorPoser>();
}

}  // namespace bh
