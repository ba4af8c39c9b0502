#include "wombat/platform/runloop/main_queue.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace wombat::runloop {

namespace {
std::mutex sharedMutex;
std::shared_ptr<MainQueue>& sharedSlot() {
  static std::shared_ptr<MainQueue> slot;
  return slot;
}

// Keys of the queue's own descriptors in the epoll set; watches count up from 1.
constexpr std::uint64_t signalKey = UINT64_MAX;
constexpr std::uint64_t timerKey = UINT64_MAX - 1;
constexpr int maxEventsPerTurn = 64;
constexpr auto kPredicatePollInterval = std::chrono::milliseconds(10);

void addToEpoll(int epollFd, int fd, std::uint64_t key) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
}
}  // namespace

MainQueue::MainQueue(std::shared_ptr<Clock> clock) : clock_(std::move(clock)), mainThread_(std::this_thread::get_id()) {
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  signalFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  addToEpoll(epollFd_, signalFd_, signalKey);
  addToEpoll(epollFd_, timerFd_, timerKey);
  if (clock_->isManual()) static_cast<ManualClock&>(*clock_).attach(this);
}

MainQueue::~MainQueue() {
  if (clock_->isManual()) static_cast<ManualClock&>(*clock_).detach(this);
  for (int fd : {timerFd_, signalFd_, epollFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

MainQueue& MainQueue::shared() { return *sharedPtr(); }

std::shared_ptr<MainQueue> MainQueue::sharedPtr() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<MainQueue>();
  return slot;
}

std::shared_ptr<MainQueue> MainQueue::install(std::shared_ptr<MainQueue> queue) {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  std::swap(slot, queue);
  return queue;
}

void MainQueue::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  signal();
}

TimerHandle MainQueue::addTimer(TimerMap& timers, TimePoint due, Task task) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(mutex_);
    timers.emplace(std::make_pair(due, timerSequence_++), Timer{std::move(task), cancelled});
  }
  // The timer descriptor must cover the new deadline. The loop's own turn re-arms it on its way
  // out; elsewhere on the main thread it is armed here (the loop is not blocked: this thread is
  // busy); another thread wakes the loop to do it.
  if (!isMainThread()) {
    signal();
  } else if (!inTurn_) {
    armTimerFd();
  }
  return TimerHandle(cancelled);
}

TimerHandle MainQueue::postAfter(Duration delay, Task task) {
  return addTimer(timers_, clock_->now() + std::max(delay, Duration::zero()), std::move(task));
}

TimerHandle MainQueue::postAtRealTime(RealTime due, Task task) { return addTimer(realTimers_, due, std::move(task)); }

FdWatchId MainQueue::watchFd(int fd, std::uint32_t events, FdCallback callback) {
  const FdWatchId id = nextWatchId_;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) return 0;
  ++nextWatchId_;
  watches_.emplace(id, Watch{fd, std::make_shared<FdCallback>(std::move(callback))});
  return id;
}

bool MainQueue::updateFd(FdWatchId watch, std::uint32_t events) {
  auto it = watches_.find(watch);
  if (it == watches_.end()) return false;
  epoll_event event{};
  event.events = events;
  event.data.u64 = watch;
  return ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, it->second.fd, &event) == 0;
}

void MainQueue::unwatchFd(FdWatchId watch) {
  auto it = watches_.find(watch);
  if (it == watches_.end()) return;
  // Fails harmlessly when the descriptor was closed already: the kernel dropped it from the set.
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
  watches_.erase(it);
}

std::uint64_t MainQueue::addBeforeWait(Task hook) {
  const std::uint64_t id = nextHookId_++;
  beforeWait_.emplace(id, std::make_shared<Task>(std::move(hook)));
  return id;
}

void MainQueue::removeBeforeWait(std::uint64_t id) { beforeWait_.erase(id); }

std::optional<TimePoint> MainQueue::nextTimerDue() {
  std::lock_guard lock(mutex_);
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.cancelled->load()) {
      it = timers_.erase(it);
      continue;
    }
    return it->first.first;
  }
  return std::nullopt;
}

std::optional<MainQueue::RealTime> MainQueue::nextRealDeadline() {
  std::lock_guard lock(mutex_);
  auto firstLive = [](TimerMap& timers) -> std::optional<TimePoint> {
    for (auto it = timers.begin(); it != timers.end();) {
      if (it->second.cancelled->load()) {
        it = timers.erase(it);
        continue;
      }
      return it->first.first;
    }
    return std::nullopt;
  };
  std::optional<RealTime> next = firstLive(realTimers_);
  if (!clock_->isManual()) {
    // The system clock is steady_clock, so its timers are real-time deadlines too.
    if (auto due = firstLive(timers_); due && (!next || *due < *next)) next = due;
  }
  return next;
}

void MainQueue::armTimerFd() {
  const std::optional<RealTime> next = nextRealDeadline();
  // A deadline armed earlier than the next one stays as it is: when it fires, that turn finds
  // nothing due and arms the real one. A time-out set and cleared on every request (curl's) then
  // costs no system call, at the price of one empty turn per deadline given up.
  if (!next || (armedFor_ && *armedFor_ <= *next)) return;
  itimerspec setting{};
  const auto sinceEpoch = next->time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  setting.it_value.tv_sec = static_cast<time_t>(seconds.count());
  setting.it_value.tv_nsec =
      static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
  // An all-zero value would disarm the timer instead of firing at once.
  if (setting.it_value.tv_sec <= 0 && setting.it_value.tv_nsec <= 0) setting.it_value.tv_nsec = 1;
  ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &setting, nullptr);
  armedFor_ = next;
}

std::size_t MainQueue::dispatchEvents(const epoll_event* events, int count) {
  std::size_t ran = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t key = events[i].data.u64;
    if (key == signalKey) {
      drainSignal();
    } else if (key == timerKey) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] auto got = ::read(timerFd_, &expirations, sizeof expirations);
      armedFor_.reset();
    } else if (auto it = watches_.find(key); it != watches_.end()) {
      // A callback may unwatch itself or others; hold its function while it runs.
      std::shared_ptr<FdCallback> callback = it->second.callback;
      (*callback)(events[i].events);
      ++ran;
    }
  }
  return ran;
}

std::size_t MainQueue::runDueTimers(TimerMap& timers, TimePoint now) {
  // Due timers in time order; one at a time so that a timer may schedule or cancel others.
  std::size_t ran = 0;
  for (;;) {
    Timer timer;
    {
      std::lock_guard lock(mutex_);
      auto it = timers.begin();
      if (it == timers.end() || it->first.first > now) break;
      timer = std::move(it->second);
      timers.erase(it);
    }
    if (timer.cancelled->exchange(true)) continue;
    timer.task();
    ++ran;
  }
  return ran;
}

std::size_t MainQueue::runPending() {
  const bool outerTurn = !inTurn_;
  inTurn_ = true;
  std::size_t ran = 0;
  std::vector<epoll_event> collected;
  collected.swap(collected_);
  if (collected.empty()) {
    epoll_event events[maxEventsPerTurn];
    const int count = ::epoll_wait(epollFd_, events, maxEventsPerTurn, 0);
    if (count > 0) ran += dispatchEvents(events, count);
  } else {
    ran += dispatchEvents(collected.data(), static_cast<int>(collected.size()));
  }

  std::vector<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  for (auto& task : batch) {
    task();
    ++ran;
  }
  ran += runDueTimers(realTimers_, std::chrono::steady_clock::now());
  ran += runDueTimers(timers_, clock_->now());

  for (auto it = beforeWait_.begin(); it != beforeWait_.end();) {
    // A hook may remove itself or others; hold it while it runs and look up the next one after.
    const std::uint64_t id = it->first;
    std::shared_ptr<Task> hook = it->second;
    (*hook)();
    it = beforeWait_.upper_bound(id);
  }
  armTimerFd();
  if (outerTurn) inTurn_ = false;
  return ran;
}

void MainQueue::signal() {
  if (signalled_.exchange(true)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(signalFd_, &one, sizeof one);
}

void MainQueue::drainSignal() {
  std::uint64_t value = 0;
  [[maybe_unused]] auto got = ::read(signalFd_, &value, sizeof value);
  // Cleared after reading: a post that saw the flag still set had queued its task before this
  // point, so the batch taken next in this turn includes it.
  signalled_.store(false);
}

void MainQueue::waitForWork(RealTime deadline) {
  using namespace std::chrono;
  const auto wait = deadline - steady_clock::now();
  if (wait <= Duration::zero()) return;
  // Round up so that the wait never ends just before the deadline and spins.
  const auto ms =
      std::min<long long>(duration_cast<milliseconds>(wait + milliseconds(1) - nanoseconds(1)).count(), INT_MAX);
  epoll_event events[maxEventsPerTurn];
  const int count = ::epoll_wait(epollFd_, events, maxEventsPerTurn, static_cast<int>(ms));
  if (count > 0) collected_.assign(events, events + count);
}

void MainQueue::run() {
  stopRequested_ = false;
  while (!stopRequested_) {
    runPending();
    if (stopRequested_) break;
    waitForWork(std::chrono::steady_clock::now() + std::chrono::hours(24));
  }
  stopRequested_ = false;
}

void MainQueue::stop() {
  stopRequested_ = true;
  signal();
}

void MainQueue::runFor(Duration duration) {
  runUntil([] { return false; }, duration);
}

bool MainQueue::runUntil(const std::function<bool()>& done, Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  stopRequested_ = false;
  for (;;) {
    runPending();
    if (done()) return true;
    if (stopRequested_) {
      stopRequested_ = false;
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return done();
    // `done` may watch state that other threads change without posting anything (a server's
    // counters in a test), so it is asked again at least this often while waiting. `run()` has no
    // such predicate and blocks until work arrives.
    waitForWork(std::min(deadline, now + kPredicatePollInterval));
  }
}

ScopedMainQueue::ScopedMainQueue(std::shared_ptr<Clock> clock)
    : queue_(std::make_shared<MainQueue>(std::move(clock))), previous_(MainQueue::install(queue_)) {}

ScopedMainQueue::~ScopedMainQueue() {
  MainQueue::install(previous_);
  queue_->dropPendingWork();
}

void MainQueue::dropPendingWork() {
  // The dropped work is destroyed outside the lock, and what it held may post again as it goes (a
  // request ended by its client's going tells its owner on a later turn): that is dropped too,
  // round after round, until nothing is left. A bound ends work that posts for ever.
  constexpr int kMaxRounds = 100;
  for (int round = 0; round < kMaxRounds; ++round) {
    std::vector<Task> posted;
    TimerMap timers;
    TimerMap realTimers;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
      timers.swap(timers_);
      realTimers.swap(realTimers_);
    }
    auto watches = std::move(watches_);
    watches_.clear();
    for (const auto& [id, watch] : watches) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, watch.fd, nullptr);
    auto hooks = std::move(beforeWait_);
    beforeWait_.clear();
    if (posted.empty() && timers.empty() && realTimers.empty() && watches.empty() && hooks.empty()) return;
  }
}

}  // namespace wombat::runloop
