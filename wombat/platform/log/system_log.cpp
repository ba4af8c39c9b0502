/*
 * Routes entries to one process-wide sink kept in a mutex-guarded slot, which is filled from the
 * environment when first used. SystemLog::write fetches the sink and passes it an entry; the
 * syslog and standard-error sinks both format it with logLine.
 */
#include "wombat/platform/log/system_log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace wombat::log {

namespace {

std::mutex sinkMutex;

std::shared_ptr<LogSink> makeDefaultSink() {
  if (defaultLogDestination(std::getenv("WOMBAT_LOG"), "/dev/log") == LogDestination::syslog) {
    return std::make_shared<SyslogSink>();
  }
  return std::make_shared<StandardErrorSink>();
}

std::shared_ptr<LogSink>& sinkSlot() {
  // Built on the first call, and the callers hold sinkMutex. WOMBAT_LOG is therefore read at first
  // use, not at program start.
  static std::shared_ptr<LogSink> slot = makeDefaultSink();
  return slot;
}

}  // namespace

int syslogPriority(Level level) {
  switch (level) {
    case Level::debug:
      return LOG_DEBUG;
    case Level::info:
      return LOG_INFO;
    case Level::notice:
      return LOG_NOTICE;
    case Level::error:
      return LOG_ERR;
    case Level::fault:
      return LOG_CRIT;
  }
  // Reached only by a value outside the enumeration, which gets the lowest priority.
  return LOG_DEBUG;
}

std::string logLine(const LogEntry& entry) { return entry.subsystem + " [" + entry.category + "] " + entry.text; }

void SyslogSink::write(const LogEntry& entry) {
  ::syslog(LOG_USER | syslogPriority(entry.level), "%s", logLine(entry).c_str());
}

void StandardErrorSink::write(const LogEntry& entry) {
  const std::string line = logLine(entry) + "\n";
  std::size_t written = 0;
  // write may take only part of the line: if 10 of 25 bytes go out, the next call starts at byte
  // 10. A signal that interrupts the call before any byte is written leads to a retry.
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or full standard error loses the line, never the process
    written += static_cast<std::size_t>(n);
  }
}

LogDestination defaultLogDestination(const char* wombatLog, const std::filesystem::path& syslogSocket) {
  // Only the exact text "stderr" is decisive; any other value, like an unset variable, leaves the
  // choice to the socket check.
  if (wombatLog && std::strcmp(wombatLog, "stderr") == 0) return LogDestination::standardError;
  // syslog() drops every line in silence when no daemon listens.
  struct stat info {};
  if (::stat(syslogSocket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return LogDestination::standardError;
  return LogDestination::syslog;
}

void SystemLog::write(std::string_view subsystem, std::string_view category, Level level, std::string_view text) {
  // The shared pointer keeps the sink alive if another thread replaces it during the write.
  // sinkMutex is already released here, so a slow sink does not block install.
  auto destination = sink();
  destination->write(LogEntry{std::string(subsystem), std::string(category), level, std::string(text)});
}

std::shared_ptr<LogSink> SystemLog::install(std::shared_ptr<LogSink> sink) {
  if (!sink) sink = makeDefaultSink();
  std::lock_guard lock(sinkMutex);
  // The slot fills itself on first use, so even the first install returns a usable default sink
  // rather than null.
  std::swap(sinkSlot(), sink);
  return sink;
}

std::shared_ptr<LogSink> SystemLog::sink() {
  std::lock_guard lock(sinkMutex);
  return sinkSlot();
}

}  // namespace wombat::log
