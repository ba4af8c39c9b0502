/*
 * Keeps the GTK widgets of live web pages in step with the views shown in each frame. `place`
 * collects the shown pages, puts each in a clip box in the layer, then removes those that were
 * placed before but are not now.
 */
#include "wombat/platform/desktop/live_pages.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "wombat/platform/desktop/page_clip_box.h"
#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {

void LivePages::place(const ui::LayerPresentations* presentations) {
  std::vector<std::shared_ptr<web::WebView>> shown;
  for (const auto& window : ui::WindowList::shared().windows()) {
    if (window->alpha() > kInvisible) collectLivePages(window, shown);
  }
  std::vector<Page> placed;
  for (const auto& view : shown) {
    auto* engine = liveEngine(*view);
    auto* widget = static_cast<GtkWidget*>(engine->nativeView());
    // Matched by widget, so a page that stays on screen keeps its box from frame to frame.
    auto known = std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.widget == widget; });
    GtkWidget* box = known != pages_.end() ? known->clipBox : newPageClipBox();
    // Where this frame shows it: a page moves with its screen's animation.
    const ui::Point origin = shownOrigin(*view, presentations);
    const ui::Size size = view->bounds().size();
    const ui::Rect visible = visibleScreenRect(*view, presentations);
    // Takes both the part left visible by clipping and the page's full frame, so a partly covered
    // page is cut, not shrunk.
    placePageInClipBox(layer_, box, widget, widgetRectOf(visible), widgetRectOf(ui::Rect{origin, size}));
    placed.push_back(Page{view, engine, widget, box});
  }
  for (const auto& page : pages_) {
    const bool still =
        std::any_of(placed.begin(), placed.end(), [&](const Page& p) { return p.widget == page.widget; });
    if (!still) remove(page);
  }
  // Replaced last, since the loops above still need the old boxes.
  pages_ = std::move(placed);
}

void LivePages::returnAll() {
  for (const auto& page : pages_) remove(page);
  pages_.clear();
}

void LivePages::remove(const Page& page) {
  // A page whose view ended was taken away by its engine; its box goes with it.
  if (page.view.lock()) page.engine->returnNativeView();
  gtk_container_remove(GTK_CONTAINER(layer_), page.clipBox);
}

}  // namespace wombat::desktop
