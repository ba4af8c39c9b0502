#pragma once

#include <filesystem>

namespace wombat::web {

/// Where the web engine keeps what pages store (local storage, cookies, databases) and its
/// caches: folders of the host program's own, so that no other program's pages read them.
/// Never relative: a folder that cannot be known is left empty.
struct WebEngineFolders {
  /// "webkit" in the library's data folder (the user defaults' folder, which
  /// `WombatSdkPaths::dataDirectory` sets; by default $XDG_DATA_HOME/<host folder name>/wombat);
  /// empty when there is no data folder.
  std::filesystem::path data;
  /// "<host folder name>/wombat/webkit" in the user's cache folder (`storage::cacheHome`);
  /// "webkit-cache" in the library's data folder when there is no cache folder, else empty.
  std::filesystem::path cache;
};

/// The folders for the engines made from now on, read from the settings and environment now.
WebEngineFolders webEngineFolders();

}  // namespace wombat::web
