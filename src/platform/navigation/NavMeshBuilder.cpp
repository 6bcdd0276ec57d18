/*
 * Turns triangles and convex solids into a tiled Detour mesh, saved as plain tile data that can be
 * loaded repeatedly. BuildNavMeshBlueprint clamps the settings, lays out the voxel grid, sorts
 * geometry into tiles, takes known tiles from the cache and builds the rest with Recast on worker
 * threads. The calling thread then assembles the tiles, adds off-mesh links in a second pass and
 * copies out the result, which InstantiateNavMesh loads into a fresh mesh. Workers share the job
 * read-only and each writes only the slots of the tiles it claimed, so the tile array needs no
 * lock.
 */
#include "platform/navigation/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace bh {
namespace {

// Recast reports problems through its context; keep the errors to hand them to the game log.
class CollectingContext final : public rcContext {
 public:
  // Passing true turns on logging and timers together; the timers are then switched off again.
  CollectingContext() : rcContext(true) { enableTimer(false); }
  std::vector<std::string> errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    // Copied by length, because the message buffer belongs to Recast and lasts only for this call.
    if (category == RC_LOG_ERROR) errors.emplace_back(msg, static_cast<size_t>(len));
  }
};

// One overload per Recast type lets RcPtr free each object with its matching function, so the many
// early returns while building a tile release everything.
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* m) const { rcFreePolyMesh(m); }
  void operator()(rcPolyMeshDetail* m) const { rcFreePolyMeshDetail(m); }
  void operator()(rcHeightfield* m) const { rcFreeHeightField(m); }
  void operator()(rcCompactHeightfield* m) const { rcFreeCompactHeightfield(m); }
  void operator()(rcContourSet* m) const { rcFreeContourSet(m); }
};
template <class T>
using RcPtr = std::unique_ptr<T, PolyMeshDeleter>;

}  // namespace

// The finished output of one tile. Both meshes are set or both are null; null means the tile had
// nothing walkable or a build step failed. Once shared it is const, so several builds can use it
// at once.
struct NavMeshTile {
  int tx = 0, ty = 0;
  RcPtr<rcPolyMesh> pmesh;
  RcPtr<rcPolyMeshDetail> dmesh;
  /// What Recast reported while building the tile (given again when the tile is reused).
  std::vector<std::string> errors;
};

namespace {

using TileOutput = NavMeshTile;

// What the workers read while building. Per-tile lists are indexed row by row as ty * tilesX + tx,
// and 'base' holds the bounds of the whole grid, which BuildTile narrows in its own copy.
struct Job {
  const NavMeshGeometry* geometry;
  rcConfig base;
  int tilesX, tilesY;
  float tileWorld;
  std::vector<std::vector<int>> tileTriangles;  // loose triangles overlapping each tile (with its border)
  std::vector<std::vector<int>> tileSolids;     // convex solids overlapping each tile
};

// Rasterises a convex solid filled: its triangles go into a scratch heightfield over the
// solid's footprint, and each column's lowest to highest surface becomes one span of the tile,
// with the area of the top surface.
bool RasterizeSolid(const Job& job, const NavMeshGeometry::Solid& solidRange, rcContext& ctx, const rcConfig& cfg,
                    rcHeightfield& tile) {
  const NavMeshGeometry& g = *job.geometry;
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  // Ranges count triangles while the index array holds three entries for each, hence the factor 3:
  // first triangle 10 with count 12 takes indices 30 to 65.
  std::vector<int> tris(g.triangles.begin() + solidRange.firstTriangle * 3,
                        g.triangles.begin() + (solidRange.firstTriangle + solidRange.triangleCount) * 3);
  for (int idx : tris)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::min(lo[k], g.vertices[idx * 3 + k]), hi[k] = std::max(hi[k], g.vertices[idx * 3 + k]);
  // The solid's cells, clipped to the tile's grid.
  const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - cfg.bmin[0]) / cfg.cs)));
  // Floor gives the cell holding the solid's edge: an edge 1.2 m past the grid's origin with 0.5 m
  // cells lies in cell 2.
  const int z0 = std::max(0, static_cast<int>(std::floor((lo[2] - cfg.bmin[2]) / cfg.cs)));
  const int x1 = std::min(cfg.width - 1, static_cast<int>(std::floor((hi[0] - cfg.bmin[0]) / cfg.cs)));
  const int z1 = std::min(cfg.height - 1, static_cast<int>(std::floor((hi[2] - cfg.bmin[2]) / cfg.cs)));
  // A solid outside the tile's grid is no failure; returning false would make BuildTile give up
  // the whole tile.
  if (x0 > x1 || z0 > z1) return true;
  const int w = x1 - x0 + 1, h = z1 - z0 + 1;
  // The scratch field keeps the tile's cell size, voxel height and vertical origin, so span
  // heights carry over unchanged and only x0 and z0 need adding to the columns.
  float bmin[3] = {cfg.bmin[0] + x0 * cfg.cs, cfg.bmin[1], cfg.bmin[2] + z0 * cfg.cs};
  float bmax[3] = {bmin[0] + w * cfg.cs, cfg.bmax[1], bmin[2] + h * cfg.cs};
  RcPtr<rcHeightfield> scratch(rcAllocHeightfield());
  if (!scratch || !rcCreateHeightfield(&ctx, *scratch, w, h, bmin, bmax, cfg.cs, cfg.ch)) return false;
  const int ntris = solidRange.triangleCount;
  // Area 0 means not walkable; the marking call changes only triangles within the slope limit.
  std::vector<unsigned char> areas(ntris, 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), g.VertexCount(), tris.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, g.vertices.data(), g.VertexCount(), tris.data(), areas.data(), ntris, *scratch,
                            cfg.walkableClimb))
    return false;
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      const rcSpan* sp = scratch->spans[x + z * w];
      if (!sp) continue;
      // Merges the column from its lowest span upward. Spans of 2 to 3 and 9 to 10 become one span
      // of 2 to 10 with the upper one's area, so no floor is found inside the solid. On equal tops
      // the later span's area wins.
      unsigned smin = sp->smin, smax = sp->smax, area = sp->area;
      for (; sp; sp = sp->next) {
        smin = std::min<unsigned>(smin, sp->smin);
        if (sp->smax >= smax) smax = sp->smax, area = sp->area;
      }
      if (!rcAddSpan(&ctx, tile, x0 + x, z0 + z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                     static_cast<unsigned char>(area), cfg.walkableClimb))
        return false;
    }
  return true;
}

// One tile: rasterise the triangles touching it (plus a border so the tiles join), filter,
// erode by the agent radius, split into regions and trace polygons.
void BuildTile(const Job& job, int tx, int ty, CollectingContext& ctx, TileOutput& out) {
  // Set before the first return, so even a tile without meshes knows its place.
  out.tx = tx;
  out.ty = ty;
  const std::vector<int>& triList = job.tileTriangles[ty * job.tilesX + tx];
  const std::vector<int>& solids = job.tileSolids[ty * job.tilesX + tx];
  if (triList.empty() && solids.empty()) return;
  rcConfig cfg = job.base;
  // The border is added on both sides: 64 cells with a border of 5 make a field of 74.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  float tbmin[3] = {job.base.bmin[0] + tx * job.tileWorld, job.base.bmin[1], job.base.bmin[2] + ty * job.tileWorld};
  float tbmax[3] = {job.base.bmin[0] + (tx + 1) * job.tileWorld, job.base.bmax[1],
                    job.base.bmin[2] + (ty + 1) * job.tileWorld};
  rcVcopy(cfg.bmin, tbmin);
  rcVcopy(cfg.bmax, tbmax);
  // The bounds grow by the same border as the cell counts, keeping cells aligned with the
  // neighbouring tiles. Height needs no border, since tiles divide only x and z.
  cfg.bmin[0] -= cfg.borderSize * cfg.cs;
  cfg.bmin[2] -= cfg.borderSize * cfg.cs;
  cfg.bmax[0] += cfg.borderSize * cfg.cs;
  cfg.bmax[2] += cfg.borderSize * cfg.cs;

  const NavMeshGeometry& g = *job.geometry;
  std::vector<int> tris;
  tris.reserve(triList.size() * 3);
  // Only the indices are copied; they still point into the shared vertex array, which is why the
  // full vertex list is passed to Recast.
  for (int t : triList) tris.insert(tris.end(), g.triangles.begin() + t * 3, g.triangles.begin() + t * 3 + 3);
  const int ntris = static_cast<int>(triList.size());
  std::vector<unsigned char> areas(ntris, 0);

  RcPtr<rcHeightfield> solid(rcAllocHeightfield());
  // Returning from here on leaves 'out' without meshes, which assembly treats as an empty tile;
  // any errors Recast logged stay in the context for the caller.
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return;
  // A tile may hold solids alone, with no loose triangles to rasterise.
  if (ntris > 0) {
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.vertices.data(), g.VertexCount(), tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.vertices.data(), g.VertexCount(), tris.data(), areas.data(), ntris, *solid,
                              cfg.walkableClimb))
      return;
  }
  // Solids go into the same heightfield as the loose triangles and before the filters, so headroom
  // and ledges are judged against both.
  for (int index : solids)
    if (!RasterizeSolid(job, g.solids[index], ctx, cfg, *solid)) return;
  // The order matters: this filter can make low obstacles walkable, while the next two only take
  // walkability away, so ledges and low ceilings have the last word.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return;
  // The compact field replaces the solid one, whose memory is released before the remaining steps.
  solid.reset();
  // Shrinks the walkable area by the agent's radius, so a path may run along the mesh edge without
  // the body entering a wall. It comes before the regions, which are formed from what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return;
  // rcBuildRegions reads this distance field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *chf)) return;
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return;

  RcPtr<rcContourSet> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return;
  // No contours means nothing walkable is left, an ordinary result that adds no error.
  if (cset->nconts == 0) return;
  RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return;
  RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return;
  if (pmesh->npolys == 0) return;
  // Recast lifts the detail surface one voxel above the span tops; put it back on them so
  // agents stand on the ground rather than a voxel above it.
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= cfg.ch;
  // Recast's walkable area id becomes area 0 for Detour, and each polygon gets the walk flag: a
  // Detour query filter rejects polygons that share no flag with it, so without this none could be
  // found.
  for (int i = 0; i < pmesh->npolys; ++i) {
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    pmesh->flags[i] = kNavPolyWalk;
  }
  // Handed over only after the last step has succeeded, so the tile gets both meshes or neither.
  out.pmesh = std::move(pmesh);
  out.dmesh = std::move(dmesh);
}

// Cores this process may run on (its affinity mask), at least 1: more threads than that only
// take turns.
unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  // If the mask cannot be read, the hardware count below is used; that may be 0 when unknown,
  // hence its minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Rounds the size up to whole words and zero-fills the tail, so equal data gives equal words: 5
// bytes take 2 words.
void AppendWords(std::vector<uint32_t>& out, const void* data, size_t bytes) {
  const size_t at = out.size();
  out.resize(at + (bytes + 3) / 4, 0);
  std::memcpy(out.data() + at, data, bytes);
}

// Everything BuildTile reads for one tile, as words: the grid and settings, then the points of
// its loose triangles and of its solids, in order.
std::vector<uint32_t> TileKey(const Job& job, int tx, int ty) {
  std::vector<uint32_t> key;
  const int at = ty * job.tilesX + tx;
  // The two counts go in front, so loose triangles cannot be confused with those of solids further
  // on.
  const int header[] = {tx, ty, static_cast<int>(job.tileTriangles[at].size()),
                        static_cast<int>(job.tileSolids[at].size())};
  AppendWords(key, header, sizeof header);
  // Taken as raw bytes of a struct that was zeroed before filling. It includes the bounds of the
  // whole grid, so geometry that moves those bounds changes the key of every tile.
  AppendWords(key, &job.base, sizeof job.base);
  AppendWords(key, &job.tileWorld, sizeof job.tileWorld);
  const NavMeshGeometry& g = *job.geometry;
  auto addTriangle = [&](int t) {
    // Points are stored rather than indices, so a tile still matches when vertices or triangles
    // elsewhere in the geometry shift its numbering.
    for (int k = 0; k < 3; ++k) AppendWords(key, &g.vertices[g.triangles[t * 3 + k] * 3], 3 * sizeof(float));
  };
  for (int t : job.tileTriangles[at]) addTriangle(t);
  for (int index : job.tileSolids[at]) {
    const NavMeshGeometry::Solid& solid = g.solids[index];
    // Keeps solids apart: the same triangles split into other solids would be filled differently.
    key.push_back(static_cast<uint32_t>(solid.triangleCount));
    for (int t = solid.firstTriangle; t < solid.firstTriangle + solid.triangleCount; ++t) addTriangle(t);
  }
  return key;
}

// Off-mesh links as the parallel arrays Detour takes: one entry per link in each, except 'verts',
// which holds six floats, start then end.
struct LinkArrays {
  std::vector<float> verts, radii;
  std::vector<unsigned short> flags;
  std::vector<unsigned char> areas, dirs;
  std::vector<unsigned int> ids;
  int Count() const { return static_cast<int>(radii.size()); }
};

// Packs a tile's meshes, and the links if there are any, into one Detour data block. On success
// the caller owns the block and passes it to AddTile.
bool CreateTileData(const TileOutput& t, const rcConfig& cfg, const NavMeshBuildSettings& s, const LinkArrays& links,
                    unsigned char** data, int* size) {
  dtNavMeshCreateParams p;
  // Fields not set below must be zero, such as the link pointers and their count when there are no
  // links.
  std::memset(&p, 0, sizeof p);
  p.verts = t.pmesh->verts;
  p.vertCount = t.pmesh->nverts;
  p.polys = t.pmesh->polys;
  p.polyAreas = t.pmesh->areas;
  p.polyFlags = t.pmesh->flags;
  p.polyCount = t.pmesh->npolys;
  p.nvp = t.pmesh->nvp;
  p.detailMeshes = t.dmesh->meshes;
  p.detailVerts = t.dmesh->verts;
  p.detailVertsCount = t.dmesh->nverts;
  p.detailTris = t.dmesh->tris;
  p.detailTriCount = t.dmesh->ntris;
  // The whole link list can be passed for any tile, since Detour stores in a tile only the links
  // that start there.
  if (links.Count() > 0) {
    p.offMeshConVerts = links.verts.data();
    p.offMeshConRad = links.radii.data();
    p.offMeshConFlags = links.flags.data();
    p.offMeshConAreas = links.areas.data();
    p.offMeshConDir = links.dirs.data();
    p.offMeshConUserID = links.ids.data();
    p.offMeshConCount = links.Count();
  }
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = t.tx;
  p.tileY = t.ty;
  p.tileLayer = 0;
  rcVcopy(p.bmin, t.pmesh->bmin);
  rcVcopy(p.bmax, t.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  // The bounding volume tree lets queries find polygons near a point without scanning the whole
  // tile.
  p.buildBvTree = true;
  return dtCreateNavMeshData(&p, data, size);
}

bool AddTile(dtNavMesh& mesh, unsigned char* data, int size) {
  // The flag gives the buffer to the mesh, which frees it with the tile. A failed add leaves it
  // with us, so it is freed here; either way the caller must not free it.
  if (dtStatusFailed(mesh.addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    return false;
  }
  return true;
}

float ClampSetting(float v, float lo, float hi, const char* name, std::vector<std::string>& problems) {
  // Written as a negated test so that NaN, which fails every comparison, counts as out of range.
  // It becomes the lower bound, since clamping NaN would return NaN. A cellSize of 0.001 becomes
  // 0.01 and is reported.
  if (!(v >= lo && v <= hi)) {
    float c = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    problems.push_back(
        fmt::format("navigation settings: {} = {} is out of range [{}, {}]; using {}", name, v, lo, hi, c));
    return c;
  }
  return v;
}

// Voxels a mesh may span along any axis, and tiles in all: a tile reference keeps 22 bits for
// the tile and its polygons, of which the tiles take at most kMaxTileBits.
constexpr double kMaxGridVoxels = 1 << 20;
// 14 bits allow 16384 tiles, and leave at least 8 bits, or 256 polygons, for each tile.
constexpr int kMaxTileBits = 14;

// Copies of the finished tiles' data: Detour rebuilds a tile's links from its data when the tile
// is added, so data saved after building loads into a new mesh as it was.
void SaveTiles(const dtNavMesh& mesh, NavMeshBlueprint& out) {
  // Walks every slot the mesh has, as used ones need not be contiguous; slots without a tile are
  // skipped.
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    if (!tile || !tile->header || !tile->data) continue;
    out.tileData.emplace_back(tile->data, tile->data + tile->dataSize);
  }
}

}  // namespace

// Mixes one word at a time, so order matters, and relies on unsigned wraparound. Different inputs
// can share a hash, which is why both caches compare the full words too.
uint64_t HashWords(const std::vector<uint32_t>& words) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t w : words) {
    h ^= w;
    h *= 0x100000001b3ull;
  }
  return h;
}

NavMeshTileCache::NavMeshTileCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

std::shared_ptr<const NavMeshTile> NavMeshTileCache::Find(uint64_t hash, const std::vector<uint32_t>& key) {
  std::lock_guard lock(mutex_);
  // Several keys may share a hash, so each candidate's words are compared before it counts as a
  // hit.
  for (auto [it, end] = byHash_.equal_range(hash); it != end; ++it)
    if (it->second->key == key) {
      // Moves the entry to the front as the most recently used. Splicing keeps list iterators
      // valid, so the one stored in byHash_ needs no update.
      entries_.splice(entries_.begin(), entries_, it->second);
      return entries_.front().tile;
    }
  return nullptr;
}

void NavMeshTileCache::Store(uint64_t hash, std::vector<uint32_t> key, std::shared_ptr<const NavMeshTile> tile) {
  std::lock_guard lock(mutex_);
  for (auto [it, end] = byHash_.equal_range(hash); it != end; ++it)
    if (it->second->key == key) return;  // another build made it meanwhile
  // The entry enters the list first because the index stores an iterator to it.
  entries_.push_front({hash, std::move(key), std::move(tile)});
  byHash_.emplace(hash, entries_.begin());
  if (entries_.size() <= capacity_) return;
  const auto last = std::prev(entries_.end());
  // The index entry must go before the list node it points to. It is matched by iterator, as a
  // hash alone could remove another tile's entry.
  for (auto [it, end] = byHash_.equal_range(last->hash); it != end; ++it)
    if (it->second == last) {
      byHash_.erase(it);
      break;
    }
  entries_.pop_back();
}

size_t NavMeshTileCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void NavMeshTileCache::Clear() {
  std::lock_guard lock(mutex_);
  // Both containers are emptied under one lock, so no lookup can meet an iterator to a removed
  // entry.
  byHash_.clear();
  entries_.clear();
}

NavMeshBuildStatus NavMeshTileGrid(const float bmin[3], const float bmax[3], float cellSize, int tileSize, int& tilesX,
                                   int& tilesY) {
  // A refused grid leaves both counts at 0.
  tilesX = tilesY = 0;
  // The negated test also refuses a NaN cell size.
  if (!(cellSize > 0.0f) || tileSize <= 0) return NavMeshBuildStatus::TooLarge;
  for (int k = 0; k < 3; ++k) {
    // Worked out in double, where the difference of two large floats cannot overflow. Height is
    // checked along with x and z: with 0.1 m cells, each axis may span about 104,857 m.
    const double voxels = (static_cast<double>(bmax[k]) - static_cast<double>(bmin[k])) / cellSize;
    if (!std::isfinite(bmin[k]) || !std::isfinite(bmax[k]) || !(voxels <= kMaxGridVoxels))
      return NavMeshBuildStatus::TooLarge;
  }
  // As rcCalcGridSize rounds, in bounded integers.
  const int gw = static_cast<int>((static_cast<double>(bmax[0]) - bmin[0]) / cellSize + 0.5);
  const int gh = static_cast<int>((static_cast<double>(bmax[2]) - bmin[2]) / cellSize + 0.5);
  // Rounds up so a partly filled tile counts: 130 cells in tiles of 64 make 3. The product needs
  // 64 bits, since a tile size of 1 could give 2^40 tiles.
  const int64_t tx = (gw + tileSize - 1) / tileSize, ty = (gh + tileSize - 1) / tileSize;
  if (tx * ty > (int64_t{1} << kMaxTileBits)) return NavMeshBuildStatus::TooLarge;
  tilesX = static_cast<int>(tx);
  tilesY = static_cast<int>(ty);
  return NavMeshBuildStatus::Built;
}

std::shared_ptr<const NavMeshBlueprint> BuildNavMeshBlueprint(const NavMeshGeometry& geometry,
                                                              const NavMeshBuildSettings& input,
                                                              const std::vector<NavMeshLinkInput>& links, int threads,
                                                              NavMeshTileCache* tileCache) {
  // Each return hands back this object, so the caller gets the problems found so far even when the
  // build stops early.
  auto made = std::make_shared<NavMeshBlueprint>();
  NavMeshBlueprint& result = *made;
  auto& problems = result.problems;
  NavMeshBuildSettings s = input;
  s.agentRadius = ClampSetting(s.agentRadius, 0.01f, 50.0f, "agentRadius", problems);
  s.agentHeight = ClampSetting(s.agentHeight, 0.05f, 100.0f, "agentHeight", problems);
  s.agentMaxClimb = ClampSetting(s.agentMaxClimb, 0.0f, 100.0f, "agentMaxClimb", problems);
  s.agentMaxSlope = ClampSetting(s.agentMaxSlope, 0.0f, 90.0f, "agentMaxSlope", problems);
  s.cellSize = ClampSetting(s.cellSize, 0.01f, 10.0f, "cellSize", problems);
  s.cellHeight = ClampSetting(s.cellHeight, 0.01f, 10.0f, "cellHeight", problems);
  s.minRegionArea = ClampSetting(s.minRegionArea, 0.0f, 1e6f, "minRegionArea", problems);
  s.tileSize = static_cast<int>(ClampSetting(static_cast<float>(s.tileSize), 16.0f, 1024.0f, "tileSize", problems));
  // Keeps the blueprint's initial status, so empty input differs from geometry on which no agent
  // can walk.
  if (geometry.Empty()) return made;
  // Stands until a tile has been added or an error replaces it.
  result.status = NavMeshBuildStatus::NothingWalkable;

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Agent sizes in whole voxels; a size that is a multiple of the voxel (0.5 m at 1/6 m) must
  // not gain a voxel from rounding error.
  constexpr float kSlack = 1e-3f;
  // Height rounds up and climb rounds down, so the mesh asks no more of the agent than its
  // settings allow: with 0.15 m voxels, a 2 m agent needs 14 voxels of headroom, and a 0.4 m climb
  // counts as 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch - kSlack));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch + kSlack));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs - kSlack));
  // 12 m expressed in cells, which is 48 at a cell size of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Square metres divided by the area of a cell: at 0.25 m cells, 2 square metres are 32 cells and
  // the 20 of the next line are 320.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = std::max(cfg.minRegionArea, static_cast<int>(20.0f / (cfg.cs * cfg.cs)));
  // The most vertices Detour accepts in a polygon; a larger value would make creating the tile
  // data fail.
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSize;
  // Erosion eats inward from the edge of the field. With a border wider than the agent's radius it
  // stays outside the tile proper, so neighbouring tiles still meet.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(geometry.vertices.data(), geometry.VertexCount(), cfg.bmin, cfg.bmax);
  // Start the voxel columns a hair less than one voxel below the lowest point: a surface that
  // lies whole voxels above it (as authored levels mostly do) then tops its voxel exactly,
  // instead of rounding up into the next one and lifting the mesh a voxel off the ground.
  cfg.bmin[1] -= cfg.ch * (1.0f - 1e-3f);
  // Room above the highest surface for the agents standing on it.
  cfg.bmax[1] += s.agentHeight;

  Job job;
  job.geometry = &geometry;
  // Checked before anything is sized by the tile count, so a stray far-off vertex is reported
  // instead of causing a huge allocation.
  if (NavMeshTileGrid(cfg.bmin, cfg.bmax, cfg.cs, cfg.tileSize, job.tilesX, job.tilesY) != NavMeshBuildStatus::Built) {
    problems.push_back(
        fmt::format("navigation build: the geometry spans ({}, {}, {}) to ({}, {}, {}), more voxels or "
                    "tiles than a mesh can address; raise tileSize or cellSize, or mend the scale",
                    cfg.bmin[0], cfg.bmin[1], cfg.bmin[2], cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]));
    result.status = NavMeshBuildStatus::TooLarge;
    return made;
  }
  job.tileWorld = cfg.tileSize * cfg.cs;
  const unsigned tileCount = static_cast<unsigned>(job.tilesX) * static_cast<unsigned>(job.tilesY);
  // Bits needed to number the tiles, after rounding up to a power of two: 5 tiles round to 8,
  // giving 3 bits.
  const int tileBits = std::bit_width(std::bit_ceil(std::max(tileCount, 1u))) - 1;
  // Copied once the configuration is complete, because tile keys and workers read only this copy.
  job.base = cfg;

  // Bucket loose triangles and solids into the tiles their footprint (grown by the border) touches.
  job.tileTriangles.resize(tileCount);
  job.tileSolids.resize(tileCount);
  const float border = cfg.borderSize * cfg.cs;
  // Calls 'add' with the index of each tile under a run of triangles, taking their joint bounds,
  // so a solid reaches all its tiles whole.
  auto forTilesUnder = [&](int firstTriangle, int count, auto&& add) {
    float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (int t = firstTriangle; t < firstTriangle + count; ++t)
      for (int k = 0; k < 3; ++k) {
        const float* v = &geometry.vertices[geometry.triangles[t * 3 + k] * 3];
        // Slot 0 holds x and slot 1 holds z; height plays no part in choosing tiles.
        lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
        lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
      }
    // With 16 m tiles and a 1.25 m border, a triangle spanning 16.5 to 17 m from the origin gives
    // tiles 0 and 1: it lies in tile 1 but reaches into the border of tile 0.
    const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - border - cfg.bmin[0]) / job.tileWorld)));
    const int x1 =
        std::min(job.tilesX - 1, static_cast<int>(std::floor((hi[0] + border - cfg.bmin[0]) / job.tileWorld)));
    const int y0 = std::max(0, static_cast<int>(std::floor((lo[1] - border - cfg.bmin[2]) / job.tileWorld)));
    const int y1 =
        std::min(job.tilesY - 1, static_cast<int>(std::floor((hi[1] + border - cfg.bmin[2]) / job.tileWorld)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) add(y * job.tilesX + x);
  };
  // Marks triangles that belong to a solid, so they are filled once as a volume and not rasterised
  // again as a loose shell.
  std::vector<char> inSolid(geometry.TriangleCount(), 0);
  for (size_t i = 0; i < geometry.solids.size(); ++i) {
    const NavMeshGeometry::Solid& sol = geometry.solids[i];
    std::fill(inSolid.begin() + sol.firstTriangle, inSolid.begin() + sol.firstTriangle + sol.triangleCount, 1);
    forTilesUnder(sol.firstTriangle, sol.triangleCount,
                  [&](int tile) { job.tileSolids[tile].push_back(static_cast<int>(i)); });
  }
  for (int t = 0; t < geometry.TriangleCount(); ++t)
    if (!inSolid[t]) forTilesUnder(t, 1, [&](int tile) { job.tileTriangles[tile].push_back(t); });

  // Tiles the cache holds are taken on this thread; only the rest are built, on as many threads
  // as there are tiles to build and cores this process may run on.
  std::vector<std::shared_ptr<const TileOutput>> tiles(tileCount);
  // A tile still to be built, with its key and hash kept so that storing it need not work them out
  // again.
  struct Pending {
    unsigned index;
    uint64_t hash;
    std::vector<uint32_t> key;
  };
  std::vector<Pending> pending;
  for (unsigned i = 0; i < tileCount; ++i) {
    // Tiles without geometry keep a null pointer, and later loops skip them.
    if (job.tileTriangles[i].empty() && job.tileSolids[i].empty()) continue;
    Pending p{i, 0, {}};
    if (tileCache) {
      p.key = TileKey(job, static_cast<int>(i % job.tilesX), static_cast<int>(i / job.tilesX));
      p.hash = HashWords(p.key);
      // A hit fills the slot straight away, and the tile never reaches the pending list.
      if ((tiles[i] = tileCache->Find(p.hash, p.key))) continue;
    }
    pending.push_back(std::move(p));
  }
  const unsigned toBuild = static_cast<unsigned>(pending.size());
  unsigned workers = threads > 0 ? static_cast<unsigned>(threads) : UsableCores();
  // With every tile cached this is 0; work() then runs once and finds nothing to do.
  workers = std::min(workers, toBuild);
  // The shared counter hands each pending index to exactly one thread, so slow tiles do not hold
  // up the others.
  std::atomic<unsigned> next{0};
  auto work = [&] {
    // One context per worker, since its error list has no lock.
    CollectingContext ctx;
    for (unsigned n; (n = next.fetch_add(1)) < toBuild;) {
      Pending& p = pending[n];
      auto tile = std::make_shared<TileOutput>();
      // The list was moved from after the previous tile, so it is reset to a known empty state.
      ctx.errors.clear();
      BuildTile(job, static_cast<int>(p.index % job.tilesX), static_cast<int>(p.index / job.tilesX), ctx, *tile);
      tile->errors = std::move(ctx.errors);
      // The cache shares the pointer, so this comes before it is moved into its slot. The key is
      // given away, as nothing needs it afterwards.
      if (tileCache) tileCache->Store(p.hash, std::move(p.key), tile);
      tiles[p.index] = std::move(tile);
    }
  };
  if (workers <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too.
    for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    // The slots may be read only after the joins, which make the workers' writes visible here.
    for (auto& t : pool) t.join();
  }
  // Gathered in tile order, so messages do not depend on thread timing; reused tiles repeat
  // theirs.
  for (const auto& t : tiles)
    if (t)
      for (const std::string& e : t->errors) problems.push_back("navigation build: " + e);

  dtNavMesh* mesh = dtAllocNavMesh();
  // Frees the working mesh on every return; the blueprint keeps copies of the tile data, not the
  // mesh.
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> owner(mesh, dtFreeNavMesh);
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof params);
  rcVcopy(params.orig, cfg.bmin);
  params.tileWidth = job.tileWorld;
  params.tileHeight = job.tileWorld;
  // Shares out the 22 bits of a reference: 3 tile bits give 8 tiles of up to 524288 polygons.
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << (22 - tileBits);
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    problems.push_back("navigation build: could not create the mesh");
    result.status = NavMeshBuildStatus::Failed;
    return made;
  }
  const LinkArrays noLinks;
  int tilesAdded = 0;
  for (const auto& tile : tiles) {
    if (!tile || !tile->pmesh) continue;
    const TileOutput& t = *tile;
    unsigned char* data = nullptr;
    int size = 0;
    // AddTile runs only if the data was made, and frees it on failure, so skipping the tile leaks
    // nothing.
    if (!CreateTileData(t, cfg, s, noLinks, &data, &size) || !AddTile(*mesh, data, size)) {
      problems.push_back(fmt::format("navigation build: tile ({}, {}) could not be added", t.tx, t.ty));
      continue;
    }
    ++tilesAdded;
    result.polygons += t.pmesh->npolys;
  }
  if (tilesAdded == 0) return made;

  if (!links.empty()) {
    // Links are attached in a second pass: their ends are first moved onto the finished surface
    // (authored points sit a little above or below it), then the tiles holding link starts are
    // made again with the links in them.
    dtNavMeshQuery query;
    // 64 search nodes are plenty, as the query only looks up nearest polygons and finds no paths.
    query.init(mesh, 64);
    dtQueryFilter filter;
    LinkArrays arrays;
    std::vector<char> relink(tileCount, 0);
    for (const NavMeshLinkInput& l : links) {
      // The search reaches at least one cell sideways, so a link with radius 0 can still find the
      // surface.
      const float r = std::max(l.radius, cfg.cs);
      const float ext[3] = {r, std::max(s.agentHeight, s.agentMaxClimb), r};
      float ends[2][3];
      bool ok = true;
      const Vector3 points[2] = {l.start, l.end};
      for (int k = 0; k < 2 && ok; ++k) {
        const float p[3] = {points[k].x, points[k].y, points[k].z};
        dtPolyRef ref = 0;
        // A search that finds nothing still reports success with a reference of 0, so both are
        // tested. The point found on the surface lands in ends[k].
        ok = dtStatusSucceed(query.findNearestPoly(p, ext, &filter, &ref, ends[k])) && ref != 0;
      }
      if (!ok) {
        problems.push_back(
            fmt::format("navigation build: off-mesh link ({}, {}, {}) -> ({}, {}, {}) has an end "
                        "farther than {} from the mesh; skipped",
                        l.start.x, l.start.y, l.start.z, l.end.x, l.end.y, l.end.z, r));
        continue;
      }
      arrays.verts.insert(arrays.verts.end(), ends[0], ends[0] + 3);
      arrays.verts.insert(arrays.verts.end(), ends[1], ends[1] + 3);
      arrays.radii.push_back(r);
      arrays.flags.push_back(kNavPolyLink);
      arrays.areas.push_back(0);
      // Without the flag, the link can be crossed only from start to end.
      arrays.dirs.push_back(l.biDirectional ? DT_OFFMESH_CON_BIDIR : 0);
      arrays.ids.push_back(l.userId);
      int tx = 0, ty = 0;
      // Only the start's tile is marked, since that is where Detour stores the link. The bounds
      // check keeps the index inside 'relink'.
      mesh->calcTileLoc(ends[0], &tx, &ty);
      if (tx >= 0 && ty >= 0 && tx < job.tilesX && ty < job.tilesY) relink[ty * job.tilesX + tx] = 1;
    }
    for (unsigned i = 0; i < tileCount; ++i) {
      if (!relink[i] || !tiles[i] || !tiles[i]->pmesh) continue;
      const TileOutput& t = *tiles[i];
      unsigned char* data = nullptr;
      int size = 0;
      // The new data is made before the old tile is removed, so if this fails the tile stays in
      // place without its links.
      if (!CreateTileData(t, cfg, s, arrays, &data, &size)) continue;
      mesh->removeTile(mesh->getTileRefAt(t.tx, t.ty, 0), nullptr, nullptr);
      if (!AddTile(*mesh, data, size)) {
        problems.push_back(
            fmt::format("navigation build: tile ({}, {}) could not be re-added with its links", t.tx, t.ty));
        // The tile is gone from the mesh, so its share of the totals is taken back.
        --tilesAdded;
        result.polygons -= t.pmesh->npolys;
      }
    }
    // A link is usable when Detour joined both of its ends to the surface.
    const dtNavMesh* built = mesh;
    for (int i = 0; i < built->getMaxTiles(); ++i) {
      const dtMeshTile* tile = built->getTile(i);
      if (!tile || !tile->header) continue;
      for (int c = 0; c < tile->header->offMeshConCount; ++c) {
        const dtOffMeshConnection& con = tile->offMeshCons[c];
        const dtPoly& poly = tile->polys[con.poly];
        bool startJoined = false, endJoined = false;
        // Walks the connections of the link's own polygon: edge 0 is its start and edge 1 its end.
        for (unsigned k = poly.firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
          startJoined |= tile->links[k].edge == 0;
          endJoined |= tile->links[k].edge == 1;
        }
        if (startJoined && endJoined) {
          ++result.linksAttached;
        } else {
          // If neither end was joined, the message names the start.
          problems.push_back(
              fmt::format("navigation build: off-mesh link starting at ({}, {}, {}) could not be joined "
                          "to the mesh at its {}",
                          con.pos[0], con.pos[1], con.pos[2], startJoined ? "end" : "start"));
        }
      }
    }
  }
  // Checked again, because re-adding tiles with links may have lost the last one.
  if (tilesAdded == 0) return made;
  // Saved with the tiles because a new mesh must be set up with the same origin, tile size and
  // limits for the data to fit.
  rcVcopy(result.origin, params.orig);
  result.tileWorld = params.tileWidth;
  result.maxTiles = params.maxTiles;
  result.maxPolys = params.maxPolys;
  // Taken after the link pass, so the saved data includes the links.
  SaveTiles(*mesh, result);
  result.status = NavMeshBuildStatus::Built;
  return made;
}

// Builds a separate mesh from a blueprint, or returns null if there is nothing to load or a step
// fails. The blueprint is only read, so one can serve many meshes.
dtNavMesh* InstantiateNavMesh(const NavMeshBlueprint& blueprint) {
  if (blueprint.status != NavMeshBuildStatus::Built || blueprint.tileData.empty()) return nullptr;
  std::unique_ptr<dtNavMesh, void (*)(dtNavMesh*)> mesh(dtAllocNavMesh(), dtFreeNavMesh);
  dtNavMeshParams params;
  std::memset(&params, 0, sizeof params);
  rcVcopy(params.orig, blueprint.origin);
  params.tileWidth = params.tileHeight = blueprint.tileWorld;
  params.maxTiles = blueprint.maxTiles;
  params.maxPolys = blueprint.maxPolys;
  if (!mesh || dtStatusFailed(mesh->init(&params))) return nullptr;
  for (const std::vector<unsigned char>& tile : blueprint.tileData) {
    // Detour writes into tile data when linking it, so each mesh needs its own copy. It must come
    // from dtAlloc, as the mesh will free it with dtFree.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, tile.data(), tile.size());
    // AddTile has freed the refused buffer, and the owning pointer frees the mesh with the tiles
    // added so far.
    if (!AddTile(*mesh, data, static_cast<int>(tile.size()))) return nullptr;
  }
  // The caller now owns the mesh and must free it with dtFreeNavMesh.
  return mesh.release();
}

}  // namespace bh
