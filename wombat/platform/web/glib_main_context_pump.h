#pragma once

#include <memory>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::web {

/// Runs GLib's default main context as part of the main queue, so that GTK and WebKitGTK work
/// while the host drives only the queue. GLib's descriptors are watched descriptors of the queue
/// and its time-out is a real-time timer of the queue; at the end of every queue turn the pump
/// checks and dispatches the round that is due and prepares the next one. So every GLib callback
/// (and every engine callback with it) runs on the main thread, and the queue blocks in one place.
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

  /// Whether the host runs GLib's context itself (a GTK application in `gtk_main`), with the
  /// queue running inside it. Then no pump drives the context: the live one stops at once and new
  /// ones only wake it. Main thread only.
  static void setHostRunsContext(bool hostRuns);
  static bool hostRunsContext();

 private:
  struct Round;
  /// Checks and dispatches the prepared round, then prepares the next and watches what it asks.
  void turn();
  /// Lets go of the context: no more rounds, watches or hook.
  void stop();

  runloop::MainQueue& queue_;
  std::shared_ptr<Round> round_;
  std::uint64_t hook_ = 0;
};

}  // namespace wombat::web
