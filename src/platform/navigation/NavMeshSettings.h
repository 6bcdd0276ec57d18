#pragma once
// How the navigation mesh of a level is built: the size of the agents it is cut for, the voxel
// resolution, which collider layers count as ground and obstacles, and the authored jump links.
// A scene carries these on a NavMeshSettings component; scenes without one get the defaults.
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

/// A link between two places of the mesh given in world space (gaps, ledges, low walls).
struct OffMeshLinkEntry {
  Vector3 start;
  Vector3 end;
  /// Agents may also cross from end to start.
  bool biDirectional = true;
  /// How far from the mesh each end may lie and still be attached, metres; ends are moved onto
  /// the mesh, whose edges stand back from ledges by the agent radius [Limits: > 0].
  float radius = 1.0f;

  static void DescribeFields(FieldBuilder<OffMeshLinkEntry>& f) {
    f("start", &OffMeshLinkEntry::start)("end", &OffMeshLinkEntry::end);
    f("biDirectional", &OffMeshLinkEntry::biDirectional)("radius", &OffMeshLinkEntry::radius);
  }
};

/// Why a build gave a mesh or not.
enum class NavMeshBuildStatus {
  Built,
  /// No triangles to build from.
  NoGeometry,
  /// Geometry, but no walkable surface on it.
  NothingWalkable,
  /// The geometry spans more voxels or tiles than a mesh can address (or has non-finite points).
  TooLarge,
  /// Detour could not create the mesh.
  Failed,
};

struct NavMeshBuildSettings {
  /// Clearance kept from walls and obstacles, metres [Limits: > 0].
  float agentRadius = 0.5f;
  /// Headroom an agent needs, metres [Limits: > 0].
  float agentHeight = 2.0f;
  /// Highest step an agent walks up, metres [Limits: >= 0].
  float agentMaxClimb = 0.4f;
  /// Steepest walkable slope, degrees [Limits: 0..90].
  float agentMaxSlope = 45.0f;
  /// Horizontal voxel size, metres; smaller is finer and slower [Limits: > 0.01].
  float cellSize = 0.5f / 3.0f;
  /// Vertical voxel size, metres; agents stand up to this much above the true surface
  /// [Limits: > 0.01].
  float cellHeight = 0.05f;
  /// Walkable islands smaller than this are dropped, square metres [Limits: >= 0].
  float minRegionArea = 2.0f;
  /// Side of one mesh tile in voxels [Limits: 16..1024].
  int tileSize = 128;
  /// Bit mask of the object layers whose colliders take part (bit n = layer n); -1: all.
  int includeLayers = -1;
  std::vector<OffMeshLinkEntry> offMeshLinks;

  static void DescribeFields(FieldBuilder<NavMeshBuildSettings>& f) {
    f("agentRadius", &NavMeshBuildSettings::agentRadius)("agentHeight", &NavMeshBuildSettings::agentHeight);
    f("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb)("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope);
    f("cellSize", &NavMeshBuildSettings::cellSize)("cellHeight", &NavMeshBuildSettings::cellHeight);
    f("minRegionArea", &NavMeshBuildSettings::minRegionArea)("tileSize", &NavMeshBuildSettings::tileSize);
    f("includeLayers", &NavMeshBuildSettings::includeLayers)("offMeshLinks", &NavMeshBuildSettings::offMeshLinks);
  }
};

/// The build settings authored in a scene (one per scene; the first one found is used).
class NavMeshSettings : public Component, public NavMeshBuildSettings {
  BH_COMPONENT(NavMeshSettings, Component)

 public:
  static void DescribeFields(FieldBuilder<NavMeshSettings>& f) { f.Base<NavMeshBuildSettings>(); }
};

}  // namespace bh
