/*
 * Each lookup tests the first character for '/', which rejects empty and relative values alike:
 * XDG_CACHE_HOME=cache with HOME=/home/a gives /home/a/.cache.
 */
#include "wombat/platform/storage/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace wombat::storage {

std::optional<std::filesystem::path> homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // An account without an entry also returns 0, but with `found` null. `pw_dir` points into
  // `buffer`, so the path must be copied before returning.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> cacheHome() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (auto home = homeFolder()) return *home / ".cache";
  return std::nullopt;
}

}  // namespace wombat::storage
