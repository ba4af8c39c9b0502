#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/bundle/bundle.h"

namespace wombat {

/// Which bundle a setting or a localised text comes from.
enum class AppType {
  app,  // the host application's bundle
  sdk,  // the library's own bundle
};

/// The bundle of `type`; absent when the library's bundle cannot be found.
std::optional<bundle::Bundle> bundleFor(AppType type);

/// Reads text settings from the Info.plist of the library's or the application's bundle.
/// Every call sees the file as it is on disk: the parsed dictionary is kept and read again only
/// when a stat of the file shows it changed (another file, size, or modification time), so a
/// host's edit is seen at once while an unchanged file costs no parse.
class InfoPlist {
 public:
  /// The property-list keys the library knows; each case's raw value is the key in the file.
  enum class Keys {
    apiUrl,
    wssUrl,
    filesUrl,
    login,
    password,
    panelAccountUrl,
    panelUrl,
    panelRegister,
    storeProductITunesIdentifier,
    closeViewWidth,
    googleServiceInfo,
    delayListControllerTableViewCount,
    imageMessageSizeLim,
    yandexExpireTimeout,
    facebookExpireTimeout,
    ratingFirstStartTime,
    ratingRejectedTime,
    userAuthKey,
    wombatApiKey,
    appName,
    deepLinkUrl,
    timeoutRefresh,
    providerName,
    bundleIdentifier,
    appGroupDomain,
    requestLogging,  // "1" turns the verbose request log of the HTTP services on
    clientID,
    serverClientID,
    widgetUrl,  // the widget pages' CDN base, ending in "/"
  };

  /// Every key, in declaration order.
  static const std::array<Keys, 29>& allKeys();
  /// The key's text in the property list.
  static std::string_view rawValue(Keys key);
  /// The key whose raw value is exactly `text`.
  static std::optional<Keys> keysFromRawValue(std::string_view text);

  /// The library's built-in bundle identifier.
  static constexpr std::string_view libraryBundleIdentifier = "com.wombat.sdk";

  /// The process-wide reader.
  static InfoPlist& shared();

  InfoPlist() = default;
  virtual ~InfoPlist() = default;

  /// The text under `key` in the bundle of `from`, with every backslash removed; absent when
  /// the bundle, its Info.plist or the entry is missing, or the entry is not text.
  virtual std::optional<std::string> getValue(Keys key, AppType from) const;

 private:
  /// The Info.plist dictionary of `from`'s bundle, from the cache while the file is unchanged.
  std::shared_ptr<const bundle::PlistValue::Dictionary> infoDictionary(AppType from) const;

  /// A parsed Info.plist and the identity of the file it came from.
  struct CachedInfo {
    std::string path;
    std::array<long long, 6> fileStamp{};  // device, inode, size, modification and change times
    std::shared_ptr<const bundle::PlistValue::Dictionary> dictionary;
  };
  mutable std::mutex cacheMutex_;
  mutable std::array<CachedInfo, 2> cache_;  // by AppType
};

/// The localised text of `key`: from `bundle` when given and it has the key, else from the
/// bundle of `type`, where a missing key reads as the key itself; the empty text when that
/// bundle cannot be found.
std::string localize(const std::string& key, AppType type, const std::optional<bundle::Bundle>& bundle = std::nullopt);

}  // namespace wombat
