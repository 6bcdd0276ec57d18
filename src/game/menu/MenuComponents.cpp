/*
 * Registers MenuManager with the component registry that is passed in.
 */
#include "game/menu/MenuComponents.h"

#include "content/ComponentRegistry.h"
#include "game/menu/MenuManager.h"

namespace bh {

void RegisterMenuComponents(ComponentRegistry& r) { r.Register<MenuManager>(); }

}  // namespace bh
