#include "platform/navigation/NavMeshSystem.h"

#include <DetourCommon.h>

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/Game.h"
#include "platform/navigation/NavMeshBuildCache.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/navigation/NavMeshSources.h"

namespace bh {

using detail::NavAgentRuntime;

namespace {

// Corners closer than this (horizontally) to the agent count as passed.
constexpr float kCornerReached = 0.01f;
// Within this of its path's end (and no stopping distance left) an agent has arrived.
constexpr float kArrived = 1e-3f;
// Remaining distance at which an arrived agent's path is finished and dropped.
constexpr float kPathDone = 0.01f;
// Within this of its first corner an agent finds its corners every frame, to see it passed or
// the one after it come into view.
constexpr float kNearCorner = 1.0f;
// Frames an agent may steer by corners it found before, inside one polygon (a second at 60 Hz):
// away from its first corner the straight path ahead stays the same.
constexpr int kCornerFrames = 60;
// Headings whose sine apart is below the root of this count as one (1e-4 rad).
constexpr float kSameHeadingSq = 1e-8f;

void ToArray(Vector3 v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
Vector3 FromArray(const float* a) { return {a[0], a[1], a[2]}; }
// A point as the float triple Detour takes.
struct Arr3 {
  float v[3];
  explicit Arr3(Vector3 p) : v{p.x, p.y, p.z} {}
  operator float*() { return v; }
};
Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
bool SameBits(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
float Distance2D(Vector3 a, Vector3 b) { return Flat(a - b).Magnitude(); }

// Where an agent is searched for on the mesh when it is placed or warped.
Vector3 PlacementExtents(const NavMeshAgent& a) {
  float h = std::max(a.radius * 2.0f, 1.0f);
  return {h, std::max(a.height, 2.0f), h};
}
// How far from a destination the mesh may lie (cover points are authored near, not on, it).
Vector3 DestinationExtents(const NavMeshAgent& a) {
  float h = std::max(a.radius * 4.0f, 3.0f);
  return {h, std::max(a.height * 2.0f, 4.0f), h};
}
constexpr Vector3 kQueryExtents{3.0f, 4.0f, 3.0f};

std::string AgentName(const NavMeshAgent& a) { return a.GetGameObject() ? a.GetName() : std::string("?"); }

}  // namespace

float NavMeshPath::Length() const {
  float sum = 0.0f;
  for (size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
  return sum;
}

// ---------------------------------------------------------------------------------------------
// Service

NavMeshSystem::Impl::Impl(Game& g) : game(g), buildCache(&NavMeshBuildCache::Shared()) {}

NavMeshSystem::NavMeshSystem(Game& game) : impl_(std::make_unique<Impl>(game)) {}
NavMeshSystem::~NavMeshSystem() {
  for (auto& rt : impl_->agents) rt->agent->runtime_.state = nullptr;
}

NavMeshSystem* Navigation(Game& game) {
  if (auto* s = game.FindSystem<NavMeshSystem>()) return s;
  return game.AddSystem(std::make_unique<NavMeshSystem>(game));
}

bool NavMeshSystem::HasMesh() const { return impl_->mesh != nullptr; }
const NavMeshBuildReport& NavMeshSystem::LastBuild() const { return impl_->report; }
const NavMeshBuildSettings& NavMeshSystem::Settings() const { return impl_->settings; }
void NavMeshSystem::SetBuildThreads(int threads) { impl_->buildThreads = std::max(0, threads); }
void NavMeshSystem::SetBuildCache(NavMeshBuildCache* cache) { impl_->buildCache = cache; }
void NavMeshSystem::SetPathIterationsPerFrame(int iterations) { impl_->iterationsPerFrame = std::max(1, iterations); }
int NavMeshSystem::AgentCount() const { return static_cast<int>(impl_->agents.size()); }

bool NavMeshSystem::Build(Scene& scene) { return Build(std::vector<Scene*>{&scene}, nullptr); }
bool NavMeshSystem::BuildForLoadedScenes() { return Build(impl_->game.LoadedScenes(), nullptr); }

bool NavMeshSystem::Build(const std::vector<Scene*>& scenes, const NavMeshBuildSettings* explicitSettings) {
  const auto started = std::chrono::steady_clock::now();
  Impl& m = *impl_;
  Log& log = m.game.GetLog();

  NavMeshSourceSet sources;
  GatherNavMeshSources(scenes, explicitSettings, sources, log);

  bool cached = false;
  const std::shared_ptr<const NavMeshBlueprint> blueprint =
      m.buildCache ? m.buildCache->Get(sources.geometry, sources.settings, sources.links, m.buildThreads, cached)
                   : BuildNavMeshBlueprint(sources.geometry, sources.settings, sources.links, m.buildThreads);
  for (const std::string& p : blueprint->problems) log.Warning(p);

  m.settings = sources.settings;
  m.linkOwners = std::move(sources.linkOwners);
  m.sourceScenes = std::move(sources.sceneHandles);
  m.report = {};
  m.report.sourceTriangles = sources.geometry.TriangleCount();
  m.report.cached = cached;
  m.report.status = blueprint->status;
  dtNavMesh* mesh = InstantiateNavMesh(*blueprint);
  if (!mesh) {
    if (blueprint->status == NavMeshBuildStatus::Built) m.report.status = NavMeshBuildStatus::Failed;
    if (m.report.status == NavMeshBuildStatus::NoGeometry)
      log.Warning("navigation build: no geometry to build a mesh from");
    if (m.report.status == NavMeshBuildStatus::NothingWalkable)
      log.Warning("navigation build: the geometry has no walkable surface");
    m.InstallMesh(nullptr);
  } else {
    m.InstallMesh(mesh);
    m.report.built = true;
    m.report.tiles = static_cast<int>(blueprint->tileData.size());
    m.report.polygons = blueprint->polygons;
    m.report.offMeshLinks = blueprint->linksAttached;
  }
  m.report.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (m.report.built)
    log.Info(fmt::format("navigation mesh: {} tiles, {} polygons, {} links in {:.1f} ms{}", m.report.tiles,
                         m.report.polygons, m.report.offMeshLinks, m.report.milliseconds,
                         cached ? " (kept from before)" : ""));
  return m.report.built;
}

void NavMeshSystem::Clear() {
  impl_->InstallMesh(nullptr);
  impl_->report = {};
  impl_->sourceScenes.clear();
  impl_->linkOwners.clear();
}

void NavMeshSystem::Impl::InstallMesh(dtNavMesh* newMesh) {
  planning = nullptr;
  query.reset();
  planner.reset();
  mesh.reset(newMesh);
  if (mesh) {
    query.reset(dtAllocNavMeshQuery());
    planner.reset(dtAllocNavMeshQuery());
    query->init(mesh.get(), 2048);
    planner->init(mesh.get(), 4096);
  }
  // Polygon references of the old mesh mean nothing now: every agent is placed again where it
  // stands and plans again toward the destination it had.
  for (auto& rt : agents) {
    const bool wanted = rt->hasPath || rt->pathPending;
    rt->placed = false;
    rt->onLink = false;
    rt->hasPath = false;
    rt->pathPending = wanted;
    rt->velocity = rt->desiredVelocity = Vector3::zero();
    rt->corridor.reset(0, Arr3(rt->position));
    rt->corners.valid = false;
    rt->found.valid = false;
    rt->ground.ref = 0;
    if (mesh) Place(*rt);
  }
}

bool NavMeshSystem::Impl::FindNearest(Vector3 p, Vector3 halfExtents, dtPolyRef& ref, Vector3& nearest) const {
  ref = 0;
  if (!query) return false;
  float pos[3], ext[3], out[3];
  ToArray(p, pos);
  ToArray(halfExtents, ext);
  if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, out)) || ref == 0) return false;
  nearest = FromArray(out);
  return true;
}

void NavMeshSystem::Animate(float dt) { impl_->Update(dt); }

void NavMeshSystem::OnObjectDestroyed(Object& object) {
  if (auto* agent = dynamic_cast<NavMeshAgent*>(&object); agent && agent->runtime_.state) impl_->Unregister(*agent);
}

void NavMeshSystem::OnSceneUnloaded(Scene& scene) {
  // The mesh belongs to the scenes it was built from: it goes with any of them.
  auto& s = impl_->sourceScenes;
  if (std::find(s.begin(), s.end(), scene.GetHandle()) != s.end()) Clear();
}

// ---------------------------------------------------------------------------------------------
// Queries

bool NavMeshSystem::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance) const {
  hit = {};
  if (!(maxDistance > 0)) return false;
  dtPolyRef ref = 0;
  Vector3 nearest;
  if (!impl_->FindNearest(source, {maxDistance, maxDistance, maxDistance}, ref, nearest)) return false;
  const float d = Vector3::Distance(source, nearest);
  if (d > maxDistance) return false;
  hit.position = nearest;
  hit.distance = d;
  hit.hit = true;
  return true;
}

bool NavMeshSystem::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) const {
  path.ClearCorners();
  const Impl& m = *impl_;
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start, end;
  if (!m.FindNearest(source, kQueryExtents, startRef, start) || !m.FindNearest(target, kQueryExtents, endRef, end))
    return false;
  float s[3], e[3];
  ToArray(start, s);
  ToArray(end, e);
  dtPolyRef polys[Impl::kMaxPath];
  int npolys = 0;
  const dtStatus st = m.query->findPath(startRef, endRef, s, e, &m.filter, polys, &npolys, Impl::kMaxPath);
  if (dtStatusFailed(st) || npolys == 0) return false;
  const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef;
  if (partial) m.query->closestPointOnPoly(polys[npolys - 1], e, e, nullptr);
  float verts[Impl::kMaxCorners * 3];
  int n = 0;
  if (dtStatusFailed(m.query->findStraightPath(s, e, polys, npolys, verts, nullptr, nullptr, &n, Impl::kMaxCorners, 0)))
    return false;
  for (int i = 0; i < n; ++i) path.corners.push_back(FromArray(&verts[i * 3]));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

bool NavMeshSystem::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit) const {
  hit = {};
  const Impl& m = *impl_;
  dtPolyRef startRef = 0;
  Vector3 start;
  if (!m.FindNearest(source, kQueryExtents, startRef, start)) return false;
  float s[3], e[3], normal[3] = {0, 0, 0}, t = 0;
  ToArray(start, s);
  ToArray(target, e);
  dtPolyRef polys[Impl::kMaxPath];
  int npolys = 0;
  if (dtStatusFailed(m.query->raycast(startRef, s, e, &m.filter, &t, normal, polys, &npolys, Impl::kMaxPath)))
    return false;
  const bool blocked = t <= 1.0f;
  const float f = blocked ? t : 1.0f;
  Vector3 p = start + (target - start) * f;
  if (npolys > 0) {
    float pa[3], h = p.y;
    ToArray(p, pa);
    if (dtStatusSucceed(m.query->getPolyHeight(polys[npolys - 1], pa, &h))) p.y = h;
  }
  hit.position = p;
  hit.distance = Distance2D(start, p);
  hit.normal = FromArray(normal);
  hit.hit = blocked;
  return blocked;
}

NavMeshTriangulation NavMeshSystem::CalculateTriangulation() const {
  NavMeshTriangulation out;
  const dtNavMesh* mesh = impl_->mesh.get();
  if (!mesh) return out;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh->getTile(i);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      const dtPolyDetail& pd = tile->detailMeshes[p];
      for (int j = 0; j < pd.triCount; ++j) {
        const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
        for (int k = 0; k < 3; ++k) {
          const float* v = t[k] < poly.vertCount ? &tile->verts[poly.verts[t[k]] * 3]
                                                 : &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
          out.indices.push_back(static_cast<int>(out.vertices.size()));
          out.vertices.push_back(FromArray(v));
        }
      }
    }
  }
  return out;
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance) {
  return Navigation(Game::Current())->SamplePosition(source, hit, maxDistance);
}
bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) {
  return Navigation(Game::Current())->CalculatePath(source, target, path);
}
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit) {
  return Navigation(Game::Current())->Raycast(source, target, hit);
}

// ---------------------------------------------------------------------------------------------
// Agents

NavAgentRuntime* NavMeshSystem::Impl::Register(NavMeshAgent& agent) {
  auto rt = std::make_unique<NavAgentRuntime>();
  rt->agent = &agent;
  rt->corridor.init(kMaxPath);
  rt->position = agent.GetTransform()->GetPosition() - Vector3::up() * agent.baseOffset;
  NavAgentRuntime* raw = rt.get();
  agents.push_back(std::move(rt));
  if (mesh) Place(*raw);
  return raw;
}

void NavMeshSystem::Impl::Unregister(NavMeshAgent& agent) {
  NavAgentRuntime* rt = agent.runtime_.state;
  agent.runtime_.state = nullptr;
  if (!rt) return;
  if (planning == rt) planning = nullptr;
  auto it = std::find_if(agents.begin(), agents.end(), [rt](auto& p) { return p.get() == rt; });
  if (it == agents.end()) return;
  const size_t index = static_cast<size_t>(it - agents.begin());
  agents.erase(it);
  if (planCursor > index) --planCursor;
}

bool NavMeshSystem::Impl::Place(NavAgentRuntime& rt) {
  const NavMeshAgent& a = *rt.agent;
  const Vector3 at = a.GetTransform()->GetPosition() - Vector3::up() * a.baseOffset;
  dtPolyRef ref = 0;
  Vector3 nearest;
  if (!FindNearest(at, PlacementExtents(a), ref, nearest)) {
    if (!rt.warnedOffMesh) {
      rt.warnedOffMesh = true;
      game.GetLog().Warning(
          fmt::format("NavMeshAgent on '{}' is not close enough to the navigation mesh to be placed on it",
                      AgentName(a)),
          AgentName(a));
    }
    return false;
  }
  rt.corridor.reset(ref, Arr3(nearest));
  rt.corners.valid = false;
  rt.position = nearest;
  rt.placed = true;
  rt.warnedOffMesh = false;
  rt.velocity = rt.desiredVelocity = Vector3::zero();
  rt.steeringTarget = nearest;
  WriteTransform(rt, true);
  return true;
}

bool NavMeshSystem::Impl::SetDestination(NavAgentRuntime& rt, Vector3 target) {
  if (!rt.placed && !(mesh && Place(rt))) {
    game.GetLog().Error(
        fmt::format("SetDestination on '{}': the agent is not on a navigation mesh", AgentName(*rt.agent)),
        AgentName(*rt.agent));
    return false;
  }
  dtPolyRef ref = 0;
  Vector3 nearest;
  if (!FindNearest(target, DestinationExtents(*rt.agent), ref, nearest)) return false;
  if (planning == &rt) planning = nullptr;  // a new goal restarts the search
  rt.agent->destination_ = target;
  rt.targetKnown = false;
  rt.pathPending = true;
  return true;
}

void NavMeshSystem::Impl::ResetPath(NavAgentRuntime& rt) {
  if (planning == &rt) planning = nullptr;
  rt.pathPending = false;
  rt.hasPath = false;
  rt.remaining = 0.0f;
  rt.desiredVelocity = Vector3::zero();
  rt.steeringTarget = rt.position;
  if (rt.placed && !rt.onLink) rt.corridor.reset(rt.corridor.getFirstPoly(), Arr3(rt.position));
  rt.corners.valid = false;
}

bool NavMeshSystem::Impl::Warp(NavAgentRuntime& rt, Vector3 position) {
  dtPolyRef ref = 0;
  Vector3 nearest;
  if (!FindNearest(position, PlacementExtents(*rt.agent), ref, nearest)) return false;
  if (planning == &rt) planning = nullptr;
  rt.corridor.reset(ref, Arr3(nearest));
  rt.corners.valid = false;
  rt.position = nearest;
  rt.placed = true;
  rt.onLink = false;
  rt.hasPath = rt.pathPending = false;
  rt.remaining = 0.0f;
  rt.velocity = rt.desiredVelocity = Vector3::zero();
  rt.steeringTarget = nearest;
  WriteTransform(rt, true);
  return true;
}

void NavMeshSystem::Impl::MoveTo(NavAgentRuntime& rt, Vector3 position) {
  if (!rt.placed || rt.onLink) return;
  rt.corridor.movePosition(Arr3(position), query.get(), &filter);
  rt.corners.valid = false;
  rt.position = FromArray(rt.corridor.getPos());
  WriteTransform(rt, false);
}

void NavMeshSystem::Impl::CompleteLink(NavAgentRuntime& rt) {
  if (!rt.onLink) return;
  rt.onLink = false;
  rt.position = rt.linkEnd;
  rt.velocity = rt.desiredVelocity = Vector3::zero();
  WriteTransform(rt, true);
  rt.corners.valid = false;
  if (rt.hasPath && UpdateCorners(rt) && rt.corners.total > 0) rt.steeringTarget = rt.corners.first;
}

bool NavMeshSystem::Impl::FillPath(NavAgentRuntime& rt, NavMeshPath& path) {
  path.ClearCorners();
  if (!rt.hasPath || !query) return false;
  path.corners.push_back(rt.position);
  // On a link the corridor already continues from the link's end.
  const Vector3 from = rt.onLink ? rt.linkEnd : rt.position;
  if (rt.onLink) path.corners.push_back(rt.linkEnd);
  float ignored = 0.0f;
  if (!FindCorners(rt, from, ignored)) return false;
  for (int i = 0; i < cornerCount; ++i) path.corners.push_back(FromArray(&cornerVerts[i * 3]));
  path.status = rt.pathStatus;
  return true;
}

void NavMeshSystem::Impl::WriteTransform(NavAgentRuntime& rt, bool force) {
  NavMeshAgent& a = *rt.agent;
  if (!a.updatePosition) return;
  const Vector3 p = rt.position + Vector3::up() * a.baseOffset;
  if (!force && rt.written && (p - rt.lastWritten).SqrMagnitude() < 1e-12f) return;
  Transform* t = a.GetTransform();
  t->SetPosition(p);
  rt.lastWritten = t->GetPosition();
  rt.written = true;
}

// ---------------------------------------------------------------------------------------------
// The frame: notice moves made by game code, plan what was asked, move.

void NavMeshSystem::Impl::Update(float dt) {
  if (!mesh || agents.empty()) return;
  for (auto& rt : agents) {
    if (!rt->placed) Place(*rt);
    if (rt->placed) SyncExternalMove(*rt);
  }
  PlanPaths();
  if (dt <= 0.0f) return;
  const bool crowded = FindNeighbours();
  for (auto& rt : agents) {
    if (!rt->placed) continue;
    Move(*rt, dt);
    // Also carries a changed baseOffset to the Transform of an agent standing still.
    if (!rt->onLink) WriteTransform(*rt, false);
  }
  if (crowded) Separate();
}

void NavMeshSystem::Impl::SyncExternalMove(NavAgentRuntime& rt) {
  NavMeshAgent& a = *rt.agent;
  if (!a.updatePosition || rt.onLink || !rt.written) return;
  const Vector3 now = a.GetTransform()->GetPosition();
  if ((now - rt.lastWritten).SqrMagnitude() < 1e-10f) return;
  // Game code moved the object: a short move slides over the mesh like a step of the agent, a
  // jump elsewhere (or into a wall) puts the agent at the mesh point nearest to where it was put.
  const Vector3 wanted = now - Vector3::up() * a.baseOffset;
  rt.corridor.movePosition(Arr3(wanted), query.get(), &filter);
  rt.corners.valid = false;
  Vector3 reached = FromArray(rt.corridor.getPos());
  if (Distance2D(reached, wanted) > kCornerReached) {
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (FindNearest(wanted, PlacementExtents(a), ref, nearest)) {
      rt.corridor.reset(ref, Arr3(nearest));
      reached = nearest;
      if (rt.hasPath) rt.pathPending = true;  // the old corridor does not start here
    }
  }
  rt.position = reached;
  WriteTransform(rt, true);
}

void NavMeshSystem::Impl::PlanPaths() {
  int budget = iterationsPerFrame;
  // Each agent gets at most one start per frame, so a search that keeps failing cannot spin.
  size_t starts = 0;
  while (budget > 0) {
    if (!planning) {
      NavAgentRuntime* next = nullptr;
      for (size_t i = 0; i < agents.size() && !next; ++i) {
        NavAgentRuntime* rt = agents[(planCursor + i) % agents.size()].get();
        if (rt->pathPending && rt->placed && !rt->onLink) {
          next = rt;
          planCursor = (planCursor + i + 1) % agents.size();
        }
      }
      if (!next || starts++ >= agents.size()) return;
      if (!BeginPlan(*next)) continue;
    }
    int done = 0;
    const dtStatus st = planner->updateSlicedFindPath(budget, &done);
    budget -= std::max(done, 1);
    if (dtStatusInProgress(st)) return;  // budget spent; the search goes on next frame
    NavAgentRuntime* owner = planning;
    planning = nullptr;
    FinishPlan(*owner, st);
  }
}

bool NavMeshSystem::Impl::BeginPlan(NavAgentRuntime& rt) {
  Vector3 end;
  if (!FindNearest(rt.agent->destination_, DestinationExtents(*rt.agent), planEndRef, end)) {
    rt.pathPending = false;
    rt.hasPath = false;
    rt.pathStatus = NavMeshPathStatus::PathInvalid;
    return false;
  }
  ToArray(end, planEnd);
  const dtStatus st =
      planner->initSlicedFindPath(rt.corridor.getFirstPoly(), planEndRef, Arr3(rt.position), planEnd, &filter);
  if (dtStatusFailed(st)) {
    rt.pathPending = false;
    rt.hasPath = false;
    rt.pathStatus = NavMeshPathStatus::PathInvalid;
    return false;
  }
  planning = &rt;
  return true;
}

void NavMeshSystem::Impl::FinishPlan(NavAgentRuntime& rt, dtStatus searchStatus) {
  int n = 0;
  dtStatus st =
      dtStatusFailed(searchStatus) ? searchStatus : planner->finalizeSlicedFindPath(pathScratch, &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) {
    rt.pathPending = false;
    rt.hasPath = false;
    rt.pathStatus = NavMeshPathStatus::PathInvalid;
    rt.remaining = 0.0f;
    return;
  }
  // The agent may have moved on its old path while a long search ran: join the new path where
  // the agent now is, or search again.
  const dtPolyRef here = rt.corridor.getFirstPoly();
  int from = 0;
  while (from < n && pathScratch[from] != here) ++from;
  if (from == n) return;  // still pending; searched again from the new place
  const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || pathScratch[n - 1] != planEndRef;
  float target[3];
  dtVcopy(target, planEnd);
  if (partial) planner->closestPointOnPoly(pathScratch[n - 1], planEnd, target, nullptr);
  rt.corridor.setCorridor(target, pathScratch + from, n - from);
  rt.corners.valid = false;
  rt.target = FromArray(target);
  rt.targetKnown = true;
  rt.pathPending = false;
  rt.hasPath = true;
  rt.pathStatus = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  if (UpdateCorners(rt) && rt.corners.total > 0) rt.steeringTarget = rt.corners.first;
}

bool NavMeshSystem::Impl::FindCorners(NavAgentRuntime& rt, Vector3 from, float& remaining, bool reuse) {
  cornerCount = 0;
  int n = 0;
  dtStatus st = DT_SUCCESS;
  if (!StraightInsidePolygon(rt, from, n) && !(reuse && StraightPathByFound(rt, from, n, st))) {
    st = query->findStraightPath(Arr3(from), rt.corridor.getTarget(), rt.corridor.getPath(), rt.corridor.getPathCount(),
                                 cornerVerts, cornerFlags, cornerRefs, &n, kMaxCorners, 0);
    if (!dtStatusFailed(st)) {
      cornerCount = n;
      KeepFound(rt, st);
    }
  }
  if (dtStatusFailed(st)) return false;
  // Drop corners already reached (the first is the start itself); a link's start is kept, the
  // agent must stand on it to cross.
  int first = 0;
  while (first < n && !(cornerFlags[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
         Distance2D(FromArray(&cornerVerts[first * 3]), from) <= kCornerReached)
    ++first;
  if (first > 0) {
    for (int i = first; i < n; ++i) {
      dtVcopy(&cornerVerts[(i - first) * 3], &cornerVerts[i * 3]);
      cornerFlags[i - first] = cornerFlags[i];
      cornerRefs[i - first] = cornerRefs[i];
    }
    n -= first;
  }
  cornerCount = n;
  float sum = 0.0f;
  Vector3 prev = from;
  for (int i = 0; i < n; ++i) {
    Vector3 c = FromArray(&cornerVerts[i * 3]);
    sum += Vector3::Distance(prev, c);
    prev = c;
  }
  // A path longer than the corner buffer: count the rest as a straight line (a lower bound).
  if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL) && n > 0)
    sum += Vector3::Distance(prev, FromArray(rt.corridor.getTarget()));
  remaining = sum;
  return true;
}

bool NavMeshSystem::Impl::StraightPathByFound(NavAgentRuntime& rt, Vector3 from, int& n, dtStatus& st) {
  NavAgentRuntime::FoundPath& f = rt.found;
  const dtPolyRef* path = rt.corridor.getPath();
  const int count = rt.corridor.getPathCount();
  const int kept = static_cast<int>(f.corridor.size());
  if (!f.valid || count > kept || std::memcmp(rt.corridor.getTarget(), f.target, sizeof f.target) != 0 ||
      !std::equal(path, path + count, f.corridor.end() - count))
    return false;
  // The start and the first corner only. Detour's search after a corner depends on nothing
  // but that corner, the polygon after it (its ref) and the corridor from there on, so when
  // those match a corner found before, the rest of the path is the rest found then.
  const dtStatus head = query->findStraightPath(Arr3(from), rt.corridor.getTarget(), path, count, cornerVerts,
                                                cornerFlags, cornerRefs, &n, 2, 0);
  if (dtStatusFailed(head) || dtStatusDetail(head, DT_PARTIAL_RESULT)) return false;
  if (!dtStatusDetail(head, DT_BUFFER_TOO_SMALL) || (cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) {
    st = DT_SUCCESS;  // the whole path, as a search with room for more would give it
    return true;
  }
  const float* corner = &cornerVerts[(n - 1) * 3];
  const dtPolyRef ref = cornerRefs[n - 1];
  // The ref must name one place along both corridors.
  if (std::count(path, path + count, ref) != 1 || std::count(f.corridor.begin(), f.corridor.end(), ref) != 1)
    return false;
  const int found = static_cast<int>(f.refs.size());
  int j = 1;  // past the start
  while (j < found && !(f.refs[j] == ref && f.flags[j] == cornerFlags[n - 1] &&
                        std::memcmp(&f.verts[j * 3], corner, sizeof(float) * 3) == 0))
    ++j;
  if (j == found || n + (found - j - 1) >= kMaxCorners) return false;
  for (int i = j + 1; i < found; ++i, ++n) {
    dtVcopy(&cornerVerts[n * 3], &f.verts[i * 3]);
    cornerFlags[n] = f.flags[i];
    cornerRefs[n] = f.refs[i];
  }
  st = DT_SUCCESS;
  return true;
}

void NavMeshSystem::Impl::KeepFound(NavAgentRuntime& rt, dtStatus st) {
  NavAgentRuntime::FoundPath& f = rt.found;
  // A path cut short by the buffer or by a bad polygon is not kept.
  f.valid = st == DT_SUCCESS && rt.corridor.getPathCount() > 1;
  if (!f.valid) return;
  f.verts.assign(cornerVerts, cornerVerts + cornerCount * 3);
  f.flags.assign(cornerFlags, cornerFlags + cornerCount);
  f.refs.assign(cornerRefs, cornerRefs + cornerCount);
  f.corridor.assign(rt.corridor.getPath(), rt.corridor.getPath() + rt.corridor.getPathCount());
  dtVcopy(f.target, rt.corridor.getTarget());
}

bool NavMeshSystem::Impl::StraightInsidePolygon(NavAgentRuntime& rt, Vector3 from, int& n) {
  if (rt.corridor.getPathCount() != 1) return false;
  const dtPolyRef ref = rt.corridor.getFirstPoly();
  if (rt.ground.ref != ref && !LoadGround(rt, ref)) return false;
  const NavAgentRuntime::Ground& g = rt.ground;
  Arr3 start(from);
  const float* target = rt.corridor.getTarget();
  if (!dtPointInPolygon(start, g.verts, g.vertCount) || !dtPointInPolygon(target, g.verts, g.vertCount)) return false;
  // The straight path within one polygon is its two ends, one when they coincide (kept at the
  // start, marked as the end), as Detour gives it.
  dtVcopy(cornerVerts, start);
  if (dtVequal(cornerVerts, target)) {
    cornerFlags[0] = DT_STRAIGHTPATH_END;
    cornerRefs[0] = 0;
    n = 1;
    return true;
  }
  cornerFlags[0] = DT_STRAIGHTPATH_START;
  cornerRefs[0] = ref;
  dtVcopy(&cornerVerts[3], target);
  cornerFlags[1] = DT_STRAIGHTPATH_END;
  cornerRefs[1] = 0;
  n = 2;
  return true;
}

bool NavMeshSystem::Impl::UpdateCorners(NavAgentRuntime& rt) {
  NavAgentRuntime::Corners& k = rt.corners;
  const bool fresh = k.valid && k.total > 0 && rt.corridor.getFirstPoly() == k.foundOn && k.age < kCornerFrames &&
                     Distance2D(rt.position, k.first) > kNearCorner;
  if (fresh) {
    ++k.age;
    rt.remaining = Vector3::Distance(rt.position, k.first) + k.lengthFromFirst;
    return true;
  }
  // Near the first corner the search runs every frame; what it found before stays good for
  // as long as nothing invalidated the corners since.
  const bool reuse = k.valid;
  k.valid = false;
  if (!FindCorners(rt, rt.position, rt.remaining, reuse)) return false;
  k.valid = true;
  k.total = cornerCount;
  k.firstLink = -1;
  for (int i = 0; i < cornerCount && k.firstLink < 0; ++i)
    if (cornerFlags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) k.firstLink = i;
  k.first = cornerCount > 0 ? FromArray(cornerVerts) : rt.position;
  k.firstRef = cornerCount > 0 ? cornerRefs[0] : 0;
  k.lengthFromFirst = std::max(0.0f, rt.remaining - Vector3::Distance(rt.position, k.first));
  k.foundOn = rt.corridor.getFirstPoly();
  k.age = 0;
  return true;
}

void NavMeshSystem::Impl::Move(NavAgentRuntime& rt, float dt) {
  NavMeshAgent& a = *rt.agent;
  const float accel = std::max(a.acceleration, 0.0f);
  const float topSpeed = std::max(a.speed, 0.0f);

  if (rt.onLink) {
    rt.desiredVelocity = Vector3::zero();
    if (!a.autoTraverseOffMeshLink || a.IsStopped()) {
      rt.velocity = Vector3::zero();
      return;
    }
    // Crossing by itself: a straight line to the link's end at full speed.
    const Vector3 to = rt.linkEnd - rt.position;
    const float d = to.Magnitude();
    const float step = topSpeed * dt;
    if (step >= d) {
      CompleteLink(rt);
      return;
    }
    rt.velocity = to / d * topSpeed;
    rt.desiredVelocity = rt.velocity;
    rt.position += to / d * step;
    WriteTransform(rt, false);
    Turn(rt, dt);
    return;
  }

  if (!rt.hasPath) {
    rt.velocity = rt.desiredVelocity = Vector3::zero();
    return;
  }
  if (!UpdateCorners(rt)) {
    rt.hasPath = false;
    rt.pathPending = true;  // the corridor went bad; plan again from here
    return;
  }
  const NavAgentRuntime::Corners& corners = rt.corners;
  if (corners.total == 0) {  // standing on the end
    rt.hasPath = false;
    rt.remaining = 0.0f;
    rt.velocity = rt.desiredVelocity = Vector3::zero();
    return;
  }

  // The first stop ahead: a link's start, or the end of the path.
  const bool stopIsLink = corners.firstLink >= 0;
  const int stop = stopIsLink ? corners.firstLink : corners.total - 1;
  const Vector3 corner = corners.first;
  rt.steeringTarget = corner;
  const float toCorner = Distance2D(corner, rt.position);
  const Vector3 dir = toCorner > 1e-6f ? Flat(corner - rt.position) / toCorner : Vector3::zero();

  // Distance left before the agent must stand still.
  float toStop = Mathf::Infinity;
  if (!stopIsLink) {
    toStop = rt.remaining - std::max(a.stoppingDistance, 0.0f);
    if (toStop <= kArrived) {
      rt.velocity = rt.desiredVelocity = Vector3::zero();
      // Arrived: what is left is within the stopping distance, as callers test it.
      rt.remaining = std::min(rt.remaining, std::max(a.stoppingDistance, 0.0f));
      if (rt.remaining <= kPathDone) {
        rt.hasPath = false;
        rt.remaining = 0.0f;
      }
      return;
    }
  } else if (stop == 0) {
    toStop = toCorner;
  }

  // Braking toward the end follows v^2 = 2 a d, so the agent comes to rest where it must stop.
  const float brakeSpeed = !stopIsLink && a.autoBraking ? std::sqrt(2.0f * accel * toStop) : Mathf::Infinity;
  const float wantSpeed = a.IsStopped() ? 0.0f : std::min(topSpeed, brakeSpeed);
  const Vector3 desired = dir * wantSpeed;
  rt.desiredVelocity = desired;

  const bool avoiding = !rt.neighbours.empty() && wantSpeed > 0.0f;
  Vector3 v = avoiding ? Avoid(rt, desired, wantSpeed, accel, dt)
                       : Vector3::MoveTowards(Flat(rt.velocity), desired, accel * dt);
  if (v.Magnitude() > brakeSpeed) v = v.Normalized() * brakeSpeed;
  // On the last leg to a stop the agent heads straight for it, so it cannot circle the point
  // (one steering around others heads for it only for the step that reaches it).
  if (stop == 0 && !avoiding) v = dir * v.Magnitude();
  float step = v.Magnitude() * dt;
  bool reachesStop = false;
  if (stop == 0 && !a.IsStopped() && step >= toStop - 1e-5f) {
    step = std::max(toStop, 0.0f);
    reachesStop = true;
    if (avoiding) v = dir * v.Magnitude();
  }
  const Vector3 old = rt.position;
  Vector3 wanted = old + (v.SqrMagnitude() > 0 ? v.Normalized() : dir) * step;
  if (step > 0.0f) {
    if (!StepInsidePolygon(rt, wanted)) rt.corridor.movePosition(Arr3(wanted), query.get(), &filter);
    rt.position = FromArray(rt.corridor.getPos());
  }
  rt.velocity = (rt.position - old) / dt;

  // Remaining distance from the new place, along the same corners.
  float rest = rt.remaining - Vector3::Distance(old, corner);
  rt.remaining = std::max(0.0f, rest) + Vector3::Distance(rt.position, corner);

  if (reachesStop) {
    if (stopIsLink) {
      if (Distance2D(rt.position, corner) <= 0.05f) EnterLink(rt, corners.firstRef);
    } else {
      rt.velocity = Vector3::zero();
      rt.remaining = std::min(rt.remaining, std::max(a.stoppingDistance, 0.0f));
      if (rt.remaining <= kPathDone) {
        rt.hasPath = false;
        rt.remaining = 0.0f;
      }
    }
  }
  Turn(rt, dt);
}

bool NavMeshSystem::Impl::LoadGround(NavAgentRuntime& rt, dtPolyRef ref) const {
  NavAgentRuntime::Ground& g = rt.ground;
  g.ref = 0;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly))) return false;
  g.ref = ref;
  g.vertCount = poly->vertCount;
  for (int i = 0; i < g.vertCount; ++i) dtVcopy(&g.verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  // Level when every outline and detail vertex has one height: Detour's height on such a
  // polygon is that height wherever one asks. A negative zero is left to Detour, whose sums
  // would turn it positive.
  const float y = g.verts[1];
  bool level = poly->getType() == DT_POLYTYPE_GROUND && !(y == 0.0f && std::signbit(y));
  for (int i = 1; i < g.vertCount && level; ++i) level = g.verts[i * 3 + 1] == y;
  const dtPolyDetail& pd = tile->detailMeshes[poly - tile->polys];
  for (unsigned i = 0; i < pd.vertCount && level; ++i) level = tile->detailVerts[(pd.vertBase + i) * 3 + 1] == y;
  g.level = level;
  g.height = y;
  return true;
}

bool NavMeshSystem::Impl::StepInsidePolygon(NavAgentRuntime& rt, Vector3 wanted) {
  const dtPolyRef ref = rt.corridor.getFirstPoly();
  if (rt.ground.ref != ref && !LoadGround(rt, ref)) return false;
  const NavAgentRuntime::Ground& g = rt.ground;
  Arr3 to(wanted);
  if (!dtPointInPolygon(to, g.verts, g.vertCount)) return false;
  // What a surface move ending in its own polygon comes to: the corridor keeps its polygons and
  // the agent stands at the wanted point, lifted onto the polygon (or at its old height where
  // the polygon has none there). The corridor offers no setter for its position alone.
  float* pos = const_cast<float*>(rt.corridor.getPos());
  float h = pos[1];
  if (g.level)
    h = g.height;
  else
    query->getPolyHeight(ref, to, &h);
  pos[0] = to.v[0];
  pos[1] = h;
  pos[2] = to.v[2];
  return true;
}

void NavMeshSystem::Impl::EnterLink(NavAgentRuntime& rt, dtPolyRef link) {
  dtPolyRef refs[2];
  float start[3], end[3];
  rt.corners.valid = false;
  if (!rt.corridor.moveOverOffmeshConnection(link, refs, start, end, query.get())) {
    game.GetLog().Warning(
        fmt::format("NavMeshAgent on '{}' could not take an off-mesh link; planning again", AgentName(*rt.agent)));
    rt.corridor.reset(rt.corridor.getFirstPoly(), Arr3(rt.position));
    rt.hasPath = false;
    rt.pathPending = true;
    return;
  }
  rt.onLink = true;
  rt.linkStart = FromArray(start);
  rt.linkEnd = FromArray(end);
  rt.position = rt.linkStart;
  const dtOffMeshConnection* con = mesh->getOffMeshConnectionByRef(link);
  rt.linkUser = con ? con->userId : 0;
  rt.steeringTarget = rt.linkEnd;
  if (!rt.agent->autoTraverseOffMeshLink) rt.velocity = Vector3::zero();
}

void NavMeshSystem::Impl::Turn(NavAgentRuntime& rt, float dt) {
  NavMeshAgent& a = *rt.agent;
  if (!a.updateRotation) return;
  const Vector3 flat = Flat(rt.velocity);
  if (flat.SqrMagnitude() < 1e-6f) return;
  Transform* t = a.GetTransform();
  const Quaternion now = t->GetRotation();
  // Already facing this way, to a hundredth of a degree (and nothing else turned the body
  // since): nothing to do. A straight walk's velocity, taken from positions rounded to the
  // float grid, wobbles about its heading by more than a millionth of a radian.
  const Vector3 heading = flat.Normalized();
  if (rt.faced && Vector3::Cross(heading, rt.facing).SqrMagnitude() < kSameHeadingSq &&
      Vector3::Dot(heading, rt.facing) > 0 && SameBits(now, rt.facedRotation))
    return;
  const Quaternion goal = Quaternion::LookRotation(flat, Vector3::up());
  const float maxDegrees = std::max(a.angularSpeed, 0.0f) * dt;
  // Facing the last heading and the new one within half a turn's step of it: the turn reaches
  // the new heading, as RotateTowards would find measuring the angle.
  if (maxDegrees != rt.turnStep) {
    rt.turnStep = maxDegrees;
    rt.turnHalfStepCos = std::cos(0.5f * maxDegrees * Mathf::Deg2Rad);
  }
  const bool withinStep =
      rt.faced && SameBits(now, rt.facedRotation) && Vector3::Dot(heading, rt.facing) >= rt.turnHalfStepCos;
  if (withinStep) {
    t->SetRotation(goal);
  } else {
    // RotateTowards, measuring the angle once for the turn and for the test.
    const float angle = Quaternion::Angle(now, goal);
    rt.faced = angle <= maxDegrees;
    t->SetRotation(angle == 0.0f || maxDegrees >= angle ? goal
                                                        : Quaternion::SlerpUnclamped(now, goal, maxDegrees / angle));
  }
  rt.facing = heading;
  rt.facedRotation = t->GetRotation();
}

// ---------------------------------------------------------------------------------------------
// Avoidance

namespace {

// Agents steer around those they would come within kNearMargin of touching in this many seconds,
// going on as they go now.
constexpr float kNeighbourSeconds = 1.5f;
constexpr float kNearMargin = 0.5f;
constexpr int kMaxNeighbours = 6;
// Agents touching closer than this to one point are pushed apart along a fixed direction.
constexpr float kSamePoint = 1e-4f;

bool Avoids(const NavAgentRuntime& rt) {
  return rt.agent->obstacleAvoidanceType != ObstacleAvoidanceType::NoObstacleAvoidance;
}
// Standing on the mesh surface, so others can meet it.
bool OnSurface(const NavAgentRuntime& rt) { return rt.placed && !rt.onLink; }

// Detour's sampling patterns, coarse to fine, by quality.
dtObstacleAvoidanceParams AvoidanceParams(ObstacleAvoidanceType type) {
  dtObstacleAvoidanceParams p;
  p.velBias = 0.4f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  p.adaptiveDivs = 7;
  p.adaptiveRings = 3;
  p.adaptiveDepth = 3;
  switch (type) {
    case ObstacleAvoidanceType::LowQualityObstacleAvoidance:
      p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 1;
      break;
    case ObstacleAvoidanceType::MedQualityObstacleAvoidance:
      p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 2;
      break;
    case ObstacleAvoidanceType::GoodQualityObstacleAvoidance:
      p.adaptiveDivs = 7, p.adaptiveRings = 2, p.adaptiveDepth = 3;
      break;
    default:
      break;
  }
  return p;
}

}  // namespace

bool NavMeshSystem::Impl::FindNeighbours() {
  // Who may be met, packed for the pairwise test; none when no agent on its way avoids.
  meetable.clear();
  bool any = false;
  for (size_t i = 0; i < agents.size(); ++i) {
    NavAgentRuntime& rt = *agents[i];
    rt.slot = i;
    rt.neighbours.clear();
    if (!OnSurface(rt)) continue;
    const NavMeshAgent& a = *rt.agent;
    meetable.push_back({rt.position, Flat(rt.velocity), a.radius, a.height, &rt});
    any |= rt.hasPath && Avoids(rt);
  }
  if (!any) return false;
  bool crowded = false;
  for (const Meetable& me : meetable) {
    NavAgentRuntime& rt = *me.rt;
    if (!rt.hasPath || !Avoids(rt)) continue;
    const Vector3 wants = Flat(rt.desiredVelocity.SqrMagnitude() > 0.0f ? rt.desiredVelocity : rt.velocity);
    const float wantsSpeed = wants.Magnitude();
    for (const Meetable& other : meetable) {
      if (other.rt == &rt) continue;
      const Vector3 gap{other.position.x - me.position.x, 0.0f, other.position.z - me.position.z};
      const float reach = me.radius + other.radius + kNearMargin;
      // Out of reach even closing head-on at both speeds: not near.
      const float bound = reach + (wantsSpeed + other.speed) * kNeighbourSeconds;
      const float gapSq = gap.SqrMagnitude();
      if (gapSq >= bound * bound || std::fabs(other.position.y - me.position.y) >= std::max(me.height, other.height))
        continue;
      // Near when the two come within reach of touching in the next seconds, as they go now.
      const Vector3 closing = wants - other.velocity;
      const float closingSq = closing.SqrMagnitude();
      const float t =
          closingSq > 0.0f ? std::clamp(Vector3::Dot(gap, closing) / closingSq, 0.0f, kNeighbourSeconds) : 0.0f;
      if ((gap - closing * t).SqrMagnitude() >= reach * reach) continue;
      rt.neighbours.push_back(other.rt);
    }
    if (rt.neighbours.size() > static_cast<size_t>(kMaxNeighbours)) {
      auto nearer = [&](const NavAgentRuntime* x, const NavAgentRuntime* y) {
        return Flat(x->position - rt.position).SqrMagnitude() < Flat(y->position - rt.position).SqrMagnitude();
      };
      std::partial_sort(rt.neighbours.begin(), rt.neighbours.begin() + kMaxNeighbours, rt.neighbours.end(), nearer);
      rt.neighbours.resize(kMaxNeighbours);
    }
    crowded |= !rt.neighbours.empty();
  }
  return crowded;
}

Vector3 NavMeshSystem::Impl::Avoid(NavAgentRuntime& rt, Vector3 desired, float maxSpeed, float accel, float dt) {
  if (!avoidance) {
    avoidance.reset(dtAllocObstacleAvoidanceQuery());
    if (!avoidance || !avoidance->init(kMaxNeighbours, 0)) {
      avoidance.reset();
      return Vector3::MoveTowards(Flat(rt.velocity), desired, accel * dt);
    }
  }
  avoidance->reset();
  for (const NavAgentRuntime* n : rt.neighbours)
    avoidance->addCircle(Arr3(n->position), n->agent->radius, Arr3(Flat(n->velocity)), Arr3(Flat(n->desiredVelocity)));
  const dtObstacleAvoidanceParams params = AvoidanceParams(rt.agent->obstacleAvoidanceType);
  float chosen[3] = {desired.x, 0.0f, desired.z};
  avoidance->sampleVelocityAdaptive(Arr3(rt.position), rt.agent->radius, maxSpeed, Arr3(Flat(rt.velocity)),
                                    Arr3(desired), chosen, &params, nullptr);
  return Vector3::MoveTowards(Flat(rt.velocity), Flat(FromArray(chosen)), accel * dt);
}

void NavMeshSystem::Impl::Separate() {
  // Only an agent on its way gives way; one standing (arrived, stopped or without avoidance)
  // holds its ground.
  auto yields = [](const NavAgentRuntime& rt) {
    return OnSurface(rt) && Avoids(rt) && rt.desiredVelocity.SqrMagnitude() > 0.0f;
  };
  for (auto& held : agents) {
    NavAgentRuntime& rt = *held;
    if (!yields(rt)) continue;
    for (NavAgentRuntime* other : rt.neighbours) {
      if (!OnSurface(*other)) continue;
      const bool bothYield = yields(*other);
      if (bothYield && other->slot < rt.slot) continue;  // that pair was pushed from the other side
      const Vector3 d = Flat(rt.position - other->position);
      const float dist = d.Magnitude();
      const float overlap = rt.agent->radius + other->agent->radius - dist;
      if (overlap <= 0.0f) continue;
      const Vector3 away = dist > kSamePoint ? d / dist : (rt.slot < other->slot ? Vector3::right() : Vector3::left());
      float mine = 1.0f;
      if (bothYield) {
        const int pa = rt.agent->avoidancePriority, pb = other->agent->avoidancePriority;
        mine = pa == pb ? 0.5f : (pa > pb ? 1.0f : 0.0f);
      }
      if (mine > 0.0f) Push(rt, away * (overlap * mine));
      if (mine < 1.0f) Push(*other, away * (-overlap * (1.0f - mine)));
    }
  }
}

void NavMeshSystem::Impl::Push(NavAgentRuntime& rt, Vector3 by) {
  rt.corridor.movePosition(Arr3(rt.position + by), query.get(), &filter);
  rt.position = FromArray(rt.corridor.getPos());
  WriteTransform(rt, false);
}

}  // namespace bh
