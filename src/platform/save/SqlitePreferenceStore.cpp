#include "platform/save/SqlitePreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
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
// Attempts at locking the save while other games move damaged files aside under it.
constexpr int kLockAttempts = 8;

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
// Rewrites a header field with the value it holds: a real commit that changes nothing, so a save
// the disk will not take is found at once.
constexpr const char* kProbeWrite = "BEGIN IMMEDIATE; PRAGMA user_version=1; COMMIT;";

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
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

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

// The save's SQL runs nothing it did not write itself: no triggers, no views, no functions named
// by the schema, no writes to the schema through SQL.
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

Connection OpenConnection(const std::string& path, int flags, const std::string& vfs, int* rc) {
  sqlite3* raw = nullptr;
  *rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, vfs.empty() ? nullptr : vfs.c_str());
  Connection db(raw);
  if (*rc == SQLITE_OK) {
    sqlite3_extended_result_codes(raw, 1);
    Harden(raw);
  }
  return db;
}

// What a look at an existing file found.
struct Inspection {
  // Damaged: moved aside. Unusable: a sound save (or one that may be) that cannot be used now; it
  // is left alone. Journal: a rollback journal beside the save keeps it from being read.
  enum class State { Fresh, Valid, Damaged, Unusable, Journal } state = State::Fresh;
  std::string reason;  // what is wrong, for the message
};

Inspection Damaged(std::string reason) { return {Inspection::State::Damaged, std::move(reason)}; }

// Only the file's own content counts as damage; every other failure is the machine's.
Inspection Failed(sqlite3* db, int rc) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT) {
    return Damaged(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  }
  if (rc == SQLITE_READONLY_ROLLBACK) return {Inspection::State::Journal, {}};
  return {Inspection::State::Unusable, DescribeSaveFailure(db, rc)};
}

std::optional<Inspection> CheckIntegrity(sqlite3* db) {
  Statement check = PrepareOne(db, "PRAGMA integrity_check");
  if (!check) return Failed(db, sqlite3_extended_errcode(db));
  const int rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return Failed(db, sqlite3_extended_errcode(db));
  std::string verdict = ColumnText(check.get(), 0);
  if (verdict == "ok") return std::nullopt;
  // The report can run to many lines; the first few say enough for a warning.
  for (char& c : verdict) {
    if (c == '\n') c = ' ';
  }
  if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
  return Damaged("integrity check failed: " + verdict);
}

// The save holds the one table the game makes; anything else (a trigger, a view, an index, another
// table) would run or be read with the game's writes, so the file is not a save of this game.
std::optional<Inspection> CheckSchemaObjects(sqlite3* db) {
  Statement objects = PrepareOne(db, "SELECT type, name FROM sqlite_schema");
  if (!objects) return Failed(db, sqlite3_extended_errcode(db));
  int rc;
  while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
    const std::string type = ColumnText(objects.get(), 0);
    const std::string name = ColumnText(objects.get(), 1);
    if (type != "table" || name != "prefs") return Damaged(fmt::format("unexpected {} '{}' in the save", type, name));
  }
  if (rc != SQLITE_DONE) return Failed(db, sqlite3_extended_errcode(db));
  return std::nullopt;
}

std::optional<Inspection> CheckColumns(sqlite3* db) {
  Statement columns = PrepareOne(db, "PRAGMA table_info(prefs)");
  if (!columns) return Failed(db, sqlite3_extended_errcode(db));
  std::size_t index = 0;
  int rc;
  while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
    if (index >= std::size(kColumns)) return Damaged("unexpected columns in the prefs table");
    const ColumnShape& expected = kColumns[index++];
    if (ColumnText(columns.get(), 1) != expected.name ||
        !SameIgnoringCase(ColumnText(columns.get(), 2), expected.type) ||
        sqlite3_column_int(columns.get(), 5) != expected.pk) {
      return Damaged("unexpected columns in the prefs table");
    }
  }
  if (rc != SQLITE_DONE) return Failed(db, sqlite3_extended_errcode(db));
  if (index != std::size(kColumns)) return Damaged("the prefs table is missing or incomplete");
  return std::nullopt;
}

// Reads the file through a read-only connection, told never to checkpoint on close as well, so
// nothing is written to a file that may turn out to be damaged: it is moved aside as it was found.
Inspection Inspect(const std::string& path, const std::string& vfs) {
  int rc = SQLITE_OK;
  Connection db = OpenConnection(path, SQLITE_OPEN_READONLY, vfs, &rc);
  if (rc != SQLITE_OK) return Failed(db.get(), db ? sqlite3_extended_errcode(db.get()) : rc);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  if (auto failed = CheckIntegrity(db.get())) return *failed;
  auto pragmaInt = [&](const char* sql, int64_t* out) {
    Statement statement = PrepareOne(db.get(), sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return false;
    *out = sqlite3_column_int64(statement.get(), 0);
    return true;
  };
  int64_t applicationId = 0, userVersion = 0, objectCount = 0;
  if (!pragmaInt("PRAGMA application_id", &applicationId) || !pragmaInt("PRAGMA user_version", &userVersion) ||
      !pragmaInt("SELECT count(*) FROM sqlite_schema", &objectCount)) {
    return Failed(db.get(), sqlite3_extended_errcode(db.get()));
  }
  // A database with nothing in it (a crash between creating the file and creating the table) is
  // simply a new save.
  if (objectCount == 0 && applicationId == 0 && userVersion == 0) return {};
  if (applicationId != kApplicationId) return Damaged("not a save file of this game");
  if (userVersion > kSchemaVersion) {
    return {Inspection::State::Unusable,
            fmt::format("it was written by a newer version of the game (format {}); play it with that version",
                        userVersion)};
  }
  if (userVersion != kSchemaVersion) return Damaged(fmt::format("unknown save format version {}", userVersion));
  if (auto failed = CheckSchemaObjects(db.get())) return *failed;
  if (auto failed = CheckColumns(db.get())) return *failed;
  return {Inspection::State::Valid, {}};
}

// False for a non-empty file that does not start as every SQLite database does.
bool LooksLikeDatabase(int fd) {
  char header[16];
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  return got == 0 || (got == static_cast<ssize_t>(sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0);
}

// True when the file's header says it keeps a rollback journal (not a write-ahead log): then a
// journal beside it is its own, left by an interrupted commit.
bool UsesRollbackJournal(int fd) {
  unsigned char header[20];
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  return header[18] == 1 && header[19] == 1;
}

// The file format version SQLite needs to write the file (header byte 18), or 0 when the file has
// no sound header (none yet, or a damaged one, which the inspection reports). Above 2 the file
// comes from a newer SQLite, which this one opens read-only.
int WriteFormatVersion(int fd) {
  unsigned char header[24];
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return 0;
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return 0;
  // A readable format, and the payload fractions every SQLite writes as 64, 32, 32.
  const bool sound = (header[19] == 1 || header[19] == 2) && header[21] == 64 && header[22] == 32 && header[23] == 32;
  return sound ? header[18] : 0;
}

// Lets SQLite finish what an interrupted commit left: it rolls the journal back into the file.
std::optional<std::string> RecoverJournal(const std::string& path, const std::string& vfs) {
  int rc = SQLITE_OK;
  Connection db = OpenConnection(path, SQLITE_OPEN_READWRITE, vfs, &rc);
  if (rc == SQLITE_OK) {
    Statement read = PrepareOne(db.get(), "SELECT count(*) FROM sqlite_schema");
    rc = read ? sqlite3_step(read.get()) : sqlite3_extended_errcode(db.get());
    if (rc == SQLITE_ROW) return std::nullopt;
    rc = sqlite3_extended_errcode(db.get());
  }
  return DescribeSaveFailure(db.get(), rc);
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

// Refuses a save that cannot be written before SQLite opens anything, so a refusal creates no
// companion files (which SQLite would make with the save's own, read-only, permissions).
std::optional<std::string> CheckWritable(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return fmt::format("the save folder '{}' cannot be written ({}); make it writable for this user", folder,
                       std::strerror(errno));
  }
  for (const std::string& file : {path, path + "-wal", path + "-shm", path + "-journal"}) {
    if (Exists(file) && ::access(file.c_str(), R_OK | W_OK) != 0) {
      return fmt::format("'{}' cannot be written ({}); make it writable for this user", file, std::strerror(errno));
    }
  }
  return std::nullopt;
}

bool SameFile(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Opens the save file (creating an empty one when missing) and takes an exclusive lock on it.
// The lock is on the file itself, so no other file's removal can let a second game in; a file
// moved aside by another game while this one waited is let go and the new one is taken.
UniqueFd LockSave(const std::string& path, bool* created, std::string* error) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    *created = false;
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0 && errno == ENOENT) {
      fd = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      *created = fd.Get() >= 0;
      if (fd.Get() < 0 && errno == EEXIST) continue;
    }
    if (fd.Get() < 0) {
      *error = fmt::format("cannot open the save file '{}': {}", path, std::strerror(errno));
      return UniqueFd();
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      *error = errno == EWOULDBLOCK ? fmt::format("save file '{}' is in use by another running game", path)
                                    : fmt::format("cannot lock the save file '{}': {}", path, std::strerror(errno));
      return UniqueFd();
    }
    if (SameFile(fd.Get(), path)) return fd;
  }
  *error = fmt::format("save file '{}' keeps being replaced by another program", path);
  return UniqueFd();
}

// Undoes what a refused Open made on the disk: the save file it created and SQLite's companions
// that were not there before.
class OpenCleanup {
 public:
  explicit OpenCleanup(std::string path) : path_(std::move(path)) {
    for (std::size_t i = 0; i < std::size(kCompanionSuffixes); ++i) existed_[i] = Exists(path_ + kCompanionSuffixes[i]);
  }
  ~OpenCleanup() {
    if (kept_) return;
    for (std::size_t i = 0; i < std::size(kCompanionSuffixes); ++i) {
      if (!existed_[i]) ::unlink((path_ + kCompanionSuffixes[i]).c_str());
    }
    if (createdFile_) ::unlink(path_.c_str());
  }
  OpenCleanup(const OpenCleanup&) = delete;
  OpenCleanup& operator=(const OpenCleanup&) = delete;
  void CreatedFile(bool created) { createdFile_ = createdFile_ || created; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool existed_[std::size(kCompanionSuffixes)] = {};
  bool createdFile_ = false;
  bool kept_ = false;
};

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  *error = DescribeSaveFailure(db, sqlite3_extended_errcode(db));
  return false;
}

// Reads every row into 'cache'. One bad entry does not cost the player the rest of the save; it
// reads as missing until the game writes the key again.
bool Load(sqlite3* db, const std::string& path, MemoryPreferenceStore& cache, std::vector<std::string>* warnings,
          std::string* error) {
  Statement select = PrepareOne(db, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs");
  if (!select) {
    *error = DescribeSaveFailure(db, sqlite3_extended_errcode(db));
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
        cache.SetInt(key, static_cast<int32_t>(value));
        readable = true;
      }
    } else if (kind == static_cast<int>(Kind::Float)) {
      const int type = sqlite3_column_type(row, 3);
      // SQLite stores a NaN as NULL.
      if (type == SQLITE_NULL) {
        cache.SetFloat(key, std::numeric_limits<float>::quiet_NaN());
        readable = true;
      } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
        cache.SetFloat(key, static_cast<float>(sqlite3_column_double(row, 3)));
        readable = true;
      }
    } else if (kind == static_cast<int>(Kind::Text) && sqlite3_column_type(row, 4) == SQLITE_TEXT) {
      cache.SetString(key, ColumnText(row, 4));
      readable = true;
    }
    if (!readable) {
      warnings->push_back(fmt::format("save file '{}' has an unreadable value for key '{}'; it is ignored", path, key));
    }
  }
  if (rc != SQLITE_DONE) {
    *error = DescribeSaveFailure(db, sqlite3_extended_errcode(db));
    return false;
  }
  return true;
}

}  // namespace

SqlitePreferenceStore::OpenResult SqlitePreferenceStore::Open(const std::string& path, OpenOptions options) {
  OpenResult result;
  auto refuse = [&](std::string error) {
    result.error = std::move(error);
    result.store.reset();
  };
  if (path.empty()) {
    refuse("no save file path given");
    return result;
  }
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      refuse(fmt::format("cannot create the save directory '{}': {}", parent.string(), ec.message()));
      return result;
    }
  }
  if (auto problem = CheckWritable(path)) {
    refuse(fmt::format("save file '{}' cannot be used: {}", path, *problem));
    return result;
  }

  bool created = false;
  std::string error;
  UniqueFd lock = LockSave(path, &created, &error);
  if (lock.Get() < 0) {
    refuse(error);
    return result;
  }
  // Only the holder of the lock may clean up after itself: the companions are then its own.
  std::optional<OpenCleanup> cleanup;
  cleanup.emplace(path);
  cleanup->CreatedFile(created);

  if (const int format = WriteFormatVersion(lock.Get()); format > 2) {
    refuse(
        fmt::format("save file '{}' cannot be used: it was written in a newer SQLite file format ({}) than this "
                    "game can write; play it with the version that wrote it",
                    path, format));
    return result;
  }

  Inspection inspection = Inspect(path, options.vfs);
  // SQLite wants a journal beside the file settled before it reads any of it, even when the file
  // is no database at all.
  if (inspection.state == Inspection::State::Journal && !LooksLikeDatabase(lock.Get())) {
    inspection = Damaged("not a database");
  }
  if (inspection.state == Inspection::State::Journal) {
    if (!UsesRollbackJournal(lock.Get())) {
      refuse(
          fmt::format("save file '{}' cannot be used: a rollback journal '{}-journal' lies beside it, which this "
                      "game never writes; if no other program has the save open, move that journal away",
                      path, path));
      return result;
    }
    if (auto failed = RecoverJournal(path, options.vfs)) {
      refuse(
          fmt::format("save file '{}' cannot be used: an interrupted write in '{}-journal' could not be finished: {}",
                      path, path, *failed));
      return result;
    }
    inspection = Inspect(path, options.vfs);
    if (inspection.state == Inspection::State::Journal)
      inspection = {Inspection::State::Unusable, "its journal cannot be read"};
  }
  if (inspection.state == Inspection::State::Unusable) {
    refuse(fmt::format("save file '{}' cannot be used: {}", path, inspection.reason));
    return result;
  }
  if (inspection.state == Inspection::State::Damaged) {
    std::string movedTo;
    if (!MoveAside(path, &movedTo, &error)) {
      refuse(fmt::format("save file '{}' is unreadable ({}) and could not be moved aside: {}", path, inspection.reason,
                         error));
      return result;
    }
    result.warnings.push_back(
        fmt::format("save file '{}' was unreadable ({}); it was moved to '{}' and a new save was started", path,
                    inspection.reason, movedTo));
    cleanup.reset();
    lock = LockSave(path, &created, &error);
    if (lock.Get() < 0) {
      refuse(error);
      return result;
    }
    cleanup.emplace(path);
    cleanup->CreatedFile(created);
  }
  const bool fresh = inspection.state != Inspection::State::Valid;

  int rc = SQLITE_OK;
  Connection db = OpenConnection(path, SQLITE_OPEN_READWRITE, options.vfs, &rc);
  if (rc != SQLITE_OK) {
    refuse(fmt::format("cannot open the save file '{}': {}", path, DescribeSaveFailure(db.get(), rc)));
    return result;
  }
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    refuse(fmt::format("save file '{}' is read-only; make it writable for this user", path));
    return result;
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  // WAL: a commit appends to the log instead of rewriting pages; FULL: each commit is synced to
  // the disk before it counts as done.
  {
    Statement mode = PrepareOne(db.get(), "PRAGMA journal_mode=WAL");
    if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) {
      refuse(fmt::format("cannot set up the save file '{}': {}", path,
                         DescribeSaveFailure(db.get(), sqlite3_extended_errcode(db.get()))));
      return result;
    }
    const std::string journal = ColumnText(mode.get(), 0);
    if (journal != "wal") {
      result.warnings.push_back(
          fmt::format("save file '{}' cannot use a write-ahead log here; using journal mode '{}'", path, journal));
    }
  }
  if (!Exec(db.get(), "PRAGMA synchronous=FULL", &error) ||
      !Exec(db.get(), fresh ? kCreateSchema : kProbeWrite, &error)) {
    refuse(fmt::format("save file '{}' cannot be written: {}", path, error));
    return result;
  }

  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(path, lock.Get()));
  if (!Load(db.get(), path, store->cache_, &result.warnings, &error)) {
    store->lockFd_ = -1;
    refuse(fmt::format("cannot read the save file '{}': {}", path, error));
    return result;
  }
  ErrorSink sink = options.errorSink ? std::move(options.errorSink)
                                     : [](const std::string& message) { fmt::print(stderr, "{}\n", message); };
  store->writer_ = SqliteSaveWriter::Start(db.get(), path, lock.Get(), std::move(sink), &error);
  if (!store->writer_) {
    store->lockFd_ = -1;
    refuse(fmt::format("cannot set up the save file '{}': {}", path, error));
    return result;
  }
  db.release();
  lock.Release();
  cleanup->Keep();
  result.store = std::move(store);
  return result;
}

SqlitePreferenceStore::SqlitePreferenceStore(std::string path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  // A transaction never committed is abandoned; everything queued before it is written.
  transaction_.clear();
  // The writer commits what is queued and closes the file (folding the log back into it); the
  // lock is released only after that.
  writer_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);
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

void SqlitePreferenceStore::Record(SaveOp op, bool wait) {
  if (depth_ > 0) {
    transaction_.push_back(std::move(op));
    return;
  }
  const uint64_t ticket = writer_->Submit({std::move(op)});
  if (wait) writer_->WaitFor(ticket);
}

// The memory copy is updated even when the disk refuses a write: the running game stays
// consistent with what it was told, the write is retried, and the failure is reported.
void SqlitePreferenceStore::SetInt(std::string_view key, int32_t value) {
  cache_.SetInt(key, value);
  Record({SaveOp::Type::Put, std::string(key), value}, true);
}
void SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
  cache_.SetFloat(key, value);
  Record({SaveOp::Type::Put, std::string(key), value}, true);
}
void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  cache_.SetString(key, value);
  Record({SaveOp::Type::Put, std::string(key), std::string(value)}, true);
}
void SqlitePreferenceStore::QueueInt(std::string_view key, int32_t value) {
  cache_.SetInt(key, value);
  Record({SaveOp::Type::Put, std::string(key), value}, false);
}
void SqlitePreferenceStore::QueueString(std::string_view key, std::string_view value) {
  cache_.SetString(key, value);
  Record({SaveOp::Type::Put, std::string(key), std::string(value)}, false);
}
void SqlitePreferenceStore::DeleteKey(std::string_view key) {
  cache_.DeleteKey(key);
  Record({SaveOp::Type::Erase, std::string(key), {}}, true);
}
void SqlitePreferenceStore::DeleteAll() {
  cache_.DeleteAll();
  Record({SaveOp::Type::EraseAll, {}, {}}, true);
}

bool SqlitePreferenceStore::Save() { return writer_->Flush(); }

void SqlitePreferenceStore::BeginTransaction() {
  cache_.BeginTransaction();
  ++depth_;
}

bool SqlitePreferenceStore::CommitTransaction() {
  if (depth_ == 0) return false;
  cache_.CommitTransaction();
  if (--depth_ > 0) return true;
  if (transaction_.empty()) return true;
  const uint64_t ticket = writer_->Submit(std::exchange(transaction_, {}));
  return writer_->WaitFor(ticket);
}

void SqlitePreferenceStore::RollbackTransaction() {
  if (depth_ == 0) return;
  cache_.RollbackTransaction();
  transaction_.clear();
  depth_ = 0;
}

std::string SqlitePreferenceStore::WriteProblem() const { return writer_->Problem(); }
int SqlitePreferenceStore::WriteFailures() const { return writer_->Failures(); }

}  // namespace bh
