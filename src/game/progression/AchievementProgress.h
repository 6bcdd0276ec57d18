#pragma once
// The lifetime counters the achievements are measured against, and which achievements have had
// their reward claimed. Every call reads or writes the current game's preference store at once;
// the kill count, written during fights, does not wait for the disk.
#include <string_view>

namespace bh {

class AchievementProgress {
 public:
  AchievementProgress() = delete;

  /// Enemies killed over all levels: soldiers, idle enemies, helicopters, vehicles (default 0).
  static int TotalKills();
  static void SetTotalKills(int value);
  /// One more kill, held at the int limit.
  static void CountKill();
  /// Soldiers killed by a head shot; the saved headshot counter of the player data.
  static int TotalHeadshots();
  /// Weapons unlocked in the shop or claimed as a level reward (default 0).
  static int WeaponsBought();
  static void SetWeaponsBought(int value);
  /// Levels won; the saved level-complete counter of the player data.
  static int LevelsCompleted();

  /// Whether the reward of the achievement with that id was claimed (stored as the integer 1).
  static bool IsClaimed(std::string_view achievementId);
  static void SetClaimed(std::string_view achievementId);
};

}  // namespace bh
