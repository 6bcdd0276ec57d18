#pragma once
// The animation clips a game has loaded, by name; an Animator's states name the clips they play.
// One per game: AnimationClips(game), kept in Game::State.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/animation/AnimationClipParser.h"
#include "platform/animation/AnimatorController.h"

namespace bh {

class Game;

class AnimationClipLibrary {
 public:
  /// Adds a clip under its name, replacing one of the same name (Animators bound to the old one
  /// keep it until they rebind). Refuses (false, with a warning) an unnamed one.
  bool Add(AnimationClipPtr clip);
  /// Parses and adds; on any error nothing is added and the errors are returned (and logged).
  std::vector<AnimatorControllerError> LoadText(std::string_view json, std::string_view file);
  std::vector<AnimatorControllerError> LoadFile(const std::string& path);
  /// Loads every *.json file of a folder (in name order); the errors of all files.
  std::vector<AnimatorControllerError> LoadDirectory(const std::string& folder);

  /// The clip of that name, or null.
  AnimationClipPtr Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  size_t Count() const { return clips_.size(); }
  void Clear() { clips_.clear(); }
  /// Grows with every change, so Animators know when to look their clips up again.
  uint32_t Generation() const { return generation_; }

 private:
  std::vector<AnimatorControllerError> Take(AnimationClipParseResult result);
  std::unordered_map<std::string, AnimationClipPtr> clips_;
  uint32_t generation_ = 1;
};

/// The clips a controller's states name that the library lacks, and state events past the end of a
/// clip that gives the state its length; 'file' names the controller in the errors.
std::vector<AnimatorControllerError> CheckControllerClips(const AnimatorController& controller,
                                                          const AnimationClipLibrary& clips, std::string_view file);

/// The clip library of a game.
AnimationClipLibrary& AnimationClips(Game& game);

}  // namespace bh
