#pragma once

#include <optional>
#include <string>

#include "wombat/state/user_repository.h"

namespace wombat {

/// What the host's developer hears when the user has no home folder and none was given.
inline constexpr const char* kNoDataFolder =
    "No folder for the stored user and session: the user has no home folder; give one with "
    "WombatSdkPaths::dataDirectory or the HOME environment variable";

/// Makes the folders that the user, the session and the settings are written to (those of
/// `store`'s suites and of the app group `appGroup`'s suite) as their first write would, or says
/// why the library cannot keep them: there is no data folder (`kNoDataFolder`), the host's folder
/// or the group's is refused by `storage::privateFolderFault`, or one cannot be made or written
/// (`storage::prepareSuiteFolder`); the text names the folder, the reason and the ways
/// to give another one.
std::optional<std::string> prepareStoredDataFolders(const UserStore& store, const std::string& appGroup);

}  // namespace wombat
