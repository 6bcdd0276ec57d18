#pragma once
// Where the saved game lives on this machine.
#include <optional>
#include <string>
#include <string_view>

namespace bh::SaveLocation {

/// Name of the game's folder inside the user's data directory.
inline constexpr std::string_view kAppDirectoryName = "brasshold";
/// Name of the save file inside the data directory.
inline constexpr std::string_view kSaveFileName = "save.db";

/// The data directory from the given environment values (either may be null):
/// "<xdgDataHome>/brasshold" when 'xdgDataHome' is an absolute path, else
/// "<home>/.local/share/brasshold" when 'home' is absolute; nothing when neither is usable.
std::optional<std::string> ResolveDataDirectory(const char* xdgDataHome, const char* home);

/// The data directory of the current user: from XDG_DATA_HOME or HOME, falling back to the home
/// directory in the user database. Nothing when no home directory can be found.
std::optional<std::string> DefaultDataDirectory();

/// Full path of the save file: inside 'overrideDirectory' when one is given and not empty (the
/// game's --data-dir option; a relative one is taken from the working directory), else inside the
/// default data directory. Nothing when there is no override and no default directory.
std::optional<std::string> SavePath(const std::optional<std::string>& overrideDirectory = std::nullopt);

}  // namespace bh::SaveLocation
