#pragma once
// Everything the game remembers between runs, read and written one preference key at a time,
// plus the two enemy health values of the environment being played (kept for the run, not saved).
#include <cstdint>
#include <string>
#include <string_view>

namespace bh {

/// Names of the saved keys, so no code respells one. Composed keys are built by the functions.
namespace SaveKeys {

// Keys behind DataController's accessors.
inline constexpr std::string_view HeadShot = "HeadShot";
inline constexpr std::string_view Cash = "Cash";
inline constexpr std::string_view Gold = "Gold";
inline constexpr std::string_view SelectedMode = "SelectMode";
inline constexpr std::string_view SelectedEnvironment = "SelectEnvironment";
inline constexpr std::string_view LevelComplete = "LevelComplete";
inline constexpr std::string_view MusicVolume = "MusicVolume";
inline constexpr std::string_view GameplayMusicVolume = "GameplayMusicVolume";
inline constexpr std::string_view SfxVolume = "SfxVolume";
inline constexpr std::string_view EquippedWeaponIndexSlot1 = "EquippedWeaponSlot1";
inline constexpr std::string_view EquippedWeaponIndexSlot2 = "EquippedWeaponSlot2";
inline constexpr std::string_view PlayerHealth = "PlayerHealth";
inline constexpr std::string_view PlayerGrenade = "PlayerGrenade";
inline constexpr std::string_view PlayerDrone = "PlayerDrone";
inline constexpr std::string_view AirStrikeAbility = "AirStrikeAbility";
inline constexpr std::string_view RpgAbility = "RpgAbility";
inline constexpr std::string_view UnlockSlot2 = "UnlockSlot2";
inline constexpr std::string_view Tutorial = "Tutorial";
inline constexpr std::string_view TutorialMission = "TutorialMission";
inline constexpr std::string_view MissionFill = "MissionFill";
inline constexpr std::string_view IsWeaponTutorial = "IsWeaponTutorial";
inline constexpr std::string_view IsGameplayWeaponSlotTutorial = "GameplayWeaponSlotTutorial";
inline constexpr std::string_view WeaponTutorialSequenceID = "WeaponTutorialSequenceID";
inline constexpr std::string_view WeaponTutorialSlot = "TutorialSlot";
inline constexpr std::string_view LevelRewardWeaponCompleteIndex = "LevelRewardWeaponCompleteIndex";

/// missionName + "_" + environmentName + "_Progress" (int, default 0).
std::string EnvironmentProgress(std::string_view missionName, std::string_view environmentName);
/// "WeaponUnlocked_" + decimal index (int, 1 = unlocked, default 0).
std::string WeaponUnlocked(int index);

// Keys other parts of the game read and write directly (kind and default after each).

/// "MissionFill_" + modeName: fill of that mode's mission-progress bar (float 0..1, default 0).
std::string ModeMissionFill(std::string_view modeName);
/// "WeaponRewardClaimed_" + decimal index: 1 when that level-progress weapon reward was claimed (int, default 0).
std::string WeaponRewardClaimed(int weaponIndex);
/// Levels played toward the weapon rewards, never below 0 (int, default 0).
inline constexpr std::string_view WeaponPlayedLevels = "WeaponPlayedLevels";
/// "ACH_CLAIM_" + achievement id: 1 when that achievement's reward was claimed (int, default 0).
std::string AchievementClaim(std::string_view achievementId);
/// Lifetime kills (int, default 0).
inline constexpr std::string_view StatKills = "STAT_KILLS";
/// Lifetime weapons bought or claimed (int, default 0).
inline constexpr std::string_view StatWeapons = "STAT_WEAPONS";
/// tutorialId + "_HasPlayed": 1 when that tutorial popup was shown to its end (int, default 0).
std::string TutorialHasPlayed(std::string_view tutorialId);
/// tutorialId + "_ButtonUnlocked": 1 when that tutorial's button was unlocked (int, default 0).
std::string TutorialButtonUnlocked(std::string_view tutorialId);
/// Date of the last session as "yyyy-MM-dd" (text, default empty).
inline constexpr std::string_view LastLoginDate = "LastLoginDate";
/// Number of distinct days with a session (int, default SessionDayCountDefault).
inline constexpr std::string_view SessionDayCount = "SessionDayCount";
inline constexpr int32_t SessionDayCountDefault = 1;
/// Accumulated ad revenue as an invariant-culture decimal (text, default RevenueDefault).
inline constexpr std::string_view RevenueAdd = "revenue_add";
/// Ad revenue over the current impression window (text, default RevenueDefault).
inline constexpr std::string_view RevenueAddOnImpression = "revenue_add_OnImpression";
inline constexpr std::string_view RevenueDefault = "0";
/// Impressions in the current window (int, default 0).
inline constexpr std::string_view ImpressionCount = "ImpressionCount";

}  // namespace SaveKeys

/// The saved player data. Each accessor reads or writes its key in the current game's preference
/// store at the moment it is called (a missing key reads as the key's default and is not created);
/// writes are never followed by a flush, the store keeps them by itself. Flags are stored as the
/// texts "true"/"false" and read true only for exactly "true". Amounts and counts (cash, gold,
/// progress, stocks, lifetime counts) never read below 0 and volumes and fills read within 0..1:
/// a save holding a value out of range (edited or damaged) reads as the nearest valid one, with a
/// warning once per key.
class DataController {
 public:
  DataController() = delete;

  // ---- integers ----
  /// Lifetime kills by headshot (default 0).
  static int HeadShot();
  static void SetHeadShot(int value);
  /// Cash balance (default 0).
  static int Cash();
  static void SetCash(int value);
  /// Gold balance (default 0).
  static int Gold();
  static void SetGold(int value);
  /// Lifetime levels won (default 0).
  static int LevelComplete();
  static void SetLevelComplete(int value);
  /// Catalogue index of the weapon in slot 1 (default 0).
  static int EquippedWeaponIndexSlot1();
  static void SetEquippedWeaponIndexSlot1(int value);
  /// Catalogue index of the weapon in slot 2; -1 = none (default -1).
  static int EquippedWeaponIndexSlot2();
  static void SetEquippedWeaponIndexSlot2(int value);
  /// Health refills in stock (default 2).
  static int PlayerHealth();
  static void SetPlayerHealth(int value);
  /// Grenades in stock (default 2).
  static int PlayerGrenade();
  static void SetPlayerGrenade(int value);
  /// Support drones in stock (default 1).
  static int PlayerDrone();
  static void SetPlayerDrone(int value);
  /// Air strikes in stock (default 2).
  static int AirStrikeAbility();
  static void SetAirStrikeAbility(int value);
  /// Rocket-launcher uses in stock (default 2).
  static int RpgAbility();
  static void SetRpgAbility(int value);
  /// Guided-tutorial sequence the menu runs for the weapon tutorial (default 1).
  static int WeaponTutorialSequenceID();
  static void SetWeaponTutorialSequenceID(int value);
  /// Weapon slot the weapon tutorial concerns (default 2).
  static int WeaponTutorialSlot();
  static void SetWeaponTutorialSlot(int value);
  /// Victories that completed a mode's last level (default 0).
  static int LevelRewardWeaponCompleteIndex();
  static void SetLevelRewardWeaponCompleteIndex(int value);

  // ---- floats ----
  /// Menu music volume, 0..1 (default 0 until the sound manager seeds it).
  static float MusicVolume();
  static void SetMusicVolume(float value);
  /// In-level music volume, 0..1 (default 0 until the sound manager seeds it).
  static float GameplayMusicVolume();
  static void SetGameplayMusicVolume(float value);
  /// Effects volume, 0..1 (default 1).
  static float SfxVolume();
  static void SetSfxVolume(float value);
  /// Mission-progress fill last saved, 0..1 (default 0).
  static float MissionFill();
  static void SetMissionFill(float value);

  // ---- texts ----
  /// modeName of the mission chosen for play (default "Desert Mission 1").
  static std::string SelectedMode();
  static void SetSelectedMode(std::string_view value);
  /// environmentName chosen for play, also the environment scene to load (default "Desert").
  static std::string SelectedEnvironment();
  static void SetSelectedEnvironment(std::string_view value);

  // ---- flags ----
  /// The second weapon slot is unlocked (default false).
  static bool UnlockSlot2();
  static void SetUnlockSlot2(bool value);
  /// The first-run tutorial level has not been won yet (default true).
  static bool Tutorial();
  static void SetTutorial(bool value);
  /// The tutorial level is played instead of the selected level (default true).
  static bool TutorialMission();
  static void SetTutorialMission(bool value);
  /// The menu must run the guided weapon-equip tutorial (default false).
  static bool IsWeaponTutorial();
  static void SetIsWeaponTutorial(bool value);
  /// The in-level weapon-slot tutorial is due at the next shelter reached (default false). Cleared
  /// during play, so the write does not wait for the disk.
  static bool IsGameplayWeaponSlotTutorial();
  static void SetIsGameplayWeaponSlotTutorial(bool value);

  // ---- composed keys ----
  /// Levels of that environment of that mode already won; the index of the level to play next (default 0).
  static int GetEnvironmentProgress(std::string_view missionName, std::string_view environmentName);
  static void SetEnvironmentProgress(std::string_view missionName, std::string_view environmentName, int value);
  /// True exactly when catalogue weapon 'index' is stored as 1.
  static bool GetWeaponUnlocked(int index);
  /// Stores 'unlocked' as given (1 unlocks; any other value reads as locked).
  static void SetWeaponUnlocked(int index, int unlocked);

  // ---- reading amounts ----
  /// An amount or count saved under 'key' (default when missing), never below 0: a negative
  /// saved value reads as 0, with a warning once per key and game.
  static int ReadCount(std::string_view key, int defaultValue = 0);

  // ---- process-wide, not saved ----
  /// Starting health of ordinary enemy soldiers in the environment being played (initially 150).
  static float NormalEnemyHealth();
  static void SetNormalEnemyHealth(float value);
  /// Starting health of the special (scripted-cover) soldier (initially 150).
  static float SpecialEnemyHealth();
  static void SetSpecialEnemyHealth(float value);
};

}  // namespace bh
