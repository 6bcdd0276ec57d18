#include "game/GameComponents.h"

#include "content/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/LevelBridge.h"
#include "game/enemies/ECExplodingProjectile.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/enemies/ExplosionForce.h"
#include "game/enemies/RocketScript.h"
#include "game/player/CrosshairDragController.h"
#include "game/player/CrosshairFollower.h"
#include "game/player/CrosshairShakeAnimator.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/TrackpadChecker.h"
#include "game/core/LoadAditiveSceneController.h"
#include "game/menu/MenuPlaceholder.h"
#include "game/presentation/AnimatorPoser.h"
#include "game/presentation/SaveProblemNotice.h"
#include "game/presentation/SoundManager.h"
#include "game/core/LevelManagerBrasshold.h"

namespace bh {

void RegisterGameComponents(ComponentRegistry& r) {
  r.Register<LevelBridge>();
  r.Register<GameManager>();
  r.Register<LevelManagerBrasshold>();
  r.Register<LoadAditiveSceneController>();
  r.Register<MenuPlaceholder>();
  r.Register<SoundManager>();
  r.Register<AutoRegisterAudioSource>();
  r.Register<AnimatorPoser>();
  r.Register<SaveProblemNotice>();
  r.Register<CrosshairDragController>();
  r.Register<CrosshairFollower>();
  r.Register<CrosshairShakeAnimator>();
  r.Register<TrackpadChecker>();
  r.Register<PlayerControllerBrasshold>();
  r.Register<GunController>();
  r.Register<ECExplodingProjectile>();
  r.Register<explosionForce>();
  r.Register<RocketScript>();
  r.Register<EnemyIdleDeathAI>();
  r.Register<EnemyHealth>();
}

}  // namespace bh
