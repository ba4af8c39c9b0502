#include "tools/local_service/host_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/property_list.h"

namespace wombat::local_service {
namespace {

// The keys a bundle's Info.plist text names, read back by the library's own reader.
std::map<std::string, std::string> readKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  const auto plist = bundle::readPropertyList(text);
  const auto* dictionary = plist ? plist->asDictionary() : nullptr;
  if (!dictionary) return keys;
  for (const auto& [key, value] : *dictionary) {
    if (const auto* string = value.asString()) keys[key] = *string;
  }
  return keys;
}

TEST(HostSettings, TheStandInsPlistNamesEveryAddressAHostNeeds) {
  LocalService service;
  service.start();
  const auto keys = readKeys(infoPlist(service.hostSettings()));
  EXPECT_EQ(keys.at("apiUrl"), service.baseUrl());
  EXPECT_EQ(keys.at("wssUrl"), service.socketUrl());
  EXPECT_EQ(keys.at("widgetUrl"), service.widgetBaseUrl());
}

TEST(HostSettings, AddressesAreEscapedAndAddedToAShippedPlist) {
  const HostSettings settings{"http://h/v1/?a=1&b=<2>", "ws://h/rts", ""};
  const std::string shipped =
      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
      "<string>com.wombat.sdk</string></dict></plist>\n";
  const auto keys = readKeys(withHostSettings(shipped, settings));
  EXPECT_EQ(keys.at("CFBundleIdentifier"), "com.wombat.sdk");
  EXPECT_EQ(keys.at("apiUrl"), settings.apiUrl);
  EXPECT_EQ(keys.at("wssUrl"), settings.wssUrl);
  EXPECT_EQ(keys.count("widgetUrl"), 0u);
  // No shipped plist to extend: the settings alone.
  EXPECT_EQ(readKeys(withHostSettings("", settings)).at("apiUrl"), settings.apiUrl);
}

}  // namespace
}  // namespace wombat::local_service
