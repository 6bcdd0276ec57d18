#include "game/menu/MenuPlaceholder.h"

#include "platform/scene/SceneManager.h"

namespace bh {

void MenuPlaceholder::Play() {
  if (GameObject* panel = loadingPanel.Get()) {
    panel->SetActive(true);
    return;
  }
  SceneManager::Of(GetGame()).LoadScene(2);
}

}  // namespace bh
