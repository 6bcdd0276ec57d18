#pragma once
// A weak reference to a loaded scene, safe to keep across frames: once the scene is unloaded it
// reads as invalid (its name and build index stay readable). A default-made one is invalid.
#include <string>
#include <vector>

namespace bh {

class Game;
class GameObject;
class Scene;

class SceneRef {
 public:
  SceneRef() = default;
  SceneRef(Game& game, const Scene& scene);

  /// The scene is still loaded in its game.
  bool IsValid() const { return Get() != nullptr; }
  bool IsLoaded() const { return IsValid(); }
  const std::string& GetName() const { return name_; }
  int GetBuildIndex() const { return buildIndex_; }
  int GetHandle() const { return handle_; }
  /// The live scene, or null once unloaded. Do not keep the pointer past the current call.
  Scene* Get() const;
  /// The scene's root objects now (empty when unloaded).
  std::vector<GameObject*> GetRootGameObjects() const;
  int RootCount() const;

  bool operator==(const SceneRef& o) const { return game_ == o.game_ && handle_ == o.handle_; }

 private:
  Game* game_ = nullptr;
  int handle_ = 0;
  int buildIndex_ = -1;
  std::string name_;
};

}  // namespace bh
