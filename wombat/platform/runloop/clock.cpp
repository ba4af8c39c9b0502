/*
 * Moves manual time from one due timer to the next across the attached queues. The mutex guards
 * the time and the queue list, but is released before a queue runs, since runPending() calls
 * now(), which locks it again.
 */
#include "wombat/platform/runloop/clock.h"

#include <algorithm>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::runloop {

TimePoint ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::attach(MainQueue* queue) {
  std::lock_guard lock(mutex_);
  queues_.push_back(queue);
}

void ManualClock::detach(MainQueue* queue) {
  std::lock_guard lock(mutex_);
  queues_.erase(std::remove(queues_.begin(), queues_.end(), queue), queues_.end());
}

void ManualClock::advance(Duration by) {
  const TimePoint target = now() + by;
  for (;;) {
    std::vector<MainQueue*> queues;
    {
      std::lock_guard lock(mutex_);
      queues = queues_;
    }
    // Posts made before or by earlier timers run at the current time first.
    for (MainQueue* q : queues) q->runPending();

    MainQueue* next = nullptr;
    TimePoint nextDue = target;
    for (MainQueue* q : queues) {
      // A timer due exactly at the target still fires; on a tie the queue attached first goes
      // first.
      if (auto due = q->nextTimerDue(); due && *due <= nextDue) {
        if (!next || *due < nextDue) {
          next = q;
          nextDue = *due;
        }
      }
    }
    if (!next) break;
    {
      std::lock_guard lock(mutex_);
      // From 9 s, advance(21s) with timers at 10 s and 30 s stops at each.
      now_ = std::max(now_, nextDue);
    }
    next->runPending();
  }
  {
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
  }
}

}  // namespace wombat::runloop
