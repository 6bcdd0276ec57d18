#pragma once
// Builds objects from scene and prefab files. A file either loads whole or not at all: on any
// error everything built from it is removed again before any component woke, and the error names
// the file, the path inside it and what was expected.
//
// Scene file: { "name": ..., "environment": true (an environment scene, loaded by a saved
// environment name; default false), "objects": [ ... ] }.
// Object description (scenes list them under "objects"; a prefab file is one of them):
//   { "name": "Soldier", "id": "s1", "tag": "Enemy", "layer": "enemy" | 14, "active": true,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//     "components": [ { "component": "BoxCollider", "enabled": true, "size": [1, 2, 1] } ],
//     "children": [ ... ],
//     "prefab": "Name" }   -- an instance of a prefab; its own keys override the prefab's, a component
//                             whose type the prefab root has overrides that component's fields, and
//                             a child named like one of the prefab's children changes that child
//                             the same way (deeper children too) instead of adding a new one
// References in fields: "Root/Child/Grandchild" (a path of names from the file's top: a root object
// of a scene, the root's children of a prefab, "." for the prefab root), "#id" (an object's "id"),
// {"prefab": "Name"} (a prefab template), or null. A component field takes the first component of
// its type on the object named.
//
// Limits (below): nesting through "children", the size of positions and scales; numbers must fit
// their field (an int, a float).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ComponentRegistry.h"
#include "content/ContentError.h"
#include "content/ContentLibrary.h"
#include "platform/core/Game.h"

namespace bh {

/// Deepest nesting of objects through "children" in one file.
inline constexpr int kMaxObjectNesting = 64;
/// Largest authored position coordinate, metres from the parent's origin; beyond it physics and
/// the navigation mesh lose their precision.
inline constexpr float kMaxCoordinate = 10000.0f;
/// Largest authored scale factor (either sign).
inline constexpr float kMaxScale = 1000.0f;

struct LoadHooks {
  /// Layer number of a layer name, or -1 when there is none.
  std::function<int(std::string_view)> layerByName;
};

class SceneLoader {
 public:
  SceneLoader(Game& game, const ContentLibrary& library, const ComponentRegistry& registry, LoadHooks hooks = {});

  /// Loads the named scene file into 'into'; a name not in the content index loads nothing.
  bool LoadScene(std::string_view name, Scene& into, ContentError* error);
  bool LoadSceneFile(const std::string& path, Scene& into, ContentError* error);
  /// Parses JSON scene text (for tests and tools); 'file' names it in errors.
  bool LoadSceneText(const std::string& text, const std::string& file, Scene& into, ContentError* error);

  /// The template object of a named prefab, loaded on first use and kept; null with an error when
  /// the name is unknown or the file is bad.
  GameObject* Prefab(std::string_view name, ContentError* error);
  /// A live copy of a prefab at a pose (the usual way game code spawns authored things).
  GameObject* Spawn(std::string_view prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

  Game& GetGame() { return game_; }
  const ContentLibrary& Library() const { return library_; }
  const ComponentRegistry& Registry() const { return registry_; }
  const LoadHooks& Hooks() const { return hooks_; }

 private:
  GameObject* LoadPrefabFile(const std::string& path, const std::string& name, ContentError* error);

  Game& game_;
  const ContentLibrary& library_;
  const ComponentRegistry& registry_;
  LoadHooks hooks_;
  GameObject* templatesRoot_ = nullptr;
  std::unordered_map<std::string, Handle<GameObject>> prefabs_;
  std::unordered_set<std::string> loadingPrefabs_;
  // The last parsed document of each scene file with the text it came from: a scene loaded
  // again (the menu, a replayed level) with unchanged text is not parsed again.
  struct ParsedScene {
    std::string text;
    std::shared_ptr<const nlohmann::json> doc;
  };
  std::unordered_map<std::string, ParsedScene> parsedScenes_;
};

/// Parses JSON text; false with the position of the problem when it is not valid JSON.
bool ParseJson(const std::string& text, const std::string& file, nlohmann::json& out, ContentError* error);

}  // namespace bh
