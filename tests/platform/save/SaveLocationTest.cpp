// Where the save file is put: the XDG data directory rules and the --data-dir override.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/save/SaveLocation.h"

namespace bh {
namespace {

namespace fs = std::filesystem;

// Checks which path the save gets from the environment and from an override. The table passes both
// directories to ResolveDataDirectory as arguments, while the later tests call SavePath, which
// reads XDG_DATA_HOME and HOME from the process. Since the environment is shared by the whole test
// program, those tests change it through ScopedEnv.
struct DirectoryCase {
  const char* xdgDataHome;
  const char* home;
  // Empty when neither input gives an absolute directory to build on.
  std::optional<std::string> expected;
};

class SaveLocationDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(SaveLocationDirectory, FollowsTheXdgRules) {
  const DirectoryCase& c = GetParam();
  EXPECT_EQ(SaveLocation::ResolveDataDirectory(c.xdgDataHome, c.home), c.expected);
}

// An empty or relative XDG value is passed over in favour of the home directory, and a trailing
// slash is not doubled.
INSTANTIATE_TEST_SUITE_P(SaveLocation, SaveLocationDirectory,
                         ::testing::Values(DirectoryCase{"/xdg/data", "/home/p", "/xdg/data/brasshold"},
                                           DirectoryCase{"/xdg/data/", "/home/p", "/xdg/data/brasshold"},
                                           DirectoryCase{"relative/data", "/home/p", "/home/p/.local/share/brasshold"},
                                           DirectoryCase{"", "/home/p", "/home/p/.local/share/brasshold"},
                                           DirectoryCase{nullptr, "/home/p/", "/home/p/.local/share/brasshold"},
                                           DirectoryCase{nullptr, "relative-home", std::nullopt},
                                           DirectoryCase{nullptr, nullptr, std::nullopt}));

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SaveLocation, SavePathUsesTheEnvironmentWithoutAnOverride) {
  ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-test");
  ScopedEnv home("HOME", "/home/p");
  EXPECT_EQ(SaveLocation::SavePath(), "/tmp/xdg-test/brasshold/save.db");
  // An empty override counts as none.
  EXPECT_EQ(SaveLocation::SavePath(std::string()), "/tmp/xdg-test/brasshold/save.db");
}

TEST(SaveLocation, SavePathFallsBackToHomeWhenXdgIsUnset) {
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/p");
  EXPECT_EQ(SaveLocation::SavePath(), "/home/p/.local/share/brasshold/save.db");
}

TEST(SaveLocation, OverrideDirectoryHoldsTheSaveDirectly) {
  // Set so that the test shows the override winning over it, with no brasshold folder added.
  ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-test");
  EXPECT_EQ(SaveLocation::SavePath(std::string("/srv/run-7")), "/srv/run-7/save.db");
  EXPECT_EQ(SaveLocation::SavePath(std::string("/srv/run-7/")), "/srv/run-7/save.db");
  // A relative override is taken from the current directory and its ".." is resolved, so
  // runs/../data becomes data.
  EXPECT_EQ(SaveLocation::SavePath(std::string("runs/../data")), (fs::current_path() / "data" / "save.db").string());
}

}  // namespace
}  // namespace bh
