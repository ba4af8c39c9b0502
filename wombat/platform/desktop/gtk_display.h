#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/runloop/main_queue.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _AtkObject AtkObject;

namespace wombat::ui {
class TextView;
class Window;
}  // namespace wombat::ui

namespace wombat::desktop {

/// Shows the view layer on a GTK 3 desktop, in a host's own window: the window's allocation is
/// the screen (its size the bounds, GDK's scale the screen scale), the library's windows are
/// drawn over the host's widgets in window-level order, each live web page is its WebKitWebView
/// at its view's frame with the views above it drawn over it, and the pointer, the wheel, touches
/// and keys reach the views through hit testing and the first responder. Where no library window
/// claims a point, the event goes on to the host's widgets. The library's main queue runs inside
/// GLib's loop while a display is attached, so the host only runs GTK's loop. One display at a time.
class GtkDisplay {
 public:
  /// Attaches to `window`, whose child (the host's content) moves under an overlay that holds the
  /// library's layers. Null when another display is attached or the window is null. Main thread.
  static std::shared_ptr<GtkDisplay> attach(GtkWindow* window,
                                            runloop::MainQueue& queue = runloop::MainQueue::shared());
  /// The attached display, if any.
  static std::shared_ptr<GtkDisplay> current();
  /// Detaches: the host's content goes back into its window as it was; pages go back offscreen.
  ~GtkDisplay();
  GtkDisplay(const GtkDisplay&) = delete;
  GtkDisplay& operator=(const GtkDisplay&) = delete;

  /// A transparent library window over the host's content for views a host places there (the
  /// floating chat button); it claims only the points its views claim.
  std::shared_ptr<ui::Window> hostWindow() const;

  /// Asked when Return (without Shift) is typed into a text view; true when it acted (the
  /// composer sends), else a new line is typed.
  void setReturnKeyHandler(std::function<bool(ui::TextView&)> handler);
  /// Asked when Escape is pressed and no text editing used it; true when it closed something.
  void setEscapeHandler(std::function<bool()> handler);

  /// The widget the library's views are drawn in (a GtkFixed holding the live pages above them), e.g. for
  /// accessibility.
  GtkWidget* viewsWidget() const;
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
