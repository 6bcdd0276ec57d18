#pragma once
// Helpers shared by the save-store tests: a private scratch directory and whole-file reads.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace bh::test {

/// A fresh directory under the system temp directory, removed with everything in it at scope end.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brasshold-save-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    EXPECT_FALSE(path_.empty()) << "mkdtemp failed for " << pattern;
  }
  ~TempDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  /// Path of 'name' inside the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The integer values in a save file as another program reading it now would find them (a missing
/// file or table reads as empty). Safe while a store has the file open.
inline std::map<std::string, int64_t> ReadSavedInts(const std::string& path) {
  std::map<std::string, int64_t> values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, ivalue FROM prefs WHERE kind = 0", -1, &select, nullptr) == SQLITE_OK) {
      while (sqlite3_step(select) == SQLITE_ROW) {
        values[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] = sqlite3_column_int64(select, 1);
      }
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return values;
}

/// Every file in 'directory' with its bytes, to show that something left a folder as it was.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    files[entry.path().filename().string()] = ReadAll(entry.path().string());
  return files;
}

}  // namespace bh::test
