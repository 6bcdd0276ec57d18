#include "game/GameComponents.h"

#include "game/analytics/AnalyticsComponents.h"
#include "game/core/CoreComponents.h"
#include "game/enemies/EnemiesComponents.h"
#include "game/menu/MenuComponents.h"
#include "game/player/PlayerComponents.h"
#include "game/presentation/PresentationComponents.h"
#include "game/weapons/WeaponsComponents.h"

namespace bh {

// Each area registers its own types; a new component touches its area's list only.
void RegisterGameComponents(ComponentRegistry& r) {
  RegisterCoreComponents(r);
  RegisterAnalyticsComponents(r);
  RegisterMenuComponents(r);
  RegisterPresentationComponents(r);
  RegisterPlayerComponents(r);
  RegisterEnemiesComponents(r);
  RegisterWeaponsComponents(r);
}

}  // namespace bh
