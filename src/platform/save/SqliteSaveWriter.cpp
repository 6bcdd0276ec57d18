/*
 * Turns queued changes into SQLite commits on one background thread. Submit numbers a batch and
 * queues it; Run takes the whole queue, passes it to Commit with the mutex released, then either
 * advances committed_ or puts the work back for another try. Tickets rise in queue order, so that
 * single number tells WaitFor what is durable. mutex_ guards the queue, the counters and the
 * problem text, while the connection and its statements belong to the thread from its start until
 * the destructor has joined it.
 */
#include "platform/save/SqliteSaveWriter.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace bh {
namespace {

// Stored in the 'kind' column; the numbers are part of the file format.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindText = 2;

// Binds text that outlives the statement's next reset. An empty view may carry a null pointer,
// which SQLite would store as NULL rather than as empty text.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text(statement, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

bool Step(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  // Unbound columns read as NULL on the next run; this also drops the borrowed key and value.
  sqlite3_clear_bindings(statement);
  // None of the three statements returns rows, so SQLITE_DONE is the one successful result.
  return rc == SQLITE_DONE;
}

const char* Remedy(int primaryCode) {
  switch (primaryCode) {
    case SQLITE_FULL:
      return "free some disk space";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
      return "make sure the save file and its folder exist and may be written";
    case SQLITE_IOERR:
      return "the disk reported an error: check the disk";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another program is using the save file: close it";
    case SQLITE_NOMEM:
      return "the machine is out of memory";
    default:
      return nullptr;
  }
}

}  // namespace

std::string DescribeSaveFailure(sqlite3* db, int resultCode) {
  const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode);
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff gives 10, SQLITE_IOERR.
  const char* remedy = Remedy(resultCode & 0xff);
  return remedy ? fmt::format("{} ({})", message, remedy) : std::string(message);
}

SqliteSaveWriter::SqliteSaveWriter(sqlite3* db, std::string path, int heldFd, Reporter reporter)
    : db_(db), path_(std::move(path)), heldFd_(heldFd), reporter_(std::move(reporter)) {}

std::unique_ptr<SqliteSaveWriter> SqliteSaveWriter::Start(sqlite3* db, std::string path, int heldFd, Reporter reporter,
                                                          std::string* error) {
  std::unique_ptr<SqliteSaveWriter> writer(new SqliteSaveWriter(db, std::move(path), heldFd, std::move(reporter)));
  if (!writer->PrepareStatements(error)) {
    writer->FinalizeStatements();
    // Keeps the destructor from closing the connection, which stays with the caller when Start
    // fails.
    writer->db_ = nullptr;
    return nullptr;
  }
  writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
  return writer;
}

SqliteSaveWriter::~SqliteSaveWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    // Run empties the queue or gives up after a refused last try; the statements may be finalized
    // only once it has returned.
    thread_.join();
  }
  FinalizeStatements();
  // Closing folds the log back into the main file.
  if (db_) sqlite3_close_v2(db_);
}

bool SqliteSaveWriter::PrepareStatements(std::string* error) {
  struct {
    sqlite3_stmt** slot;
    const char* sql;
  } statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)"},
      {&erase_, "DELETE FROM prefs WHERE key = ?1"},
      {&eraseAll_, "DELETE FROM prefs"},
  };
  for (auto& statement : statements) {
    if (sqlite3_prepare_v3(db_, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, statement.slot, nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

void SqliteSaveWriter::FinalizeStatements() {
  for (sqlite3_stmt** statement : {&upsert_, &erase_, &eraseAll_}) {
    // Finalizing null does nothing, so this also works after a partial prepare and when called a
    // second time.
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
}

uint64_t SqliteSaveWriter::Submit(SaveBatch batch) {
  uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    // Numbered and queued under one lock, so queue order is ticket order. The first ticket is 1,
    // which lets a Flush before any Submit return at once.
    ticket = ++submitted_;
    queue_.push_back({ticket, std::move(batch)});
  }
  wake_.notify_one();
  return ticket;
}

bool SqliteSaveWriter::WaitFor(uint64_t ticket) {
  std::unique_lock lock(mutex_);
  if (committed_ >= ticket) return true;
  const uint64_t attemptsBefore = attempts_;
  ++urgentAsked_;
  wake_.notify_one();
  // An old refusal must not end a new wait. If attempt 3 refused ticket 5 and a wait for 5 starts
  // now, attemptsBefore is 3 and only the outcome of a later attempt counts.
  done_.wait(lock, [&] {
    return committed_ >= ticket || (attempts_ > attemptsBefore && refusedThrough_ >= ticket) || finished_;
  });
  return committed_ >= ticket;
}

bool SqliteSaveWriter::Flush() {
  uint64_t last;
  {
    std::lock_guard lock(mutex_);
    last = submitted_;
  }
  return WaitFor(last);
}

std::string SqliteSaveWriter::Problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

int SqliteSaveWriter::Failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool SqliteSaveWriter::WaitForWork(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) return false;
      wake_.wait(lock);
      continue;
    }
    // Healthy: commit at once. Failing: wait for the retry time, unless someone waits or it is the end.
    if (problem_.empty() || stopping_ || urgentAsked_ != urgentServed_) return true;
    // A Submit during a failure wakes this early, but the loop then waits for the same retryAt_:
    // woken 300 ms into the 1000 ms delay, it sleeps the other 700.
    if (wake_.wait_until(lock, retryAt_) == std::cv_status::timeout) return true;
  }
}

void SqliteSaveWriter::Run() {
  std::unique_lock lock(mutex_);
  while (WaitForWork(lock)) {
    // Everything queued goes in one commit: fewer syncs, and order and all-or-none per batch hold.
    std::vector<Queued> work(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    // Recorded before unlocking, so a wait that arrives during the commit still differs from this
    // count and gets an immediate retry if the commit fails.
    urgentServed_ = urgentAsked_;
    // Read before the commit: if stopping_ is set while it runs, a refusal is still followed by
    // one more try.
    const bool last = stopping_;
    lock.unlock();
    std::string error;
    const bool ok = Commit(work, &error);
    lock.lock();
    ++attempts_;
    if (ok) {
      committed_ = work.back().ticket;
      if (!problem_.empty()) {
        problem_.clear();
        Report(lock, fmt::format("save file '{}': writes reach the disk again; nothing was lost", path_));
      }
    } else {
      refusedThrough_ = work.back().ticket;
      ++failures_;
      const bool first = problem_.empty();
      problem_ = error;
      retryAt_ = std::chrono::steady_clock::now() + kRetryDelay;
      // Goes in front of what was submitted meanwhile: with 4 and 5 refused and 6 newly queued,
      // the order is 4, 5, 6. Otherwise an older value could overwrite a newer one.
      queue_.insert(queue_.begin(), std::make_move_iterator(work.begin()), std::make_move_iterator(work.end()));
      if (first)
        Report(lock, fmt::format("save file '{}': progress cannot be saved: {}; the game keeps trying", path_, error));
    }
    done_.notify_all();
    if (!ok && last) {
      std::size_t changes = 0;
      for (const Queued& q : queue_) changes += q.batch.size();
      Report(lock,
             fmt::format("save file '{}': {} changes could not be saved before closing: {}", path_, changes, error));
      break;
    }
  }
  // No attempt follows, so remaining waits must end whatever their ticket.
  finished_ = true;
  done_.notify_all();
}

void SqliteSaveWriter::Report(std::unique_lock<std::mutex>& lock, const std::string& message) {
  if (!reporter_) return;
  // Lets the reporter call Submit, Problem or Failures, which lock the same mutex. It must not
  // wait for a pending ticket, because this thread does the committing.
  lock.unlock();
  reporter_(message);
  lock.lock();
}

bool SqliteSaveWriter::Apply(const SaveOp& op) {
  switch (op.type) {
    case SaveOp::Type::Erase:
      BindText(erase_, 1, op.key);
      return Step(erase_);
    case SaveOp::Type::EraseAll:
      return Step(eraseAll_);
    case SaveOp::Type::Put:
      break;
  }
  // Only the column matching the kind is bound; 0.5f is stored as kind 1 with fvalue 0.5, leaving
  // ivalue and svalue NULL.
  BindText(upsert_, 1, op.key);
  if (const int32_t* i = std::get_if<int32_t>(&op.value)) {
    sqlite3_bind_int(upsert_, 2, kKindInt);
    sqlite3_bind_int(upsert_, 3, *i);
  } else if (const float* f = std::get_if<float>(&op.value)) {
    sqlite3_bind_int(upsert_, 2, kKindFloat);
    sqlite3_bind_double(upsert_, 4, static_cast<double>(*f));
  } else {
    sqlite3_bind_int(upsert_, 2, kKindText);
    BindText(upsert_, 5, std::get<std::string>(op.value));
  }
  return Step(upsert_);
}

bool SqliteSaveWriter::FileInPlace(std::string* error) const {
  struct stat held {
  }, named{};
  // Device and inode together identify a file, so another file put at the same path does not pass.
  if (::fstat(heldFd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino)
    return true;
  *error = fmt::format("the save file is no longer at '{}' (put it back)", path_);
  return false;
}

// A batch committed into a file that was then moved is committed again once it is back: every
// change is a replace or a delete, so doing one twice leaves what doing it once does.
bool SqliteSaveWriter::Commit(const std::vector<Queued>& work, std::string* error) {
  if (!FileInPlace(error)) return false;
  auto fail = [&](int rc) {
    *error = DescribeSaveFailure(db_, rc);
    // Autocommit is back on when BEGIN failed or SQLite already rolled back by itself, leaving
    // nothing to undo. The message is taken first because ROLLBACK would replace it.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  // Takes the write lock up front, so a busy file is noticed before any change is applied.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  for (const Queued& queued : work) {
    for (const SaveOp& op : queued.batch) {
      if (!Apply(op)) return fail(sqlite3_extended_errcode(db_));
    }
  }
  rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  // Checked again because the file may have been moved during the transaction.
  return FileInPlace(error);
}

}  // namespace bh
