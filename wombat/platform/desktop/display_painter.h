#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/desktop/live_pages.h"
#include "wombat/platform/ui/animation_presentation.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/text_view.h"

typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

namespace wombat::desktop {

/// Draws the library's windows into the display's two drawing layers: the views under the live
/// pages, and over each page what lies above it (later siblings up its ancestors, higher windows)
/// with the edited text's caret or selection. Asks GTK to redraw only the areas it is told of.
class DisplayPainter {
 public:
  DisplayPainter(GtkWidget* viewsLayer, GtkWidget* overLayer) : viewsLayer_(viewsLayer), overLayer_(overLayer) {}

  /// Has GTK redraw `area` of the screen in its next frame, under the pages and over them.
  void invalidate(const ui::Rect& area);
  /// Redraws the caret's old and new places when the edited text or its selection changed.
  void noticeCaret(const std::shared_ptr<ui::TextView>& edited);

  /// The views layer's drawing: every shown window, bottom first.
  void drawViews(cairo_t* cr, const ui::LayerPresentations* presentations) const;
  /// The over layer's drawing, over `pages`.
  void drawOverPages(cairo_t* cr, const std::vector<LivePages::Page>& pages,
                     const ui::LayerPresentations* presentations, const std::shared_ptr<ui::TextView>& edited) const;
  /// The keyboard focus ring around `area` (screen coordinates), over everything else.
  void drawFocusRing(cairo_t* cr, const ui::Rect& area) const;

 private:
  void drawCaret(cairo_t* cr, const ui::TextView& text, const ui::LayerPresentations* presentations) const;

  GtkWidget* viewsLayer_;
  GtkWidget* overLayer_;
  // Where the caret or selection was last drawn, and of what, to redraw it when only it changed.
  struct Caret {
    const ui::View* view = nullptr;
    ui::TextRange range;
    ui::Rect area;
    friend bool operator==(const Caret&, const Caret&) = default;
  } lastCaret_;
};

}  // namespace wombat::desktop
