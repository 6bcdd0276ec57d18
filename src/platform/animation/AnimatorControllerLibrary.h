#pragma once
// The animator controllers a game has loaded, by name; an Animator names the one it plays.
// One per game: AnimatorControllers(game), kept in Game::State.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/AnimatorControllerParser.h"

namespace bh {

class Game;

class AnimatorControllerLibrary {
 public:
  /// Adds a resolved controller under its name, replacing one of the same name (Animators already
  /// playing the old one keep it). Refuses (false, with a warning) an unresolved or unnamed one.
  bool Add(AnimatorControllerPtr controller);
  /// Parses and adds; on any error nothing is added and the errors are returned (and logged).
  std::vector<AnimatorControllerError> LoadText(std::string_view json, std::string_view file);
  std::vector<AnimatorControllerError> LoadFile(const std::string& path);
  /// Loads every *.json file of a folder (in name order); the errors of all files.
  std::vector<AnimatorControllerError> LoadDirectory(const std::string& folder);

  /// The controller of that name, or null.
  AnimatorControllerPtr Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  size_t Count() const { return controllers_.size(); }
  void Clear() { controllers_.clear(); }

 private:
  std::vector<AnimatorControllerError> Take(AnimatorControllerParseResult result);
  std::unordered_map<std::string, AnimatorControllerPtr> controllers_;
};

/// The controller library of a game.
AnimatorControllerLibrary& AnimatorControllers(Game& game);

}  // namespace bh
