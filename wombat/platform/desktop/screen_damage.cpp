/*
 * Finds the screen areas that changed between two calls of `take` by comparing the shown windows
 * with the places, alphas and order remembered from the call before. A window adds either its
 * whole place or just its own damage, and the remembered state is then replaced. `hasDamage`
 * compares against the same state but changes nothing, so it can be asked before `take`. A window
 * gets the damage handler when it is first seen and loses it when it is no longer shown or the
 * tracker is destroyed.
 */
#include "wombat/platform/desktop/screen_damage.h"

#include <algorithm>
#include <cmath>

#include "wombat/platform/ui/window.h"

namespace wombat::desktop {

ui::Rect screenRectOf(const ui::Window& window, const ui::Rect& rect) {
  const ui::Rect r = rect.standardized();
  // All four corners are converted because a window's transform may turn it, and two opposite
  // corners would not bound a turned rectangle.
  const ui::Point corners[] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  for (const ui::Point corner : corners) {
    const ui::Point p = window.convertToScreen(corner);
    x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
  }
  // Rounding goes outwards so that partly covered points are included: x from 10.2 to 20.5 becomes
  // 10 to 21, a width of 11.
  x1 = std::floor(x1), y1 = std::floor(y1), x2 = std::ceil(x2), y2 = std::ceil(y2);
  return {x1, y1, x2 - x1, y2 - y1};
}

ScreenDamage::ScreenDamage(std::function<void()> onDamage) : onDamage_(std::move(onDamage)) {}

ScreenDamage::~ScreenDamage() {
  // A window may outlive the tracker, so its handler is cleared here. Windows already destroyed
  // fail to lock and are skipped.
  for (auto& [key, tracked] : tracked_) {
    if (auto window = tracked.window.lock()) window->setDamageHandler({});
  }
}

std::vector<ui::Rect> ScreenDamage::take(const std::vector<std::shared_ptr<ui::Window>>& windows) {
  std::vector<ui::Rect> areas;
  auto add = [&](const ui::Rect& rect) {
    if (rect.width > 0 && rect.height > 0) areas.push_back(rect);
  };
  std::map<const ui::Window*, Tracked> now;
  std::vector<const ui::Window*> order;
  for (const auto& window : windows) order.push_back(window.get());
  // Of the windows shown before and now, those whose order among them changed: the stacking
  // changed wherever they lie.
  std::vector<const ui::Window*> stayedBefore, stayedNow;
  for (const ui::Window* w : order_) {
    if (std::find(order.begin(), order.end(), w) != order.end()) stayedBefore.push_back(w);
  }
  for (const ui::Window* w : order) {
    if (std::find(order_.begin(), order_.end(), w) != order_.end()) stayedNow.push_back(w);
  }
  std::vector<const ui::Window*> restacked;
  // Both lists hold the same windows, so one index serves both, provided no window is listed
  // twice. From A, B, C to B, A, C the first two slots differ and A and B are restacked. If B
  // merely goes away, both lists are A, C and nothing is.
  for (std::size_t i = 0; i < stayedNow.size(); ++i) {
    if (stayedBefore[i] != stayedNow[i]) restacked.push_back(stayedNow[i]);
  }
  for (const auto& window : windows) {
    const ui::Rect place = screenRectOf(*window, window->bounds());
    auto known = tracked_.find(window.get());
    // The key is only an address, which a new window may reuse after an old one is freed. The weak
    // pointer tells them apart.
    const bool isNew = known == tracked_.end() || known->second.window.lock() != window;
    if (isNew) window->setDamageHandler(onDamage_);
    // A new window's first damage is its whole bounds; one that moved is redrawn in both places.
    std::vector<ui::Rect> own = window->takeDamage();
    const bool moved = std::find(restacked.begin(), restacked.end(), window.get()) != restacked.end();
    if (isNew || moved) {
      add(place);
    } else if (known->second.place != place || known->second.alpha != window->alpha()) {
      add(known->second.place);
      // After a change of alpha alone both places are equal, and the area is added once.
      if (place != known->second.place) add(place);
    } else {
      // Damage was taken from the window above in every case, so what a whole-place redraw already
      // covers does not come up again in the next call.
      for (const ui::Rect& rect : own) add(screenRectOf(*window, rect));
    }
    now[window.get()] = Tracked{window, place, window->alpha()};
    // What stays in `tracked_` after this loop are windows no longer shown, or freed ones whose
    // address a new window now has.
    if (!isNew) tracked_.erase(known);
  }
  // Windows no longer shown leave their place to what lies beneath.
  for (auto& [key, gone] : tracked_) {
    add(gone.place);
    if (auto window = gone.window.lock()) window->setDamageHandler({});
  }
  tracked_ = std::move(now);
  order_ = std::move(order);
  return areas;
}

bool ScreenDamage::hasDamage(const std::vector<std::shared_ptr<ui::Window>>& windows) {
  if (windows.size() != tracked_.size() || windows.size() != order_.size()) return true;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const auto& window = windows[i];
    if (order_[i] != window.get()) return true;
    auto known = tracked_.find(window.get());
    if (known == tracked_.end() || known->second.window.lock() != window) return true;
    if (known->second.place != screenRectOf(*window, window->bounds())) return true;
    // Asks for the damage without taking it, so that the next `take` still finds it.
    if (known->second.alpha != window->alpha() || window->hasDamage()) return true;
  }
  return false;
}

}  // namespace wombat::desktop
