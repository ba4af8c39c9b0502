#include "wombat/platform/log/system_log.h"

#include <syslog.h>

#include <mutex>

namespace wombat::log {

namespace {

std::mutex sinkMutex;

std::shared_ptr<LogSink>& sinkSlot() {
  static std::shared_ptr<LogSink> slot = std::make_shared<SyslogSink>();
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
  return LOG_DEBUG;
}

void SyslogSink::write(const LogEntry& entry) {
  ::syslog(LOG_USER | syslogPriority(entry.level), "%s [%s] %s", entry.subsystem.c_str(), entry.category.c_str(),
           entry.text.c_str());
}

void SystemLog::write(std::string_view subsystem, std::string_view category, Level level, std::string_view text) {
  auto destination = sink();
  destination->write(LogEntry{std::string(subsystem), std::string(category), level, std::string(text)});
}

std::shared_ptr<LogSink> SystemLog::install(std::shared_ptr<LogSink> sink) {
  if (!sink) sink = std::make_shared<SyslogSink>();
  std::lock_guard lock(sinkMutex);
  std::swap(sinkSlot(), sink);
  return sink;
}

std::shared_ptr<LogSink> SystemLog::sink() {
  std::lock_guard lock(sinkMutex);
  return sinkSlot();
}

}  // namespace wombat::log
