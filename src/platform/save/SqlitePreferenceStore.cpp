#include "platform/save/SqlitePreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace bh {
namespace {

namespace fs = std::filesystem;

// Marks the file as a save of this game ("BRSH"), so a foreign database is never taken for one.
constexpr int32_t kApplicationId = 0x42525348;
constexpr int32_t kSchemaVersion = 1;
// How long a write waits for a lock held by an outside reader (e.g. the sqlite3 shell) before failing.
constexpr int kBusyTimeoutMs = 5000;

// Stored in the 'kind' column; the numbers are part of the file format.
enum class Kind : int { Int = 0, Float = 1, Text = 2 };

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
    " ivalue INTEGER, fvalue REAL, svalue TEXT) WITHOUT ROWID;"
    "PRAGMA application_id=1112691528;"
    "PRAGMA user_version=1;"
    "COMMIT;";
static_assert(kApplicationId == 1112691528);

// Columns of 'prefs' as PRAGMA table_info reports them: name, declared type, primary-key position.
struct ColumnShape {
  const char* name;
  const char* type;
  int pk;
};
constexpr ColumnShape kColumns[] = {
    {"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ivalue", "INTEGER", 0}, {"fvalue", "REAL", 0}, {"svalue", "TEXT", 0},
};

// The companions SQLite keeps beside a database; they travel with it when it is moved aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Owns a file descriptor; closing it releases any flock held through it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement PrepareOne(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// What a look at an existing file found.
struct Inspection {
  // Newer: a sound save in a format this build does not know; it is left alone.
  enum class State { Fresh, Valid, Damaged, Newer } state = State::Fresh;
  std::string reason;  // for Damaged and Newer: what is wrong, for the message
};

Inspection Damaged(std::string reason) { return {Inspection::State::Damaged, std::move(reason)}; }

// Reads the file through a read-only connection, told never to checkpoint on close as well, so
// nothing is written to a file that may turn out to be damaged: it is moved aside as it was found.
Inspection Inspect(const std::string& path) {
  if (!Exists(path)) return {};
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    return Damaged(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  Statement check = PrepareOne(db.get(), "PRAGMA integrity_check");
  if (!check) return Damaged(sqlite3_errmsg(db.get()));
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return Damaged(sqlite3_errmsg(db.get()));
  std::string verdict = ColumnText(check.get(), 0);
  if (verdict != "ok") {
    // The report can run to many lines; the first few say enough for a warning.
    for (char& c : verdict) {
      if (c == '\n') c = ' ';
    }
    if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
    return Damaged("integrity check failed: " + verdict);
  }
  check.reset();

  auto pragmaInt = [&](const char* sql, int64_t* out) {
    Statement statement = PrepareOne(db.get(), sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return false;
    *out = sqlite3_column_int64(statement.get(), 0);
    return true;
  };
  int64_t applicationId = 0, userVersion = 0, objectCount = 0;
  if (!pragmaInt("PRAGMA application_id", &applicationId) || !pragmaInt("PRAGMA user_version", &userVersion) ||
      !pragmaInt("SELECT count(*) FROM sqlite_schema", &objectCount)) {
    return Damaged(sqlite3_errmsg(db.get()));
  }
  // A database with nothing in it (a crash between creating the file and creating the table) is
  // simply a new save.
  if (objectCount == 0 && applicationId == 0 && userVersion == 0) return {};
  if (applicationId != kApplicationId) return Damaged("not a save file of this game");
  if (userVersion > kSchemaVersion) {
    return {Inspection::State::Newer, fmt::format("it was written by a newer version of the game (format {})", userVersion)};
  }
  if (userVersion != kSchemaVersion) return Damaged(fmt::format("unknown save format version {}", userVersion));

  Statement columns = PrepareOne(db.get(), "PRAGMA table_info(prefs)");
  if (!columns) return Damaged(sqlite3_errmsg(db.get()));
  std::size_t index = 0;
  while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
    if (index >= std::size(kColumns)) return Damaged("unexpected columns in the prefs table");
    const ColumnShape& expected = kColumns[index++];
    if (ColumnText(columns.get(), 1) != expected.name || !SameIgnoringCase(ColumnText(columns.get(), 2), expected.type) ||
        sqlite3_column_int(columns.get(), 5) != expected.pk) {
      return Damaged("unexpected columns in the prefs table");
    }
  }
  if (rc != SQLITE_DONE) return Damaged(sqlite3_errmsg(db.get()));
  if (index != std::size(kColumns)) return Damaged("the prefs table is missing or incomplete");
  return {Inspection::State::Valid, {}};
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Renames the damaged file and its companions to "<path>.corrupt-<stamp>[-n]". Never replaces an
// existing file: an earlier damaged save moved aside in the same second keeps its name.
bool MoveAside(const std::string& path, std::string* movedTo, std::string* error) {
  const std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  auto taken = [](const std::string& candidate) {
    if (Exists(candidate)) return true;
    for (const char* suffix : kCompanionSuffixes) {
      if (Exists(candidate + suffix)) return true;
    }
    return false;
  };
  for (int n = 2; taken(target); ++n) target = fmt::format("{}-{}", base, n);

  if (std::rename(path.c_str(), target.c_str()) != 0) {
    *error = fmt::format("cannot rename '{}' to '{}': {}", path, target, std::strerror(errno));
    return false;
  }
  for (const char* suffix : kCompanionSuffixes) {
    const std::string from = path + suffix;
    if (!Exists(from)) continue;
    const std::string to = target + suffix;
    // A companion left behind would be read back into the new save, so this is a failure too.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      *error = fmt::format("cannot rename '{}' to '{}': {}", from, to, std::strerror(errno));
      return false;
    }
  }
  *movedTo = target;
  return true;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// Binds text that outlives the statement's next reset. An empty view may carry a null pointer,
// which SQLite would store as NULL rather than as empty text.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text(statement, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

}  // namespace

SqlitePreferenceStore::OpenResult SqlitePreferenceStore::Open(const std::string& path) {
  OpenResult result;
  if (path.empty()) {
    result.error = "no save file path given";
    return result;
  }

  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      result.error = fmt::format("cannot create the save directory '{}': {}", parent.string(), ec.message());
      return result;
    }
  }

  // The lock lives in a file of its own: the database file may be renamed away while we hold it.
  const std::string lockPath = path + ".lock";
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.Get() < 0) {
    result.error = fmt::format("cannot open the save lock file '{}': {}", lockPath, std::strerror(errno));
    return result;
  }
  if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      result.error = fmt::format("save file '{}' is in use by another running game", path);
    } else {
      result.error = fmt::format("cannot lock the save file '{}': {}", path, std::strerror(errno));
    }
    return result;
  }

  Inspection inspection = Inspect(path);
  if (inspection.state == Inspection::State::Newer) {
    result.error = fmt::format("save file '{}' cannot be used: {}", path, inspection.reason);
    return result;
  }
  if (inspection.state == Inspection::State::Damaged) {
    std::string movedTo, moveError;
    if (!MoveAside(path, &movedTo, &moveError)) {
      result.error = fmt::format("save file '{}' is unreadable ({}) and could not be moved aside: {}", path,
                                 inspection.reason, moveError);
      return result;
    }
    result.warnings.push_back(fmt::format(
        "save file '{}' was unreadable ({}); it was moved to '{}' and a new save was started", path,
        inspection.reason, movedTo));
  }
  const bool fresh = inspection.state != Inspection::State::Valid;

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    result.error = fmt::format("cannot open the save file '{}': {}", path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    return result;
  }
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    result.error = fmt::format("save file '{}' is read-only", path);
    return result;
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  std::string error;
  // WAL: a commit appends to the log instead of rewriting pages; FULL: each commit is synced to
  // the disk before the write returns.
  {
    Statement mode = PrepareOne(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) {
      result.error = fmt::format("cannot set up the save file '{}': {}", path, sqlite3_errmsg(db.get()));
      return result;
    }
    const std::string journal = ColumnText(mode.get(), 0);
    if (journal != "wal") {
      result.warnings.push_back(fmt::format(
          "save file '{}' cannot use a write-ahead log here; using journal mode '{}'", path, journal));
    }
  }
  if (!Exec(db.get(), "PRAGMA synchronous=FULL", &error) || (fresh && !Exec(db.get(), kCreateSchema, &error))) {
    result.error = fmt::format("cannot set up the save file '{}': {}", path, error);
    return result;
  }

  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(path, lock.Release(), db.release()));
  if (!store->Prepare(&error) || !store->Load(&result.warnings, &error)) {
    result.error = fmt::format("cannot read the save file '{}': {}", path, error);
    return result;
  }
  result.store = std::move(store);
  return result;
}

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, int lockFd, sqlite3* db)
    : path_(std::move(path)), lockFd_(lockFd), db_(db) {
  errorSink_ = [](const std::string& message) { fmt::print(stderr, "{}\n", message); };
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(deleteAll_);
  // Closing checkpoints the log into the main file; the lock is released only after that.
  sqlite3_close_v2(db_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SqlitePreferenceStore::Prepare(std::string* error) {
  struct {
    sqlite3_stmt** slot;
    const char* sql;
  } statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
  };
  for (auto& statement : statements) {
    if (sqlite3_prepare_v3(db_, statement.sql, -1, SQLITE_PREPARE_PERSISTENT, statement.slot, nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

bool SqlitePreferenceStore::Load(std::vector<std::string>* warnings, std::string* error) {
  Statement select = PrepareOne(db_, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs");
  if (!select) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = select.get();
    const std::string key = ColumnText(row, 0);
    const int64_t kind = sqlite3_column_int64(row, 1);
    bool readable = false;
    if (kind == static_cast<int>(Kind::Int) && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
      const int64_t value = sqlite3_column_int64(row, 2);
      if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        cache_.SetInt(key, static_cast<int32_t>(value));
        readable = true;
      }
    } else if (kind == static_cast<int>(Kind::Float)) {
      const int type = sqlite3_column_type(row, 3);
      // SQLite stores a NaN as NULL.
      if (type == SQLITE_NULL) {
        cache_.SetFloat(key, std::numeric_limits<float>::quiet_NaN());
        readable = true;
      } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
        cache_.SetFloat(key, static_cast<float>(sqlite3_column_double(row, 3)));
        readable = true;
      }
    } else if (kind == static_cast<int>(Kind::Text) && sqlite3_column_type(row, 4) == SQLITE_TEXT) {
      cache_.SetString(key, ColumnText(row, 4));
      readable = true;
    }
    // One bad entry does not cost the player the rest of the save; it reads as missing until the
    // game writes the key again.
    if (!readable) {
      warnings->push_back(fmt::format("save file '{}' has an unreadable value for key '{}'; it is ignored", path_, key));
    }
  }
  if (rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

int32_t SqlitePreferenceStore::GetInt(std::string_view key, int32_t defaultValue) const {
  return cache_.GetInt(key, defaultValue);
}
float SqlitePreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  return cache_.GetFloat(key, defaultValue);
}
std::string SqlitePreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  return cache_.GetString(key, defaultValue);
}
bool SqlitePreferenceStore::HasKey(std::string_view key) const { return cache_.HasKey(key); }

void SqlitePreferenceStore::BindUpsert(std::string_view key, int kind) {
  BindText(upsert_, 1, key);
  sqlite3_bind_int(upsert_, 2, kind);
}

void SqlitePreferenceStore::SetInt(std::string_view key, int32_t value) {
  BindUpsert(key, static_cast<int>(Kind::Int));
  sqlite3_bind_int(upsert_, 3, value);
  Run(upsert_, "write", &key);
  cache_.SetInt(key, value);
}

void SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
  BindUpsert(key, static_cast<int>(Kind::Float));
  sqlite3_bind_double(upsert_, 4, static_cast<double>(value));
  Run(upsert_, "write", &key);
  cache_.SetFloat(key, value);
}

void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  BindUpsert(key, static_cast<int>(Kind::Text));
  BindText(upsert_, 5, value);
  Run(upsert_, "write", &key);
  cache_.SetString(key, value);
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
  BindText(delete_, 1, key);
  Run(delete_, "delete", &key);
  cache_.DeleteKey(key);
}

void SqlitePreferenceStore::DeleteAll() {
  Run(deleteAll_, "delete all keys", nullptr);
  cache_.DeleteAll();
}

void SqlitePreferenceStore::Run(sqlite3_stmt* statement, std::string_view what, const std::string_view* key) {
  const int rc = sqlite3_step(statement);
  // The memory copy is updated even when the disk write fails: the running game stays consistent
  // with what it was told, and the failure is reported so the player can be warned.
  if (rc != SQLITE_DONE) {
    ++writeFailures_;
    if (errorSink_) {
      errorSink_(key ? fmt::format("save file '{}': could not {} '{}': {}", path_, what, *key, sqlite3_errmsg(db_))
                     : fmt::format("save file '{}': could not {}: {}", path_, what, sqlite3_errmsg(db_)));
    }
  }
  sqlite3_reset(statement);
  // Unbound columns read as NULL on the next run; this also drops the borrowed key and value.
  sqlite3_clear_bindings(statement);
}

void SqlitePreferenceStore::SetErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); }

}  // namespace bh
