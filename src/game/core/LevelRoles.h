#pragma once
// What the level flow needs of the actors it drives, as roles the player, the crosshair, the gun,
// the enemies, the tutorials and the in-level manager take on. The level flow finds them in the
// loaded scenes and skips a call when no actor plays the role, so each actor takes effect as soon
// as it exists.
#include <optional>
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Singleton.h"
#include "platform/math/Math.h"
#include "platform/ui/Image.h"

namespace bh {

/// The player's soldier as the level flow sees it.
class LevelPlayer : public Component {
 public:
  using Super = Component;
  /// The point enemies aim at.
  Handle<Transform> AiTarget;
  /// Enemies may fire once this is raised.
  bool isAiStartFire = false;
  Handle<Transform> droneShootPoint_L;
  Handle<Transform> droneShootPoint_R;

  /// Runs to the shelter at 'point'.
  virtual void MoveToCover(Transform* point) = 0;
  virtual void StopShootingAndTakeShelter() = 0;
  /// Shows the slot weapon again after a picked-up one.
  virtual void ShowWeapon() = 0;
  /// Switches the navigation agent used to move the soldier on or off.
  virtual void EnableNavigation(bool enabled) = 0;
  /// Sets a bool of the soldier's animation state machine.
  virtual void SetAnimatorBool(const std::string& name, bool value) = 0;
  /// A projectile hit the soldier.
  virtual void TakeDamage(float damage) = 0;

  static void DescribeFields(FieldBuilder<LevelPlayer>& f) {
    f("AiTarget", &LevelPlayer::AiTarget)("droneShootPoint_L", &LevelPlayer::droneShootPoint_L)(
        "droneShootPoint_R", &LevelPlayer::droneShootPoint_R);
  }
};

/// The crosshair's aim assist: the wave's aim points it may lock onto.
class LevelCrosshair : public Component {
 public:
  using Super = Component;
  std::vector<Handle<Transform>> nearByEnemies;
  bool isLerping = false;
  virtual void StickToTarget() = 0;
};

/// The held gun: refuses to fire during a rescue task.
class LevelGun : public Component {
 public:
  using Super = Component;
  bool isPatchTask = false;
};

/// The seven kinds of enemies and enemy-like targets the wave-clearing test knows.
enum class WaveEnemyKind { Soldier, IdleEnemy, Vehicle, PathHelicopter, Helicopter, Drone, PracticeTarget };

/// An enemy of a wave, with the health the clearing test reads.
class WaveEnemy : public Component {
 public:
  using Super = Component;
  virtual WaveEnemyKind Kind() const = 0;
  /// The health field of its kind (health or currentHealth).
  virtual float WaveHealth() const = 0;
  // Soldiers only: the scripted-cover special soldier and its health lock.
  virtual bool IsScriptedCover() const { return false; }
  virtual bool IsHealthLocked() const { return false; }
  virtual void StartCoverChange() {}
};

/// The tutorial popups.
class LevelTutorials : public Component {
 public:
  using Super = Component;
  /// The showing popup may be shown again after an interruption.
  bool isRepeatable = false;
  virtual void HideAllTutorials() = 0;
  virtual void ShowTutorial(const std::string& id) = 0;
  virtual bool HasActiveTutorial() const = 0;
  virtual void HideCurrentTutorial() = 0;
  virtual void ShowLastTutorial() = 0;
};

/// The guided button-by-button tutorial.
class LevelGuidedTutorial : public Component {
 public:
  using Super = Component;
  /// Starts the sequence of that name (for instance "Seq_GamePlayShotgun").
  virtual void StartTutorial(const std::string& sequence) = 0;
};

/// The in-level manager's HUD as the level flow, the player and the gun see it.
class LevelHud : public Component {
 public:
  using Super = Component;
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

/// The player's support drone.
class LevelSupportDrone : public Component {
 public:
  using Super = Component;
  Handle<Transform> playerShootPoint;
  static void DescribeFields(FieldBuilder<LevelSupportDrone>& f) { f("playerShootPoint", &LevelSupportDrone::playerShootPoint); }
};

/// The in-level weapon slots.
class LevelWeaponSlots : public Component {
 public:
  using Super = Component;
  bool SwitchedFromPickup = false;
  virtual void SwitchToPreviousWeapon() = 0;
  virtual void RestorePreviousWeapon() = 0;
  virtual void HideAllWeaponsToBack() = 0;
  virtual void UpdateSlotHighlight() = 0;
};

/// The weapon slots' values that outlive scenes (kept in the game's state).
struct WeaponSlotValues {
  /// The weapon type in the hands; None until the slots equip one.
  WeaponType EquippedWeaponType = WeaponType::None;
  Handle<GameObject> EquippedWeaponObject;
  bool isChangingWeapon = false;
};

/// The grenade launcher the player's grenade gesture drives.
class LevelGrenadeLauncher : public Component {
 public:
  using Super = Component;
  /// The aiming arc is drawn.
  bool drawLine = false;
  /// The grenades ran out: the slot weapon comes back.
  bool isGrenadeEmpty = false;
  virtual void OnFireButtonDown() = 0;
  virtual void OnFireButton() = 0;
  virtual void OnFireButtonUp() = 0;
  virtual void ActivateGrenade() = 0;
};

/// The rocket camera that can fly the player's rocket to an enemy.
class LevelRocketCam : public Component {
 public:
  using Super = Component;
  virtual void LaunchRocket(Vector3 target, Transform* firePoint) = 0;
};

/// The kill-streak display.
class LevelKillFeed : public Component {
 public:
  using Super = Component;
  virtual void OnEnemyKilled() = 0;
};

/// Sound effects by name.
class LevelSound : public Component {
 public:
  using Super = Component;
  virtual void PlaySFX(const std::string& name) = 0;
};

/// The ad manager as the in-level manager uses it.
class LevelAds : public Component {
 public:
  using Super = Component;
  /// Shows an interstitial when one is ready; no result.
  virtual void Show_InterstitialAd() = 0;
  virtual void ShowBanner() = 0;
};

/// The remote-configured ad behaviour: which interstitial pacing applies.
class LevelAdVariants : public Component {
 public:
  using Super = Component;
  /// 1: after even levels; 2: after the levels listed per chapter; anything else: after every win.
  virtual int GetCurrentVariation() const = 0;
};

/// The analytics entry points the level reports to.
class LevelAnalytics : public Component {
 public:
  using Super = Component;
  virtual void LevelStart(const std::string& mode, int levelNo) = 0;
  virtual void LevelComplete(const std::string& mode, int levelNo) = 0;
  /// An event of the first analytics service, by name.
  virtual void AnalyticsCustomEvent(const std::string& name) = 0;
};

/// A weapon whose level-progress reward can be claimed.
struct RewardWeapon {
  std::string weaponName;
  int weaponIndex = -1;
  /// Loadout slot it goes to (1 or 2).
  int slot = 1;
};

/// The weapon rewards earned by playing levels.
class LevelWeaponRewards : public Component {
 public:
  using Super = Component;
  /// Counts one more level played toward the rewards.
  virtual void AddPlayedLevel() = 0;
  virtual void UpdateWeaponProgressUI() = 0;
  /// The weapon whose reward became claimable, if any.
  virtual std::optional<RewardWeapon> GetCompletedWeaponData() = 0;
};

/// The mission progress display.
class LevelMissionProgress : public Component {
 public:
  using Super = Component;
  /// Redraws the display from the saved progress.
  virtual void UpdateUI() = 0;
};

/// The actor playing a role in the loaded scenes, or null when none does. It is found on first
/// access and kept, except the in-level manager, which is searched for on every access.
template <class Role>
Role* FindRole(Game& game) {
  return Singleton::FindAndKeep<Role>(game);
}
template <>
inline LevelHud* FindRole<LevelHud>(Game& game) {
  return Singleton::SearchEvery<LevelHud>(game);
}

/// Plays a sound effect by name through the scene's sound front; skipped without one.
inline void PlaySfx(Game& game, const std::string& name) {
  if (LevelSound* sound = FindRole<LevelSound>(game)) sound->PlaySFX(name);
}

/// Shows or hides an authored object; nothing when it is not set.
inline void SetShown(const Handle<GameObject>& object, bool shown) {
  if (GameObject* g = object.Get()) g->SetActive(shown);
}

}  // namespace bh
