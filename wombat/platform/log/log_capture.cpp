/*
 * Diverts system-log entries and diagnostic lines into one mutex-guarded store while a
 * ScopedLogCapture lives. The installed sink and writer share ownership of that store, so a thread
 * still using either one after the scope ends writes to live memory. Readers get copies taken
 * under the lock.
 */
#include "wombat/platform/log/log_capture.h"

namespace wombat::log {

struct ScopedLogCapture::Store {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
  std::vector<std::string> lines;
};

class ScopedLogCapture::Sink final : public LogSink {
 public:
  explicit Sink(std::shared_ptr<Store> store) : store_(std::move(store)) {}
  void write(const LogEntry& entry) override {
    std::lock_guard lock(store_->mutex);
    store_->entries.push_back(entry);
  }

 private:
  std::shared_ptr<Store> store_;
};

ScopedLogCapture::ScopedLogCapture() : store_(std::make_shared<Store>()) {
  previousSink_ = SystemLog::install(std::make_shared<Sink>(store_));
  previousWriter_ = StandardOutput::install([store = store_](std::string_view line) {
    std::lock_guard lock(store->mutex);
    store->lines.emplace_back(line);
  });
}

ScopedLogCapture::~ScopedLogCapture() {
  // Puts back what the constructor found, so nested captures must end in the reverse order of
  // their creation.
  SystemLog::install(previousSink_);
  StandardOutput::install(previousWriter_);
}

std::vector<LogEntry> ScopedLogCapture::entries() const {
  std::lock_guard lock(store_->mutex);
  return store_->entries;
}

std::vector<std::string> ScopedLogCapture::standardOutputLines() const {
  std::lock_guard lock(store_->mutex);
  return store_->lines;
}

}  // namespace wombat::log
