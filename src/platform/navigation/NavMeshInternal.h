#pragma once
// The navigation service's state behind its public headers: the Detour mesh and queries, and
// each enabled agent's path corridor and motion. Only the navigation sources include this.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"

namespace bh {

class Game;
class OffMeshLink;

namespace detail {

/// One enabled agent as the service moves it.
struct NavAgentRuntime {
  NavMeshAgent* agent = nullptr;
  dtPathCorridor corridor;
  /// Standing on the mesh (corridor valid).
  bool placed = false;
  bool warnedOffMesh = false;
  /// Position on the mesh surface (the Transform is this + baseOffset).
  Vector3 position;
  Vector3 velocity;
  Vector3 desiredVelocity;
  bool hasPath = false;
  bool pathPending = false;
  NavMeshPathStatus pathStatus = NavMeshPathStatus::PathInvalid;
  /// Mesh point the last planned path ends at (targetKnown), kept after arrival.
  Vector3 target;
  bool targetKnown = false;
  float remaining = 0.0f;
  Vector3 steeringTarget;
  /// On an off-mesh link: the corridor already continues from the link's end.
  bool onLink = false;
  Vector3 linkStart;
  Vector3 linkEnd;
  uint32_t linkUser = 0;
  /// The straight path ahead as last found, kept while the agent walks toward its first corner
  /// inside the same polygon (the corners beyond do not change then).
  struct Corners {
    bool valid = false;
    /// Corners left, counting the first; 0 when standing on the end.
    int total = 0;
    /// Index of the first off-mesh link's start among them, or -1.
    int firstLink = -1;
    Vector3 first;
    dtPolyRef firstRef = 0;
    /// Path length from the first corner to the end, metres.
    float lengthFromFirst = 0.0f;
    /// Corridor polygon the agent stood on when they were found, and frames since.
    dtPolyRef foundOn = 0;
    int age = 0;
  } corners;
  /// The straight path of the last full corner search (past the corners already reached), the
  /// corridor and end it was found along: a search near the first corner that comes back to one
  /// of these corners, along the rest of the same corridor, goes on exactly as it went then.
  struct FoundPath {
    bool valid = false;
    std::vector<float> verts;
    std::vector<unsigned char> flags;
    std::vector<dtPolyRef> refs;
    std::vector<dtPolyRef> corridor;
    float target[3] = {};
  } found;
  /// The polygon the agent last stepped inside, as that step needs it: its outline and, when
  /// the polygon's surface is level, the height of the whole of it.
  struct Ground {
    dtPolyRef ref = 0;
    int vertCount = 0;
    float verts[DT_VERTS_PER_POLYGON * 3];
    bool level = false;
    float height = 0.0f;
  } ground;
  /// The last turn reached the heading 'facing' and left the body at 'facedRotation'.
  bool faced = false;
  Vector3 facing;
  Quaternion facedRotation;
  /// The largest turn of the last frame, degrees, and the cosine of half of it.
  float turnStep = -1.0f;
  float turnHalfStepCos = 1.0f;
  /// Last position written to the Transform, to notice moves made by game code.
  Vector3 lastWritten;
  bool written = false;
  /// This frame: the other agents near enough to steer around (empty when it steers alone),
  /// and its place in the service's list.
  std::vector<NavAgentRuntime*> neighbours;
  size_t slot = 0;
};

}  // namespace detail

struct NavMeshSystem::Impl {
  static constexpr int kMaxPath = 256;
  static constexpr int kMaxCorners = 64;

  explicit Impl(Game& g);

  Game& game;
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh{nullptr, dtFreeNavMesh};
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{nullptr, dtFreeNavMeshQuery};
  // A second query for the sliced path search, whose state spans frames.
  std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> planner{nullptr, dtFreeNavMeshQuery};
  dtQueryFilter filter;
  NavMeshBuildSettings settings;
  NavMeshBuildReport report;
  std::vector<int> sourceScenes;                // handles of the scenes the mesh was built from
  std::vector<Handle<OffMeshLink>> linkOwners;  // by link user id
  std::vector<std::unique_ptr<detail::NavAgentRuntime>> agents;
  detail::NavAgentRuntime* planning = nullptr;  // owner of the sliced search in progress
  dtPolyRef planEndRef = 0;
  float planEnd[3] = {};
  size_t planCursor = 0;
  int iterationsPerFrame = 4096;
  int buildThreads = 0;
  NavMeshBuildCache* buildCache = nullptr;
  std::unique_ptr<dtObstacleAvoidanceQuery, void (*)(dtObstacleAvoidanceQuery*)> avoidance{
      nullptr, dtFreeObstacleAvoidanceQuery};
  // Scratch of the neighbour search: each agent on the surface as the search reads it.
  struct Meetable {
    Vector3 position;
    Vector3 velocity;  // horizontal
    float radius;
    float height;
    detail::NavAgentRuntime* rt;
    float speed = velocity.Magnitude();
  };
  std::vector<Meetable> meetable;

  // Scratch of the corner search.
  float cornerVerts[kMaxCorners * 3];
  unsigned char cornerFlags[kMaxCorners];
  dtPolyRef cornerRefs[kMaxCorners];
  int cornerCount = 0;
  dtPolyRef pathScratch[kMaxPath];

  // ---- mesh ----
  void InstallMesh(dtNavMesh* newMesh);
  bool FindNearest(Vector3 p, Vector3 halfExtents, dtPolyRef& ref, Vector3& nearest) const;

  // ---- agents ----
  detail::NavAgentRuntime* Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  bool Place(detail::NavAgentRuntime& rt);
  bool SetDestination(detail::NavAgentRuntime& rt, Vector3 target);
  void ResetPath(detail::NavAgentRuntime& rt);
  bool Warp(detail::NavAgentRuntime& rt, Vector3 position);
  void MoveTo(detail::NavAgentRuntime& rt, Vector3 position);
  void CompleteLink(detail::NavAgentRuntime& rt);
  bool FillPath(detail::NavAgentRuntime& rt, NavMeshPath& path);

  void Update(float dt);
  void SyncExternalMove(detail::NavAgentRuntime& rt);
  void PlanPaths();
  bool BeginPlan(detail::NavAgentRuntime& rt);
  void FinishPlan(detail::NavAgentRuntime& rt, dtStatus searchStatus);
  /// Corners from 'from' along the agent's corridor into the scratch, and the path length
  /// through them; false when the corridor is no longer valid. 'reuse' lets the search take
  /// the corners beyond the first from rt.found when they are sure to be the same.
  bool FindCorners(detail::NavAgentRuntime& rt, Vector3 from, float& remaining, bool reuse = false);
  /// Detour's straight path from 'from' into the scratch (count in n) by its first corner and
  /// the rest of rt.found; false (the scratch undefined) when that rest may differ.
  bool StraightPathByFound(detail::NavAgentRuntime& rt, Vector3 from, int& n, dtStatus& st);
  /// Keeps rt.found as the straight path in the scratch, for the next search to reuse.
  void KeepFound(detail::NavAgentRuntime& rt, dtStatus st);
  /// Keeps rt.corners current: found again when the corridor changed, the agent entered
  /// another polygon, came near its first corner, or after a few frames; false when the
  /// corridor is no longer valid.
  bool UpdateCorners(detail::NavAgentRuntime& rt);
  /// The corners from 'from' into the scratch (their count in n) when the corridor is one
  /// polygon holding both 'from' and the target; false, searching nothing, otherwise.
  bool StraightInsidePolygon(detail::NavAgentRuntime& rt, Vector3 from, int& n);
  void Move(detail::NavAgentRuntime& rt, float dt);
  /// Moves the agent to 'wanted' when that lies in its current polygon, as a corridor move
  /// would; false (nothing changed) when it lies elsewhere.
  bool StepInsidePolygon(detail::NavAgentRuntime& rt, Vector3 wanted);
  /// Fills rt.ground for the polygon 'ref'; false when the mesh has no such polygon.
  bool LoadGround(detail::NavAgentRuntime& rt, dtPolyRef ref) const;
  void EnterLink(detail::NavAgentRuntime& rt, dtPolyRef link);
  void WriteTransform(detail::NavAgentRuntime& rt, bool force);
  void Turn(detail::NavAgentRuntime& rt, float dt);

  // ---- avoidance ----
  /// Fills each walking agent's neighbours; false when no agent has any.
  bool FindNeighbours();
  /// The velocity, within 'accel * dt' of the current one and at most 'maxSpeed', that keeps
  /// the agent clear of its neighbours while heading as near 'desired' as it can.
  Vector3 Avoid(detail::NavAgentRuntime& rt, Vector3 desired, float maxSpeed, float accel, float dt);
  /// Pushes apart agents that touch after this frame's moves, over the mesh.
  void Separate();
  void Push(detail::NavAgentRuntime& rt, Vector3 by);
};

}  // namespace bh
