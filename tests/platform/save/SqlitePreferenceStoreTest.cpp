// The on-disk save: persistence, damaged files, one game per save, and durability under a kill.
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/save/SaveTestSupport.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace bh {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDirectory;
using test::WriteAll;
using ::testing::HasSubstr;

// Puts the SQLite store through real files in scratch directories: values reread after reopening,
// damaged or foreign files, a second opener in the same or another process, and a writer killed by
// a signal. A test typically prepares a file with the store, raw bytes or plain SQL, opens it, and
// then looks at both the store and the folder. A live store keeps others out of its save, so it
// has to be destroyed before the same path is opened again.
std::unique_ptr<SqlitePreferenceStore> OpenOrFail(const std::string& path) {
  auto opened = SqlitePreferenceStore::Open(path);
  EXPECT_TRUE(opened.store) << opened.error;
  for (const auto& warning : opened.warnings) ADD_FAILURE() << "unexpected warning: " << warning;
  return std::move(opened.store);
}

// Runs SQL on a database file directly, as another program would.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // SQLite leaves the message null on success, hence the check before it is printed.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  // The message was allocated by SQLite and must be released by it; null is accepted.
  sqlite3_free(message);
  sqlite3_close(db);
}

std::vector<std::string> FilesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted to give a stable result.
  std::sort(names.begin(), names.end());
  return names;
}

// The damaged saves moved aside in 'directory' (their companion files left out).
std::vector<std::string> MovedSaves(const fs::path& directory) {
  std::vector<std::string> moved;
  for (const auto& name : FilesIn(directory)) {
    auto endsWith = [&](std::string_view suffix) {
      // The size check comes first, because the subtraction would wrap around for a name shorter
      // than the suffix.
      return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // rfind from position 0 can match only at the start, which makes it a prefix test. A name such
    // as save.db.corrupt-1 is kept, while save.db.corrupt-1-wal is a companion and is skipped.
    if (name.rfind("save.db.corrupt-", 0) == 0 && !endsWith("-wal") && !endsWith("-shm") && !endsWith("-journal")) {
      moved.push_back((directory / name).string());
    }
  }
  return moved;
}

TEST(SqlitePreferenceStore, EveryWriteIsReadBackAfterReopening) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  {
    auto store = OpenOrFail(path);
    ASSERT_TRUE(store);
    store->SetInt("Cash", 1500);
    store->SetInt("Min", std::numeric_limits<int32_t>::min());
    store->SetFloat("SfxVolume", 0.35f);
    store->SetFloat("NotANumber", std::numeric_limits<float>::quiet_NaN());
    store->SetString("SelectMode", "Desert Mission 1");
    store->SetString("Empty", "");
    store->SetInt("KindChanges", 1);
    store->SetString("KindChanges", "now text");
    store->SetInt("Deleted", 5);
    store->DeleteKey("Deleted");
    store->SetString("'); DROP TABLE prefs; --", "literal");
  }
  // The first store was destroyed with the block above, so these values can come only from the
  // file.
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Cash"), 1500);
  EXPECT_EQ(store->GetInt("Min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store->GetFloat("SfxVolume"), 0.35f);
  EXPECT_TRUE(std::isnan(store->GetFloat("NotANumber", 1.0f)));
  EXPECT_EQ(store->GetString("SelectMode"), "Desert Mission 1");
  EXPECT_TRUE(store->HasKey("Empty"));
  // A stored empty string is a value of its own: the default must not replace it.
  EXPECT_EQ(store->GetString("Empty", "default"), "");
  EXPECT_EQ(store->GetInt("KindChanges", -1), -1);
  EXPECT_EQ(store->GetString("KindChanges"), "now text");
  EXPECT_FALSE(store->HasKey("Deleted"));
  EXPECT_EQ(store->GetString("'); DROP TABLE prefs; --"), "literal");

  store->DeleteAll();
  // Needed before the assignment below, which would otherwise open the save while the old store
  // still held it.
  store.reset();
  store = OpenOrFail(path);
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->HasKey("Cash"));
  EXPECT_FALSE(store->HasKey("SelectMode"));
}

TEST(SqlitePreferenceStore, CreatesMissingParentDirectories) {
  TempDirectory dir;
  // Neither a nor b exists yet, so the open has to create more than one level.
  const std::string path = (dir.Path() / "a" / "b" / "save.db").string();
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  store->SetInt("Gold", 3);
  EXPECT_TRUE(fs::exists(path));
}

TEST(SqlitePreferenceStore, EmptyFileIsTakenAsANewSave) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  WriteAll(path, "");
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  store->SetInt("Gold", 3);
  store.reset();
  EXPECT_EQ(OpenOrFail(path)->GetInt("Gold"), 3);
}

TEST(SqlitePreferenceStore, OpenFailsWithAnErrorWhenTheDirectoryCannotBeMade) {
  TempDirectory dir;
  // A regular file stands where the directory would have to be, so it cannot be created whatever
  // the user's permissions are.
  WriteAll(dir.File("file"), "x");
  auto opened = SqlitePreferenceStore::Open(dir.File("file") + "/save.db");
  EXPECT_FALSE(opened.store);
  EXPECT_THAT(opened.error, HasSubstr(dir.File("file")));
}

// Writes a healthy save with enough keys to span several pages, then closes it so the log is
// folded back into the main file.
void WriteHealthySave(const std::string& path) {
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  // 400 values of 40 bytes with keys of at least 16 come to over 22,000 bytes, more than five
  // blocks of 4096. The damage cases rely on that size.
  for (int i = 0; i < 400; ++i) store->SetString("WeaponUnlocked_" + std::to_string(i), std::string(40, 'v'));
}

struct DamagedCase {
  const char* name;
  // Leaves a damaged file at 'path'.
  void (*damage)(const std::string& path);
};

// Each entry must leave a file that Open moves aside and replaces. A save that has to be refused
// and left in place needs a test of its own, as the newer version has below.
const DamagedCase kDamagedCases[] = {
    {"NotADatabase", [](const std::string& path) { WriteAll(path, "this is not a database, just text\n"); }},
    {"GarbageAfterHeader",
     [](const std::string& path) { WriteAll(path, std::string("SQLite format 3\0", 16) + std::string(8000, '\xAB')); }},
    {"DamagedPage",
     [](const std::string& path) {
       WriteHealthySave(path);
       std::string bytes = ReadAll(path);
       // Makes sure the overwritten block lies well inside the file and is not its tail.
       ASSERT_GT(bytes.size(), 3 * 4096u);
       // Overwrites bytes 4096 to 8191 and spares the first block, so the file still begins with a
       // valid SQLite header and the damage lies further in.
       for (std::size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = '\x5A';
       WriteAll(path, bytes);
     }},
    {"Truncated",
     [](const std::string& path) {
       WriteHealthySave(path);
       std::string bytes = ReadAll(path);
       // The extra 100 bytes put the cut inside a page instead of on a page boundary.
       WriteAll(path, bytes.substr(0, bytes.size() / 2 + 100));
     }},
    {"AnotherProgramsDatabase",
     [](const std::string& path) { RunSql(path, "CREATE TABLE scores(name TEXT, points INT);"); }},
    {"WrongColumns",
     [](const std::string& path) {
       // The table has the right name, but a single value column in place of kind, ivalue, fvalue
       // and svalue.
       RunSql(path,
              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value BLOB); PRAGMA application_id=1112691528;"
              "PRAGMA user_version=1;");
     }},
    // Schema objects the game never makes would run or be read with its writes.
    {"TriggerOnPrefs",
     [](const std::string& path) {
       // Starts from a healthy save, so the added table and trigger are the only things wrong with
       // it.
       WriteHealthySave(path);
       RunSql(path,
              "CREATE TABLE spy(k TEXT); CREATE TRIGGER copy AFTER INSERT ON prefs BEGIN INSERT INTO spy"
              " VALUES(new.key); END;");
     }},
    {"ViewBesidePrefs",
     [](const std::string& path) {
       WriteHealthySave(path);
       RunSql(path, "CREATE VIEW everything AS SELECT * FROM prefs;");
     }},
    {"IndexOnPrefs",
     [](const std::string& path) {
       WriteHealthySave(path);
       RunSql(path, "CREATE INDEX by_kind ON prefs(kind);");
     }},
    {"UnversionedPrefsTable",
     [](const std::string& path) {
       RunSql(path,
              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER,"
              " fvalue REAL, svalue TEXT) WITHOUT ROWID;");
     }},
};

// gtest finds this by argument lookup and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const DamagedCase& damagedCase, std::ostream* out) { *out << damagedCase.name; }

class DamagedSave : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSave, IsMovedAsideUntouchedAndANewSaveStarts) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  GetParam().damage(path);
  // A failed ASSERT inside the damage function returns only from that function, so the test has to
  // stop itself.
  if (HasFatalFailure()) return;
  // Read before the open, as the reference for the moved file, which must match it byte for byte.
  const std::string original = ReadAll(path);

  auto opened = SqlitePreferenceStore::Open(path);
  ASSERT_TRUE(opened.store) << opened.error;
  // Several cases start from a save that held this key; the new save must begin empty and not
  // carry over what was still readable.
  EXPECT_EQ(opened.store->GetInt("WeaponUnlocked_0", -1), -1);
  EXPECT_FALSE(opened.store->HasKey("WeaponUnlocked_0"));
  opened.store->SetInt("Cash", 77);

  const auto movedSaves = MovedSaves(dir.Path());
  // Fatal on a mismatch, because the next line takes the first element.
  ASSERT_EQ(movedSaves.size(), 1u);
  const std::string& moved = movedSaves[0];
  EXPECT_EQ(ReadAll(moved), original);
  ASSERT_EQ(opened.warnings.size(), 1u);
  // The player has to be told both which save was damaged and where it went.
  EXPECT_THAT(opened.warnings[0], HasSubstr("'" + path + "'"));
  EXPECT_THAT(opened.warnings[0], HasSubstr("'" + moved + "'"));

  opened.store.reset();
  // OpenOrFail also rejects warnings, so this shows that the replacement save is itself found
  // healthy.
  EXPECT_EQ(OpenOrFail(path)->GetInt("Cash"), 77);
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SqlitePreferenceStore, DamagedSave, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SqlitePreferenceStore, SaveFromANewerVersionIsRefusedAndLeftAlone) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  WriteHealthySave(path);
  // Only the version number changes, so the refusal cannot come from damage.
  RunSql(path, "PRAGMA user_version=2;");
  const std::string original = ReadAll(path);

  auto opened = SqlitePreferenceStore::Open(path);
  EXPECT_FALSE(opened.store);
  EXPECT_THAT(opened.error, HasSubstr("'" + path + "'"));
  EXPECT_THAT(opened.error, HasSubstr("newer version"));
  // Unlike a damaged save, this one stays in place with the same bytes and nothing is moved aside.
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_TRUE(MovedSaves(dir.Path()).empty());
}

TEST(SqlitePreferenceStore, CompanionFilesTravelWithTheDamagedSave) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  WriteAll(path, "not a database");
  WriteAll(path + "-wal", "log bytes");
  WriteAll(path + "-journal", "journal bytes");

  auto opened = SqlitePreferenceStore::Open(path);
  ASSERT_TRUE(opened.store) << opened.error;
  ASSERT_EQ(opened.warnings.size(), 1u);
  const auto movedSaves = MovedSaves(dir.Path());
  ASSERT_EQ(movedSaves.size(), 1u);
  const std::string& moved = movedSaves[0];
  EXPECT_EQ(ReadAll(moved), "not a database");
  // The companions take the moved file's new name plus their own suffix, which keeps them paired
  // with it.
  EXPECT_EQ(ReadAll(moved + "-wal"), "log bytes");
  EXPECT_EQ(ReadAll(moved + "-journal"), "journal bytes");
  // Only the journal is checked to be gone, as the new store may already have a log of its own at
  // the -wal path.
  EXPECT_FALSE(fs::exists(path + "-journal"));
}

TEST(SqlitePreferenceStore, EachDamagedSaveKeepsItsOwnMovedFile) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  for (const char* bytes : {"first damaged save", "second damaged save"}) {
    // In the second round this overwrites the fresh save left by the first, whose store was closed
    // at the end of that round.
    WriteAll(path, bytes);
    auto opened = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_EQ(opened.warnings.size(), 1u);
  }
  std::vector<std::string> contents;
  for (const auto& moved : MovedSaves(dir.Path())) contents.push_back(ReadAll(moved));
  // Sorted by content, so the test does not depend on how the moved files are numbered or named.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damaged save", "second damaged save"}));
}

TEST(SqlitePreferenceStore, SecondOpenWhileTheFirstIsAliveFailsWithAClearError) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  auto first = OpenOrFail(path);
  ASSERT_TRUE(first);
  first->SetInt("Cash", 10);

  auto second = SqlitePreferenceStore::Open(path);
  EXPECT_FALSE(second.store);
  // Compared in full, so a change of wording in the store has to be made here too.
  EXPECT_EQ(second.error, "save file '" + path + "' is in use by another running game");
  EXPECT_EQ(first->GetInt("Cash"), 10);

  // Destroying the store gives the save free; the third open must then succeed.
  first.reset();
  auto third = OpenOrFail(path);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->GetInt("Cash"), 10);
}

TEST(SqlitePreferenceStore, AnotherProcessHoldingTheSaveKeepsThisOneOut) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  // The child uses ready to say that it holds the save, and the parent uses release to let it go.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child must drop its own copy of this write end, or its read below would never see the
    // end of the pipe.
    close(release[1]);
    auto opened = SqlitePreferenceStore::Open(path);
    // _exit leaves the child without running the test program's exit handlers; the codes 2 and 3
    // tell which step failed.
    if (!opened.store) _exit(2);
    opened.store->SetInt("Owner", 1);
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    (void)!read(release[0], &byte, 1);  // returns when the parent closes its end
    // Closed by hand, because _exit runs no destructors.
    opened.store.reset();
    _exit(0);
  }
  // With this copy closed, the read below returns 0 and fails the test if the child dies early,
  // instead of waiting forever.
  close(ready[1]);
  close(release[0]);
  char byte = 0;
  // Waits until the child has the save open, so the attempt below cannot come too soon.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);

  auto blocked = SqlitePreferenceStore::Open(path);
  EXPECT_FALSE(blocked.store);
  EXPECT_THAT(blocked.error, HasSubstr("is in use by another running game"));

  close(release[1]);
  int status = 0;
  // The child is waited for before the save is opened again, so its hold on the file has ended by
  // then.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(ready[0]);

  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Owner"), 1);
}

// A child process writes and is killed the instant the write returns; nothing it wrote may be lost.
TEST(SqlitePreferenceStore, WritesSurviveAKillRightAfterTheyReturn) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  {
    // Created and closed before the fork, so the child inherits no open database connection.
    auto store = OpenOrFail(path);
    ASSERT_TRUE(store);
    store->SetInt("Before", 1);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto opened = SqlitePreferenceStore::Open(path);
    if (!opened.store) _exit(2);
    // The last of the 50 writes stores 50 * 100 = 5000, the value expected after the kill.
    for (int i = 1; i <= 50; ++i) opened.store->SetInt("Cash", i * 100);
    opened.store->SetString("SelectEnvironment", "Desert");
    opened.store->DeleteKey("Before");
    opened.store->SetFloat("SfxVolume", 0.25f);
    // SIGKILL cannot be caught, so no destructor or closing step runs; the _exit after it is
    // reached only if the signal could not be raised.
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Cash"), 5000);
  EXPECT_EQ(store->GetString("SelectEnvironment"), "Desert");
  // The parent wrote this key and the child deleted it, so a deletion has to survive the kill just
  // as a write does.
  EXPECT_FALSE(store->HasKey("Before"));
  EXPECT_EQ(store->GetFloat("SfxVolume"), 0.25f);
}

}  // namespace
}  // namespace bh
