#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/runloop/main_queue.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _AtkObject AtkObject;

namespace wombat::ui {
class View;
class Window;
}  // namespace wombat::ui

namespace wombat::desktop {

/// Shows the view layer on a GTK 3 desktop, in a host's own window: the window's allocation is
/// the screen (its size the bounds, GDK's scale the screen scale), the library's windows are
/// drawn over the host's widgets in window-level order, each live web page is its WebKitWebView
/// at its view's frame with the views above it drawn over it, and the pointer, the wheel, touches
/// and keys reach the views through hit testing, the first responder and the key window's responder
/// chain. Where no library window claims a point, the event goes on to the host's widgets; while a
/// library window that takes keys is key, no key reaches the host's widgets. The library's main
/// queue runs inside GLib's loop while a display is attached, so the host only runs GTK's loop.
/// The display follows its window: it holds its widgets with references, and the window's
/// destruction detaches it. One display at a time.
class GtkDisplay {
 public:
  /// Attaches to `window`, whose child (the host's content) moves under an overlay that holds the
  /// library's layers. Null when another display is attached or the window is null. Main thread.
  static std::shared_ptr<GtkDisplay> attach(GtkWindow* window,
                                            runloop::MainQueue& queue = runloop::MainQueue::shared());
  /// The attached display, if any.
  static std::shared_ptr<GtkDisplay> current();
  /// Detaches, if it was not detached before.
  ~GtkDisplay();
  GtkDisplay(const GtkDisplay&) = delete;
  GtkDisplay& operator=(const GtkDisplay&) = delete;

  /// Gives the window back as it was: the host's content back into it, the pages offscreen, the
  /// host's keyboard focus back, the screen's size, scale and idiom as before; the work it posted
  /// is dropped and GLib no longer runs the main queue. Safe to call twice. Main thread.
  void detach();
  /// Whether the display still shows the library in its window.
  bool isAttached() const;
  /// Runs once when the window's destruction detached the display (it then shows nothing and
  /// may be released).
  void setWindowDestroyedHandler(std::function<void()> handler);

  /// A transparent library window over the host's content for views a host places there (the
  /// floating chat button); it claims only the points its views claim.
  std::shared_ptr<ui::Window> hostWindow() const;

  /// The widget the library's views are drawn in (a GtkFixed holding the live pages above them), e.g. for
  /// accessibility; null once detached.
  GtkWidget* viewsWidget() const;
  /// The library's control with the keyboard focus ring (what Return and Space press), if any.
  std::shared_ptr<ui::View> focusedControl() const;
  /// Gives the views widget's accessible object (GTK's `get_accessible`): the provider answers a new
  /// reference, which the widget keeps for its life (asked once), or null for GTK's default.
  using AccessibleProvider = std::function<AtkObject*(GtkWidget* widget)>;
  static void setAccessibleProvider(AccessibleProvider provider);

  /// Redraws the library's windows and places the live pages again (also done after every layout
  /// pass and every event the views took).
  void setNeedsRedraw();

  struct Impl;

 private:
  explicit GtkDisplay(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wombat::desktop
