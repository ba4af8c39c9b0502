#include "tools/local_service/operator_load.h"

#include <cmath>

namespace wombat::local_service {

namespace {

long long microseconds(std::chrono::steady_clock::time_point moment) {
  return std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count();
}

}  // namespace

OperatorLoad::OperatorLoad(ServiceWorld& world, std::string dialogId, double rate,
                           std::chrono::duration<double> duration)
    : world_(world), dialogId_(std::move(dialogId)), rate_(rate), duration_(duration), thread_([this] { run(); }) {}

OperatorLoad::~OperatorLoad() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void OperatorLoad::start() {
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  wake_.notify_all();
}

void OperatorLoad::run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return started_ || stopping_; });
  const auto total = static_cast<long long>(std::llround(rate_ * duration_.count()));
  const auto begin = Clock::now();
  for (long long sent = 0; sent < total && !stopping_;) {
    // Every message due by now goes out; then the thread sleeps until the next one is due.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const auto due = std::min(total, static_cast<long long>(elapsed * rate_) + 1);
    lock.unlock();
    for (; sent < due; ++sent) {
      // Stamped with when it was due, so that a latency measured from the stamp includes the time
      // this thread fell behind; when it was written follows.
      const auto dueAt = begin + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(sent) / rate_));
      world_.addOperatorMessage(dialogId_, "load " + std::to_string(sent) + " " + std::to_string(microseconds(dueAt)) +
                                               " " + std::to_string(microseconds(Clock::now())));
    }
    lock.lock();
    const auto next = begin + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(sent) / rate_));
    wake_.wait_until(lock, next, [this] { return stopping_; });
  }
}

}  // namespace wombat::local_service
