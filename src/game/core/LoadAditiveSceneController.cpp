#include "game/core/LoadAditiveSceneController.h"

#include "game/core/DataController.h"
#include "platform/core/Game.h"
#include "platform/scene/SceneManager.h"

namespace bh {

void LoadAditiveSceneController::Awake() { StartRoutine(LoadEnvironment()); }

Routine LoadAditiveSceneController::LoadEnvironment() {
  // The saved name selects a registered scene; an unknown one loads nothing (and no level shows).
  const std::string name = DataController::SelectedEnvironment();
  if (GameObject* screen = loadingScreen.Get()) {
    screen->SetActive(true);
    if (Image* fill = fillImage.Get()) fill->SetFillAmount(1.0f);
  }
  SceneManager& scenes = SceneManager::Of(GetGame());
  std::shared_ptr<AsyncOperation> load = scenes.LoadSceneAsync(name, LoadSceneMode::Additive);
  while (!load->IsDone()) co_await NextFrame();
  SceneRef scene = scenes.GetSceneByName(name);
  if (scene.IsValid()) scenes.SetActiveScene(scene);
  co_await WaitForSeconds(1.0f);
  if (GameObject* screen = loadingScreen.Get()) {
    screen->SetActive(false);
    if (Image* fill = fillImage.Get()) fill->SetFillAmount(0.0f);
  }
}

}  // namespace bh
