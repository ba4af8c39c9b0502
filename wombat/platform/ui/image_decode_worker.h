#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wombat::ui {

/// Decodes pictures away from the main queue: one thread of its own that runs jobs in the order
/// they were given. A job hands its result back to the main queue itself (`MainQueue::post`), so
/// a picture of many megapixels never stalls the screens. Safe from any thread.
class ImageDecodeWorker {
 public:
  using Job = std::function<void()>;

  ImageDecodeWorker();
  /// Lets the running job finish, drops those not begun and joins the thread.
  ~ImageDecodeWorker();
  ImageDecodeWorker(const ImageDecodeWorker&) = delete;
  ImageDecodeWorker& operator=(const ImageDecodeWorker&) = delete;

  /// The process-wide worker.
  static ImageDecodeWorker& shared();

  void run(Job job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace wombat::ui
