#include "wombat/platform/web/web_engine_folders.h"

#include "wombat/platform/storage/home_folder.h"
#include "wombat/platform/storage/host_folder.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat::web {

WebEngineFolders webEngineFolders() {
  const std::filesystem::path library = storage::UserDefaults::directory();
  WebEngineFolders folders;
  if (!library.empty()) folders.data = library / "webkit";
  // The cache, like the data, is the host's own: another program's pages never see it.
  if (const auto cache = storage::cacheHome()) {
    folders.cache = *cache / storage::hostFolderName() / "wombat" / "webkit";
  } else if (!library.empty()) {
    folders.cache = library / "webkit-cache";
  }
  return folders;
}

}  // namespace wombat::web
