/*
 * Wraps SQLite's default VFS so that tests can make reads or writes fail on demand. The
 * constructor fills in a VFS table and registers it; SQLite then calls Open, which places the
 * parent's file behind a FaultyFile and installs kMethods. Later file calls pass through that
 * table to the parent, with Read and Write checking the owner's current fault first. SQLite keeps
 * pointers into the FaultyVfs, so the object must outlive any database opened through it.
 */
#include "platform/save/FaultyVfs.h"

#include <cstring>

namespace bh::test {
namespace {

// SQLite allocates this block and sees only a sqlite3_file, so base must stay the first member for
// the casts below to hold.
struct FaultyFile {
  sqlite3_file base;
  FaultyVfs* owner;
  sqlite3_file* real;  // the parent's file, stored right after this struct
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->real; }
// Asked anew on each call, so a fault switched on while a database is open takes effect at its
// next read or write.
FaultyVfs::Fault FaultOf(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f)->owner->Current(); }
FaultyVfs* Owner(sqlite3_vfs* vfs) { return static_cast<FaultyVfs*>(vfs->pAppData); }

// Only the parent's file needs closing; the memory belongs to SQLite.
int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
// The fault returns before the parent is called, so the buffer is left unfilled.
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  if (FaultOf(f) == FaultyVfs::Fault::ReadError) return SQLITE_IOERR_READ;
  return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
// A full disk writes no part of the data, so the file keeps its earlier content. Truncate and Sync
// still reach the parent.
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  if (FaultOf(f) == FaultyVfs::Fault::DiskFull) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }

// Memory-mapped reads would go around xRead; the save never asks for them.
const sqlite3_io_methods kMethods = {
    2,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* faulty = reinterpret_cast<FaultyFile*>(file);
  faulty->owner = Owner(vfs);
  // The first byte past the struct, inside the extra room that szOsFile asks for.
  faulty->real = reinterpret_cast<sqlite3_file*>(faulty + 1);
  sqlite3_vfs* parent = Owner(vfs)->Parent();
  // The parent gets its own VFS pointer, because its functions expect their own table and data,
  // not this wrapper's.
  const int rc = parent->xOpen(parent, name, faulty->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
  // unless there is a real file to forward to.
  faulty->base.pMethods = (rc == SQLITE_OK && faulty->real->pMethods) ? &kMethods : nullptr;
  return rc;
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
  return Owner(vfs)->Parent()->xDelete(Owner(vfs)->Parent(), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Owner(vfs)->Parent()->xAccess(Owner(vfs)->Parent(), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Owner(vfs)->Parent()->xFullPathname(Owner(vfs)->Parent(), name, size, out);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  return Owner(vfs)->Parent()->xRandomness(Owner(vfs)->Parent(), size, out);
}
int Sleep(sqlite3_vfs* vfs, int micros) { return Owner(vfs)->Parent()->xSleep(Owner(vfs)->Parent(), micros); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Owner(vfs)->Parent()->xCurrentTime(Owner(vfs)->Parent(), out); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
  return Owner(vfs)->Parent()->xGetLastError(Owner(vfs)->Parent(), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Owner(vfs)->Parent()->xCurrentTimeInt64(Owner(vfs)->Parent(), out);
}

}  // namespace

FaultyVfs::FaultyVfs(std::string name) : name_(std::move(name)), parent_(sqlite3_vfs_find(nullptr)) {
  vfs_.iVersion = 2;
  // Room for both files in one block: with a 24-byte FaultyFile and a parent needing 120 bytes,
  // SQLite allocates 144.
  vfs_.szOsFile = static_cast<int>(sizeof(FaultyFile)) + parent_->szOsFile;
  vfs_.mxPathname = parent_->mxPathname;
  // Points into name_, which must not change while the VFS is registered.
  vfs_.zName = name_.c_str();
  vfs_.pAppData = this;
  vfs_.xOpen = Open;
  vfs_.xDelete = Delete;
  vfs_.xAccess = Access;
  vfs_.xFullPathname = FullPathname;
  vfs_.xRandomness = Randomness;
  vfs_.xSleep = Sleep;
  vfs_.xCurrentTime = CurrentTime;
  vfs_.xGetLastError = GetLastError;
  vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
  // The 0 keeps the normal default VFS in place, so a database uses this one only by asking for
  // its name.
  sqlite3_vfs_register(&vfs_, 0);
}

FaultyVfs::~FaultyVfs() { sqlite3_vfs_unregister(&vfs_); }

}  // namespace bh::test
