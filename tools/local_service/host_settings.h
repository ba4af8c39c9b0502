#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace wombat::local_service {

// The addresses a host's copy of the library's bundle names so that the library talks to a
// service: "apiUrl", "wssUrl" and "widgetUrl" of its Info.plist.
struct HostSettings {
  std::string apiUrl;
  std::string wssUrl;
  std::string widgetUrl;  // empty: the key is left out
};

// The settings as Info.plist entries ("<key>apiUrl</key><string>...</string>..."), texts escaped
// for XML, to go inside the plist's top dictionary.
std::string infoPlistEntries(const HostSettings& settings);

// A whole Info.plist holding only these settings, ready to be saved as
// WombatSDK.bundle/Info.plist.
std::string infoPlist(const HostSettings& settings);

// `shippedInfoPlist` (the text of an installed bundle's Info.plist) with the settings added to its
// top dictionary; a text without one gives infoPlist(settings).
std::string withHostSettings(const std::string& shippedInfoPlist, const HostSettings& settings);

// Writes `target` as a copy of the shipped library bundle `shipped` (its texts and images) whose
// Info.plist also names the settings: a bundle ready for a host of this service. Files already in
// `target` are overwritten. The failure as a text; none when the bundle is written.
std::optional<std::string> writeHostBundle(const std::filesystem::path& shipped, const std::filesystem::path& target,
                                           const HostSettings& settings);

}  // namespace wombat::local_service
