#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wombat/platform/log/standard_output.h"
#include "wombat/platform/log/system_log.h"

namespace wombat::log {

/// Collects system-log entries and standard-output lines for the life of a scope (tests), then
/// puts the previous destinations back.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  std::vector<std::string> standardOutputLines() const;

 private:
  struct Store;
  class Sink;
  std::shared_ptr<Store> store_;
  std::shared_ptr<LogSink> previousSink_;
  StandardOutput::Writer previousWriter_;
};

}  // namespace wombat::log
