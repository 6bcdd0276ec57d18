/*
 * Passes six component types to the content registry in one call, so whoever sets up the registry
 * needs this single function and none of the component headers.
 */
#include "game/player/PlayerComponents.h"

#include "content/ComponentRegistry.h"
#include "game/player/CrosshairDragController.h"
#include "game/player/CrosshairFollower.h"
#include "game/player/CrosshairShakeAnimator.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"
#include "game/player/TrackpadChecker.h"

namespace bh {

void RegisterPlayerComponents(ComponentRegistry& r) {
  r.Register<CrosshairDragController>();
  r.Register<CrosshairFollower>();
  r.Register<CrosshairShakeAnimator>();
  r.Register<TrackpadChecker>();
  r.Register<PlayerControllerBrasshold>();
  r.Register<GunController>();
}

}  // namespace bh
