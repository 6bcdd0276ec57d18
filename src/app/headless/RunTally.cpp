/*
 * Turns the game's event stream into per-level totals for a series of bot runs. OnEvent finds or
 * adds the level's row at level_started, adds shots and hits to it while current_ points there,
 * and hands the end of a play to Finish, which closes the row's sums and sets current_ back to -1.
 * Until the next level_started, events are dropped. StartRun clears only the state of one run, so
 * the rows add up over the series, and Print turns the sums into means.
 */
#include "app/headless/RunTally.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "game/core/GameplayEvents.h"

namespace bh {

namespace {
// Receivers of a hit that are not the soldier's enemies.
constexpr std::array<std::string_view, 4> kNotEnemies = {"none", "player", "hostage", "barrel"};

bool HitsAnEnemy(const GameplayEvent& e) {
  // A hit without a receiver field reads as "none" and so is not counted.
  const std::string receiver = e.fields.value("receiver", std::string("none"));
  return std::find(kNotEnemies.begin(), kNotEnemies.end(), receiver) == kNotEnemies.end();
}
}  // namespace

RunTally::Level& RunTally::Row(const std::string& name) {
  for (Level& l : levels_)
    if (l.name == name) return l;
  levels_.push_back(Level{name});
  return levels_.back();
}

void RunTally::StartRun() {
  current_ = -1;
  defeated_ = false;
  summary_.clear();
}

void RunTally::OnEvent(const GameplayEvent& e, float playerHealth) {
  if (e.name == "level_started") {
    Level& row = Row(e.fields.value("level", std::string("?")));
    // Kept as an index, because a later push_back in Row may move the rows and leave a pointer
    // dangling.
    current_ = static_cast<int>(&row - levels_.data());
    startedAt_ = e.time;
    return;
  }
  if (current_ < 0) return;
  Level& row = levels_[static_cast<size_t>(current_)];
  if (e.name == "shot") {
    row.shots += e.fields.value("pellets", 1);
  } else if (e.name == "projectile_hit" && HitsAnEnemy(e)) {
    ++row.hits;
    if (e.fields.value("headshot", false)) ++row.headshots;
  } else if (e.name == "victory_sequence") {
    Finish(e, true, playerHealth);
  } else if (e.name == "player_died") {
    Finish(e, false, 0);
  }
}

void RunTally::Finish(const GameplayEvent& e, bool won, float playerHealth) {
  Level& row = levels_[static_cast<size_t>(current_)];
  row.seconds += e.time - startedAt_;
  if (won) {
    ++row.wins;
    row.healthLeft += playerHealth;
  } else {
    ++row.defeats;
    defeated_ = true;
  }
  summary_.push_back(row.name + (won ? " won" : " lost"));
  current_ = -1;
}

void RunTally::Print(std::FILE* out, int runs) const {
  std::fprintf(out, "%d run%s\n", runs, runs == 1 ? "" : "s");
  std::fprintf(out, "%-16s %5s %8s %12s %8s %7s %9s %10s\n", "level", "wins", "defeats", "health left", "time s",
               "shots", "accuracy", "headshots");
  for (const Level& l : levels_) {
    const double health = l.wins > 0 ? l.healthLeft / l.wins : 0.0;
    const double seconds = l.Plays() > 0 ? l.seconds / l.Plays() : 0.0;
    // Starting with 100.0 keeps the division out of integers: 12 hits from 30 pellets give 40.0.
    const double accuracy = l.shots > 0 ? 100.0 * l.hits / l.shots : 0.0;
    std::fprintf(out, "%-16s %5d %8d %12.1f %8.1f %7d %8.1f%% %10d\n", l.name.c_str(), l.wins, l.defeats, health,
                 seconds, l.shots, accuracy, l.headshots);
  }
}

}  // namespace bh
