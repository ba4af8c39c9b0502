#include "wombat/sdk/stored_data_folders.h"

#include <vector>

#include "wombat/platform/storage/private_folder.h"
#include "wombat/platform/storage/suite_file.h"
#include "wombat/platform/storage/user_defaults.h"

namespace wombat {
namespace {

std::string withWaysToGiveAFolder(const std::string& fault) {
  return fault +
         "; give the library a folder of the user's own with WombatSdkPaths::dataDirectory or the HOME "
         "environment variable";
}

}  // namespace

std::optional<std::string> prepareStoredDataFolders(const UserStore& store, const std::string& appGroup) {
  const std::filesystem::path host = storage::UserDefaults::directory();
  if (host.empty()) return std::string(kNoDataFolder);
  if (auto refused = storage::privateFolderFault(host)) return withWaysToGiveAFolder(*refused);
  std::vector<std::shared_ptr<storage::UserDefaults>> suites{store.defaults, store.secrets};
  // Without a data home (only a host folder was given) the group's suite is never written.
  const std::filesystem::path group = storage::UserDefaults::groupDirectory(appGroup);
  if (!group.empty()) {
    if (auto refused = storage::privateFolderFault(group)) return withWaysToGiveAFolder(*refused);
    suites.push_back(storage::UserDefaults::suite(appGroup));
  }
  // Made now, so that a folder that cannot be had fails the setup instead of every later write,
  // which nobody hears of.
  for (const auto& suite : suites) {
    if (!suite) continue;
    if (auto fault = storage::prepareSuiteFolder(suite->path())) return withWaysToGiveAFolder(*fault);
  }
  return std::nullopt;
}

}  // namespace wombat
