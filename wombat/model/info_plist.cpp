/*
 * Looks up text settings in a bundle's Info.plist and localised strings in its string tables. A
 * setting lookup turns the key into its file text, fetches the parsed dictionary through a
 * stat-checked cache shared by all callers of the same reader, and strips backslashes from the
 * entry. Localisation bypasses that cache and asks the bundles directly, a given one first and the
 * type's bundle second.
 */
#include "wombat/model/info_plist.h"

#include <sys/stat.h>

#include <algorithm>

#include "wombat/platform/text/enum_names.h"

namespace wombat {
namespace {

// Indexed by the numeric value of Keys, so the order must match the enum exactly. "Bundle
// identifier" is the one text that differs from its case name.
constexpr std::array<std::string_view, 29> kInfoPlistKeyNames = {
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
    "widgetUrl",
};

// What a lookup with a fallback returns when the table lacks the key.
constexpr const char* kMissingText = "wb.localized.string.nil";

}  // namespace

std::optional<bundle::Bundle> bundleFor(AppType type) {
  if (type == AppType::app) return bundle::mainBundle();
  return bundle::libraryBundle();
}

// The casts rely on Keys being numbered from 0 without gaps; an explicit value in the enum would
// break this.
const std::array<InfoPlist::Keys, 29>& InfoPlist::allKeys() {
  static const std::array<Keys, 29> keys = [] {
    std::array<Keys, 29> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Keys>(i);
    return all;
  }();
  return keys;
}

std::string_view InfoPlist::rawValue(Keys key) { return text::enumName(kInfoPlistKeyNames, key); }

std::optional<InfoPlist::Keys> InfoPlist::keysFromRawValue(std::string_view text) {
  return text::enumFromName<Keys>(kInfoPlistKeyNames, text);
}

// Never deleted, so the reader stays usable by code that runs during static destruction.
InfoPlist& InfoPlist::shared() {
  static InfoPlist* instance = new InfoPlist();
  return *instance;
}

std::shared_ptr<const bundle::PlistValue::Dictionary> InfoPlist::infoDictionary(AppType from) const {
  // The stat of the file stands for the bundle's own check that its directory exists: every
  // request's URL comes through here, and one system call is cheaper than two.
  const bundle::Bundle bundle(from == AppType::app ? bundle::mainBundle().directory()
                                                   : bundle::libraryBundleDirectory());
  // Joined as text: fs::path's own join splits the path into components, on every request.
  std::string path = bundle.directory().native();
  if (!path.empty() && path.back() != '/') path += '/';
  path += "Info.plist";
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return nullptr;
  // The change time catches an edit that keeps the size and restores the modification time.
  // Seconds and nanoseconds are merged into one number: 2 s and 5 ns give 2000000005.
  const std::array<long long, 6> stamp = {
      static_cast<long long>(status.st_dev),
      static_cast<long long>(status.st_ino),
      static_cast<long long>(status.st_size),
      static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec,
      static_cast<long long>(status.st_ctim.tv_sec) * 1'000'000'000LL + status.st_ctim.tv_nsec,
      static_cast<long long>(status.st_mode),
  };
  CachedInfo& cached = cache_[static_cast<size_t>(from)];
  {
    // The lock covers only the comparison and the pointer copy, not the parse. Two threads may
    // therefore both parse a changed file, and the later store wins.
    std::lock_guard lock(cacheMutex_);
    if (cached.dictionary && cached.path == path && cached.fileStamp == stamp) return cached.dictionary;
  }
  // Read after the stat, so if the file changes in between, the older stamp is stored with the
  // newer content and the next call's stat differs and parses again.
  auto read = bundle.infoDictionary();
  if (!read) return nullptr;
  auto dictionary = std::make_shared<const bundle::PlistValue::Dictionary>(std::move(*read));
  std::lock_guard lock(cacheMutex_);
  // Replacing the entry does not disturb callers still holding the previous dictionary, since each
  // has its own shared pointer.
  cached = CachedInfo{std::move(path), stamp, dictionary};
  return dictionary;
}

std::optional<std::string> InfoPlist::getValue(Keys key, AppType from) const {
  auto info = infoDictionary(from);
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
    // The marker text comes back only for a missing key, which tells that case apart from a
    // translation that equals its key.
    if (text != kMissingText) return text;
  }
  auto typeBundle = bundleFor(type);
  if (!typeBundle) return "";
  return typeBundle->localizedString(key);
}

}  // namespace wombat
