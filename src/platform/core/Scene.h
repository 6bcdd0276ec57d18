#pragma once
// A loaded scene: a named set of root objects. Build index -1 for scenes outside the build list.
#include <string>
#include <vector>

namespace bh {

class GameObject;

class Scene {
 public:
  Scene(std::string name, int buildIndex, int handle)
      : name_(std::move(name)), buildIndex_(buildIndex), handle_(handle) {}

  const std::string& GetName() const { return name_; }
  int GetBuildIndex() const { return buildIndex_; }
  int GetHandle() const { return handle_; }
  bool IsLoaded() const { return loaded_; }
  bool IsValid() const { return valid_; }
  /// The scene's root objects in sibling order.
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_; }
  int RootCount() const { return static_cast<int>(roots_.size()); }

 private:
  friend class Game;
  friend class Transform;
  std::string name_;
  int buildIndex_;
  int handle_;
  bool loaded_ = true;
  bool valid_ = true;
  std::vector<GameObject*> roots_;
};

}  // namespace bh
