/*
 * Looks up finished blueprints by the exact words of their inputs and builds on a miss. Get turns
 * the inputs into a key, searches the list under the lock, and otherwise builds unlocked before
 * storing the result at the front. The list order is the eviction order, and the mutex guards only
 * the list, as the tile cache locks for itself.
 */
#include "platform/navigation/NavMeshBuildCache.h"

#include <algorithm>
#include <cstring>

namespace bh {
namespace {

template <class T>
void Append(std::vector<uint32_t>& out, const T& value) {
  static_assert(sizeof(T) % 4 == 0);
  const size_t at = out.size();
  out.resize(at + sizeof(T) / 4);
  std::memcpy(out.data() + at, &value, sizeof(T));
}

}  // namespace

// A capacity of 0 becomes 1, so the blueprint Get has just stored is not evicted at once.
NavMeshBuildCache::NavMeshBuildCache(size_t capacity, size_t tileCapacity)
    : capacity_(std::max<size_t>(capacity, 1)), tiles_(tileCapacity) {}

NavMeshBuildCache& NavMeshBuildCache::Shared() {
  // Constructed on the first call; the language makes that initialisation thread-safe.
  static NavMeshBuildCache cache;
  return cache;
}

NavMeshBuildCache::Key NavMeshBuildCache::MakeKey(const NavMeshGeometry& geometry, const NavMeshBuildSettings& s,
                                                  const std::vector<NavMeshLinkInput>& links) {
  // Compared bit for bit, so NaNs and negative zeros key as they are; the sizes of the runs go
  // first, so no two different inputs give the same words.
  Key key;
  std::vector<uint32_t>& w = key.words;
  // Room for the 13 leading words, and 9 words for each link: two points of 3, then direction,
  // radius and id.
  w.reserve(16 + geometry.vertices.size() + geometry.triangles.size() + geometry.solids.size() * 2 + links.size() * 9);
  for (float f :
       {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight, s.minRegionArea})
    Append(w, f);
  for (int i : {s.tileSize, s.includeLayers, static_cast<int>(geometry.vertices.size()),
                static_cast<int>(geometry.triangles.size()), static_cast<int>(geometry.solids.size()),
                static_cast<int>(links.size())})
    Append(w, i);
  for (float f : geometry.vertices) Append(w, f);
  for (int i : geometry.triangles) Append(w, i);
  for (const NavMeshGeometry::Solid& solid : geometry.solids) Append(w, solid);
  for (const NavMeshLinkInput& l : links) {
    Append(w, l.start);
    Append(w, l.end);
    // Widened to a whole word, since Append accepts only sizes that are multiples of four bytes.
    Append(w, static_cast<uint32_t>(l.biDirectional));
    Append(w, l.radius);
    Append(w, l.userId);
  }
  key.hash = HashWords(w);
  return key;
}

std::shared_ptr<const NavMeshBlueprint> NavMeshBuildCache::Get(const NavMeshGeometry& geometry,
                                                               const NavMeshBuildSettings& settings,
                                                               const std::vector<NavMeshLinkInput>& links, int threads,
                                                               bool& hit) {
  Key key = MakeKey(geometry, settings, links);
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (it != entries_.end()) {
      // Splicing relinks the node without copying it, so 'it' stays valid for the return below.
      entries_.splice(entries_.begin(), entries_, it);
      hit = true;
      return it->blueprint;
    }
  }
  // Built outside the lock: other games go on using the cache meanwhile (two that miss on the
  // same inputs at once both build, and the later one is kept).
  hit = false;
  // A changed level misses here but can still reuse its unchanged tiles through tiles_.
  std::shared_ptr<const NavMeshBlueprint> made = BuildNavMeshBlueprint(geometry, settings, links, threads, &tiles_);
  std::lock_guard lock(mutex_);
  // Drops an entry another thread stored for this key meanwhile; it must run before the key is
  // moved from.
  std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
  entries_.push_front({std::move(key), made});
  if (entries_.size() > capacity_) entries_.pop_back();
  return made;
}

// Blueprints already handed out stay alive through their shared pointers.
void NavMeshBuildCache::Clear() {
  {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  tiles_.Clear();
}

size_t NavMeshBuildCache::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace bh
