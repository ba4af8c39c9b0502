/*
 * Checks the log's routing at three levels: a capture inside the process, the choice of the
 * default destination, and the real output of a child process. The capture test swaps process-wide
 * destinations and relies on the scope's end to put them back. The destination test passes its
 * inputs as arguments, so it needs neither the real environment nor a real syslog daemon.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "wombat/platform/log/log_capture.h"
#include "wombat/platform/log/socket_folder_test_support.h"
#include "wombat/platform/storage/helper_process_test_support.h"

using namespace wombat::log;

TEST(LogTest, CaptureCollectsEntriesAndLinesAndRestoresTheDestinations) {
  auto before = SystemLog::sink();
  {
    ScopedLogCapture capture;
    SystemLog::write("com.example.app", "WombatPush", Level::debug, "text with %s and %n stays as is");
    StandardOutput::writeLine("changed");
    std::thread worker([] { StandardOutput::writeLine("from a worker"); });
    // Joining before the checks makes the order of the two lines certain and shows that the
    // capture is not tied to one thread.
    worker.join();
    EXPECT_EQ(
        capture.entries(),
        (std::vector<LogEntry>{{"com.example.app", "WombatPush", Level::debug, "text with %s and %n stays as is"}}));
    EXPECT_EQ(capture.standardOutputLines(), (std::vector<std::string>{"changed", "from a worker"}));
  }
  // Compares pointers: the very same sink must be back, not just one of the same kind.
  EXPECT_EQ(SystemLog::sink(), before);
}

TEST(LogTest, SyslogSinkMapsLevelsAndTakesTextAsArgument) {
  EXPECT_EQ(syslogPriority(Level::debug), LOG_DEBUG);
  EXPECT_EQ(syslogPriority(Level::error), LOG_ERR);
  // A text full of conversions must not be read as a format.
  SyslogSink().write({"Wombat", "test", Level::debug, "%s%s%s%n%n"});
}

TEST(LogTest, StandardErrorIsTheDefaultWhereNoSyslogListensOrWhenAsked) {
  const wombat::test_support::SocketFolder socketFolder;
  const std::filesystem::path& folder = socketFolder.path();
  ASSERT_FALSE(folder.empty());
  const std::filesystem::path socketPath = folder / "log";
  const int listening = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
  // null-terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // bind creates the socket file that the destination check looks for. A datagram socket needs no
  // listen call.
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::ofstream(folder / "file") << "not a socket";
  struct Case {
    const char* wombatLog;
    std::filesystem::path socket;
    LogDestination expected;
  };
  // A null first field stands for an unset variable. The rows show that "stderr" wins even where a
  // socket exists, and that "syslog" cannot force syslog where the path is missing. A regular file
  // and a folder exist but are not sockets, so they count as no daemon.
  const Case cases[] = {
      {nullptr, socketPath, LogDestination::syslog},
      {"", socketPath, LogDestination::syslog},
      {"syslog", socketPath, LogDestination::syslog},
      {"stderr", socketPath, LogDestination::standardError},
      {nullptr, folder / "missing", LogDestination::standardError},
      {"syslog", folder / "missing", LogDestination::standardError},
      {nullptr, folder / "file", LogDestination::standardError},
      {nullptr, folder, LogDestination::standardError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultLogDestination(c.wombatLog, c.socket), c.expected)
        << (c.wombatLog ? c.wombatLog : "(unset)") << " " << c.socket;
  }
  ::close(listening);
}

// The host's standard output is its own: with WOMBAT_LOG=stderr entries and console diagnostics
// alike reach standard error, and nothing reaches standard output.
TEST(LogTest, WithWombatLogStderrTheLinesGoToStandardErrorOnly) {
  // A separate process starts with no sink chosen, so WOMBAT_LOG decides its first one, and its
  // two output streams can be captured whole.
  const auto run = wombat::test_support::runHelperCapturing({std::string(WOMBAT_BINARY_DIR) + "/log_helper_main"},
                                                            {"WOMBAT_LOG=stderr"});
  ASSERT_TRUE(run.succeeded) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  // Searching for the line with its line break, rather than comparing the full text, lets standard
  // error hold other output too.
  EXPECT_NE(run.standardError.find("com.example.host [Setup] Setup waits for the network\n"), std::string::npos)
      << run.standardError;
  EXPECT_NE(run.standardError.find("Wombat [Diagnostics] a diagnostic line\n"), std::string::npos) << run.standardError;
}
