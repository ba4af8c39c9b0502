/*
 * Runs posted tasks on one thread, with a mutex guarding the queue and its flags. The loop owns a
 * share of that state, so it can outlive the worker when the last release happens inside a task.
 */
#include "wombat/platform/notifications/serial_worker.h"

namespace wombat::notifications {

SerialWorker::SerialWorker() : shared_(std::make_shared<Shared>()) {
  thread_ = std::thread([shared = shared_] { loop(shared); });
  threadId_ = thread_.get_id();
}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->wake.notify_all();
  if (!thread_.joinable()) return;
  if (isCurrent()) {
    thread_.detach();  // released from one of its own tasks: the loop ends by itself
  } else {
    thread_.join();
  }
}

void SerialWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->tasks.push_back(std::move(task));
  }
  shared_->wake.notify_one();
}

void SerialWorker::waitUntilIdle() {
  if (isCurrent()) return;
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait(lock, [this] { return shared_->tasks.empty() && !shared_->running; });
}

void SerialWorker::loop(const std::shared_ptr<Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
    // Checked before stopping is acted on, so tasks still queued at destruction run first.
    if (shared->tasks.empty()) return;  // stopping, and nothing left to run
    auto task = std::move(shared->tasks.front());
    shared->tasks.pop_front();
    shared->running = true;
    lock.unlock();
    task();
    // Destroys the task's captures without the lock, since their destructors may post again.
    // running is still true, so waitUntilIdle waits for this as well.
    task = nullptr;
    lock.lock();
    shared->running = false;
    if (shared->tasks.empty()) shared->idle.notify_all();
  }
}

}  // namespace wombat::notifications
