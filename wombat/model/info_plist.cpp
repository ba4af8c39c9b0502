#include "wombat/model/info_plist.h"

#include <algorithm>

#include "wombat/platform/text/enum_names.h"

namespace wombat {
namespace {

constexpr std::array<std::string_view, 28> kRawValues = {
    "apiUrl",
    "wssUrl",
    "filesUrl",
    "login",
    "password",
    "panelAccountUrl",
    "panelUrl",
    "panelRegister",
    "storeProductITunesIdentifier",
    "closeViewWidth",
    "googleServiceInfo",
    "delayListControllerTableViewCount",
    "imageMessageSizeLim",
    "yandexExpireTimeout",
    "facebookExpireTimeout",
    "ratingFirstStartTime",
    "ratingRejectedTime",
    "userAuthKey",
    "wombatApiKey",
    "appName",
    "deepLinkUrl",
    "timeoutRefresh",
    "providerName",
    "Bundle identifier",
    "appGroupDomain",
    "requestLogging",
    "clientID",
    "serverClientID",
};

// What a lookup with a fallback returns when the table lacks the key.
constexpr const char* kMissingText = "wb.localized.string.nil";

}  // namespace

std::optional<bundle::Bundle> bundleFor(AppType type) {
  if (type == AppType::app) return bundle::mainBundle();
  return bundle::libraryBundle();
}

const std::array<InfoPlist::Keys, 28>& InfoPlist::allKeys() {
  static const std::array<Keys, 28> keys = [] {
    std::array<Keys, 28> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Keys>(i);
    return all;
  }();
  return keys;
}

std::string_view InfoPlist::rawValue(Keys key) { return text::enumName(kRawValues, key); }

std::optional<InfoPlist::Keys> InfoPlist::keysFromRawValue(std::string_view text) {
  return text::enumFromName<Keys>(kRawValues, text);
}

InfoPlist& InfoPlist::shared() {
  static InfoPlist* instance = new InfoPlist();
  return *instance;
}

std::optional<std::string> InfoPlist::getValue(Keys key, AppType from) const {
  auto bundle = bundleFor(from);
  if (!bundle) return std::nullopt;
  auto info = bundle->infoDictionary();
  if (!info || info->empty()) return std::nullopt;
  auto entry = info->find(std::string(rawValue(key)));
  if (entry == info->end()) return std::nullopt;
  const std::string* text = entry->second.asString();
  if (!text) return std::nullopt;
  std::string value = *text;
  value.erase(std::remove(value.begin(), value.end(), '\\'), value.end());
  return value;
}

std::string localize(const std::string& key, AppType type, const std::optional<bundle::Bundle>& bundle) {
  if (bundle) {
    std::string text = bundle->localizedString(key, std::string(kMissingText));
    if (text != kMissingText) return text;
  }
  auto typeBundle = bundleFor(type);
  if (!typeBundle) return "";
  return typeBundle->localizedString(key);
}

}  // namespace wombat
