#include <gtest/gtest.h>
#include <syslog.h>

#include <thread>

#include "wombat/platform/log/log_capture.h"

using namespace wombat::log;

TEST(LogTest, CaptureCollectsEntriesAndLinesAndRestoresTheDestinations) {
  auto before = SystemLog::sink();
  {
    ScopedLogCapture capture;
    SystemLog::write("com.example.app", "WombatPush", Level::debug, "text with %s and %n stays as is");
    StandardOutput::writeLine("changed");
    std::thread worker([] { StandardOutput::writeLine("from a worker"); });
    worker.join();
    EXPECT_EQ(
        capture.entries(),
        (std::vector<LogEntry>{{"com.example.app", "WombatPush", Level::debug, "text with %s and %n stays as is"}}));
    EXPECT_EQ(capture.standardOutputLines(), (std::vector<std::string>{"changed", "from a worker"}));
  }
  EXPECT_EQ(SystemLog::sink(), before);
}

TEST(LogTest, SyslogSinkMapsLevelsAndTakesTextAsArgument) {
  EXPECT_EQ(syslogPriority(Level::debug), LOG_DEBUG);
  EXPECT_EQ(syslogPriority(Level::error), LOG_ERR);
  // A text full of conversions must not be read as a format.
  SyslogSink().write({"Wombat", "test", Level::debug, "%s%s%s%n%n"});
}
