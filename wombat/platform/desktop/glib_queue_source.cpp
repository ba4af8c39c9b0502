#include "wombat/platform/desktop/glib_queue_source.h"

#include <glib.h>

#include "wombat/platform/web/glib_main_context_pump.h"

namespace wombat::desktop {

struct GlibQueueSource::Source {
  GSource base;
  runloop::MainQueue* queue;
};

namespace {

gboolean dispatchQueue(GSource* source, GSourceFunc, gpointer) {
  auto* own = reinterpret_cast<GlibQueueSource::Source*>(source);
  own->queue->runPending();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs queueSourceFuncs = {
    nullptr,  // prepare: the descriptor alone says when there is work
    nullptr,  // check: likewise
    &dispatchQueue, nullptr, nullptr, nullptr,
};

}  // namespace

GlibQueueSource::GlibQueueSource(runloop::MainQueue& queue)
    : hostRanContext_(web::GlibMainContextPump::hostRunsContext()) {
  web::GlibMainContextPump::setHostRunsContext(true);
  GSource* source = g_source_new(&queueSourceFuncs, sizeof(Source));
  source_ = reinterpret_cast<Source*>(source);
  source_->queue = &queue;
  g_source_set_name(source, "wombat main queue");
  g_source_add_unix_fd(source, queue.eventFd(), G_IO_IN);
  g_source_attach(source, g_main_context_default());
  // Work already posted wakes the descriptor; run it at the loop's next turn either way.
  queue.post([] {});
}

GlibQueueSource::~GlibQueueSource() {
  g_source_destroy(&source_->base);
  g_source_unref(&source_->base);
  web::GlibMainContextPump::setHostRunsContext(hostRanContext_);
}

}  // namespace wombat::desktop
