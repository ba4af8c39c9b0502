/*
 * Checks the name filter against a table, then the fallback order through a temporary bundle set
 * as the main one. The second test rewrites that bundle's property list for each row, so it relies
 * on the name being read afresh.
 */
#include "wombat/platform/storage/host_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat::storage {
namespace {

TEST(HostFolderTest, OnlyNamesThatStayOneFolderArePathSegments) {
  // The 255 and 256 byte rows pin the length limit. The NUL row gives its length, 8, because a
  // plain literal would stop at "nul" and be accepted.
  const std::pair<std::string, bool> cases[] = {
      {"com.example.tracker", true},
      {"Parcel Tracker", true},
      {"трекер", true},
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"../escape", false},
      {"a..b", false},
      {"a/b", false},
      {"/", false},
      {"tab\there", false},
      {"line\nbreak", false},
      {std::string("nul\0byte", 8), false},
      {"del\x7f", false},
  };
  for (const auto& [name, accepted] : cases) {
    EXPECT_EQ(folderNameSegment(name).has_value(), accepted) << name;
  }
}

TEST(HostFolderTest, TheBundleIdentifierNamesTheHostElseTheProgram) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  bundle::TemporaryBundle host;
  // A refused, an empty and an absent identifier must all end at the program's name.
  const std::pair<std::string, std::string> cases[] = {
      {"<key>CFBundleIdentifier</key><string>com.example.tracker</string>", "com.example.tracker"},
      {"<key>CFBundleIdentifier</key><string>../../etc</string>", program},
      {"<key>CFBundleIdentifier</key><string></string>", program},
      {"<key>CFBundleName</key><string>Tracker</string>", program},
  };
  bundle::setMainBundleDirectory(host.directory());
  for (const auto& [entries, expected] : cases) {
    host.writeInfoPlist(entries);
    EXPECT_EQ(hostFolderName(), expected) << entries;
  }
  // Clears the setting so that it does not outlast `host` or reach later tests in this process.
  bundle::setMainBundleDirectory(std::nullopt);
}

}  // namespace
}  // namespace wombat::storage
