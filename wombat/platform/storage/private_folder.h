#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wombat::storage {

/// Why `folder` cannot hold the user's stored data, or none when it can. It must be an absolute
/// path, and when it exists it must be, after following links, a folder that the running user
/// owns and that neither group nor others may write: anyone else who can put or swap files in it
/// could read or plant the stored token. A missing folder is fine: the library makes it 0700.
/// Only the folder itself is judged, not the folders above it.
std::optional<std::string> privateFolderFault(const std::filesystem::path& folder);

/// Makes `dir` and its missing parents, each new one 0700 and only inside a folder that the
/// user owns; existing folders stay as they are (callers judge them afterwards). Why one could
/// not be made (naming it, with the system's reason), or none when they are all there.
std::optional<std::string> makePrivateFolders(const std::filesystem::path& dir);

/// Makes `folder` and its missing parents, each new one 0700, then judges it as
/// `privateFolderFault` does and makes sure the user may write in it; the text of the fault
/// (naming the folder and the reason) when it cannot be used.
std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder);

}  // namespace wombat::storage
