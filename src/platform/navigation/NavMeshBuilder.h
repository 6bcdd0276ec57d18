#pragma once
// Turns world triangles and links into a tiled Detour navigation mesh with Recast. Internal to
// the navigation service.
#include <string>
#include <vector>

#include "platform/navigation/NavMeshGeometry.h"
#include "platform/navigation/NavMeshSettings.h"

class dtNavMesh;

namespace bh {

struct NavMeshBuildResult {
  /// The new mesh, owned by the caller (free with dtFreeNavMesh); null when nothing walkable was found.
  dtNavMesh* mesh = nullptr;
  int tiles = 0;
  int polygons = 0;
  int linksAttached = 0;
  /// Settings that were out of range, links that could not be attached, Recast errors.
  std::vector<std::string> problems;
};

/// Builds the mesh; tiles are built on up to 'threads' threads (0: one per hardware thread).
NavMeshBuildResult BuildNavMesh(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                const std::vector<NavMeshLinkInput>& links, int threads);

/// Flags the builder gives polygons; queries pass both.
inline constexpr unsigned short kNavPolyWalk = 1;
inline constexpr unsigned short kNavPolyLink = 2;

}  // namespace bh
