#pragma once
// Collects what a navigation mesh is built from out of scenes: static colliders, NavMeshSource
// triangles, off-mesh links and the scene's NavMeshSettings. Internal to the navigation service.
#include <vector>

#include "platform/core/Object.h"
#include "platform/navigation/NavMeshGeometry.h"
#include "platform/navigation/NavMeshSettings.h"

namespace bh {

class Log;
class OffMeshLink;
class Scene;

struct NavMeshSourceSet {
  NavMeshGeometry geometry;
  std::vector<NavMeshLinkInput> links;
  /// The component of each link by its user id (empty for links listed in the settings).
  std::vector<Handle<OffMeshLink>> linkOwners;
  /// Handles of the scenes that gave geometry or links.
  std::vector<int> sceneHandles;
  NavMeshBuildSettings settings;
};

/// Gathers from the objects of 'scenes' that are active themselves and under active parents
/// (whether or not their lifecycle has started, so a loader can build before waking a scene).
/// 'explicitSettings' (when given) wins over the scenes' NavMeshSettings.
void GatherNavMeshSources(const std::vector<Scene*>& scenes, const NavMeshBuildSettings* explicitSettings,
                          NavMeshSourceSet& out, Log& log);

}  // namespace bh
