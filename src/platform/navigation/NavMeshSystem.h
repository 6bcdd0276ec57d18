#pragma once
// The navigation service of a game: builds the walkable mesh of the loaded level from its static
// colliders, NavMeshSource triangles and off-mesh links, answers mesh queries, and moves every
// enabled NavMeshAgent once per frame in the animation phase (after Update, scheduled calls and
// routines, before LateUpdate), so LateUpdate and the camera see the agents' new poses and the
// next Update reads fresh path state.
#include <memory>
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/math/Math.h"
#include "platform/navigation/NavMeshSettings.h"

namespace bh {

class Game;
class Scene;
class NavMeshAgent;
class NavMeshBuildCache;

/// A point found on the mesh.
struct NavMeshHit {
  Vector3 position;
  /// Distance from the query point (SamplePosition) or along the ray (Raycast), metres.
  float distance = Mathf::Infinity;
  /// Raycast: true when the ray was stopped by the mesh edge before its end.
  bool hit = false;
  /// Raycast: the normal of the edge that stopped the ray (horizontal).
  Vector3 normal;
};

enum class NavMeshPathStatus {
  PathComplete = 0,  // reaches the destination
  PathPartial = 1,   // ends at the reachable point closest to the destination
  PathInvalid = 2,   // no path
};

/// A path as corner points from start to end (the straightened route).
struct NavMeshPath {
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
  /// Sum of the corner-to-corner distances, metres.
  float Length() const;
};

/// What the last build produced.
struct NavMeshBuildReport {
  bool built = false;
  NavMeshBuildStatus status = NavMeshBuildStatus::NoGeometry;
  /// The mesh came from the build cache (the same inputs were built before).
  bool cached = false;
  int tiles = 0;
  int polygons = 0;
  int sourceTriangles = 0;
  int offMeshLinks = 0;
  /// Wall-clock time of the build, milliseconds.
  double milliseconds = 0.0;
};

/// The mesh's polygons as triangles, for drawing and checks.
struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
};

class NavMeshSystem final : public GameSystem {
 public:
  explicit NavMeshSystem(Game& game);
  ~NavMeshSystem() override;
  NavMeshSystem(const NavMeshSystem&) = delete;
  NavMeshSystem& operator=(const NavMeshSystem&) = delete;

  // ---- building ----
  /// Builds the mesh from one scene's geometry and links (its NavMeshSettings, or the defaults).
  /// Replaces any previous mesh; agents are placed again on the new one and re-plan their paths.
  /// False (with warnings in the log) when nothing walkable was found.
  bool Build(Scene& scene);
  /// As Build, from every loaded scene together (the first NavMeshSettings found is used).
  bool BuildForLoadedScenes();
  /// As Build, from the given scenes with explicit settings (null: as found in the scenes).
  bool Build(const std::vector<Scene*>& scenes, const NavMeshBuildSettings* settings);
  /// Removes the mesh; agents are off the mesh until the next build.
  void Clear();
  bool HasMesh() const;
  const NavMeshBuildReport& LastBuild() const;
  /// The settings the current mesh was built with.
  const NavMeshBuildSettings& Settings() const;
  /// Threads the build uses for its tiles (0: one per core the process may run on) [Limits: >= 0].
  void SetBuildThreads(int threads);
  /// Where finished meshes are kept by their inputs (NavMeshBuildCache::Shared() by default);
  /// null builds every time.
  void SetBuildCache(NavMeshBuildCache* cache);

  // ---- queries ----
  /// The mesh point nearest to 'source' within 'maxDistance' metres. False when there is none.
  bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance) const;
  /// A path between the mesh points nearest to source and target (found within a few metres).
  /// True when a path (complete or partial) was found.
  bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) const;
  /// Walks a straight line over the mesh from 'source' toward 'target'; true when an edge stops
  /// it first (hit.position is where).
  bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit) const;
  NavMeshTriangulation CalculateTriangulation() const;

  // ---- agents ----
  /// Node expansions the path planner may spend per frame across all agents; a path that needs
  /// more finishes on later frames while its agent reports pathPending [Limits: >= 1].
  void SetPathIterationsPerFrame(int iterations);
  int AgentCount() const;

  // ---- frame hooks ----
  void Animate(float dt) override;
  void OnObjectDestroyed(Object& object) override;
  void OnSceneUnloaded(Scene& scene) override;
  int Order() const override { return -20; }

 private:
  friend class NavMeshAgent;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The game's navigation service, added on first use.
NavMeshSystem* Navigation(Game& game);

/// Mesh queries on the navigation service of the game running on this thread.
class NavMesh {
 public:
  static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance);
  static bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path);
  static bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit);
};

}  // namespace bh
