/*
 * Checks how a host's addresses get into a bundle's Info.plist: as a plist made from the settings
 * alone, merged into a shipped plist, and in a whole bundle written to disk. Where a test expects
 * a plist, it reads the text back with readKeys and compares parsed values instead of escaped
 * text. The disk tests work in temporary bundles and keep the shipped folder apart from the
 * target.
 */
#include "tools/local_service/host_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/property_list.h"
#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat::local_service {
namespace {

// The keys a bundle's Info.plist text names, read back by the library's own reader.
std::map<std::string, std::string> readKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  const auto plist = bundle::readPropertyList(text);
  // Text that does not parse, or whose root is no dictionary, gives an empty map. A test then
  // fails at keys.at, which throws for an absent key, instead of passing by accident.
  const auto* dictionary = plist ? plist->asDictionary() : nullptr;
  if (!dictionary) return keys;
  for (const auto& [key, value] : *dictionary) {
    // Values that are not strings are left out, so they look like absent keys.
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
  // The & and < > would break the XML if written raw, so the equality below holds only when they
  // are escaped on writing and restored on reading. The empty widget address is expected to give
  // no key at all.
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

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A host's bundle is the shipped one whole, texts and images with it: a bundle of the plist alone
// gives a chat of raw keys and buttons without icons. Writing it again (a new port) replaces the
// addresses instead of adding a second set.
TEST(HostSettings, AHostBundleIsACopyOfTheShippedOneWithTheAddressesInItsPlist) {
  bundle::TemporaryBundle shipped;
  shipped.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.wombat.sdk</string>");
  shipped.write("en.lproj/Localizable.strings", "\"wb_sdk.messages.write_message\" = \"Message\";\n");
  shipped.write("paperplane@2x.png", "an icon");
  bundle::TemporaryBundle scratch;
  const auto target = scratch.directory() / "host" / "WombatSDK.bundle";

  // The second pass writes over the result of the first, so the 2222 addresses must have taken the
  // place of the 1111 ones.
  for (const char* port : {"1111", "2222"}) {
    SCOPED_TRACE(port);
    const HostSettings settings{std::string("http://127.0.0.1:") + port + "/v1/",
                                std::string("ws://127.0.0.1:") + port + "/rts",
                                std::string("http://127.0.0.1:") + port + "/widgets/"};
    ASSERT_EQ(writeHostBundle(shipped.directory(), target, settings), std::nullopt);
    const auto keys = readKeys(fileText(target / "Info.plist"));
    EXPECT_EQ(keys.at("CFBundleIdentifier"), "com.wombat.sdk");
    EXPECT_EQ(keys.at("apiUrl"), settings.apiUrl);
    EXPECT_EQ(keys.at("wssUrl"), settings.wssUrl);
    EXPECT_EQ(keys.at("widgetUrl"), settings.widgetUrl);
    const std::string plist = fileText(target / "Info.plist");
    // The first and the last match are at the same position only if the key occurs once; the at()
    // above has ruled out that it is missing.
    EXPECT_EQ(plist.find("<key>apiUrl</key>"), plist.rfind("<key>apiUrl</key>")) << plist;
    const bundle::Bundle written(target);
    EXPECT_EQ(written.findLocalizedString("wb_sdk.messages.write_message"), "Message");
    EXPECT_TRUE(written.imagePath("paperplane").has_value());
  }
  // The shipped bundle itself is left as it was.
  EXPECT_EQ(readKeys(fileText(shipped.directory() / "Info.plist")).count("apiUrl"), 0u);
}

TEST(HostSettings, AHostBundleFromAFolderThatIsNoBundleIsRefusedNamingTheFolder) {
  bundle::TemporaryBundle scratch;
  const auto empty = scratch.directory() / "empty";
  std::filesystem::create_directories(empty);
  const HostSettings settings{"http://127.0.0.1:1/v1/", "ws://127.0.0.1:1/rts", ""};
  // One path does not exist and the other is a folder without an Info.plist; both must be refused.
  for (const auto& shipped : {scratch.directory() / "missing", empty}) {
    const auto target = scratch.directory() / "host";
    const auto failure = writeHostBundle(shipped, target, settings);
    ASSERT_TRUE(failure.has_value()) << shipped;
    EXPECT_NE(failure->find(shipped.string()), std::string::npos) << *failure;
    // A refusal must leave nothing at the target, which the second pass uses again.
    EXPECT_FALSE(std::filesystem::exists(target)) << shipped;
  }
}

}  // namespace
}  // namespace wombat::local_service
