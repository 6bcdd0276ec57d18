#pragma once
// The menu scene's stand-in until the main menu exists: its Play button starts the saved
// selection again by loading the gameplay scene.
#include "platform/core/Component.h"

namespace bh {

class MenuPlaceholder : public Component {
  BH_COMPONENT(MenuPlaceholder, Component)

 public:
  /// Loads the gameplay scene (build index 2).
  void Play();

  static void RegisterMethods(MethodTableBuilder<MenuPlaceholder>& m) { m.Add("Play", &MenuPlaceholder::Play); }
};

}  // namespace bh
