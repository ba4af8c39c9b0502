#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace gtk_host {

/// The host application's own window: a title bar of its own, some content, a status line and a
/// button of its own beside the place where the library's floating chat button appears. The
/// library draws over it once attached.
struct HostWindow {
  GtkWidget* window = nullptr;
  GtkWidget* status = nullptr;
  /// The host's own text entry.
  GtkWidget* entry = nullptr;
  /// The host's own button; each click counts in `clicks` and shows in `status`.
  GtkWidget* helloButton = nullptr;
  int clicks = 0;
};

/// Builds the window (not shown yet).
HostWindow* makeHostWindow(int width, int height);
/// Shows `text` in the window's status line.
void setStatus(HostWindow& host, const std::string& text);

}  // namespace gtk_host
