#include "wombat/api/api_base_url.h"

#include "wombat/model/info_plist.h"

namespace wombat {

std::string apiBaseUrl() {
  auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::apiUrl, AppType::sdk);
  if (!configured || configured->empty()) return kDefaultApiBaseUrl;
  return *configured;
}

}  // namespace wombat
