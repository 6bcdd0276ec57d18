/*
 * Adds MenuPlaceholder to the caller's registry; further menu component types register here too.
 */
#include "game/menu/MenuComponents.h"

#include "content/ComponentRegistry.h"
#include "game/menu/MenuPlaceholder.h"

namespace bh {

void RegisterMenuComponents(ComponentRegistry& r) { r.Register<MenuPlaceholder>(); }

}  // namespace bh
