#include "wombat/api/api_base_url.h"

#include "wombat/model/info_plist.h"

namespace wombat {

std::string apiBaseUrl() {
  auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::apiUrl, AppType::sdk);
  if (!configured || configured->empty()) return kDefaultApiBaseUrl;
  return *configured;
}

std::string widgetBaseUrl() {
  auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::widgetUrl, AppType::sdk);
  if (!configured || configured->empty()) return kDefaultWidgetBaseUrl;
  // The page paths are appended to the base, so a base written without its final slash would
  // run into the first path segment.
  if (configured->back() != '/') configured->push_back('/');
  return *configured;
}

}  // namespace wombat
