/*
 * Keeps the layer names and the pair collision matrix, and fills them from JSON settings. LoadFile
 * reads the text and passes it to LoadJson, which builds a complete new table before replacing the
 * current one. The static LayerMask helpers look names up in the current game's table, or in a
 * shared built-in one when there is no game. SetIgnore and a successful load raise 'revision', by
 * which users of the table can notice a change.
 */
#include "platform/physics/LayerMask.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Game.h"

namespace bh {

namespace {

// Layers every project has; the settings file may not rename them.
constexpr std::pair<int, const char*> kBuiltIn[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};

const PhysicsLayers& Fallback() {
  static const PhysicsLayers layers;
  return layers;
}

const PhysicsLayers& CurrentLayers() {
  Game* g = Game::TryCurrent();
  return g ? g->State<PhysicsLayers>() : Fallback();
}

}  // namespace

PhysicsLayers::PhysicsLayers() {
  for (auto& [index, name] : kBuiltIn) names[static_cast<size_t>(index)] = name;
  // All bits set: each pair collides, a layer with itself included.
  collides.fill(0xFFFFFFFFu);
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& PhysicsLayers::LayerToName(int layer) const {
  static const std::string empty;
  return layer >= 0 && layer < kLayerCount ? names[static_cast<size_t>(layer)] : empty;
}

bool PhysicsLayers::Collide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return true;
  return (collides[static_cast<size_t>(a)] >> b & 1u) != 0;
}

bool PhysicsLayers::SetIgnore(int a, int b, bool ignore) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  // Both rows change together to keep the matrix symmetric: ignoring 8 and 4 clears bit 4 of row 8
  // and bit 8 of row 4.
  uint32_t& rowA = collides[static_cast<size_t>(a)];
  uint32_t& rowB = collides[static_cast<size_t>(b)];
  if (ignore) {
    rowA &= ~(1u << b);
    rowB &= ~(1u << a);
  } else {
    rowA |= 1u << b;
    rowB |= 1u << a;
  }
  ++revision;
  return true;
}

bool PhysicsLayers::LoadJson(std::string_view text, std::string* error, std::string_view source) {
  auto fail = [&](const std::string& where, const std::string& what) {
    if (error) *error = fmt::format("{}: {}: {}", source, where, what);
    return false;
  };
  // With exceptions turned off, bad text comes back as a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("(document)", "not valid JSON");
  if (!doc.is_object()) return fail("(document)", "expected an object with \"layers\"");

  // Starts from the built-in defaults, so a load replaces earlier project names and ignored pairs
  // instead of adding to them.
  PhysicsLayers next;
  if (auto it = doc.find("layers"); it != doc.end()) {
    if (!it->is_object()) return fail("layers", "expected an object of layer number to name");
    for (auto& [key, value] : it->items()) {
      const std::string where = "layers." + key;
      int index = -1;
      size_t used = 0;
      try {
        index = std::stoi(key, &used);
      } catch (...) {
        used = 0;
      }
      // Comparing 'used' with the key length rejects trailing text: "8x" parses as 8 but uses one
      // of two characters. An empty key passes that test and fails on index -1.
      if (used != key.size() || index < 0 || index >= kLayerCount) return fail(where, "expected a layer number 0..31");
      if (!value.is_string() || value.get<std::string>().empty()) return fail(where, "expected a non-empty name");
      const std::string name = value.get<std::string>();
      const std::string& builtIn = next.names[static_cast<size_t>(index)];
      // The slot is also filled when an earlier key gave the same number, such as "08" beside "8";
      // a differing name is then refused.
      if (!builtIn.empty() && builtIn != name)
        return fail(where, fmt::format("built-in layer {} is \"{}\" and cannot be renamed", index, builtIn));
      int other = next.NameToLayer(name);
      // Names must be unique because NameToLayer returns the first match.
      if (other >= 0 && other != index) return fail(where, fmt::format("name \"{}\" is already layer {}", name, other));
      next.names[static_cast<size_t>(index)] = name;
    }
  }
  // Read after the layers so pairs can use the names just defined.
  if (auto it = doc.find("ignoreCollisions"); it != doc.end()) {
    if (!it->is_array()) return fail("ignoreCollisions", "expected a list of [layer, layer] pairs");
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& pair = (*it)[i];
      const std::string where = fmt::format("ignoreCollisions[{}]", i);
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return fail(where, "expected two layer names");
      int a = next.NameToLayer(pair[0].get<std::string>());
      int b = next.NameToLayer(pair[1].get<std::string>());
      if (a < 0) return fail(where, fmt::format("unknown layer \"{}\"", pair[0].get<std::string>()));
      if (b < 0) return fail(where, fmt::format("unknown layer \"{}\"", pair[1].get<std::string>()));
      next.SetIgnore(a, b, true);
    }
  }
  // The revision of 'next' is not copied: this table's own count has to keep rising.
  names = next.names;
  collides = next.collides;
  ++revision;
  return true;
}

bool PhysicsLayers::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{}: cannot be read", path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadJson(text.str(), error, path);
}

int LayerMask::NameToLayer(std::string_view name) { return CurrentLayers().NameToLayer(name); }

std::string LayerMask::LayerToName(int layer) { return CurrentLayers().LayerToName(layer); }

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  const PhysicsLayers& layers = CurrentLayers();
  int mask = 0;
  // "Water" (4) and "UI" (5) give 16 | 32 = 48.
  for (std::string_view n : names)
    if (int layer = layers.NameToLayer(n); layer >= 0) mask |= 1 << layer;
  return mask;
}

}  // namespace bh
