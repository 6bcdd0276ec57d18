// How the on-disk save writes: queued writes in order and off the caller's thread, transactions all
// or nothing under a kill, and writes the disk refuses reported once, kept and written later.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/save/FaultyVfs.h"
#include "platform/save/SaveTestSupport.h"
#include "platform/save/SaveTransaction.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace bh {
namespace {

using test::FaultyVfs;
using test::ReadSavedInts;
using test::TempDirectory;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A warning from opening fails the test as well, because each test starts from a file that should
// open cleanly. These are non-fatal checks, so a null store can still come back; callers assert on
// the result before they use it.
std::unique_ptr<SqlitePreferenceStore> OpenOrFail(const std::string& path,
                                                  SqlitePreferenceStore::OpenOptions options = {}) {
  auto opened = SqlitePreferenceStore::Open(path, std::move(options));
  EXPECT_TRUE(opened.store) << opened.error;
  for (const auto& warning : opened.warnings) ADD_FAILURE() << "unexpected warning: " << warning;
  return std::move(opened.store);
}

// Runs 'body' in a child process that then kills itself; returns once it is dead.
template <class Body>
void RunAndKill(Body body) {
  // The child gets a copy of the parent's memory, so nothing that the body changes in captured
  // variables comes back. Results travel only through the save file and the exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    // SIGKILL cannot be caught or blocked, so the child ends without exit handlers or static
    // destructors. The line after it runs only if raise fails, and _exit then keeps the child from
    // going on with the parent's test run.
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A body that gives up calls _exit, which is a normal end and fails here. The printed code tells
  // the step: 2 for opening, 4 for reading a queued value back, 5 for the commit.
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
}

// Collects what the store reports; the writer thread calls it.
struct Reports {
  // Guards messages, which the writer thread appends to while the test thread reads.
  std::mutex mutex;
  std::vector<std::string> messages;
  // The returned function keeps a pointer to this object, so it must outlive the store and stay
  // where it is. The tests declare it before the store, which is then destroyed first.
  SqlitePreferenceStore::ErrorSink Sink() {
    return [this](const std::string& message) {
      std::lock_guard lock(mutex);
      messages.push_back(message);
    };
  }
  // Gives a copy and clears nothing, so a later call holds the earlier reports too. That is why
  // tests look for the second report at index 1 and expect a size of 2.
  std::vector<std::string> Taken() {
    std::lock_guard lock(mutex);
    return messages;
  }
};

TEST(SqliteSaveWrites, QueuedWritesAreOnTheDiskBeforeAnyLaterWriteReturns) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  RunAndKill([&] {
    auto opened = SqlitePreferenceStore::Open(path);
    if (!opened.store) _exit(2);
    for (int kills = 1; kills <= 500; ++kills) {
      // The same key is written 500 times, so a lost or reordered write shows as a final value
      // below 500. The read on the next line must see the new value even while its disk write is
      // still queued.
      opened.store->QueueInt("STAT_KILLS", kills);
      if (opened.store->GetInt("STAT_KILLS") != kills) _exit(4);  // read back at once
    }
    // The direct write comes last and acts as a barrier: if the marker is in the file, the queued
    // writes before it must be there too.
    opened.store->SetInt("Marker", 1);
  });
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Marker"), 1);
  EXPECT_EQ(store->GetInt("STAT_KILLS"), 500) << "a queued write was overtaken or lost";
}

TEST(SqliteSaveWrites, QueuedWritesReachTheDiskByThemselvesAndWhenTheStoreCloses) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  store->QueueInt("STAT_KILLS", 7);
  // No flush is asked for: the writer commits on its own. Waiting on the file, not on a clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A key not in the file yet reads as 0 through operator[], so the loop goes on until the writer
  // has committed 7. The deadline only bounds a failing run.
  while (ReadSavedInts(path)["STAT_KILLS"] != 7 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(ReadSavedInts(path)["STAT_KILLS"], 7);

  // A hundred different keys, so that a later write cannot hide the loss of an earlier one, as it
  // could with a single key.
  for (int i = 0; i < 100; ++i) store->QueueInt("Counter_" + std::to_string(i), i);
  // The file is read straight after this, so closing must finish the queue before it returns.
  store.reset();
  const auto saved = ReadSavedInts(path);
  // Presence is counted instead of comparing values, since Counter_0 holds 0 and could not be told
  // from a missing key by its value.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(saved.count("Counter_" + std::to_string(i)), 1u) << i;
}

// The name becomes the suffix of the test's name, and the flag decides whether the child commits.
struct KillCase {
  const char* name;
  bool committed;
};
class TransactionKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(TransactionKilled, LeavesAllOfItOrNoneOfIt) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  {
    // The inner scope closes this store before the fork. A SQLite connection must not be carried
    // into a child process, so the child opens the file for itself.
    auto store = OpenOrFail(path);
    ASSERT_TRUE(store);
    store->SetInt("Cash", 100);
  }
  RunAndKill([&] {
    auto opened = SqlitePreferenceStore::Open(path);
    if (!opened.store) _exit(2);
    SaveTransaction payout(*opened.store);
    opened.store->SetInt("Cash", 600);
    for (int i = 0; i < 300; ++i) opened.store->SetInt("Reward_" + std::to_string(i), i);
    // A queued write made during a transaction has to share its fate, just like the direct ones.
    opened.store->QueueInt("STAT_KILLS", 12);
    // When the case is not committed, the condition stops at the flag and Commit is not called.
    if (GetParam().committed && !payout.Commit()) _exit(5);
  });
  auto store = OpenOrFail(path);
  ASSERT_TRUE(store);
  const bool all = GetParam().committed;
  EXPECT_EQ(store->GetInt("Cash"), all ? 600 : 100);
  // The fallback of -1 tells a missing key from a saved one. Without a commit the file must give
  // Cash 100, kills -1 and no rewards; with it 600, 12 and 300. A reward count in between would
  // mean a torn transaction.
  EXPECT_EQ(store->GetInt("STAT_KILLS", -1), all ? 12 : -1);
  int rewards = 0;
  for (int i = 0; i < 300; ++i) rewards += store->HasKey("Reward_" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(rewards, all ? 300 : 0);
}

INSTANTIATE_TEST_SUITE_P(SqliteSaveWrites, TransactionKilled,
                         ::testing::Values(KillCase{"BeforeTheCommit", false},
                                           KillCase{"AfterTheCommitReturned", true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SqliteSaveWrites, RefusedWritesAreReportedOnceKeptAndWrittenWhenTheDiskTakesThemAgain) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  // Declared before the store, so that the faulty file layer and the reports still exist while the
  // store closes.
  FaultyVfs vfs("faulty-writes");
  Reports reports;
  auto store = OpenOrFail(path, {vfs.Name(), reports.Sink()});
  ASSERT_TRUE(store);
  store->SetInt("Before", 1);
  EXPECT_EQ(store->WriteProblem(), "");

  // The fault starts after one good write, so the database is already set up and only later writes
  // are refused.
  vfs.Set(FaultyVfs::Fault::DiskFull);
  store->SetInt("Cash", 100);
  EXPECT_THAT(store->WriteProblem(), HasSubstr("free some disk space")) << "known once the write returns";
  for (int kills = 1; kills <= 5; ++kills) store->QueueInt("STAT_KILLS", kills);
  store->BeginTransaction();
  store->SetInt("Gold", 7);
  store->SetInt("Progress", 3);
  // The commit returns false, yet its values stay readable in the store and are kept for a later
  // attempt.
  EXPECT_FALSE(store->CommitTransaction());
  EXPECT_FALSE(store->Save());
  // The game goes on with what it was told; the disk holds none of the refused writes.
  EXPECT_EQ(store->GetInt("Cash"), 100);
  EXPECT_EQ(store->GetInt("Gold"), 7);
  EXPECT_GE(store->WriteFailures(), 3);
  auto onDisk = ReadSavedInts(path);
  // Four counts that add up to zero mean that each of the four keys is missing from the file.
  EXPECT_EQ(onDisk.count("Cash") + onDisk.count("Gold") + onDisk.count("Progress") + onDisk.count("STAT_KILLS"), 0u);
  const auto whileFull = reports.Taken();
  ASSERT_EQ(whileFull.size(), 1u) << "one report however many writes were refused";
  EXPECT_THAT(whileFull[0], HasSubstr(path));
  EXPECT_THAT(whileFull[0], HasSubstr("free some disk space"));

  vfs.Set(FaultyVfs::Fault::None);
  // One Save after the fault is gone writes what was kept: the single values, the failed
  // transaction and the newest of the five queued kills, which is 5.
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->WriteProblem(), "");
  const auto after = reports.Taken();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_THAT(after[1], HasSubstr("reach the disk again"));
  onDisk = ReadSavedInts(path);
  EXPECT_EQ(onDisk["Cash"], 100);
  EXPECT_EQ(onDisk["STAT_KILLS"], 5);
  EXPECT_EQ(onDisk["Gold"], 7);
  EXPECT_EQ(onDisk["Progress"], 3);
}

TEST(SqliteSaveWrites, WritesStillRefusedWhenTheStoreClosesAreReportedAsLost) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  FaultyVfs vfs("faulty-close");
  Reports reports;
  auto store = OpenOrFail(path, {vfs.Name(), reports.Sink()});
  ASSERT_TRUE(store);
  vfs.Set(FaultyVfs::Fault::DiskFull);
  store->QueueInt("STAT_KILLS", 1);
  store->SetInt("Cash", 5);
  // Closing makes the last attempt, and the messages are read only after it has ended. The first
  // message is the refusal itself; the second counts the queued write and the direct one, which
  // makes 2.
  store.reset();
  const auto messages = reports.Taken();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_THAT(messages[1], HasSubstr("2 changes could not be saved"));
}

TEST(SqliteSaveWrites, SaveFileTakenAwayDuringPlayIsReportedAndWrittenOnceItIsBack) {
  TempDirectory dir;
  const std::string path = dir.File("save.db");
  Reports reports;
  auto store = OpenOrFail(path, {{}, reports.Sink()});
  ASSERT_TRUE(store);
  store->SetInt("Cash", 1);
  const std::string away = dir.File("elsewhere.db");
  // On POSIX an open handle follows a renamed file, so a write could succeed and still land in
  // elsewhere.db. The store has to notice that its path no longer leads to the file.
  ASSERT_EQ(std::rename(path.c_str(), away.c_str()), 0);

  store->SetInt("Cash", 2);
  EXPECT_NE(store->WriteProblem(), "") << "a write into a file no longer at its place is not saved";
  ASSERT_EQ(reports.Taken().size(), 1u);

  ASSERT_EQ(std::rename(away.c_str(), path.c_str()), 0);
  // Cash 2 was refused while the file was away; this call writes it without the value being set
  // again.
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->WriteProblem(), "");
  EXPECT_EQ(ReadSavedInts(path)["Cash"], 2);
}

}  // namespace
}  // namespace bh
