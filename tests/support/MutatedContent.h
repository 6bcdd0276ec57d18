#pragma once
// A temporary copy of a content folder with one piece of one file replaced (or the file removed
// or added),
// deleted again with the object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bh::test {

class MutatedContent {
 public:
  /// Copies 'source' and replaces the first 'from' in 'file' (relative to it) with 'to'; a null
  /// 'to' removes the file, an empty 'from' writes 'to' as the whole file. 'name' keeps copies of parallel tests apart.
  MutatedContent(const std::filesystem::path& source, const std::string& name, const std::string& file,
                 const std::string& from, const char* to) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("bh-mutated-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(root_);
    fs::copy(source, root_, fs::copy_options::recursive);
    if (!to) {
      EXPECT_TRUE(fs::remove(root_ / file)) << file;
      return;
    }
    if (from.empty()) {
      std::ofstream(root_ / file) << to;
      return;
    }
    std::ifstream in(root_ / file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << file << " has no '" << from << "'";
    if (at != std::string::npos) s.replace(at, from.size(), to);
    std::ofstream(root_ / file, std::ios::trunc) << s;
  }
  ~MutatedContent() { std::filesystem::remove_all(root_); }
  MutatedContent(const MutatedContent&) = delete;
  MutatedContent& operator=(const MutatedContent&) = delete;
  std::string Root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

}  // namespace bh::test
