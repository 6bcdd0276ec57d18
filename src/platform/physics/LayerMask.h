#pragma once
// The 32 physics layers of a game: their names (the built-in ones plus the project's, from
// content/settings/layers.json) and which layer pairs collide. Each game holds its own table
// (Game::State<PhysicsLayers>()); the physics world reads it and IgnoreLayerCollision changes it.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Reflection.h"

namespace bh {

class Game;

inline constexpr int kLayerCount = 32;
/// Every layer.
inline constexpr int kAllLayers = -1;
/// The mask of the built-in "Ignore Raycast" layer (2).
inline constexpr int kIgnoreRaycastLayerMask = 1 << 2;
/// What ray and sphere casts see unless told otherwise: everything but "Ignore Raycast".
inline constexpr int kDefaultRaycastLayers = ~kIgnoreRaycastLayerMask;

struct PhysicsLayers {
  /// Names by layer; "" for an unnamed layer. Starts with the built-in layers 0 "Default",
  /// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
  std::array<std::string, kLayerCount> names;
  /// Bit j of entry i: layers i and j collide (symmetric). All pairs collide at first.
  std::array<uint32_t, kLayerCount> collides;
  /// Raised on every change of the collision matrix, so the world can re-filter touching pairs.
  uint32_t revision = 0;

  PhysicsLayers();
  /// The layer with that name, or -1.
  int NameToLayer(std::string_view name) const;
  /// The layer's name; "" for unnamed or out-of-range layers.
  const std::string& LayerToName(int layer) const;
  bool Collide(int a, int b) const;
  /// Switches collisions between two layers off (ignore) or on; out-of-range layers are refused.
  bool SetIgnore(int a, int b, bool ignore);

  /// Reads the layer settings JSON: {"layers": {"8": "Ground", ...}, "ignoreCollisions": [["A", "B"], ...]}.
  /// Built-in layers keep their names. On error nothing changes and 'error' says where and why.
  bool LoadJson(std::string_view text, std::string* error, std::string_view sourceName = "layers.json");
  bool LoadFile(const std::string& path, std::string* error);
};

/// A set of layers as bits, as authored on components ("layers a ray may hit").
struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}
  constexpr operator int() const { return value; }
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < kLayerCount && (value >> layer & 1) != 0; }

  static void DescribeFields(FieldBuilder<LayerMask>& f) { f("value", &LayerMask::value); }

  // The current game's layer table (built-in names only when no game is running).
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  /// Mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
  template <class... Names>
  static int GetMask(Names... names) {
    return GetMask({std::string_view(names)...});
  }
};

}  // namespace bh
