#pragma once
// The menu's loading panel: when it is shown (the player starts a game) its bar fills in real
// time, then the gameplay scene loads.
#include "platform/core/Component.h"
#include "platform/ui/Image.h"

namespace bh {

class SceneLoaderManager : public Component {
  BH_COMPONENT(SceneLoaderManager, Component)

 public:
  Handle<Image> fillImage;
  /// Seconds of real time the bar takes to fill [Limits: >= 0].
  float fillDuration = 0.4f;

  void Start() override;

  static void DescribeFields(FieldBuilder<SceneLoaderManager>& f) {
    f("fillImage", &SceneLoaderManager::fillImage)("fillDuration", &SceneLoaderManager::fillDuration);
  }
};

}  // namespace bh
