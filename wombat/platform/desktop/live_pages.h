#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/ui/animation_presentation.h"

typedef struct _GtkWidget GtkWidget;

namespace wombat::web {
class WebKitWebEngine;
class WebView;
}  // namespace wombat::web

namespace wombat::desktop {

/// The live web pages of the library's shown windows, as GTK widgets in the display's pages layer:
/// each at its view's frame (where this frame's animations show it), cut to what its clipping
/// superviews show of it. A page whose view is no longer shown goes back offscreen to its engine.
class LivePages {
 public:
  /// One page on screen, in drawing order.
  struct Page {
    std::weak_ptr<web::WebView> view;
    web::WebKitWebEngine* engine;
    GtkWidget* widget;
    // Holds the page in the pages layer, cut to what its clipping superviews show of it.
    GtkWidget* clipBox;
  };

  /// `layer`: the GtkFixed the pages are placed in.
  explicit LivePages(GtkWidget* layer) : layer_(layer) {}
  LivePages(const LivePages&) = delete;
  LivePages& operator=(const LivePages&) = delete;

  /// Places the pages of the windows shown now and returns the others.
  void place(const ui::LayerPresentations* presentations);
  /// Returns every page to its engine (the display goes).
  void returnAll();
  const std::vector<Page>& shown() const { return pages_; }

 private:
  void remove(const Page& page);

  GtkWidget* layer_;
  std::vector<Page> pages_;
};

}  // namespace wombat::desktop
