// Save files the save fuzz target found mishandled by the store, kept so each fault stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/save/SaveTestSupport.h"
#include "platform/save/SqlitePreferenceStore.h"

namespace bh::test {
namespace {

namespace fs = std::filesystem;

// Files under tests/fixtures/save/.
constexpr const char* kFindings[] = {
    // The header's write-format version is 217: SQLite reads the file but treats it as read-only.
    "write-version-217.db",
};

// A save whose header asks for a newer SQLite file format opens read-only: it must be refused, not
// played with every write lost.
TEST(SaveFuzzFindings, ASaveTheStoreAcceptsKeepsAWriteAcrossReopening) {
  for (const char* name : kFindings) {
    SCOPED_TRACE(name);
    TempDirectory dir;
    const std::string save = dir.File("save.db");
    fs::copy_file(fs::path(BRASSHOLD_SOURCE_DIR) / "tests/fixtures/save" / name, save);
    {
      auto opened = SqlitePreferenceStore::Open(save);
      if (!opened.store) {
        EXPECT_NE(opened.error.find("newer SQLite file format"), std::string::npos) << opened.error;
        EXPECT_TRUE(fs::exists(save)) << "the refused save is left where it is";
        continue;
      }
      opened.store->SetInt("Cash", 1234);
    }
    auto reopened = SqlitePreferenceStore::Open(save);
    ASSERT_NE(reopened.store, nullptr) << reopened.error;
    EXPECT_EQ(reopened.store->GetInt("Cash", 0), 1234);
  }
}

}  // namespace
}  // namespace bh::test
