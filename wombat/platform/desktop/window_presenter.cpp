#include "wombat/platform/desktop/window_presenter.h"

#include <gtk/gtk.h>

#include <memory>

namespace wombat::desktop {

std::function<void()> windowPresenter(GtkWindow* window) {
  if (!window) return [] {};
  // A weak reference: the presenter may outlive the host's window.
  auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
  });
  g_weak_ref_init(weak.get(), window);
  return [weak] {
    auto* alive = static_cast<GtkWindow*>(g_weak_ref_get(weak.get()));
    if (!alive) return;
    gtk_window_present(alive);
    g_object_unref(alive);
  };
}

}  // namespace wombat::desktop
