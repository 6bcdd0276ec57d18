/*
 * Swaps panels on button presses; Play returns once the loading panel shows, because that panel
 * loads the gameplay scene itself and a second load would follow.
 */
#include "game/menu/MenuPlaceholder.h"

#include "game/core/AuthoredObjects.h"
#include "platform/scene/SceneManager.h"

namespace bh {

void MenuPlaceholder::Play() {
  if (GameObject* panel = loadingPanel.Get()) {
    panel->SetActive(true);
    return;
  }
  SceneManager::Of(GetGame()).LoadScene(2);
}

void MenuPlaceholder::OpenShop() {
  SetShown(mainPanel, false);
  SetShown(shopPanel, true);
}

void MenuPlaceholder::CloseShop() {
  SetShown(shopPanel, false);
  SetShown(mainPanel, true);
}

}  // namespace bh
