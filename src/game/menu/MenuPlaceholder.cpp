/*
 * Leaves the menu by loading scene 2 through the scene manager.
 */
#include "game/menu/MenuPlaceholder.h"

#include "platform/scene/SceneManager.h"

namespace bh {

void MenuPlaceholder::Play() { SceneManager::Of(GetGame()).LoadScene(2); }

}  // namespace bh
