#pragma once
// Turns world triangles and links into a tiled Detour navigation mesh with Recast. Internal to
// the navigation service.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/navigation/NavMeshGeometry.h"
#include "platform/navigation/NavMeshSettings.h"

class dtNavMesh;

namespace bh {

/// What a build produced, as data: the mesh parameters and each tile's Detour data. Immutable
/// once made, so one blueprint serves every game that loads the same geometry.
struct NavMeshBlueprint {
  NavMeshBuildStatus status = NavMeshBuildStatus::NoGeometry;
  float origin[3] = {};
  /// Side of a tile in world units.
  float tileWorld = 0.0f;
  int maxTiles = 0;
  int maxPolys = 0;
  std::vector<std::vector<unsigned char>> tileData;
  int polygons = 0;
  int linksAttached = 0;
  /// Settings that were out of range, links that could not be attached, Recast errors.
  std::vector<std::string> problems;
};

struct NavMeshTile;  // one tile's polygons and detail surface, as the builder makes them

/// Built tiles kept by everything each one was built from (its voxel grid, settings and the
/// triangles over it), so a level that differs from an earlier one in a few places builds only
/// the tiles those places touch. Safe to use from several threads.
class NavMeshTileCache {
 public:
  /// Keeps up to 'capacity' tiles, dropping the least recently used [Limits: >= 1].
  explicit NavMeshTileCache(size_t capacity = 1024);
  std::shared_ptr<const NavMeshTile> Find(uint64_t hash, const std::vector<uint32_t>& key);
  void Store(uint64_t hash, std::vector<uint32_t> key, std::shared_ptr<const NavMeshTile> tile);
  size_t Size() const;
  void Clear();

 private:
  struct Entry {
    uint64_t hash;
    std::vector<uint32_t> key;
    std::shared_ptr<const NavMeshTile> tile;
  };
  size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_multimap<uint64_t, std::list<Entry>::iterator> byHash_;
};

/// Builds the blueprint; tiles are built on up to 'threads' threads (0: one per core it may run on),
/// taken from 'tiles' where it holds them (null: every tile is built).
std::shared_ptr<const NavMeshBlueprint> BuildNavMeshBlueprint(const NavMeshGeometry& geometry,
                                                              const NavMeshBuildSettings& settings,
                                                              const std::vector<NavMeshLinkInput>& links, int threads,
                                                              NavMeshTileCache* tiles = nullptr);

/// FNV-1a over 32-bit words, the hash both caches key by.
uint64_t HashWords(const std::vector<uint32_t>& words);

/// A new mesh holding copies of the blueprint's tiles, owned by the caller (free with
/// dtFreeNavMesh); null when the blueprint has no tiles or Detour refuses them.
dtNavMesh* InstantiateNavMesh(const NavMeshBlueprint& blueprint);

/// The tile grid a mesh over the box [bmin, bmax] needs at these settings: NavMeshBuildStatus::Built
/// with the tile counts, or TooLarge when the box is not finite or needs more voxels or tiles than
/// a mesh can address. Settings are taken as given (not clamped).
NavMeshBuildStatus NavMeshTileGrid(const float bmin[3], const float bmax[3], float cellSize, int tileSize, int& tilesX,
                                   int& tilesY);

/// Flags the builder gives polygons; queries pass both.
inline constexpr unsigned short kNavPolyWalk = 1;
inline constexpr unsigned short kNavPolyLink = 2;

}  // namespace bh
