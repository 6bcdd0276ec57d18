/*
 * Adds six core component types to the registry the caller passes in, keeping no state of its own.
 */
#include "game/core/CoreComponents.h"

#include "content/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/LevelBridge.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/LoadAditiveSceneController.h"
#include "game/core/SceneLoaderManager.h"
#include "game/core/SplashController.h"

namespace bh {

// The list is written by hand, so a new core component needs its own line here.
void RegisterCoreComponents(ComponentRegistry& r) {
  r.Register<LevelBridge>();
  r.Register<GameManager>();
  r.Register<LevelManagerBrasshold>();
  r.Register<LoadAditiveSceneController>();
  r.Register<SplashController>();
  r.Register<SceneLoaderManager>();
}

}  // namespace bh
