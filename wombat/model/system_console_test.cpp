/*
 * Drives the shared console against a temporary application bundle and compares the log entries
 * that the capture collected. The fixture makes its own directory the main bundle before each test
 * and clears that setting afterwards, because it is global and would reach later tests. Rewriting
 * the property list between writes shows where the subsystem comes from.
 */
#include "wombat/model/system_console.h"

#include <gtest/gtest.h>

#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/log/log_capture.h"

namespace wombat {
namespace {

using log::Level;
using log::LogEntry;

class SystemConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { bundle::setMainBundleDirectory(app.directory()); }
  void TearDown() override { bundle::setMainBundleDirectory(std::nullopt); }

  bundle::TemporaryBundle app;
  log::ScopedLogCapture capture;
};

TEST_F(SystemConsoleTest, WritesDebugEntriesUnderTheApplicationsBundleIdentifierOrWombat) {
  SystemConsole::shared().write("first", "WombatPush");
  // This key is not the one the console looks up, so the second entry still carries "Wombat". Its
  // "%s %@" must arrive unchanged, which shows the text is not used as a format.
  app.writeInfoPlist("<key>CFBundleIdentifier</key><string>com.example.host</string>");
  SystemConsole::shared().write("second %s %@", "Other");
  // The same shared instance must pick up the new identifier, so a cached subsystem would fail
  // here.
  app.writeInfoPlist("<key>Bundle identifier</key><string>com.example.host</string>");
  SystemConsole::shared().write("third", "WombatPush");
  EXPECT_EQ(capture.entries(), (std::vector<LogEntry>{{"Wombat", "WombatPush", Level::debug, "first"},
                                                      {"Wombat", "Other", Level::debug, "second %s %@"},
                                                      {"com.example.host", "WombatPush", Level::debug, "third"}}));
}

TEST_F(SystemConsoleTest, SeparatorFramesTheTextWithoutBlanks) {
  SystemConsole::shared().writeSeparator("abc", "c");
  // With no text the two separators meet: 20 + 20 = 40 hyphens.
  SystemConsole::shared().writeSeparator("", "c");
  auto entries = capture.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "--------------------abc--------------------");
  EXPECT_EQ(entries[1].text, "----------------------------------------");
}

}  // namespace
}  // namespace wombat
