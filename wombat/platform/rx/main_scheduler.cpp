/*
 * Posts tasks to the shared main queue and returns Disposables that cancel them, by flag or by
 * queue handle.
 */
#include "wombat/platform/rx/main_scheduler.h"

#include <atomic>
#include <memory>

namespace wombat::rx {

using runloop::MainQueue;

Disposable MainScheduler::schedule(std::function<void()> task) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  MainQueue::shared().post([cancelled, task = std::move(task)] {
    // Read only when the task's turn comes: a cancelled entry still runs but does nothing, and a
    // started task is not interrupted.
    if (!cancelled->load()) task();
  });
  return Disposable::create([cancelled] { cancelled->store(true); });
}

Disposable MainScheduler::scheduleAfter(runloop::Duration delay, std::function<void()> task) {
  auto handle = MainQueue::shared().postAfter(delay, std::move(task));
  return Disposable::create([handle] { handle.cancel(); });
}

runloop::TimePoint MainScheduler::now() { return MainQueue::shared().clock().now(); }

bool MainScheduler::isMainThread() { return MainQueue::shared().isMainThread(); }

}  // namespace wombat::rx
