#include "wombat/model/system_console.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"

namespace wombat {
namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

class SystemConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle::setMainBundleDirectory(app.directory()); }
  void TearDown() override { bundle::setMainBundleDirectory(std::nullopt); }

  bundle::TemporaryBundle app;
  std::vector<Entry> entries;
  SystemConsole console{[this](const std::string& subsystem, const std::string& category, const std::string& text) {
    entries.emplace_back(subsystem, category, text);
  }};
};

TEST_F(SystemConsoleTest, WritesUnderTheApplicationsBundleIdentifierOrWombat) {
  console.write("first", "WombatPush");
  app.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.host</string>");
  console.write("second", "Other");
  app.writeInfoPlist("<key>Bundle identifier</key><string>com.example.host</string>");
  console.write("third", "WombatPush");
  EXPECT_EQ(entries, (std::vector<Entry>{{"Wombat", "WombatPush", "first"},
                                         {"Wombat", "Other", "second"},
                                         {"com.example.host", "WombatPush", "third"}}));
}

TEST_F(SystemConsoleTest, SeparatorFramesTheTextWithoutBlanks) {
  console.writeSeparator("abc", "c");
  console.writeSeparator("", "c");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::get<2>(entries[0]), "--------------------abc--------------------");
  EXPECT_EQ(std::get<2>(entries[1]), "----------------------------------------");
}

}  // namespace
}  // namespace wombat
