/*
 * Computes where views appear on the screen in the current frame and finds those that show a live
 * page. `shownOrigin` takes a view's model position and adds the shifts of running animations;
 * `visibleScreenRect` builds on it and cuts the result by the ancestors. `widgetRectOf` turns such
 * a rectangle into whole widget pixels. The page functions all rest on `liveEngine`.
 */
#include "wombat/platform/desktop/screen_geometry.h"

#include <algorithm>
#include <cmath>

#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {
namespace {

// The screen point of the top-left corner of `view`'s bounds (translations only).
ui::Point screenOrigin(const ui::View& view) {
  // Bounds need not start at (0, 0), for example in a scrolled view, so their actual origin is
  // converted.
  const ui::Rect bounds = view.bounds();
  const ui::Point inWindow = view.convert(ui::Point{bounds.x, bounds.y}, nullptr);
  auto window = view.window();
  return window ? window->convertToScreen(inWindow) : inWindow;
}

}  // namespace

web::WebKitWebEngine* liveEngine(const ui::View& view) {
  auto* page = dynamic_cast<const web::WebView*>(&view);
  // The engine is fetched only after `hasEngine` confirms there is one. An engine of another type
  // fails the cast and gives null too.
  return page && page->hasEngine() ? dynamic_cast<web::WebKitWebEngine*>(&page->engine()) : nullptr;
}

bool isLivePage(const ui::View& view) { return liveEngine(view) != nullptr; }

// Each alpha is tested on its own, not multiplied: a view at 0.05 inside one at 0.1 still counts
// as shown.
bool isShown(const ui::View& view) {
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= kInvisible) return false;
  }
  return true;
}

const ui::LayerPresentation* presentationOf(const ui::View& view, const ui::LayerPresentations* presentations) {
  if (!presentations) return nullptr;
  auto it = presentations->find(view.layer().get());
  return it == presentations->end() ? nullptr : &it->second;
}

ui::Point shownOrigin(const ui::View& view, const ui::LayerPresentations* presentations) {
  ui::Point origin = screenOrigin(view);
  if (!presentations) return origin;
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (const auto* shown = presentationOf(*v, presentations)) {
      // Shifts add up along the chain: a view moved by 5 inside an ancestor moved by 20 appears 25
      // away from its model place.
      origin = origin + (shown->position - v->layer()->position());
    }
  }
  return origin;
}

ui::Rect visibleScreenRect(const ui::View& view, const ui::LayerPresentations* presentations) {
  auto shownRect = [&](const ui::View& v) {
    const ui::Point o = shownOrigin(v, presentations);
    const auto* shown = presentationOf(v, presentations);
    const ui::Size size = shown ? shown->bounds.size() : v.bounds().size();
    return ui::Rect{o.x, o.y, size.width, size.height};
  };
  ui::Rect rect = shownRect(view);
  for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
    // The topmost ancestor cuts the rectangle even when it does not clip to its bounds.
    if (!ancestor->clipsToBounds() && ancestor->superview()) continue;
    const ui::Rect clip = shownRect(*ancestor);
    const double x1 = std::max(rect.x, clip.x), y1 = std::max(rect.y, clip.y);
    const double x2 = std::min(rect.x + rect.width, clip.x + clip.width);
    const double y2 = std::min(rect.y + rect.height, clip.y + clip.height);
    // Without overlap the size becomes zero instead of negative: a view from 0 to 50 under a clip
    // starting at 80 gives x1 = 80, x2 = 50 and width 0.
    rect = {x1, y1, std::max(0.0, x2 - x1), std::max(0.0, y2 - y1)};
  }
  return rect;
}

// Edges round outwards: x = 10.4 with width 5.2 ends at 15.6, giving 10 to 16 and a width of 6.
WidgetRect widgetRectOf(const ui::Rect& rect) {
  const int x1 = static_cast<int>(std::floor(rect.x)), y1 = static_cast<int>(std::floor(rect.y));
  const int x2 = static_cast<int>(std::ceil(rect.x + rect.width));
  const int y2 = static_cast<int>(std::ceil(rect.y + rect.height));
  return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
}

// A hidden view rules out its whole subtree, and the search does not go below a live page.
// Ancestors of the starting view are not checked.
void collectLivePages(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<web::WebView>>& pages) {
  if (view->isHidden() || view->alpha() <= kInvisible) return;
  if (isLivePage(*view)) {
    pages.push_back(std::static_pointer_cast<web::WebView>(view));
    return;
  }
  for (const auto& sub : view->subviews()) collectLivePages(sub, pages);
}

}  // namespace wombat::desktop
