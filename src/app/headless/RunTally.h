#pragma once
// What a series of bot runs did, level by level, read from the game's events: each level
// attempt begins at "level_started" and ends in a win ("victory_sequence") or a defeat
// ("player_died"); in between it counts the projectiles the soldier fired ("shot" pellets), those
// that hit an enemy ("projectile_hit" on an enemy receiver) and the headshots among them.
#include <cstdio>
#include <string>
#include <vector>

namespace bh {

struct GameplayEvent;

class RunTally {
 public:
  struct Level {
    std::string name;
    int wins = 0;
    int defeats = 0;
    double healthLeft = 0;  // summed over wins
    double seconds = 0;     // summed over plays, level start to its end
    int shots = 0;
    int hits = 0;
    int headshots = 0;
    int Plays() const { return wins + defeats; }
  };

  /// Counts one event of the run under way. A win's health left is 'playerHealth' (the soldier's
  /// health when the event comes).
  void OnEvent(const GameplayEvent& e, float playerHealth);
  /// The run under way lost a level (its play ended in a defeat).
  bool Defeated() const { return defeated_; }
  /// A new run starts: nothing is under way.
  void StartRun();
  /// Levels in the order they were first played.
  const std::vector<Level>& Levels() const { return levels_; }
  /// The names of the levels the run under way finished, each with "won" or "lost".
  const std::vector<std::string>& RunSummary() const { return summary_; }

  /// The table: one row per level with its wins, defeats, mean health left (over wins), mean
  /// time (over plays), shots, accuracy (hits / shots) and headshots (totals over plays).
  void Print(std::FILE* out, int runs) const;

 private:
  Level& Row(const std::string& name);
  void Finish(const GameplayEvent& e, bool won, float playerHealth);

  std::vector<Level> levels_;
  std::vector<std::string> summary_;
  // The play under way: its level's row, or -1 between plays.
  int current_ = -1;
  double startedAt_ = 0;
  bool defeated_ = false;
};

}  // namespace bh
