// Behaviour every preference store shares, run against each implementation.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/save/MemoryPreferenceStore.h"
#include "platform/save/SaveTestSupport.h"
#include "platform/save/SaveTransaction.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace bh {
namespace {

using namespace std::string_literals;

// Runs one set of expectations against two stores, one in memory and one in an SQLite file. A
// maker builds the store, the fixture holds both, and the typed tests work through the
// PreferenceStore interface, so an expectation added here has to hold for both backends. Each test
// gets its own fixture and therefore starts from an empty store. The transaction tests go through
// SaveTransaction and compare what reads return before a commit, after it and after a rollback.
struct MemoryStoreMaker {
  std::unique_ptr<PreferenceStore> Make() { return std::make_unique<MemoryPreferenceStore>(); }
};

// Keeps the scratch directory as a member, since the file must stay in place for as long as the
// store has it open.
struct SqliteStoreMaker {
  test::TempDirectory directory;
  std::unique_ptr<PreferenceStore> Make() {
    auto opened = SqlitePreferenceStore::Open(directory.File("save.db"));
    EXPECT_TRUE(opened.store) << opened.error;
    // The directory was created empty for this maker, so there is no earlier save that could give
    // cause for a warning.
    EXPECT_TRUE(opened.warnings.empty());
    return std::move(opened.store);
  }
};

template <class Maker>
class PreferenceStoreTest : public ::testing::Test {
 protected:
  PreferenceStoreTest() : store(maker.Make()) {}
  // Declared before the store on purpose: members are destroyed in reverse order, so the store
  // closes its file before the maker removes the directory.
  Maker maker;
  std::unique_ptr<PreferenceStore> store;
};

using StoreMakers = ::testing::Types<MemoryStoreMaker, SqliteStoreMaker>;
// Replaces the numbers gtest would give the two types, so a failure shows as
// PreferenceStoreTest/Memory or PreferenceStoreTest/Sqlite.
class StoreNames {
 public:
  template <class T>
  static std::string GetName(int) {
    // Everything but the memory maker is labelled Sqlite; a third maker in StoreMakers needs a
    // branch of its own here.
    return std::is_same_v<T, MemoryStoreMaker> ? "Memory" : "Sqlite";
  }
};
TYPED_TEST_SUITE(PreferenceStoreTest, StoreMakers, StoreNames);

TYPED_TEST(PreferenceStoreTest, MissingKeyReadsTheDefaultWithoutCreatingTheKey) {
  // The base class depends on the template parameter, so its members are found only through this.
  PreferenceStore& store = *this->store;
  EXPECT_EQ(store.GetInt("Missing", 7), 7);
  EXPECT_EQ(store.GetInt("Missing"), 0);
  EXPECT_EQ(store.GetFloat("Missing", 0.5f), 0.5f);
  EXPECT_EQ(store.GetString("Missing", "fallback"), "fallback");
  EXPECT_EQ(store.GetString("Missing"), "");
  // Comes after the reads, to show that none of them stored the default it handed back.
  EXPECT_FALSE(store.HasKey("Missing"));
}

TYPED_TEST(PreferenceStoreTest, EveryKindKeepsItsValueExactly) {
  PreferenceStore& store = *this->store;
  const std::vector<int32_t> ints = {
      0, 1, -1, 12, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  // Values that a detour through decimal text or a flush of tiny numbers would change, which is
  // why the comparison below is exact.
  const std::vector<float> floats = {0.0f,
                                     -0.0f,
                                     0.1f,
                                     1.0f / 3.0f,
                                     -150.25f,
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  // The s suffix keeps the bytes after the embedded nul; a plain literal would end at "with" and
  // test nothing special.
  const std::vector<std::string> texts = {"",           "Desert Mission 1", "true",
                                          "with\0nul"s, "ünïcødé ✓",        std::string(20000, 'x')};
  for (int32_t value : ints) {
    store.SetInt("i", value);
    // The default 99 is not among the values, so a lost write cannot pass for a stored one.
    EXPECT_EQ(store.GetInt("i", 99), value);
  }
  for (float value : floats) {
    store.SetFloat("f", value);
    const float read = store.GetFloat("f", 99.0f);
    EXPECT_EQ(read, value);
    // -0.0f compares equal to 0.0f, so only the sign bit shows whether the minus survived.
    EXPECT_EQ(std::signbit(read), std::signbit(value)) << value;
  }
  // NaN is unequal even to itself, so it is kept out of the loop and checked with isnan.
  store.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(std::isnan(store.GetFloat("f", 1.0f)));
  for (const std::string& value : texts) {
    store.SetString("s", value);
    EXPECT_EQ(store.GetString("s", "default"), value);
  }
}

TYPED_TEST(PreferenceStoreTest, ReadingAnotherKindThanStoredYieldsTheDefault) {
  PreferenceStore& store = *this->store;
  store.SetInt("Int", 5);
  store.SetFloat("Float", 2.5f);
  // The text "7" would parse as a number, so the default of -1 expected from GetInt below proves
  // that kinds are not converted.
  store.SetString("Text", "7");
  EXPECT_EQ(store.GetFloat("Int", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("Int", "d"), "d");
  EXPECT_EQ(store.GetInt("Float", -1), -1);
  EXPECT_EQ(store.GetString("Float", "d"), "d");
  EXPECT_EQ(store.GetInt("Text", -1), -1);
  EXPECT_EQ(store.GetFloat("Text", -1.0f), -1.0f);
  // The mismatched read leaves the stored value alone.
  EXPECT_EQ(store.GetInt("Int"), 5);
  EXPECT_EQ(store.GetFloat("Float"), 2.5f);
  EXPECT_EQ(store.GetString("Text"), "7");
}

// One key goes from int to string to float and back to int; after each change a read as the former
// kind must give the default, so no old value lingers beside the new one.
TYPED_TEST(PreferenceStoreTest, OverwritingReplacesValueAndKind) {
  PreferenceStore& store = *this->store;
  store.SetInt("Key", 3);
  store.SetString("Key", "three");
  EXPECT_EQ(store.GetInt("Key", -1), -1);
  EXPECT_EQ(store.GetString("Key"), "three");
  store.SetFloat("Key", 3.0f);
  EXPECT_EQ(store.GetString("Key", "gone"), "gone");
  EXPECT_EQ(store.GetFloat("Key"), 3.0f);
  store.SetInt("Key", 4);
  EXPECT_EQ(store.GetFloat("Key", -1.0f), -1.0f);
  EXPECT_EQ(store.GetInt("Key"), 4);
}

TYPED_TEST(PreferenceStoreTest, DeleteKeyRemovesOnlyThatKey) {
  PreferenceStore& store = *this->store;
  store.SetInt("Cash", 10);
  store.SetInt("Gold", 20);
  EXPECT_TRUE(store.HasKey("Cash"));
  store.DeleteKey("Cash");
  EXPECT_FALSE(store.HasKey("Cash"));
  EXPECT_EQ(store.GetInt("Cash", -1), -1);
  EXPECT_EQ(store.GetInt("Gold"), 20);
  // Deleting a key that does not exist is allowed and leaves the others alone.
  store.DeleteKey("NeverWritten");
  EXPECT_EQ(store.GetInt("Gold"), 20);
}

TYPED_TEST(PreferenceStoreTest, DeleteAllEmptiesTheStoreAndWritesStillWork) {
  PreferenceStore& store = *this->store;
  store.SetInt("a", 1);
  store.SetFloat("b", 2.0f);
  store.SetString("c", "3");
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_FALSE(store.HasKey("c"));
  store.SetInt("a", 4);
  EXPECT_EQ(store.GetInt("a"), 4);
}

// Keys are exact byte strings: quoting, SQL syntax, wildcards and case carry no meaning.
const std::vector<std::string>& AwkwardKeys() {
  static const std::vector<std::string> keys = {
      "",
      "it's",
      "\"quoted\"",
      "'); DROP TABLE prefs; --",
      "%",
      "_",
      "a_b",
      "a%b",
      "?1",
      ":name",
      "Cash",
      "cash",
      "CASH",
      "a",
      "a\0b"s,
      "key with spaces",
      "ключ",
      "line\nbreak",
      "Desert Mission 1_Desert_Progress",
  };
  return keys;
}

TYPED_TEST(PreferenceStoreTest, AwkwardKeysAreStoredLiterallyAndKeptApart) {
  PreferenceStore& store = *this->store;
  const auto& keys = AwkwardKeys();
  // All keys are written before any is read, so two keys that fell together would show the later
  // number. "Cash", "cash" and "CASH" hold 110, 111 and 112; if keys were cut at a nul, "a" would
  // read 114 instead of 113.
  for (std::size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int32_t>(i) + 100);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(store.HasKey(keys[i])) << "key #" << i;
    EXPECT_EQ(store.GetInt(keys[i]), static_cast<int32_t>(i) + 100) << "key #" << i;
  }
  // Taken as a wildcard pattern, a%b would also match a_b, so that key has to survive.
  store.DeleteKey("a%b");
  EXPECT_FALSE(store.HasKey("a%b"));
  EXPECT_TRUE(store.HasKey("a_b"));
  EXPECT_TRUE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("ab"));
}

TYPED_TEST(PreferenceStoreTest, CommittedTransactionKeepsEveryWriteAndReadsSeeThemAtOnce) {
  PreferenceStore& store = *this->store;
  store.SetInt("Cash", 10);
  SaveTransaction payout(store);
  store.SetInt("Cash", 510);
  store.SetString("Tutorial", "false");
  // A queued write belongs to the transaction as well and must be readable after the commit.
  store.QueueInt("STAT_KILLS", 3);
  store.DeleteKey("Gone");
  EXPECT_EQ(store.GetInt("Cash"), 510) << "reads see the transaction's writes before the commit";
  EXPECT_EQ(store.TransactionDepth(), 1);
  EXPECT_TRUE(payout.Commit());
  EXPECT_EQ(store.TransactionDepth(), 0);
  EXPECT_EQ(store.GetInt("Cash"), 510);
  EXPECT_EQ(store.GetString("Tutorial"), "false");
  EXPECT_EQ(store.GetInt("STAT_KILLS"), 3);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.WriteProblem(), "");
}

TYPED_TEST(PreferenceStoreTest, TransactionLeftWithoutCommitUndoesEveryKindOfWrite) {
  PreferenceStore& store = *this->store;
  store.SetInt("Cash", 10);
  store.SetString("Kind", "text");
  store.SetFloat("Volume", 0.5f);
  {
    // Never committed, so the end of this scope has to undo everything written below.
    SaveTransaction abandoned(store);
    store.SetInt("Cash", 999);
    // Changes the kind as well as the value; the rollback must bring back the text.
    store.SetInt("Kind", 4);
    store.SetInt("New", 1);
    store.DeleteKey("Volume");
    // Also removes the keys written earlier in this transaction, so the rollback has to restore
    // the state from before it began, not just from before this call.
    store.DeleteAll();
    store.SetInt("AfterDeleteAll", 2);
  }
  EXPECT_EQ(store.TransactionDepth(), 0);
  EXPECT_EQ(store.GetInt("Cash"), 10);
  EXPECT_EQ(store.GetString("Kind"), "text");
  EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
  EXPECT_FALSE(store.HasKey("New"));
  EXPECT_FALSE(store.HasKey("AfterDeleteAll"));
  // The store goes on working after the rollback.
  store.SetInt("Cash", 11);
  EXPECT_EQ(store.GetInt("Cash"), 11);
}

TYPED_TEST(PreferenceStoreTest, NestedTransactionsCommitOnlyWithTheOutermostAndRollBackWhole) {
  PreferenceStore& store = *this->store;
  {
    SaveTransaction outer(store);
    store.SetInt("A", 1);
    {
      SaveTransaction inner(store);
      store.SetInt("B", 2);
      EXPECT_EQ(store.TransactionDepth(), 2);
      // An inner commit succeeds but only lowers the depth from 2 to 1; its write can still be
      // undone by the outer level.
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(store.TransactionDepth(), 1);
    // Called on the store itself while the outer object is still alive, so that object's Commit
    // below finds no open transaction and returns false.
    store.RollbackTransaction();
    EXPECT_EQ(store.TransactionDepth(), 0);
    EXPECT_FALSE(outer.Commit()) << "nothing is left to commit after the rollback";
  }
  EXPECT_FALSE(store.HasKey("A"));
  EXPECT_FALSE(store.HasKey("B"));
  EXPECT_FALSE(store.CommitTransaction()) << "a commit outside any transaction";
}

}  // namespace
}  // namespace bh
