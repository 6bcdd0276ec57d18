/*
 * Keeps finished navigation blueprints in a list ordered by last use, each found by the exact
 * words of its build inputs. Get turns the inputs into a key, returns the kept blueprint on a
 * match, and otherwise builds one with the help of the tile cache and hands it to Keep. Serialize
 * and Preload carry the same entries through a byte record, Preload ending in Keep as well. One
 * mutex guards the list and is released during builds; the tile cache has its own.
 */
#include "platform/navigation/NavMeshBuildCache.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace bh {
namespace {

// Copies the bits of a value to the end of the key as whole words. The assert rejects types whose
// size is not a multiple of four bytes, such as a bare bool.
template <class T>
void Append(std::vector<uint32_t>& out, const T& value) {
  static_assert(sizeof(T) % 4 == 0);
  const size_t at = out.size();
  out.resize(at + sizeof(T) / 4);
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// Starts a record of kept blueprints; a record of another layout is refused whole.
constexpr uint32_t kRecordMagic = 0x31564e42;  // "BNV1"

// Values go out in the machine's own byte order, without padding between them; runs carry a 32-bit
// byte length in front.
struct Writer {
  std::vector<uint8_t> bytes;
  template <class T>
  void Put(const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void Bytes(const void* data, size_t size) {
    Put(static_cast<uint32_t>(size));
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  void Words(const std::vector<uint32_t>& words) { Bytes(words.data(), words.size() * sizeof(uint32_t)); }
};

// Each read checks the bytes left before touching them and reports false when they run short. 'at'
// never passes 'size', so 'size - at' cannot wrap, whatever length the record claims.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  template <class T>
  bool Get(T& value) {
    if (size - at < sizeof(T)) return false;
    std::memcpy(&value, data + at, sizeof(T));
    at += sizeof(T);
    return true;
  }
  // A run of bytes after its length, as Writer::Bytes put it.
  bool Run(const uint8_t*& run, uint32_t& length) {
    if (!Get(length) || size - at < length) return false;
    run = data + at;
    at += length;
    return true;
  }
  bool Blob(std::vector<unsigned char>& out) {
    const uint8_t* run = nullptr;
    uint32_t length = 0;
    if (!Run(run, length)) return false;
    out.assign(run, run + length);
    return true;
  }
  bool String(std::string& out) {
    const uint8_t* run = nullptr;
    uint32_t length = 0;
    if (!Run(run, length)) return false;
    out.assign(reinterpret_cast<const char*>(run), length);
    return true;
  }
  bool Words(std::vector<uint32_t>& out) {
    const uint8_t* run = nullptr;
    uint32_t length = 0;
    // A length of 10 bytes is refused, as it holds no whole number of words; 12 gives three.
    if (!Run(run, length) || length % sizeof(uint32_t) != 0) return false;
    out.resize(length / sizeof(uint32_t));
    if (length > 0) std::memcpy(out.data(), run, length);
    return true;
  }
};

}  // namespace

// A capacity of 0 becomes 1, so the newest blueprint is always kept.
NavMeshBuildCache::NavMeshBuildCache(size_t capacity, size_t tileCapacity)
    : capacity_(std::max<size_t>(capacity, 1)), tiles_(tileCapacity) {}

NavMeshBuildCache& NavMeshBuildCache::Shared() {
  static NavMeshBuildCache cache;
  return cache;
}

NavMeshBuildCache::Key NavMeshBuildCache::MakeKey(const NavMeshGeometry& geometry, const NavMeshBuildSettings& s,
                                                  const std::vector<NavMeshLinkInput>& links) {
  // Compared bit for bit, so NaNs and negative zeros key as they are; the sizes of the runs go
  // first, so no two different inputs give the same words.
  Key key;
  std::vector<uint32_t>& w = key.words;
  // Room for the 13 setting and size words and the runs: 12 vertex floats, 6 indices, one solid
  // and no links make 33 words, within the 36 reserved.
  w.reserve(16 + geometry.vertices.size() + geometry.triangles.size() + geometry.solids.size() * 2 + links.size() * 9);
  for (float f :
       {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight, s.minRegionArea})
    Append(w, f);
  // A new setting that changes the mesh must be added to the key, or builds differing only in it
  // would share one blueprint.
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
  std::shared_ptr<const NavMeshBlueprint> made = BuildNavMeshBlueprint(geometry, settings, links, threads, &tiles_);
  Keep(std::move(key), made);
  return made;
}

// Takes the lock itself, so callers must not hold it. Removing an equal key first keeps keys
// unique, and since one entry is added per call, dropping one from the back is enough: with
// capacity 8, a ninth entry pushes out the least recently used.
void NavMeshBuildCache::Keep(Key key, std::shared_ptr<const NavMeshBlueprint> blueprint) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
  entries_.push_front({std::move(key), std::move(blueprint)});
  if (entries_.size() > capacity_) entries_.pop_back();
}

// The order of fields here must match the reads in Preload. Hashes are not written, as Preload
// computes them from the words, and neither are the cached tiles.
std::vector<uint8_t> NavMeshBuildCache::Serialize() const {
  Writer out;
  std::lock_guard lock(mutex_);
  out.Put(kRecordMagic);
  out.Put(static_cast<uint32_t>(entries_.size()));
  // Oldest first, so that preloading them leaves the most recent first again.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    out.Words(it->key.words);
    const NavMeshBlueprint& b = *it->blueprint;
    out.Put(static_cast<int32_t>(b.status));
    for (float f : b.origin) out.Put(f);
    out.Put(b.tileWorld);
    for (int32_t i : {b.maxTiles, b.maxPolys, b.polygons, b.linksAttached}) out.Put(i);
    out.Put(static_cast<uint32_t>(b.problems.size()));
    for (const std::string& p : b.problems) out.Bytes(p.data(), p.size());
    out.Put(static_cast<uint32_t>(b.tileData.size()));
    for (const std::vector<unsigned char>& t : b.tileData) out.Bytes(t.data(), t.size());
  }
  // A member is not moved implicitly on return, so without the move the whole record would be
  // copied.
  return std::move(out.bytes);
}

// Reads everything into a local list first, so a record that breaks off halfway leaves the cache
// untouched. A record of 10 entries into a capacity of 8 ends with the last 8, the most recent
// ones.
bool NavMeshBuildCache::Preload(const uint8_t* data, size_t size) {
  Reader in{data, size};
  uint32_t magic = 0, count = 0;
  if (!in.Get(magic) || magic != kRecordMagic || !in.Get(count)) return false;
  std::vector<Entry> read;
  for (uint32_t n = 0; n < count; ++n) {
    Entry e;
    auto b = std::make_shared<NavMeshBlueprint>();
    int32_t status = 0;
    uint32_t problems = 0, tiles = 0;
    // The status is checked as a number before it becomes an enum; a status added after Failed
    // needs this limit moved.
    bool ok = in.Words(e.key.words) && in.Get(status) && status >= 0 &&
              status <= static_cast<int32_t>(NavMeshBuildStatus::Failed);
    for (float& f : b->origin) ok = ok && in.Get(f);
    ok = ok && in.Get(b->tileWorld) && in.Get(b->maxTiles) && in.Get(b->maxPolys) && in.Get(b->polygons) &&
         in.Get(b->linksAttached) && in.Get(problems);
    // Grows one element at a time and stops at the first failed read, so a huge count in a short
    // record reserves nothing up front.
    for (uint32_t i = 0; ok && i < problems; ++i) ok = in.String(b->problems.emplace_back());
    ok = ok && in.Get(tiles);
    for (uint32_t i = 0; ok && i < tiles; ++i) ok = in.Blob(b->tileData.emplace_back());
    if (!ok) return false;
    b->status = static_cast<NavMeshBuildStatus>(status);
    e.key.hash = HashWords(e.key.words);
    e.blueprint = std::move(b);
    read.push_back(std::move(e));
  }
  // Bytes left over after the last entry also refuse the record.
  if (in.at != in.size) return false;
  for (Entry& e : read) Keep(std::move(e.key), std::move(e.blueprint));
  return true;
}

// The list's lock is released before the tile cache takes its own, so the two are not held
// together here. Blueprints already handed out live on through their shared pointers.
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
