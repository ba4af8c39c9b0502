/*
 * Runs settings lookups and localisation against temporary bundles written by each test. The
 * fixture redirects both bundle directories before a test and clears the redirection afterwards.
 * Most lookups go through the process-wide reader, whose cache outlives a single test, so they
 * also depend on stale entries being rejected by path or file stamp.
 */
#include "wombat/model/info_plist.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat {
namespace {

using bundle::TemporaryBundle;
using Keys = InfoPlist::Keys;

// Points the library's and the application's bundles at temporary folders for one test.
class InfoPlistTest : public ::testing::Test {
 protected:
  // Pins the language to English, so the en.lproj tables written below are chosen whatever the
  // machine's own settings are.
  void SetUp() override {
    bundle::setLibraryBundleDirectory(sdk.directory());
    bundle::setMainBundleDirectory(app.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
  }
  // Clears the process-wide overrides while the folders still exist; otherwise later tests would
  // keep pointing at this test's bundles.
  void TearDown() override {
    bundle::setLibraryBundleDirectory(std::nullopt);
    bundle::setMainBundleDirectory(std::nullopt);
    bundle::setPreferredLanguages(std::nullopt);
  }
  TemporaryBundle sdk;
  TemporaryBundle app;
};

// In the C++ literal `\\/` is a single backslash and a slash in the file. The wssUrl row loses its
// trailing backslash but keeps the blanks around the address.
TEST_F(InfoPlistTest, ReadsTextSettingsAndRemovesEveryBackslash) {
  sdk.writeInfoPlist(
      "<key>apiUrl</key><string>https:\\/\\/api.example.com\\/v1\\/</string>"
      "<key>wssUrl</key><string>  wss://rt.example.com \\</string>"
      "<key>providerName</key><string></string>"
      "<key>requestLogging</key><integer>1</integer>"
      "<key>appGroupDomain</key><true/>"
      "<key>filesUrl</key><array><string>x</string></array>");
  app.writeInfoPlist("<key>Bundle identifier</key><string>com.example.host</string>");

  struct Case {
    Keys key;
    AppType from;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {Keys::apiUrl, AppType::sdk, "https://api.example.com/v1/"},
      {Keys::wssUrl, AppType::sdk, "  wss://rt.example.com "},  // nothing else is trimmed
      {Keys::providerName, AppType::sdk, ""},                   // empty text stays text
      {Keys::requestLogging, AppType::sdk, std::nullopt},       // a number is no text
      {Keys::appGroupDomain, AppType::sdk, std::nullopt},
      {Keys::filesUrl, AppType::sdk, std::nullopt},
      {Keys::login, AppType::sdk, std::nullopt},
      {Keys::apiUrl, AppType::app, std::nullopt},  // the other bundle
      {Keys::bundleIdentifier, AppType::app, "com.example.host"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InfoPlist::shared().getValue(c.key, c.from), c.expected) << InfoPlist::rawValue(c.key);
  }
}

TEST_F(InfoPlistTest, ReadsTheFileOnEveryCall) {
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::apiUrl, AppType::sdk), std::nullopt);
  sdk.writeInfoPlist("<key>apiUrl</key><string>https://one</string>");
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::apiUrl, AppType::sdk), "https://one");
  sdk.writeInfoPlist("<key>apiUrl</key><string>https://two</string>");
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::apiUrl, AppType::sdk), "https://two");
  sdk.writeInfoPlist("");
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::apiUrl, AppType::sdk), std::nullopt);
  bundle::setLibraryBundleDirectory(sdk.directory() / "gone");
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::apiUrl, AppType::sdk), std::nullopt);
}

TEST_F(InfoPlistTest, BundleIdentifierIsLookedUpLiterally) {
  app.writeInfoPlist(
      "<key>CFBundleIdentifier</key><string>com.example.host</string>"
      "<key>Bundle Identifier</key><string>wrong case</string>");
  EXPECT_EQ(InfoPlist::shared().getValue(Keys::bundleIdentifier, AppType::app), std::nullopt);
}

// The reverse lookup takes the file's text, not the enum case's name, and is case-sensitive:
// "bundleIdentifier" and "apiurl" both find nothing.
TEST(InfoPlistKeysTest, RawValuesRoundTripExactly) {
  EXPECT_EQ(InfoPlist::allKeys().size(), 29u);
  for (Keys key : InfoPlist::allKeys()) {
    EXPECT_EQ(InfoPlist::keysFromRawValue(InfoPlist::rawValue(key)), key);
  }
  EXPECT_EQ(InfoPlist::rawValue(Keys::bundleIdentifier), "Bundle identifier");
  EXPECT_EQ(InfoPlist::keysFromRawValue("bundleIdentifier"), std::nullopt);
  EXPECT_EQ(InfoPlist::keysFromRawValue("apiurl"), std::nullopt);
  EXPECT_EQ(InfoPlist::keysFromRawValue(""), std::nullopt);
}

// "shared" exists in both bundles, so it shows which one wins, while "wb_lib.retry" is only in the
// library's and shows the fallback. A key found in neither reads as itself.
TEST_F(InfoPlistTest, LocalizeFallsBackFromTheGivenBundleToTheTypeBundle) {
  sdk.write("en.lproj/Localizable.strings", R"("wb_lib.retry" = "Retry"; "shared" = "from sdk";)");
  TemporaryBundle given;
  given.write("en.lproj/Localizable.strings", R"("shared" = "from given";)");
  bundle::Bundle givenBundle(given.directory());

  EXPECT_EQ(localize("shared", AppType::sdk, givenBundle), "from given");
  EXPECT_EQ(localize("wb_lib.retry", AppType::sdk, givenBundle), "Retry");
  EXPECT_EQ(localize("wb_lib.retry", AppType::sdk), "Retry");
  EXPECT_EQ(localize("nowhere", AppType::sdk, givenBundle), "nowhere");
  EXPECT_EQ(localize("wb_lib.retry", AppType::app), "wb_lib.retry");

  // Without a library bundle the result is the empty text, not the key. The given bundle still
  // answers, because its hit returns before the library's bundle is looked up.
  bundle::setLibraryBundleDirectory(sdk.directory() / "gone");
  EXPECT_EQ(localize("wb_lib.retry", AppType::sdk), "");
  EXPECT_EQ(localize("shared", AppType::sdk, givenBundle), "from given");
}

}  // namespace
}  // namespace wombat
