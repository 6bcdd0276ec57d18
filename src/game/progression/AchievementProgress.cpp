#include "game/progression/AchievementProgress.h"

#include "game/core/DataController.h"
#include "platform/core/Game.h"
#include "platform/save/PreferenceStore.h"

namespace bh {

namespace {
PreferenceStore& Prefs() { return Game::Current().Prefs(); }
}  // namespace

int AchievementProgress::TotalKills() { return Prefs().GetInt(SaveKeys::StatKills, 0); }
void AchievementProgress::SetTotalKills(int value) { Prefs().SetInt(SaveKeys::StatKills, value); }
int AchievementProgress::TotalHeadshots() { return DataController::HeadShot(); }
int AchievementProgress::WeaponsBought() { return Prefs().GetInt(SaveKeys::StatWeapons, 0); }
void AchievementProgress::SetWeaponsBought(int value) { Prefs().SetInt(SaveKeys::StatWeapons, value); }
int AchievementProgress::LevelsCompleted() { return DataController::LevelComplete(); }

bool AchievementProgress::IsClaimed(std::string_view achievementId) {
  return Prefs().GetInt(SaveKeys::AchievementClaim(achievementId), 0) == 1;
}
void AchievementProgress::SetClaimed(std::string_view achievementId) {
  Prefs().SetInt(SaveKeys::AchievementClaim(achievementId), 1);
}

}  // namespace bh
