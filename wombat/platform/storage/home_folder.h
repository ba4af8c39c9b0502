#pragma once

#include <filesystem>
#include <optional>

namespace wombat::storage {

/// The user's home folder: $HOME when it is an absolute path, else the account's entry in the
/// password database (a service or a cron job often runs without HOME); none when neither gives
/// an absolute path. Never a relative path: data kept under the current folder could land in a
/// shared folder that another user prepared. Read afresh on every call.
std::optional<std::filesystem::path> homeFolder();

/// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ".cache" in
/// `homeFolder()`; none when there is no home.
std::optional<std::filesystem::path> cacheHome();

}  // namespace wombat::storage
