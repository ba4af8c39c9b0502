#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace wombat::log {

/// How important a system-log entry is.
enum class Level { debug, info, notice, error, fault };

/// One entry of the system log.
struct LogEntry {
  std::string subsystem;
  std::string category;
  Level level = Level::debug;
  std::string text;

  friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

/// Where system-log entries go. Implementations must be safe to call from any thread.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogEntry& entry) = 0;
};

/// The line an entry becomes: "<subsystem> [<category>] <text>".
std::string logLine(const LogEntry& entry);

/// Writes entries to syslog (and so to the journal), one line per entry as `logLine` makes it,
/// at the syslog priority of the level. The text is passed as an argument, never as a format.
class SyslogSink final : public LogSink {
 public:
  void write(const LogEntry& entry) override;
};

/// Writes entries to standard error, one `logLine` and a line break each in one write, so that
/// lines of different threads never interleave.
class StandardErrorSink final : public LogSink {
 public:
  void write(const LogEntry& entry) override;
};

/// Where the process's log goes when nobody installed a sink.
enum class LogDestination { syslog, standardError };

/// The default destination: standard error when `wombatLog` (the WOMBAT_LOG environment
/// variable) is "stderr" or when no syslog daemon listens at `syslogSocket` (a container, many CI
/// machines), else syslog.
LogDestination defaultLogDestination(const char* wombatLog, const std::filesystem::path& syslogSocket);

/// The process's system log: entries go to the installed sink, else to the default destination
/// of the environment at the first entry.
class SystemLog {
 public:
  static void write(std::string_view subsystem, std::string_view category, Level level, std::string_view text);
  /// Makes `sink` the destination; returns the previous one. A null sink restores the default.
  static std::shared_ptr<LogSink> install(std::shared_ptr<LogSink> sink);
  static std::shared_ptr<LogSink> sink();
};

/// The syslog priority used for a level.
int syslogPriority(Level level);

}  // namespace wombat::log
