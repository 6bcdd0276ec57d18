#pragma once
// Finished navigation meshes kept by what they were built from, so a level that loads the same
// scenes again (a restart) gets its mesh without building it, and the tiles they were made of,
// so the next level of the same environment builds only the tiles where it differs. Shared by
// every game of the process; safe to use from several threads.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/navigation/NavMeshBuilder.h"

namespace bh {

class NavMeshBuildCache {
 public:
  /// Keeps up to 'capacity' blueprints and 'tileCapacity' tiles, dropping the least recently
  /// used [Limits: >= 1].
  explicit NavMeshBuildCache(size_t capacity = 8, size_t tileCapacity = 1024);

  /// The cache every navigation service uses unless told otherwise.
  static NavMeshBuildCache& Shared();

  /// The blueprint of these inputs: the kept one when the same geometry, settings and links were
  /// built before (true in 'hit'), else a new build that is kept.
  std::shared_ptr<const NavMeshBlueprint> Get(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                              const std::vector<NavMeshLinkInput>& links, int threads, bool& hit);
  void Clear();
  /// Every blueprint kept with what it was built from, as bytes that Preload takes back (in the
  /// same build of the game: the meshes are Detour's own tile data).
  std::vector<uint8_t> Serialize() const;
  /// Keeps the blueprints of bytes Serialize made, as if they had been built here; false (and
  /// nothing kept) when the bytes are not such a record.
  bool Preload(const uint8_t* data, size_t size);
  /// Blueprints kept.
  size_t Size() const;
  /// Tiles kept.
  size_t TileCount() const { return tiles_.Size(); }

 private:
  struct Key {
    uint64_t hash = 0;
    std::vector<uint32_t> words;  // geometry, settings and links, bit for bit
    bool operator==(const Key& other) const { return hash == other.hash && words == other.words; }
  };
  struct Entry {
    Key key;
    std::shared_ptr<const NavMeshBlueprint> blueprint;
  };
  void Keep(Key key, std::shared_ptr<const NavMeshBlueprint> blueprint);
  static Key MakeKey(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                     const std::vector<NavMeshLinkInput>& links);

  size_t capacity_;
  NavMeshTileCache tiles_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace bh
