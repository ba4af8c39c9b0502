/*
 * Checks that a host's log handler receives both system log lines and diagnostics, and that
 * removing it brings a system sink back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/log/standard_output.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/public/wombat_sdk.h"

namespace wombat {
namespace {

TEST(LogHandlerTest, TheHostsHandlerReceivesEveryLineUntilItIsRemoved) {
  // The sink is shared by the process, so the current one is kept and reinstalled at the end.
  const auto before = log::SystemLog::sink();
  std::vector<std::string> lines;
  WombatSdk::setLogHandler([&](const std::string& line) {
    // Stored before logging again: the nested call then sees a size of 2 and the recursion ends
    // there.
    lines.push_back(line);
    // A handler that makes the library log again gets that line too, after this one.
    if (lines.size() == 1) log::SystemLog::write("Wombat", "Host", log::Level::debug, "from the handler");
  });
  log::SystemLog::write("com.example.host", "Setup", log::Level::notice, "Setup waits for the network");
  log::StandardOutput::writeLine("a diagnostic line");
  WombatSdk::setLogHandler({});
  log::SystemLog::write("com.example.host", "Setup", log::Level::notice, "after the handler was removed");
  // The level is not in the text, and the absent fourth line shows that the removal took effect.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"com.example.host [Setup] Setup waits for the network",
                                      "Wombat [Host] from the handler", "Wombat [Diagnostics] a diagnostic line"}));
  const auto restored = log::SystemLog::sink();
  EXPECT_TRUE(std::dynamic_pointer_cast<log::SyslogSink>(restored) ||
              std::dynamic_pointer_cast<log::StandardErrorSink>(restored));
  log::SystemLog::install(before);
}

}  // namespace
}  // namespace wombat
