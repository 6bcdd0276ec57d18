#include "game/core/LoadAditiveSceneController.h"

#include <fmt/format.h>

#include "content/ContentRuntime.h"
#include "game/core/DataController.h"
#include "platform/core/Game.h"
#include "platform/scene/SceneManager.h"

namespace bh {

namespace {

// Whether a bad saved environment name was reported in this game already.
struct EnvironmentChoice {
  bool reported = false;
};

}  // namespace

void LoadAditiveSceneController::Awake() { StartRoutine(LoadEnvironment()); }

std::string LoadAditiveSceneController::EnvironmentToLoad() {
  // The saved name selects among the environment scenes only: any other scene (the gameplay scene
  // itself, the menu) would load on top of this one; it is reported once and the default plays.
  std::string name = DataController::SelectedEnvironment();
  ContentRuntime* content = Content(GetGame());
  // The default is loaded as it is: when its file is broken, its load says why.
  if (!content || name == SaveKeys::SelectedEnvironmentDefault || content->IsEnvironmentScene(name)) return name;
  bool& reported = GetGame().State<EnvironmentChoice>().reported;
  if (!reported)
    LogWarning(fmt::format("the saved environment '{}' is not an environment scene; playing '{}'", name,
                           SaveKeys::SelectedEnvironmentDefault));
  reported = true;
  return std::string(SaveKeys::SelectedEnvironmentDefault);
}

Routine LoadAditiveSceneController::LoadEnvironment() {
  const std::string name = EnvironmentToLoad();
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
