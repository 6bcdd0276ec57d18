// Opens arbitrary bytes as the player's save file with the real store: a damaged file must be moved
// aside (or refused) with a message, an accepted one must read back every key it holds, take a
// write and keep it across closing and opening again. A crash, hang or sanitizer report is a finding.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/save/SqlitePreferenceStore.h"

namespace {

namespace fs = std::filesystem;

fs::path folder;

void WriteAll(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The keys of a save, read straight from a copy of the file (the store offers no listing).
std::vector<std::string> ListKeys(const fs::path& copy) {
  std::vector<std::string> keys;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key FROM prefs LIMIT 10000", -1, &statement, nullptr) == SQLITE_OK)
      while (sqlite3_step(statement) == SQLITE_ROW)
        if (const unsigned char* key = sqlite3_column_text(statement, 0))
          keys.emplace_back(reinterpret_cast<const char*>(key));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return keys;
}

void ReadEveryKey(const bh::PreferenceStore& store, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    (void)store.HasKey(key);
    (void)store.GetInt(key, 0);
    (void)store.GetFloat(key, 0.0f);
    (void)store.GetString(key, "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = fs::temp_directory_path() / ("brasshold-save-fuzz-" + std::to_string(::getpid()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path save = folder / "save.db", copy = folder / "copy.db";
  WriteAll(save, data, size);
  WriteAll(copy, data, size);
  const std::vector<std::string> keys = ListKeys(copy);
  bool openedCleanly = false;
  {
    bh::SqlitePreferenceStore::OpenResult opened = bh::SqlitePreferenceStore::Open(save.string());
    if (!opened.store) return 0;
    // Warnings name values that are ignored (they stay in the file) or a file that was moved aside.
    openedCleanly = opened.warnings.empty();
    ReadEveryKey(*opened.store, keys);
    opened.store->SetInt("FuzzWritten", 7);
  }
  bh::SqlitePreferenceStore::OpenResult reopened = bh::SqlitePreferenceStore::Open(save.string());
  // A save the store accepted and wrote to must open again, still holding that write, and a save
  // that opened without a warning must not gain one from being written to.
  if (!reopened.store || reopened.store->GetInt("FuzzWritten", 0) != 7) std::abort();
  if (openedCleanly && !reopened.warnings.empty()) std::abort();
  return 0;
}
