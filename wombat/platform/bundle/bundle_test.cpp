/*
 * These tests write files into a temporary directory and check what a Bundle makes of them: its
 * property list, texts, images and the choice of language. The fixture fixes the preferred
 * languages, so the results do not hang on the machine's environment. Languages and bundle
 * directories are process-wide settings, which is why they are reset after each test. As a Bundle
 * keeps nothing but its directory, a test can rewrite files under one object and ask it again.
 */
#include "wombat/platform/bundle/bundle.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat::bundle {
namespace {

// Fixes the user's languages for one test and restores the environment's afterwards.
class BundleTest : public ::testing::Test {
 protected:
  // The test folders are named "ru" and "en", so "ru-RU" also checks that a language with a region
  // finds the folder without one.
  void SetUp() override { setPreferredLanguages(std::vector<std::string>{"ru-RU", "en"}); }
  void TearDown() override {
    setPreferredLanguages(std::nullopt);
    // Left set, the two directories would point later tests in this process at this test's folder.
    setMainBundleDirectory(std::nullopt);
    setLibraryBundleDirectory(std::nullopt);
  }
  TemporaryBundle files;
};

TEST_F(BundleTest, ReadsInfoPlistAfreshOnEveryCall) {
  Bundle bundle(files.directory());
  EXPECT_FALSE(bundle.infoDictionary());
  files.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.app</string>");
  EXPECT_EQ(bundle.identifier(), "com.example.app");
  files.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.other</string>");
  EXPECT_EQ(bundle.identifier(), "com.example.other");
  // This list is well formed, but its root is an array, so there is no dictionary to return.
  files.write("Info.plist", "<plist><array/></plist>");
  EXPECT_FALSE(bundle.infoDictionary());
}

TEST_F(BundleTest, PicksTheLocalisationByPreferredLanguageThenDevelopmentRegion) {
  files.write("en.lproj/Localizable.strings", R"("wb_lib.no_internet" = "No internet"; "only_en" = "E";)");
  files.write("ru.lproj/Localizable.strings", R"("wb_lib.no_internet" = "Нет интернета";)");
  files.write("Localizable.strings", R"("top" = "T";)");
  Bundle bundle(files.directory());
  // The table at the top level adds no entry here, since only `.lproj` folders count.
  EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"en", "ru"}));
  EXPECT_EQ(bundle.preferredLocalization(), "ru");
  EXPECT_EQ(bundle.localizedString("wb_lib.no_internet"), "Нет интернета");
  // A key the chosen table lacks is not taken from another language.
  EXPECT_EQ(bundle.localizedString("only_en"), "only_en");
  // "top" is not in the Russian table; it comes from the table at the bundle's top level.
  EXPECT_EQ(bundle.localizedString("top"), "T");
  EXPECT_EQ(bundle.localizedString("missing", std::string("fallback")), "fallback");
  // An empty fallback counts as none, so the key itself comes back.
  EXPECT_EQ(bundle.localizedString("missing", std::string()), "missing");
  EXPECT_EQ(bundle.findLocalizedString("missing"), std::nullopt);

  // No folder matches "fr", so the development region decides; once the rewritten list lacks it,
  // "en" is next.
  setPreferredLanguages(std::vector<std::string>{"fr"});
  files.writeInfoPlist("<key>CFBundleDevelopmentRegion</key><string>ru</string>");
  EXPECT_EQ(bundle.preferredLocalization(), "ru");
  files.writeInfoPlist("");
  EXPECT_EQ(bundle.preferredLocalization(), "en");
}

TEST_F(BundleTest, ABrokenTableCountsAsMissing) {
  // The closing quote is missing, so the parser refuses the whole table and the key stands in for
  // its text.
  files.write("ru.lproj/Localizable.strings", R"("a" = "b)");
  Bundle bundle(files.directory());
  EXPECT_EQ(bundle.localizedString("a"), "a");
}

TEST_F(BundleTest, FindsImagesAndStaysInsideTheBundle) {
  files.write("wb_logo@2x.png", "png");
  files.write("ru.lproj/flag.png", "png");
  files.write("icon.svg", "svg");
  Bundle bundle(files.directory());
  EXPECT_EQ(bundle.imagePath("wb_logo"), files.directory() / "wb_logo@2x.png");
  EXPECT_EQ(bundle.imagePath("flag"), files.directory() / "ru.lproj/flag.png");
  // The name as given is tried first, so an extension outside the list of added ones still works.
  EXPECT_EQ(bundle.imagePath("icon.svg"), files.directory() / "icon.svg");
  EXPECT_EQ(bundle.imagePath("absent"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("../etc/passwd"), std::nullopt);
  // Joining an absolute path to a directory with std::filesystem gives the absolute path itself,
  // so without a check this name would reach a file found on common Unix systems.
  EXPECT_EQ(bundle.pathForResource("/etc/passwd"), std::nullopt);
}

TEST_F(BundleTest, TheHostPointsTheLibraryAtItsBundles) {
  setLibraryBundleDirectory(files.directory());
  ASSERT_TRUE(libraryBundle());
  EXPECT_EQ(libraryBundle()->directory(), files.directory());
  setLibraryBundleDirectory(files.directory() / "missing");
  EXPECT_FALSE(libraryBundle());
  // The place is still named, for a caller that checks a file inside it itself.
  EXPECT_EQ(libraryBundleDirectory(), files.directory() / "missing");

  // With nothing set, the folder of the running program is used, so the path is not empty.
  EXPECT_FALSE(mainBundle().directory().empty());
  setMainBundleDirectory(files.directory());
  EXPECT_EQ(mainBundle().directory(), files.directory());
}

}  // namespace
}  // namespace wombat::bundle
