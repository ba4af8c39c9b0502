#pragma once

#include <memory>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::web {

/// Runs GLib's default main context as part of the main queue, so that GTK and WebKitGTK work
/// while the host drives only the queue. The context belongs to the main thread, which does all
/// of GLib's preparing, checking and dispatching inside queue tasks; a helper thread only waits
/// on the context's file descriptors and time-out and then posts the next round. So every GLib
/// callback (and every engine callback with it) runs on the main thread, in a queue task.
class GlibMainContextPump {
 public:
  /// The pump of `queue`, started on first use; made and used on the queue's main thread.
  /// The queue must outlive every holder of the pump.
  static std::shared_ptr<GlibMainContextPump> forQueue(runloop::MainQueue& queue);

  explicit GlibMainContextPump(runloop::MainQueue& queue);
  ~GlibMainContextPump();
  GlibMainContextPump(const GlibMainContextPump&) = delete;
  GlibMainContextPump& operator=(const GlibMainContextPump&) = delete;

  /// Makes the pump look at the context again. GLib does not wake its owner when the owner
  /// itself adds work outside a dispatch, so callers that just called into GLib (a load, a
  /// script) call this to have the new work seen at once.
  void wake();

  runloop::MainQueue& queue() const { return queue_; }

 private:
  struct Shared;
  void beginRound();
  void endRound(std::shared_ptr<Shared> shared);

  runloop::MainQueue& queue_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace wombat::web
