#include "wombat/api/api_base_url.h"

#include <filesystem>

#include "wombat/model/info_plist.h"
#include "wombat/platform/bundle/bundle.h"

namespace wombat {

namespace {

/// `path` in double quotes, for a message. Appended to the opening quote rather than inserted
/// after it ("\"" + path): GCC 12 takes that insertion for an overlapping copy (-Wrestrict).
std::string quoted(const std::filesystem::path& path) {
  std::string text = "\"";
  text += path.string();
  text += '"';
  return text;
}

}  // namespace

std::string apiBaseUrl() {
  auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::apiUrl, AppType::sdk);
  if (!configured || configured->empty()) return kDefaultApiBaseUrl;
  return *configured;
}

std::optional<std::string> missingApiUrlReason() {
  constexpr const char* kNeeded = "setup needs a WombatSDK.bundle whose Info.plist names \"apiUrl\"";
  const auto library = bundle::libraryBundle();
  if (!library) {
    const std::string folder = quoted(bundle::libraryBundleDirectory());
    switch (bundle::libraryBundleSource()) {
      case bundle::LibraryBundleSource::configured:
        return "No library bundle at " + folder + " (WombatSdkPaths::libraryBundle): " + kNeeded;
      case bundle::LibraryBundleSource::environment:
        return "No library bundle at " + folder + " (WOMBAT_BUNDLE_DIR): " + kNeeded;
      case bundle::LibraryBundleSource::besideProgram:
        break;
    }
    return "No library bundle at " + folder +
           " (beside the program, as neither WombatSdkPaths::libraryBundle nor WOMBAT_BUNDLE_DIR names one): " +
           kNeeded;
  }
  const std::string file = quoted(library->directory() / "Info.plist");
  if (!library->infoDictionary()) return file + " is missing or cannot be read: " + kNeeded;
  auto configured = InfoPlist::shared().getValue(InfoPlist::Keys::apiUrl, AppType::sdk);
  if (!configured || configured->empty()) {
    return file + " has no \"apiUrl\" (the service's API address, ending in \"/\"): setup cannot reach the service";
  }
  return std::nullopt;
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
