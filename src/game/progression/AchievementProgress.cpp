/*
 * Reads and writes achievement counters and claim marks straight through to the current game's
 * preferences, keeping no copy of its own. Kills, weapons and claims use keys handled here, while
 * headshots and completed levels come from DataController's counters.
 */
#include "game/progression/AchievementProgress.h"

#include "game/core/DataController.h"
#include "platform/core/Game.h"
#include "platform/math/Mathf.h"
#include "platform/save/PreferenceStore.h"

namespace bh {

namespace {
PreferenceStore& Prefs() { return Game::Current().Prefs(); }
}  // namespace

int AchievementProgress::TotalKills() { return DataController::ReadCount(SaveKeys::StatKills); }
// Kills are counted in the middle of a fight: the write must not wait for the disk.
void AchievementProgress::SetTotalKills(int value) { Prefs().QueueInt(SaveKeys::StatKills, value); }
// A read followed by a queued write, so the count relies on the store returning the queued value
// to the next read. The saturating add keeps a full counter at its limit instead of wrapping to a
// negative number.
void AchievementProgress::CountKill() { SetTotalKills(Mathf::SaturatingAdd(TotalKills(), 1)); }
int AchievementProgress::TotalHeadshots() { return DataController::HeadShot(); }
int AchievementProgress::WeaponsBought() { return DataController::ReadCount(SaveKeys::StatWeapons); }
void AchievementProgress::SetWeaponsBought(int value) { Prefs().SetInt(SaveKeys::StatWeapons, value); }
int AchievementProgress::LevelsCompleted() { return DataController::LevelComplete(); }

// Each id has its own key; a missing key reads as 0, meaning unclaimed.
bool AchievementProgress::IsClaimed(std::string_view achievementId) {
  return Prefs().GetInt(SaveKeys::AchievementClaim(achievementId), 0) == 1;
}
void AchievementProgress::SetClaimed(std::string_view achievementId) {
  Prefs().SetInt(SaveKeys::AchievementClaim(achievementId), 1);
}

}  // namespace bh
