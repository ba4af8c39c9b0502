#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "wombat/platform/runloop/clock.h"

namespace wombat::runloop {

using Task = std::function<void()>;

/// A cancellable handle of a delayed task; cancelling after it ran, or twice, does nothing.
class TimerHandle {
 public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
  void cancel() const {
    if (cancelled_) cancelled_->store(true);
  }
  bool isCancelled() const { return !cancelled_ || cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

/// The one queue on which all of the library's logic runs. The host drives it: `run()` until
/// `stop()`, `runFor()`, `runUntil()`, or `eventFd()` plus `runPending()` from its own poll loop.
/// I/O threads hand their results here with `post()`; timers run against the queue's clock.
class MainQueue {
 public:
  /// Binds the queue to the calling thread, which becomes its main thread.
  explicit MainQueue(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  /// The process-wide queue: the one installed with `install`, else one created on first use,
  /// bound to the thread that first asks for it.
  static MainQueue& shared();
  /// Makes `queue` the process-wide queue (tests install a fresh one); returns the previous one.
  static std::shared_ptr<MainQueue> install(std::shared_ptr<MainQueue> queue);

  /// Runs `task` on the main thread, after everything posted before it. Safe from any thread.
  void post(Task task);
  /// Runs `task` on the main thread once `delay` has passed on the queue's clock.
  TimerHandle postAfter(Duration delay, Task task);

  bool isMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }
  /// Makes the calling thread the main thread (for a host that drives the queue from another thread).
  void bindToCurrentThread() { mainThread_.store(std::this_thread::get_id()); }

  /// Runs tasks and timers until `stop()`.
  void run();
  /// Asks `run`, `runFor` or `runUntil` to return; safe from any thread.
  void stop();
  /// Runs tasks and timers for `duration` of real time.
  void runFor(Duration duration);
  /// Runs tasks and timers until `done()` holds (true) or `timeout` of real time passed (false).
  bool runUntil(const std::function<bool()>& done, Duration timeout);

  /// A file descriptor that becomes readable when work is posted, for a host's own poll loop.
  int eventFd() const { return eventFd_; }
  /// Runs the tasks posted so far and the timers that are due; returns how many ran.
  std::size_t runPending();

  Clock& clock() const { return *clock_; }
  const std::shared_ptr<Clock>& clockPtr() const { return clock_; }
  /// When the earliest live timer is due, if there is one.
  std::optional<TimePoint> nextTimerDue();

 private:
  struct Timer {
    Task task;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };

  void signal();
  void drainSignal();
  /// Waits for a post or the next timer, at most until `deadline` (real time).
  void waitForWork(std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<Clock> clock_;
  std::atomic<std::thread::id> mainThread_;
  int eventFd_ = -1;
  std::atomic<bool> stopRequested_{false};

  std::mutex mutex_;
  std::vector<Task> posted_;
  std::multimap<std::pair<TimePoint, std::uint64_t>, Timer> timers_;
  std::uint64_t timerSequence_ = 0;
};

/// Installs a fresh main queue (by default on a manual clock) for the life of a test scope.
class ScopedMainQueue {
 public:
  explicit ScopedMainQueue(std::shared_ptr<Clock> clock = std::make_shared<ManualClock>());
  ~ScopedMainQueue();
  ScopedMainQueue(const ScopedMainQueue&) = delete;
  ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;

  MainQueue& queue() { return *queue_; }
  /// The manual clock, or null when the scope runs on another clock.
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(&queue_->clock()); }

 private:
  std::shared_ptr<MainQueue> queue_;
  std::shared_ptr<MainQueue> previous_;
};

}  // namespace wombat::runloop
