#pragma once
// Commits the save's changes to its SQLite file on a thread of its own, in the order they were
// made. A commit the disk refuses is kept and retried; the failure is reported once.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/save/MemoryPreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bh {

/// One change to the save.
struct SaveOp {
  enum class Type { Put, Erase, EraseAll };
  Type type = Type::Put;
  std::string key;
  PreferenceValue value;
};
/// Changes that reach the disk in one commit, all or none.
using SaveBatch = std::vector<SaveOp>;

/// What went wrong with an SQLite call on the save, with what the player can do about it.
std::string DescribeSaveFailure(sqlite3* db, int resultCode);

class SqliteSaveWriter {
 public:
  /// Receives a message when commits start failing and when they reach the disk again. Called on
  /// the writer's thread.
  using Reporter = std::function<void(const std::string& message)>;
  /// How long a refused commit waits before it is tried again, unless someone waits for it.
  static constexpr std::chrono::milliseconds kRetryDelay{1000};

  /// Prepares the statements and starts the thread; from then on only the writer uses 'db', and
  /// it closes it when destroyed. 'heldFd' is a descriptor of the save file (kept open by the
  /// caller): a commit counts only while 'path' still names that file. Null (with 'error' set,
  /// 'db' left to the caller) on failure.
  static std::unique_ptr<SqliteSaveWriter> Start(sqlite3* db, std::string path, int heldFd, Reporter reporter,
                                                 std::string* error);
  /// Commits what is still queued (one last try), then stops the thread and closes the file.
  ~SqliteSaveWriter();
  SqliteSaveWriter(const SqliteSaveWriter&) = delete;
  SqliteSaveWriter& operator=(const SqliteSaveWriter&) = delete;

  /// Queues a batch to be committed after every batch queued before it; returns its ticket.
  uint64_t Submit(SaveBatch batch);
  /// Waits until the batch with 'ticket' is durable (true) or a commit holding it was refused
  /// (false; it stays queued and is retried). A wait makes a failing writer try again at once.
  bool WaitFor(uint64_t ticket);
  /// Waits for everything queued so far; true when it is all durable.
  bool Flush();
  /// Empty while commits succeed; otherwise why the last one was refused.
  std::string Problem() const;
  /// Number of refused commits since the writer started.
  int Failures() const;

 private:
  struct Queued {
    uint64_t ticket;
    SaveBatch batch;
  };
  SqliteSaveWriter(sqlite3* db, std::string path, int heldFd, Reporter reporter);
  // False when the save was moved, renamed or removed: its commits would be lost with it.
  bool FileInPlace(std::string* error) const;
  bool PrepareStatements(std::string* error);
  void FinalizeStatements();
  void Run();
  // Waits (holding 'lock') until there is something to commit now; false when it is time to stop.
  bool WaitForWork(std::unique_lock<std::mutex>& lock);
  // Applies every change in 'work' in one SQLite transaction; on failure nothing of it is kept.
  bool Commit(const std::vector<Queued>& work, std::string* error);
  bool Apply(const SaveOp& op);
  void Report(std::unique_lock<std::mutex>& lock, const std::string& message);

  sqlite3* db_;
  std::string path_;
  int heldFd_;
  Reporter reporter_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* erase_ = nullptr;
  sqlite3_stmt* eraseAll_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;  // to the writer: work, a waiter or the end
  std::condition_variable done_;  // to the waiters: an attempt finished
  std::deque<Queued> queue_;
  uint64_t submitted_ = 0;
  uint64_t committed_ = 0;       // every ticket up to this one is durable
  uint64_t attempts_ = 0;        // attempts finished
  uint64_t refusedThrough_ = 0;  // the last attempt that failed held tickets up to this one
  uint64_t urgentAsked_ = 0;     // waits that asked for an attempt now
  uint64_t urgentServed_ = 0;
  std::chrono::steady_clock::time_point retryAt_{};
  std::string problem_;
  int failures_ = 0;
  bool stopping_ = false;
  bool finished_ = false;  // the thread has ended
  std::thread thread_;
};

}  // namespace bh
