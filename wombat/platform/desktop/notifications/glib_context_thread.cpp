/*
 * Runs a GLib main loop on its own thread and feeds it tasks as sources that each fire once.
 */
#include "wombat/platform/desktop/notifications/glib_context_thread.h"

#include <glib.h>

namespace wombat::desktop {
namespace {

gboolean runTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GlibContextThread::GlibContextThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  // The thread takes its own references, because a detached thread still uses the loop after the
  // destructor has released the object's.
  thread_ = std::thread([context = g_main_context_ref(context_), loop = g_main_loop_ref(loop_)] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  });
  threadId_ = thread_.get_id();
}

GlibContextThread::~GlibContextThread() {
  // Quit by a task of the loop's own: it cannot come before the loop runs, and what was invoked
  // before it still runs.
  invoke([loop = loop_] { g_main_loop_quit(loop); });
  // A thread cannot join itself.
  if (isCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GlibContextThread::invoke(std::function<void()> task) {
  GSource* source = g_idle_source_new();
  // Idle sources default to a lower priority, where busy I/O could hold tasks back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // GLib calls `deleteTask` when the source is destroyed, even if the task never ran.
  g_source_set_callback(source, &runTask, new std::function<void()>(std::move(task)), &deleteTask);
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace wombat::desktop
