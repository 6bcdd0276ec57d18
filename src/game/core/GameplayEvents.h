#pragma once
// The stream of gameplay events (level started, wave activated, group shown, enemy died, wave
// cleared, victory sequence, defeat, scene loaded) that the headless game writes out and tests read.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bh {

class Game;

struct GameplayEvent {
  std::string name;
  double time = 0;
  nlohmann::json fields = nlohmann::json::object();
};

class GameplayEvents {
 public:
  using Listener = std::function<void(const GameplayEvent&)>;
  void Subscribe(Listener listener) { listeners_.push_back(std::move(listener)); }
  void Emit(Game& game, std::string name, nlohmann::json fields = nlohmann::json::object());
  size_t Count() const { return count_; }

 private:
  std::vector<Listener> listeners_;
  size_t count_ = 0;
};

/// The gameplay events of a game (kept in its state).
GameplayEvents& Events(Game& game);

class GameObject;
/// An object's names from its scene's root down ("Level 1/Wave 2/Soldier 1"), which tells apart
/// objects of the same name in the events.
std::string ObjectPath(const GameObject& object);

}  // namespace bh
