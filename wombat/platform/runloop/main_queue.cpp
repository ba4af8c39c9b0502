#include "wombat/platform/runloop/main_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wombat::runloop {

namespace {
std::mutex sharedMutex;
std::shared_ptr<MainQueue>& sharedSlot() {
  static std::shared_ptr<MainQueue> slot;
  return slot;
}
}  // namespace

MainQueue::MainQueue(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), mainThread_(std::this_thread::get_id()) {
  eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (clock_->isManual()) static_cast<ManualClock&>(*clock_).attach(this);
}

MainQueue::~MainQueue() {
  if (clock_->isManual()) static_cast<ManualClock&>(*clock_).detach(this);
  if (eventFd_ >= 0) ::close(eventFd_);
}

MainQueue& MainQueue::shared() {
  std::lock_guard lock(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<MainQueue>();
  return *slot;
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

TimerHandle MainQueue::postAfter(Duration delay, Task task) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  const TimePoint due = clock_->now() + std::max(delay, Duration::zero());
  {
    std::lock_guard lock(mutex_);
    timers_.emplace(std::make_pair(due, timerSequence_++), Timer{std::move(task), cancelled});
  }
  signal();
  return TimerHandle(cancelled);
}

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

std::size_t MainQueue::runPending() {
  drainSignal();
  std::vector<Task> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(posted_);
  }
  std::size_t ran = 0;
  for (auto& task : batch) {
    task();
    ++ran;
  }
  // Timers due now, in time order; one at a time so that a timer may schedule or cancel others.
  const TimePoint now = clock_->now();
  for (;;) {
    Timer timer;
    {
      std::lock_guard lock(mutex_);
      auto it = timers_.begin();
      if (it == timers_.end() || it->first.first > now) break;
      timer = std::move(it->second);
      timers_.erase(it);
    }
    if (timer.cancelled->exchange(true)) continue;
    timer.task();
    ++ran;
  }
  return ran;
}

void MainQueue::signal() {
  if (eventFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(eventFd_, &one, sizeof one);
}

void MainQueue::drainSignal() {
  if (eventFd_ < 0) return;
  std::uint64_t value = 0;
  [[maybe_unused]] auto got = ::read(eventFd_, &value, sizeof value);
}

void MainQueue::waitForWork(std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  auto wait = deadline - steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) return;
  }
  if (!clock_->isManual()) {
    if (auto due = nextTimerDue()) wait = std::min(wait, *due - clock_->now());
  }
  if (wait <= Duration::zero()) return;
  // Cap the wait so that a stop() racing with the poll is seen promptly.
  const auto ms = std::clamp<long long>(duration_cast<milliseconds>(wait).count() + 1, 0, 50);
  pollfd pfd{eventFd_, POLLIN, 0};
  ::poll(&pfd, 1, static_cast<int>(ms));
}

void MainQueue::run() {
  stopRequested_ = false;
  while (!stopRequested_) {
    runPending();
    if (stopRequested_) break;
    waitForWork(std::chrono::steady_clock::now() + std::chrono::hours(1));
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
    if (std::chrono::steady_clock::now() >= deadline) return false;
    waitForWork(deadline);
  }
}

ScopedMainQueue::ScopedMainQueue(std::shared_ptr<Clock> clock)
    : queue_(std::make_shared<MainQueue>(std::move(clock))), previous_(MainQueue::install(queue_)) {}

ScopedMainQueue::~ScopedMainQueue() {
  MainQueue::install(previous_);
}

}  // namespace wombat::runloop
