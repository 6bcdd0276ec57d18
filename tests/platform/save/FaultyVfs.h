#pragma once
// An SQLite VFS over the system's default one whose file reads or writes can be made to fail on
// demand, as a full or failing disk would: the save's real failure paths, without filling a disk.
#include <sqlite3.h>

#include <atomic>
#include <string>

namespace bh::test {

class FaultyVfs {
 public:
  enum class Fault { None, DiskFull, ReadError };

  /// Registers the VFS under 'name' (not as the default one); unregistered when destroyed.
  explicit FaultyVfs(std::string name = "faulty");
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  const std::string& Name() const { return name_; }
  /// From now on every file write (DiskFull) or read (ReadError) through this VFS fails.
  void Set(Fault fault) { fault_.store(fault); }
  Fault Current() const { return fault_.load(); }
  sqlite3_vfs* Parent() const { return parent_; }

 private:
  std::string name_;
  sqlite3_vfs* parent_;
  sqlite3_vfs vfs_{};
  std::atomic<Fault> fault_{Fault::None};
};

}  // namespace bh::test
