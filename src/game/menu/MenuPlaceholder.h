#pragma once
// The menu scene's stand-in until the main menu exists: its Play button starts the saved
// selection again by showing the loading panel, which loads the gameplay scene; its Shop button
// swaps its own panel for the weapon shop's (whose Back button swaps them back).
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

class MenuPlaceholder : public Component {
  BH_COMPONENT(MenuPlaceholder, Component)

 public:
  /// The loading panel (its SceneLoaderManager loads the gameplay scene when it shows).
  Handle<GameObject> loadingPanel;
  /// The stand-in's own buttons, hidden while the shop is open.
  Handle<GameObject> mainPanel;
  /// The weapon shop's panel.
  Handle<GameObject> shopPanel;

  /// Shows the loading panel; without one, loads the gameplay scene (build index 2) at once.
  void Play();
  void OpenShop();
  void CloseShop();

  static void DescribeFields(FieldBuilder<MenuPlaceholder>& f) {
    f("loadingPanel", &MenuPlaceholder::loadingPanel)("mainPanel", &MenuPlaceholder::mainPanel)(
        "shopPanel", &MenuPlaceholder::shopPanel);
  }
  static void RegisterMethods(MethodTableBuilder<MenuPlaceholder>& m) {
    m.Add("Play", &MenuPlaceholder::Play);
    m.Add("OpenShop", &MenuPlaceholder::OpenShop);
    m.Add("CloseShop", &MenuPlaceholder::CloseShop);
  }
};

}  // namespace bh
