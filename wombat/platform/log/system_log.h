#pragma once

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

/// Writes entries to syslog (and so to the journal), one line per entry of the form
/// "<subsystem> [<category>] <text>", at the syslog priority of the level. The text is passed as
/// an argument, never as a format.
class SyslogSink final : public LogSink {
 public:
  void write(const LogEntry& entry) override;
};

/// The process's system log: entries go to the installed sink, syslog unless a test installed
/// another.
class SystemLog {
 public:
  static void write(std::string_view subsystem, std::string_view category, Level level, std::string_view text);
  /// Makes `sink` the destination; returns the previous one. A null sink restores syslog.
  static std::shared_ptr<LogSink> install(std::shared_ptr<LogSink> sink);
  static std::shared_ptr<LogSink> sink();
};

/// The syslog priority used for a level.
int syslogPriority(Level level);

}  // namespace wombat::log
