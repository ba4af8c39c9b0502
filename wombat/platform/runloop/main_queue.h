#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <chrono>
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

/// Readiness of a watched file descriptor; the bits have poll(2)'s values, so GLib's GIOCondition
/// and curl's socket actions translate one to one.
namespace FdEvents {
inline constexpr std::uint32_t readable = EPOLLIN;
inline constexpr std::uint32_t writable = EPOLLOUT;
inline constexpr std::uint32_t priority = EPOLLPRI;
inline constexpr std::uint32_t error = EPOLLERR;
inline constexpr std::uint32_t hangup = EPOLLHUP;
}  // namespace FdEvents

/// Identifies one file-descriptor watch of a main queue; 0 is no watch.
using FdWatchId = std::uint64_t;

/// The one queue on which all of the library's logic runs. The host drives it: `run()` until
/// `stop()`, `runFor()`, `runUntil()`, or `eventFd()` plus `runPending()` from its own poll loop.
/// I/O threads hand their results here with `post()`; timers run against the queue's clock.
/// External event sources (sockets, another library's main context) plug into the same loop
/// with `watchFd()`, `postAtRealTime()` and `addBeforeWait()`, so the queue blocks in one place.
class MainQueue {
 public:
  using RealTime = std::chrono::steady_clock::time_point;
  /// Runs on the main thread with the events that are ready (a subset of the watched ones, plus
  /// `FdEvents::error` and `FdEvents::hangup`, which are always reported).
  using FdCallback = std::function<void(std::uint32_t events)>;

  /// Binds the queue to the calling thread, which becomes its main thread.
  explicit MainQueue(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
  ~MainQueue();
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  /// The process-wide queue: the one installed with `install`, else one created on first use,
  /// bound to the thread that first asks for it.
  static MainQueue& shared();
  /// The process-wide queue as a shared reference, for an object that delivers to it for its
  /// whole life: holding it keeps the queue alive even if another one is installed meanwhile.
  static std::shared_ptr<MainQueue> sharedPtr();
  /// Makes `queue` the process-wide queue (tests install a fresh one); returns the previous one.
  static std::shared_ptr<MainQueue> install(std::shared_ptr<MainQueue> queue);

  /// Runs `task` on the main thread, after everything posted before it. Safe from any thread.
  void post(Task task);
  /// Runs `task` on the main thread once `delay` has passed on the queue's clock.
  TimerHandle postAfter(Duration delay, Task task);
  /// Runs `task` on the main thread once real (monotonic) time reaches `due`, whatever the queue's
  /// clock: for deadlines of outside event sources, which keep real time even in tests.
  TimerHandle postAtRealTime(RealTime due, Task task);

  /// Calls `callback` on the main thread whenever `fd` is ready for `events` (level-triggered:
  /// again on every turn while it stays ready). The caller keeps `fd` open until `unwatchFd`.
  /// Returns 0 when the descriptor cannot be watched (closed, not pollable, already watched).
  /// Main thread only, like `updateFd` and `unwatchFd`.
  FdWatchId watchFd(int fd, std::uint32_t events, FdCallback callback);
  /// Changes which events of a watched descriptor are of interest; false for an unknown watch.
  bool updateFd(FdWatchId watch, std::uint32_t events);
  /// Stops a watch; its callback is not called again, even for events already collected.
  void unwatchFd(FdWatchId watch);
  /// Drops a watch whose descriptor was closed already, without touching the epoll set: the
  /// kernel dropped the closed descriptor, and its number may be another's by now.
  void forgetFd(FdWatchId watch) { watches_.erase(watch); }
  /// Drops every pending task, timer, watch and hook without running them. What they captured
  /// is released, so an object that holds the queue and is held by one of its callbacks does not
  /// outlive it. For the end of a queue's use (a test scope); main thread only.
  void dropPendingWork();

  /// Runs `hook` on the main thread at the end of every `runPending`, the moment before the loop
  /// (or the host's) blocks: where an outside event source prepares its next wait. Returns an id
  /// for `removeBeforeWait`.
  std::uint64_t addBeforeWait(Task hook);
  void removeBeforeWait(std::uint64_t id);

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
  /// `done` is checked after every turn and at least every 10 ms, since it may watch state that
  /// other threads change.
  bool runUntil(const std::function<bool()>& done, Duration timeout);

  /// A file descriptor for a host's own poll loop: it becomes readable when work is posted, a
  /// watched descriptor is ready or a timer (of a real-time clock) is due; then call `runPending`.
  int eventFd() const { return epollFd_; }
  /// Runs the ready watches, the tasks posted so far and the timers that are due; returns how
  /// many tasks, timers and watch callbacks ran. Never blocks.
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
  using TimerMap = std::multimap<std::pair<TimePoint, std::uint64_t>, Timer>;
  struct Watch {
    int fd;
    std::shared_ptr<FdCallback> callback;
  };

  void signal();
  void drainSignal();
  /// Blocks until a post, a ready watch or a due timer, at most until `deadline` (real time).
  void waitForWork(RealTime deadline);
  std::size_t dispatchEvents(const epoll_event* events, int count);
  std::size_t runDueTimers(TimerMap& timers, TimePoint now);
  /// The earliest real-time moment something is due: a real-time timer, or a clock timer when the
  /// clock is the system's.
  std::optional<RealTime> nextRealDeadline();
  /// Arms the timer descriptor for the next real deadline so that `eventFd()` wakes for it.
  void armTimerFd();
  TimerHandle addTimer(TimerMap& timers, TimePoint due, Task task);

  std::shared_ptr<Clock> clock_;
  std::atomic<std::thread::id> mainThread_;
  int epollFd_ = -1;
  int signalFd_ = -1;
  int timerFd_ = -1;
  std::atomic<bool> stopRequested_{false};
  // Set while the signal descriptor holds an unread wake-up, so that a burst of posts writes once.
  std::atomic<bool> signalled_{false};
  std::optional<RealTime> armedFor_;
  // Main thread only: true inside `runPending`, which re-arms the timer descriptor on its way out.
  bool inTurn_ = false;

  std::mutex mutex_;
  std::vector<Task> posted_;
  TimerMap timers_;
  TimerMap realTimers_;
  std::uint64_t timerSequence_ = 0;

  // Main thread only.
  std::map<FdWatchId, Watch> watches_;
  FdWatchId nextWatchId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Task>> beforeWait_;
  std::uint64_t nextHookId_ = 1;
  std::vector<epoll_event> collected_;
};

/// Installs a fresh main queue (by default on a manual clock) for the life of a test scope.
class ScopedMainQueue {
 public:
  explicit ScopedMainQueue(std::shared_ptr<Clock> clock = std::make_shared<ManualClock>());
  ~ScopedMainQueue();
  ScopedMainQueue(const ScopedMainQueue&) = delete;
  ScopedMainQueue& operator=(const ScopedMainQueue&) = delete;

  MainQueue& queue() { return *queue_; }
  const std::shared_ptr<MainQueue>& queuePtr() const { return queue_; }
  /// The manual clock, or null when the scope runs on another clock.
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(&queue_->clock()); }

 private:
  std::shared_ptr<MainQueue> queue_;
  std::shared_ptr<MainQueue> previous_;
};

}  // namespace wombat::runloop
