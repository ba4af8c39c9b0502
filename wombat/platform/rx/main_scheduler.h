#pragma once

#include <functional>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/disposable.h"

namespace wombat::rx {

/// Schedules work on the process's main queue (looked up on every call, so tests that install a
/// fresh queue with a manual clock drive it). Disposing a returned handle cancels work not yet run.
struct MainScheduler {
  /// Runs `task` on the main queue later, after what is already posted.
  static Disposable schedule(std::function<void()> task);
  /// Runs `task` on the main queue once `delay` has passed on the queue's clock.
  static Disposable scheduleAfter(runloop::Duration delay, std::function<void()> task);
  static runloop::TimePoint now();
  static bool isMainThread();
};

}  // namespace wombat::rx
