#include "wombat/platform/web/web_engine_folders.h"

#include <cstdlib>

#include "wombat/platform/storage/host_folder.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat::web {

WebEngineFolders webEngineFolders() {
  const std::filesystem::path library = storage::UserDefaults::directory();
  // The cache, like the data, is the host's own: another program's pages never see it.
  const std::filesystem::path cacheInHome = std::filesystem::path(storage::hostFolderName()) / "wombat" / "webkit";
  WebEngineFolders folders;
  folders.data = library / "webkit";
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
    folders.cache = std::filesystem::path(xdg) / cacheInHome;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folders.cache = std::filesystem::path(home) / ".cache" / cacheInHome;
  } else {
    folders.cache = library / "webkit-cache";
  }
  return folders;
}

}  // namespace wombat::web
