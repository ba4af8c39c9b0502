#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace wombat::runloop {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

class MainQueue;

/// The time source that timers of a main queue are scheduled against.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  /// A manual clock only moves when told; queues then never wait for it in real time.
  virtual bool isManual() const { return false; }
};

/// Monotonic wall time.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

/// A clock for tests: time stands still until `advance`, which fires due timers in time order.
class ManualClock final : public Clock {
 public:
  ManualClock() = default;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  TimePoint now() const override;
  bool isManual() const override { return true; }

  /// Moves time forward by `by`, stopping at each due timer of every attached queue in turn and
  /// running it (with whatever was posted meanwhile) before moving on. Call on the main thread.
  void advance(Duration by);

 private:
  friend class MainQueue;
  void attach(MainQueue* queue);
  void detach(MainQueue* queue);

  mutable std::mutex mutex_;
  TimePoint now_{};
  std::vector<MainQueue*> queues_;
};

}  // namespace wombat::runloop
