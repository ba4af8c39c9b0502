#pragma once

// Shows the library's screens in a GTK 3 application's window. Include it only in a host that
// uses GTK 3; the rest of the library works without it (see wombat_sdk.h).

#include <memory>

#include "wombat/platform/app/host_view.h"

typedef struct _GtkWindow GtkWindow;

namespace wombat {

/// Puts the library on a GTK 3 desktop: the host's window becomes the library's screen. The chat,
/// the floating button and pop-up cards are drawn over the host's own widgets; clicks that none
/// of them claims still reach the host's widgets. While attached, the library's work runs inside
/// GLib's main loop, so a host running `gtk_main()` or `g_application_run()` needs no `runFor`.
/// Main thread (the one running GTK) only.
class WombatGtk {
 public:
  /// Attaches the library to `window`, whose child is the host's content (it moves under an
  /// overlay). Returns the view to show the floating chat button in (`WombatSdk::showButton`), or
  /// null when `window` is null or the library is attached to another window already.
  static std::shared_ptr<HostView> attach(GtkWindow* window);
  /// Closes the chat and gives the window back as it was. Safe when not attached.
  static void detach();
  /// Whether the library is attached to a window.
  static bool isAttached();
};

}  // namespace wombat
