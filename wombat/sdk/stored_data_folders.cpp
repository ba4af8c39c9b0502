#include "wombat/sdk/stored_data_folders.h"

#include "wombat/platform/storage/private_folder.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat {

std::optional<std::string> storedDataFault(const std::string& appGroup) {
  const std::filesystem::path host = storage::UserDefaults::directory();
  if (host.empty()) return std::string(kNoDataFolder);
  if (auto refused = storage::privateFolderFault(host)) return refused;
  // Without a data home (only a host folder was given) the group's suite is never written.
  const std::filesystem::path group = storage::UserDefaults::groupDirectory(appGroup);
  if (!group.empty()) return storage::privateFolderFault(group);
  return std::nullopt;
}

}  // namespace wombat
