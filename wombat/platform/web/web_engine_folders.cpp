#include "wombat/platform/web/web_engine_folders.h"

#include <cstdlib>

#include "wombat/platform/storage/user_defaults.h"

namespace wombat::web {

WebEngineFolders webEngineFolders() {
  const std::filesystem::path library = storage::UserDefaults::directory();
  WebEngineFolders folders;
  folders.data = library / "webkit";
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && std::filesystem::path(xdg).is_absolute()) {
    folders.cache = std::filesystem::path(xdg) / "wombat" / "webkit";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folders.cache = std::filesystem::path(home) / ".cache" / "wombat" / "webkit";
  } else {
    folders.cache = library / "webkit-cache";
  }
  return folders;
}

}  // namespace wombat::web
