#pragma once

#include <optional>
#include <string>

namespace wombat {

/// What the host's developer hears when the user has no home folder and none was given.
inline constexpr const char* kNoDataFolder =
    "No folder for the stored user and session: the user has no home folder; give one with "
    "WombatSdkPaths::dataDirectory or the HOME environment variable";

/// Why the library cannot keep the user, the session and the settings, or none: there is no data
/// folder (`kNoDataFolder`), or the host's folder or the app group `appGroup`'s folder is refused
/// by `storage::privateFolderFault` (the text names the folder). Checks only; makes nothing.
std::optional<std::string> storedDataFault(const std::string& appGroup);

}  // namespace wombat
