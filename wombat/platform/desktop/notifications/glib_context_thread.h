#pragma once

#include <functional>
#include <memory>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace wombat::desktop {

/// A thread of its own that runs a GLib main context: GIO work started from a task here (D-Bus
/// calls, signal subscriptions) gets its callbacks on this thread, whatever loop the host runs or
/// does not run.
class GlibContextThread {
 public:
  GlibContextThread();
  /// Ends the loop once the tasks invoked before have run, and waits for the thread (or lets it
  /// end by itself when called from one of its own tasks).
  ~GlibContextThread();
  GlibContextThread(const GlibContextThread&) = delete;
  GlibContextThread& operator=(const GlibContextThread&) = delete;

  /// Runs `task` on the thread, after the tasks invoked before it. Safe from any thread.
  void invoke(std::function<void()> task);
  bool isCurrent() const { return std::this_thread::get_id() == threadId_; }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace wombat::desktop
