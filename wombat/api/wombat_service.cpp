/*
 * Turns the request-logging setting into the plugin list that a WombatService passes to its
 * provider.
 */
#include "wombat/api/wombat_service.h"

#include "wombat/model/info_plist.h"
#include "wombat/platform/http/request_logger.h"

namespace wombat {

std::vector<std::shared_ptr<http::Plugin>> servicePlugins(const InfoPlist& infoPlist) {
  const auto logging = infoPlist.getValue(InfoPlist::Keys::requestLogging, AppType::sdk);
  // A missing value and one such as "true" both end in an empty list.
  if (logging && *logging == "1") return {std::make_shared<http::RequestLogger>()};
  return {};
}

std::vector<std::shared_ptr<http::Plugin>> servicePlugins() { return servicePlugins(InfoPlist::shared()); }

}  // namespace wombat
