/*
 * Runs queued jobs one at a time on a single thread, with `mutex_` guarding both the queue and the
 * stop flag.
 */
#include "wombat/platform/ui/image_decode_worker.h"

namespace wombat::ui {

// `thread_` is declared last, so the members `loop` uses exist before it starts.
ImageDecodeWorker::ImageDecodeWorker() : thread_([this] { loop(); }) {}

ImageDecodeWorker::~ImageDecodeWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

ImageDecodeWorker& ImageDecodeWorker::shared() {
  static auto* worker = new ImageDecodeWorker();
  return *worker;
}

void ImageDecodeWorker::run(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void ImageDecodeWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so a job may itself call `run`.
    job();
  }
}

}  // namespace wombat::ui
