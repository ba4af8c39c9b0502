/*
 * Paints the windows' view trees with cairo and queues GTK redraws for the screen areas that
 * changed. The two layers paint separately: drawViews goes through the whole window list, while
 * drawOverPages repaints, inside a page's visible rectangle, what stacks above that page, and then
 * adds the caret. Both reach the views through drawAtScreenPlace, which moves cairo's origin to
 * the view's place. The presentations passed in must be the same for both layers within a frame,
 * or views mid-animation would not line up.
 */
#include "wombat/platform/desktop/display_painter.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/web_view.h"

namespace wombat::desktop {
namespace {

// Draws `view`'s subtree at its place on the screen, when it meets the clip; animated layers where
// `options.presentations` shows them.
void drawAtScreenPlace(cairo_t* cr, const ui::View& view, const ui::RenderOptions& options) {
  // An animated opacity replaces the model's: a view fading out whose alpha() is already 0 still
  // draws while shown->opacity is above kInvisible.
  const ui::LayerPresentation* shown = presentationOf(view, options.presentations);
  if (view.isHidden() || (shown ? shown->opacity : view.alpha()) <= kInvisible) return;
  const ui::Point origin = shownOrigin(view, options.presentations);
  const ui::Rect bounds = view.bounds();
  double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  // Read before the translate below, while user space is still screen coordinates, so the extents
  // compare directly with origin.
  cairo_clip_extents(cr, &clipX1, &clipY1, &clipX2, &clipY2);
  const ui::Rect clip{clipX1, clipY1, clipX2 - clipX1, clipY2 - clipY1};
  // The test uses the plain, untransformed rectangle. A transformed or animated view may draw
  // outside it, so such a view is not skipped here.
  if (!shown && view.transform() == ui::AffineTransform::identity() &&
      !clip.intersects(ui::Rect{origin.x, origin.y, bounds.width, bounds.height})) {
    return;
  }
  cairo_save(cr);
  // Content is drawn in bounds coordinates, which scrolling shifts: with bounds.y 40 and a screen
  // origin of 100 the shift is 60, so content at 40 lands at 100.
  cairo_translate(cr, origin.x - bounds.x, origin.y - bounds.y);
  // The view's own opacity is drawInto's.
  ui::drawInto(cr, view, options);
  cairo_restore(cr);
}

ui::RenderOptions drawingOptions(const ui::LayerPresentations* presentations) {
  ui::RenderOptions options;
  options.presentations = presentations;
  return options;
}

}  // namespace

void DisplayPainter::invalidate(const ui::Rect& area) {
  const WidgetRect r = widgetRectOf(area);
  if (r.width <= 0 || r.height <= 0) return;
  gtk_widget_queue_draw_area(viewsLayer_, r.x, r.y, r.width, r.height);
  gtk_widget_queue_draw_area(overLayer_, r.x, r.y, r.width, r.height);
}

void DisplayPainter::noticeCaret(const std::shared_ptr<ui::TextView>& edited) {
  Caret now;
  // Without an editable text `now` stays at its default, so the end of editing counts as a change
  // and the old place is redrawn.
  if (edited && edited->isEditable()) {
    // No selection counts as a caret after the last character, as in drawCaret. The area is the
    // text view's whole visible rectangle, so a text that moved or was resized also compares
    // unequal.
    now = Caret{edited.get(), edited->selectedRange().value_or(ui::TextRange{edited->text().size(), 0}),
                visibleScreenRect(*edited)};
  }
  if (now == lastCaret_) return;
  invalidate(lastCaret_.area);
  invalidate(now.area);
  lastCaret_ = now;
}

void DisplayPainter::drawViews(cairo_t* cr, const ui::LayerPresentations* presentations) const {
  const ui::RenderOptions options = drawingOptions(presentations);
  for (const auto& window : ui::WindowList::shared().windows()) drawAtScreenPlace(cr, *window, options);
}

void DisplayPainter::drawOverPages(cairo_t* cr, const std::vector<LivePages::Page>& pages,
                                   const ui::LayerPresentations* presentations,
                                   const std::shared_ptr<ui::TextView>& edited) const {
  const auto windows = ui::WindowList::shared().windows();
  const ui::RenderOptions options = drawingOptions(presentations);
  for (const auto& page : pages) {
    auto view = page.view.lock();
    if (!view) continue;
    const ui::Rect clip = visibleScreenRect(*view, presentations);
    if (clip.width <= 0 || clip.height <= 0) continue;
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    // Climbs from the page to its root, drawing the siblings after `child` at each level. With
    // root [A, B] and A [page, X], it draws X, then B, which is their stacking order.
    std::shared_ptr<ui::View> child = view;
    for (auto parent = view->superview(); parent; child = parent, parent = parent->superview()) {
      const auto& siblings = parent->subviews();
      auto it = std::find(siblings.begin(), siblings.end(), child);
      if (it == siblings.end()) continue;
      for (++it; it != siblings.end(); ++it) drawAtScreenPlace(cr, **it, options);
    }
    auto own = std::find(windows.begin(), windows.end(), view->window());
    if (own != windows.end()) {
      for (++own; own != windows.end(); ++own) drawAtScreenPlace(cr, **own, options);
    }
    cairo_restore(cr);
  }
  // Outside the page loop: the caret is drawn once, unclipped by pages, even when there are none.
  if (edited && edited->isEditable()) drawCaret(cr, *edited, presentations);
}

void DisplayPainter::drawCaret(cairo_t* cr, const ui::TextView& text,
                               const ui::LayerPresentations* presentations) const {
  const auto range = text.selectedRange().value_or(ui::TextRange{text.text().size(), 0});
  const ui::Point origin = shownOrigin(text, presentations);
  const ui::Rect clip = visibleScreenRect(text, presentations);
  cairo_save(cr);
  cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
  cairo_clip(cr);
  const double offsetX = origin.x - text.bounds().x, offsetY = origin.y - text.bounds().y;
  if (range.length > 0) {
    const ui::Rect from = text.caretRect(range.location);
    const ui::Rect to = text.caretRect(range.end());
    cairo_set_source_rgba(cr, 0.2, 0.45, 0.95, 0.3);
    // Line tops less than 1 apart count as the same line, so one rectangle covers the selection.
    if (std::abs(from.y - to.y) < 1) {
      cairo_rectangle(cr, offsetX + from.x, offsetY + from.y, to.x - from.x, from.height);
    } else {
      const double left = text.textContainerInset().left, right = text.bounds().width - text.textContainerInset().right;
      cairo_rectangle(cr, offsetX + from.x, offsetY + from.y, right - from.x, from.height);
      // The full-width lines between first and last: with 20-high lines at 10 and 50 this is 50 -
      // 10 - 20 = 20 high, and 0 when the lines are adjacent.
      cairo_rectangle(cr, offsetX + left, offsetY + from.y + from.height, right - left, to.y - from.y - from.height);
      cairo_rectangle(cr, offsetX + left, offsetY + to.y, to.x - left, to.height);
    }
    cairo_fill(cr);
  } else {
    const ui::Rect caret = text.caretRect(range.location);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_rectangle(cr, offsetX + caret.x, offsetY + caret.y, 1.5, caret.height);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void DisplayPainter::drawFocusRing(cairo_t* cr, const ui::Rect& area) const {
  // At most half the shorter side, so the corner arcs cannot overlap: an area 8 high gets radius
  // 4.
  const double radius = std::min({6.0, area.width / 2, area.height / 2});
  cairo_save(cr);
  // Starts without a current point; otherwise cairo would join an earlier point to the first arc.
  // The arcs run clockwise from the top right, and cairo adds the straight sides between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, area.x + area.width - radius, area.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, area.x + area.width - radius, area.y + area.height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, area.x + radius, area.y + area.height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, area.x + radius, area.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.95);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace wombat::desktop
