#pragma once
// Loads the saved environment's scene on top of the gameplay scene, behind a loading screen, and
// makes it the active scene. Only a scene marked as an environment may be selected; another saved
// name is reported once per game and the default environment is loaded instead.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Image.h"

namespace bh {

class LoadAditiveSceneController : public Component {
  BH_COMPONENT(LoadAditiveSceneController, Component)

 public:
  Handle<GameObject> loadingScreen;
  Handle<Image> fillImage;

  void Awake() override;

  static void DescribeFields(FieldBuilder<LoadAditiveSceneController>& f) {
    f("loadingScreen", &LoadAditiveSceneController::loadingScreen)("fillImage", &LoadAditiveSceneController::fillImage);
  }

 private:
  std::string EnvironmentToLoad();
  Routine LoadEnvironment();
};

}  // namespace bh
