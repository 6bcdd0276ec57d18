#pragma once
// The in-level manager's HUD as the level flow, the player and the gun see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace bh {

/// The in-level manager's HUD as the level flow, the player and the gun see it.
class LevelHud : public Component {
  BH_REGISTERED_ROLE(LevelHud)

 public:
  using Super = Component;
  /// Looked up on every access: each gameplay scene brings its own.
  static constexpr bool kLookedUpEveryAccess = true;
  Handle<GameObject> GameplayUI;
  Handle<GameObject> PlayerCamera;
  Handle<GameObject> SkipBtn;
  Handle<GameObject> Canvas;
  Handle<GameObject> VictoryAnim;
  /// The player's health bar (fill = health / max health).
  Handle<Image> brassholdPlayerHealthBar;
  /// The full-screen damage flash.
  Handle<Image> DamageImage;
  /// The reload indicator and its circular fill.
  Handle<GameObject> Reloading;
  Handle<Image> ReloadingCircle;
  bool isGamePause = false;
  /// The rocket ability is in the hands.
  bool isRpgAbility = false;

  virtual void VictoryPanel() = 0;
  /// Pulses the health button (the player's health is low).
  virtual void ShowHealthBtnPopup() = 0;
  virtual void StopHealthBtnPopup() = 0;
  /// The player died: the defeat panel.
  virtual void LevelLose() = 0;

  static void DescribeFields(FieldBuilder<LevelHud>& f) {
    f("GameplayUI", &LevelHud::GameplayUI)("PlayerCamera", &LevelHud::PlayerCamera)("SkipBtn", &LevelHud::SkipBtn)(
        "Canvas", &LevelHud::Canvas)("VictoryAnim", &LevelHud::VictoryAnim)(
        "brassholdPlayerHealthBar", &LevelHud::brassholdPlayerHealthBar)("DamageImage", &LevelHud::DamageImage)(
        "Reloading", &LevelHud::Reloading)("ReloadingCircle", &LevelHud::ReloadingCircle);
  }
};

}  // namespace bh
