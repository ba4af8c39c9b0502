#pragma once

#include <memory>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat::desktop {

/// Runs the library's main queue inside GLib's default main context, for a host whose thread
/// runs GTK's loop (`gtk_main`, `g_application_run`): the queue's event descriptor is a source of
/// that context, and each time it is ready the source runs the queue's due work. GLib is then no
/// longer pumped from the queue, so the two make one loop that blocks in one place. Made and
/// ended on the queue's main thread (also while its source runs); ending it gives the loop back to
/// the queue.
class GlibQueueSource {
 public:
  explicit GlibQueueSource(runloop::MainQueue& queue);
  ~GlibQueueSource();
  GlibQueueSource(const GlibQueueSource&) = delete;
  GlibQueueSource& operator=(const GlibQueueSource&) = delete;

  /// The GSource that stands for the queue in GLib's context.
  struct Source;

 private:
  Source* source_ = nullptr;
  // Whether the host ran GLib's context before, as it will again afterwards.
  bool hostRanContext_ = false;
};

}  // namespace wombat::desktop
