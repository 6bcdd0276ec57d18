/*
 * Builds the save path as text and creates nothing on disk. SavePath prefers the override, then
 * asks DefaultDataDirectory, which tries the environment first and the user database last. Both
 * routes end in ResolveDataDirectory, so the folder layout is decided in one place.
 */
#include "platform/save/SaveLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace bh::SaveLocation {
namespace {

namespace fs = std::filesystem;

// Null is tested first because fs::path cannot be built from it.
bool IsAbsolute(const char* path) { return path && path[0] != '\0' && fs::path(path).is_absolute(); }

std::optional<std::string> HomeFromUserDatabase() {
  // sysconf gives -1 when it has no suggestion; the buffer is then 16384 bytes.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is reported as success with 'found' null, hence both tests.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  if (!IsAbsolute(found->pw_dir)) return std::nullopt;
  // pw_dir points into the local buffer, so the text is copied out before returning.
  return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> ResolveDataDirectory(const char* xdgDataHome, const char* home) {
  // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
  if (IsAbsolute(xdgDataHome)) return (fs::path(xdgDataHome) / kAppDirectoryName).lexically_normal().string();
  if (IsAbsolute(home)) return (fs::path(home) / ".local" / "share" / kAppDirectoryName).lexically_normal().string();
  return std::nullopt;
}

std::optional<std::string> DefaultDataDirectory() {
  const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (auto directory = ResolveDataDirectory(xdgDataHome, home)) return directory;
  if (auto userHome = HomeFromUserDatabase()) return ResolveDataDirectory(nullptr, userHome->c_str());
  return std::nullopt;
}

std::optional<std::string> SavePath(const std::optional<std::string>& overrideDirectory) {
  if (overrideDirectory && !overrideDirectory->empty()) {
    std::error_code ec;
    fs::path directory = fs::absolute(*overrideDirectory, ec);
    // fs::absolute can fail, for instance when the working directory is gone; the override is then
    // used as given.
    if (ec) directory = *overrideDirectory;
    return (directory.lexically_normal() / kSaveFileName).string();
  }
  if (auto directory = DefaultDataDirectory()) return (fs::path(*directory) / kSaveFileName).string();
  return std::nullopt;
}

}  // namespace bh::SaveLocation
