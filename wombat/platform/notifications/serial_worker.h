#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace wombat::notifications {

/// A thread of its own that runs posted tasks one after another, in order. Destroying it runs
/// what was posted before, then ends the thread.
class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> task);
  bool isCurrent() const { return std::this_thread::get_id() == threadId_; }
  /// Blocks until every task posted before this call has run (not from the worker itself).
  void waitUntilIdle();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    bool running = false;
    bool stopping = false;
  };
  static void loop(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace wombat::notifications
