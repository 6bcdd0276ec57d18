/*
 * Gives the game typed access to its saved progress, currencies, settings and tutorial flags, and
 * to two enemy health values that last only as long as the running game. Saved values are not
 * cached here: a getter goes to the current game's preference store on every call, and a setter
 * writes its value through as given. Limits are therefore applied on reading, where counts are
 * raised to zero and volumes and fills are held to 0..1, with one warning per key. Everything
 * works on the current game, so one must exist before any of these accessors is called.
 */
#include "game/core/DataController.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "platform/core/Game.h"
#include "platform/math/Mathf.h"
#include "platform/save/PreferenceStore.h"

namespace bh {

namespace SaveKeys {

// The mission name comes first, so "Desert Mission 1" with "Desert" gives "Desert Mission
// 1_Desert_Progress". The texts built by these functions are the keys in players' saves; changing
// a format makes the values stored under the old one unreachable.
std::string EnvironmentProgress(std::string_view missionName, std::string_view environmentName) {
  return fmt::format("{}_{}_Progress", missionName, environmentName);
}
std::string WeaponUnlocked(int index) { return fmt::format("WeaponUnlocked_{}", index); }
std::string ModeMissionFill(std::string_view modeName) { return fmt::format("MissionFill_{}", modeName); }
// Shares its index with WeaponUnlocked; only the prefix keeps the two entries of one weapon apart.
std::string WeaponRewardClaimed(int weaponIndex) { return fmt::format("WeaponRewardClaimed_{}", weaponIndex); }
std::string AchievementClaim(std::string_view achievementId) { return fmt::format("ACH_CLAIM_{}", achievementId); }
// The id leads and the suffix tells the two tutorial records apart: id "Aim" gives "Aim_HasPlayed"
// here and "Aim_ButtonUnlocked" below.
std::string TutorialHasPlayed(std::string_view tutorialId) { return fmt::format("{}_HasPlayed", tutorialId); }
std::string TutorialButtonUnlocked(std::string_view tutorialId) { return fmt::format("{}_ButtonUnlocked", tutorialId); }

}  // namespace SaveKeys

namespace {

// The run's enemy health values live with the game, so independent games in one process (tests,
// benchmarks) never see each other's.
struct DataControllerState {
  // Not written to the save: a new game starts at 150 again until a setter changes it.
  float normalEnemyHealth = 150.0f;
  float specialEnemyHealth = 150.0f;
  // Keys whose out-of-range saved value was reported already.
  std::set<std::string, std::less<>> reported;
};

DataControllerState& RunState() { return Game::Current().State<DataControllerState>(); }
PreferenceStore& Prefs() { return Game::Current().Prefs(); }

// Takes both values as text so that the integer and float readers can share it.
void ReportOutOfRange(std::string_view key, const std::string& stored, const std::string& read) {
  DataControllerState& state = RunState();
  // The insertion fails when the key is already there, which limits the log to one warning per key
  // and game, even if a different bad value turns up later. Without this, a getter polled each
  // frame would flood the log.
  if (!state.reported.emplace(key).second) return;
  Game::Current().GetLog().Warning(
      fmt::format("the save holds {} for '{}', which is out of range; it is read as {}", stored, key, read));
}

// Hands back negative values untouched and without a warning, unlike ReadCount; for entries where
// a negative number may be meant.
int ReadInt(std::string_view key, int defaultValue) { return Prefs().GetInt(key, defaultValue); }
void WriteInt(std::string_view key, int value) { Prefs().SetInt(key, value); }
void WriteFloat(std::string_view key, float value) { Prefs().SetFloat(key, value); }

// Volumes and fills: 0..1; a saved NaN reads as the default.
float ReadUnit(std::string_view key, float defaultValue) {
  const float stored = Prefs().GetFloat(key, defaultValue);
  // NaN is tested before clamping because it compares false with both limits. A stored 1.5 is read
  // as 1, a stored -0.2 as 0.
  const float read = std::isnan(stored) ? defaultValue : Mathf::Clamp01(stored);
  // NaN differs from every number, so this test also reports a saved NaN.
  if (read != stored) ReportOutOfRange(key, fmt::format("{}", stored), fmt::format("{}", read));
  return read;
}

constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";
bool ReadFlag(std::string_view key, bool defaultValue) {
  // Only the exact text "true" counts. The default applies when nothing is stored; any other
  // stored text reads as false, even for a flag whose default is true.
  return Prefs().GetString(key, defaultValue ? kTrue : kFalse) == kTrue;
}
void WriteFlag(std::string_view key, bool value) { Prefs().SetString(key, value ? kTrue : kFalse); }
// For flags that change during play: the write does not wait for the disk.
void QueueFlag(std::string_view key, bool value) { Prefs().QueueString(key, value ? kTrue : kFalse); }

}  // namespace

// The counters from here on share one pattern: ReadCount on the way out, a plain write on the way
// in. A negative number passed to a setter is stored as it is and read back as 0.
int DataController::HeadShot() { return DataController::ReadCount(SaveKeys::HeadShot); }
void DataController::SetHeadShot(int value) { WriteInt(SaveKeys::HeadShot, value); }
int DataController::Cash() { return DataController::ReadCount(SaveKeys::Cash); }
void DataController::SetCash(int value) { WriteInt(SaveKeys::Cash, value); }
int DataController::Gold() { return DataController::ReadCount(SaveKeys::Gold); }
void DataController::SetGold(int value) { WriteInt(SaveKeys::Gold, value); }
int DataController::LevelComplete() { return DataController::ReadCount(SaveKeys::LevelComplete); }
void DataController::SetLevelComplete(int value) { WriteInt(SaveKeys::LevelComplete, value); }
int DataController::EquippedWeaponIndexSlot1() { return ReadInt(SaveKeys::EquippedWeaponIndexSlot1, 0); }
void DataController::SetEquippedWeaponIndexSlot1(int value) { WriteInt(SaveKeys::EquippedWeaponIndexSlot1, value); }
// Must stay with ReadInt: ReadCount would turn the default of -1 into 0, a valid index, and log a
// warning.
int DataController::EquippedWeaponIndexSlot2() { return ReadInt(SaveKeys::EquippedWeaponIndexSlot2, -1); }
void DataController::SetEquippedWeaponIndexSlot2(int value) { WriteInt(SaveKeys::EquippedWeaponIndexSlot2, value); }
// The 2 is a starting stock for a save without this entry. Once 0 has been stored it stays 0, so
// using up the supply does not refill it.
int DataController::PlayerHealth() { return DataController::ReadCount(SaveKeys::PlayerHealth, 2); }
void DataController::SetPlayerHealth(int value) { WriteInt(SaveKeys::PlayerHealth, value); }
int DataController::PlayerGrenade() { return DataController::ReadCount(SaveKeys::PlayerGrenade, 2); }
void DataController::SetPlayerGrenade(int value) { WriteInt(SaveKeys::PlayerGrenade, value); }
int DataController::PlayerDrone() { return DataController::ReadCount(SaveKeys::PlayerDrone, 1); }
void DataController::SetPlayerDrone(int value) { WriteInt(SaveKeys::PlayerDrone, value); }
int DataController::AirStrikeAbility() { return DataController::ReadCount(SaveKeys::AirStrikeAbility, 2); }
void DataController::SetAirStrikeAbility(int value) { WriteInt(SaveKeys::AirStrikeAbility, value); }
int DataController::RpgAbility() { return DataController::ReadCount(SaveKeys::RpgAbility, 2); }
void DataController::SetRpgAbility(int value) { WriteInt(SaveKeys::RpgAbility, value); }
int DataController::WeaponTutorialSequenceID() { return ReadInt(SaveKeys::WeaponTutorialSequenceID, 1); }
void DataController::SetWeaponTutorialSequenceID(int value) { WriteInt(SaveKeys::WeaponTutorialSequenceID, value); }
int DataController::WeaponTutorialSlot() { return ReadInt(SaveKeys::WeaponTutorialSlot, 2); }
void DataController::SetWeaponTutorialSlot(int value) { WriteInt(SaveKeys::WeaponTutorialSlot, value); }
int DataController::LevelRewardWeaponCompleteIndex() {
  return DataController::ReadCount(SaveKeys::LevelRewardWeaponCompleteIndex);
}
void DataController::SetLevelRewardWeaponCompleteIndex(int value) {
  WriteInt(SaveKeys::LevelRewardWeaponCompleteIndex, value);
}

// With nothing saved, both music volumes read as 0 while the effects volume below reads as 1.
float DataController::MusicVolume() { return ReadUnit(SaveKeys::MusicVolume, 0.0f); }
void DataController::SetMusicVolume(float value) { WriteFloat(SaveKeys::MusicVolume, value); }
float DataController::GameplayMusicVolume() { return ReadUnit(SaveKeys::GameplayMusicVolume, 0.0f); }
void DataController::SetGameplayMusicVolume(float value) { WriteFloat(SaveKeys::GameplayMusicVolume, value); }
float DataController::SfxVolume() { return ReadUnit(SaveKeys::SfxVolume, 1.0f); }
void DataController::SetSfxVolume(float value) { WriteFloat(SaveKeys::SfxVolume, value); }
float DataController::MissionFill() { return ReadUnit(SaveKeys::MissionFill, 0.0f); }
void DataController::SetMissionFill(float value) { WriteFloat(SaveKeys::MissionFill, value); }

// The name is returned as stored, with no check that such a mode exists.
std::string DataController::SelectedMode() { return Prefs().GetString(SaveKeys::SelectedMode, "Desert Mission 1"); }
void DataController::SetSelectedMode(std::string_view value) { Prefs().SetString(SaveKeys::SelectedMode, value); }
std::string DataController::SelectedEnvironment() { return Prefs().GetString(SaveKeys::SelectedEnvironment, "Desert"); }
void DataController::SetSelectedEnvironment(std::string_view value) {
  Prefs().SetString(SaveKeys::SelectedEnvironment, value);
}

bool DataController::UnlockSlot2() { return ReadFlag(SaveKeys::UnlockSlot2, false); }
void DataController::SetUnlockSlot2(bool value) { WriteFlag(SaveKeys::UnlockSlot2, value); }
// True until false is stored, so a fresh save starts with this flag and TutorialMission set, while
// the other flags start false.
bool DataController::Tutorial() { return ReadFlag(SaveKeys::Tutorial, true); }
void DataController::SetTutorial(bool value) { WriteFlag(SaveKeys::Tutorial, value); }
bool DataController::TutorialMission() { return ReadFlag(SaveKeys::TutorialMission, true); }
void DataController::SetTutorialMission(bool value) { WriteFlag(SaveKeys::TutorialMission, value); }
bool DataController::IsWeaponTutorial() { return ReadFlag(SaveKeys::IsWeaponTutorial, false); }
void DataController::SetIsWeaponTutorial(bool value) { WriteFlag(SaveKeys::IsWeaponTutorial, value); }
bool DataController::IsGameplayWeaponSlotTutorial() { return ReadFlag(SaveKeys::IsGameplayWeaponSlotTutorial, false); }
// The one setter here that queues its write, since this flag changes during play.
void DataController::SetIsGameplayWeaponSlotTutorial(bool value) {
  QueueFlag(SaveKeys::IsGameplayWeaponSlotTutorial, value);
}

int DataController::GetEnvironmentProgress(std::string_view missionName, std::string_view environmentName) {
  return ReadCount(SaveKeys::EnvironmentProgress(missionName, environmentName));
}
void DataController::SetEnvironmentProgress(std::string_view missionName, std::string_view environmentName, int value) {
  WriteInt(SaveKeys::EnvironmentProgress(missionName, environmentName), value);
}

// Stored as a number, and only 1 means unlocked; 0, a missing entry or any other number reads as
// locked, without a warning.
bool DataController::GetWeaponUnlocked(int index) { return ReadInt(SaveKeys::WeaponUnlocked(index), 0) == 1; }
void DataController::SetWeaponUnlocked(int index, int unlocked) { WriteInt(SaveKeys::WeaponUnlocked(index), unlocked); }

// A negative value becomes 0, not the default: PlayerHealth stored as -3 reads as 0 rather than 2.
// The save itself is left as it is, so the correction is repeated on each read until a setter
// overwrites the entry.
int DataController::ReadCount(std::string_view key, int defaultValue) {
  const int stored = Prefs().GetInt(key, defaultValue);
  if (stored >= 0) return stored;
  ReportOutOfRange(key, std::to_string(stored), "0");
  return 0;
}

// These four bypass the preference store and share the state of the current game, so a value set
// here is seen by every later reader in that game and is gone with it. No range is applied.
float DataController::NormalEnemyHealth() { return RunState().normalEnemyHealth; }
void DataController::SetNormalEnemyHealth(float value) { RunState().normalEnemyHealth = value; }
float DataController::SpecialEnemyHealth() { return RunState().specialEnemyHealth; }
void DataController::SetSpecialEnemyHealth(float value) { RunState().specialEnemyHealth = value; }

}  // namespace bh
