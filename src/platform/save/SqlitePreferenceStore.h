#pragma once
// The saved game on disk: a preference store kept in one SQLite file. Every write is committed
// and synced before the call returns, so a crash or a kill right after a write loses nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save/MemoryPreferenceStore.h"
#include "platform/save/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bh {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  /// What Open produced: a store, or the reason there is none.
  struct OpenResult {
    std::unique_ptr<SqlitePreferenceStore> store;  ///< null when the save could not be opened
    std::string error;                             ///< why 'store' is null; empty otherwise
    std::vector<std::string> warnings;             ///< things the player should hear about (a damaged save moved aside)
  };

  /// Receives a message for each write that failed to reach the disk.
  using ErrorSink = std::function<void(const std::string& message)>;

  /// Opens the save at 'path' (creating it and its parent directories when missing). A file that is
  /// not a readable save of this game is renamed to "<path>.corrupt-<UTC time>" (its -wal, -shm and
  /// -journal companions alongside) and a new, empty save is started. Only one store may have a
  /// given path open at a time, across processes: a second Open fails with an error saying the save
  /// is in use. A sound save written by a newer version of the game is left as it is and Open fails.
  /// The lock is held until the store is destroyed.
  static OpenResult Open(const std::string& path);

  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  /// Every write is already durable when it returns; nothing is left to flush.
  void Save() override {}

  /// The file this store writes.
  const std::string& Path() const { return path_; }
  /// Replaces where write failures are reported (standard error by default).
  void SetErrorSink(ErrorSink sink);
  /// Number of writes that failed to reach the disk since the store was opened.
  int WriteFailures() const { return writeFailures_; }

 private:
  SqlitePreferenceStore(std::string path, int lockFd, sqlite3* db);
  bool Prepare(std::string* error);
  bool Load(std::vector<std::string>* warnings, std::string* error);
  void BindUpsert(std::string_view key, int kind);
  // Steps a write statement, reports a failure, and leaves the statement ready for reuse.
  void Run(sqlite3_stmt* statement, std::string_view what, const std::string_view* key);

  std::string path_;
  int lockFd_ = -1;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  // Reads are served from memory; the file holds the same contents after every write.
  MemoryPreferenceStore cache_;
  ErrorSink errorSink_;
  int writeFailures_ = 0;
};

}  // namespace bh
