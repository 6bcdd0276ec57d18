#pragma once
// The menu scene's stand-in until the main menu exists: its Play button starts the saved
// selection again by showing the loading panel, which loads the gameplay scene.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

class MenuPlaceholder : public Component {
  BH_COMPONENT(MenuPlaceholder, Component)

 public:
  /// The loading panel (its SceneLoaderManager loads the gameplay scene when it shows).
  Handle<GameObject> loadingPanel;

  /// Shows the loading panel; without one, loads the gameplay scene (build index 2) at once.
  void Play();

  static void DescribeFields(FieldBuilder<MenuPlaceholder>& f) { f("loadingPanel", &MenuPlaceholder::loadingPanel); }
  static void RegisterMethods(MethodTableBuilder<MenuPlaceholder>& m) { m.Add("Play", &MenuPlaceholder::Play); }
};

}  // namespace bh
