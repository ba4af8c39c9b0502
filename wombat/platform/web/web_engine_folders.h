#pragma once

#include <filesystem>

namespace wombat::web {

/// Where the web engine keeps what pages store (local storage, cookies, databases) and its
/// caches: folders of the host program's own, so that no other program's pages read them.
struct WebEngineFolders {
  /// "webkit" in the library's data folder (the user defaults' folder, which
  /// `WombatSdkPaths::dataDirectory` sets; by default $XDG_DATA_HOME/<host folder name>/wombat).
  std::filesystem::path data;
  /// "<host folder name>/wombat/webkit" in the user's cache folder ($XDG_CACHE_HOME when it is
  /// absolute, else ~/.cache); "webkit-cache" in the library's data folder when neither is known.
  std::filesystem::path cache;
};

/// The folders for the engines made from now on, read from the settings and environment now.
WebEngineFolders webEngineFolders();

}  // namespace wombat::web
