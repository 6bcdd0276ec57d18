#pragma once
// The saved game on disk: a preference store kept in one SQLite file. A write made outside a
// transaction is committed and synced before the call returns, a transaction's writes with its
// commit, so a crash or a kill right after either loses nothing. Queued writes are committed by a
// thread of the store's own within a fraction of a second. Reads are served from memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save/MemoryPreferenceStore.h"
#include "platform/save/PreferenceStore.h"
#include "platform/save/SqliteSaveWriter.h"

namespace bh {

class SqlitePreferenceStore final : public PreferenceStore {
 public:
  /// What Open produced: a store, or the reason there is none.
  struct OpenResult {
    std::unique_ptr<SqlitePreferenceStore> store;  ///< null when the save could not be opened
    std::string error;                             ///< why 'store' is null, and what to fix; empty otherwise
    std::vector<std::string> warnings;             ///< things the player should hear about (a damaged save moved aside)
  };

  /// Receives a message when writes start failing to reach the disk, and when they reach it
  /// again. May be called on the store's writer thread.
  using ErrorSink = std::function<void(const std::string& message)>;

  struct OpenOptions {
    /// Name of a registered SQLite VFS to reach the file through; empty for the default one.
    std::string vfs;
    /// Where write failures are reported; standard error when empty.
    ErrorSink errorSink;
  };

  /// Opens the save at 'path' (creating it and its parent directories when missing).
  ///
  /// Only a file that is really damaged (not a database, failing its integrity check, not a save
  /// of this game, or carrying schema objects the game does not make) is renamed to
  /// "<path>.corrupt-<UTC time>" (its -wal, -shm and -journal companions alongside) and a new,
  /// empty save is started. Anything that keeps a healthy save from being used (a read-only file
  /// or folder, a full disk, an I/O error, a journal left beside the save by another program, a
  /// save written by a newer version of the game) fails the Open with an error that says what to
  /// fix, and leaves the save and its folder as they were. Open also makes one real commit, so a
  /// save the disk will not take is refused at once rather than failing later.
  ///
  /// Only one store may have a given save open at a time, across processes: the lock is held on
  /// the save file itself until the store is destroyed, and a second Open fails saying the save
  /// is in use.
  static OpenResult Open(const std::string& path, OpenOptions options = {});

  /// Commits every queued write (one last try) and releases the save.
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void QueueInt(std::string_view key, int32_t value) override;
  void QueueString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  /// Waits until every write so far is durable (retrying a failing one once at once).
  bool Save() override;
  void BeginTransaction() override;
  bool CommitTransaction() override;
  void RollbackTransaction() override;
  int TransactionDepth() const override { return depth_; }
  std::string WriteProblem() const override;

  /// The file this store writes.
  const std::string& Path() const { return path_; }
  /// Number of commits the disk refused since the store was opened.
  int WriteFailures() const;

 private:
  SqlitePreferenceStore(std::string path, int lockFd);
  // Records a change: into the transaction in progress, or straight to the writer ('wait': until durable).
  void Record(SaveOp op, bool wait);

  std::string path_;
  int lockFd_ = -1;
  // Reads are served from memory; the file holds the same contents once the writer caught up.
  MemoryPreferenceStore cache_;
  std::unique_ptr<SqliteSaveWriter> writer_;
  int depth_ = 0;
  SaveBatch transaction_;
};

}  // namespace bh
