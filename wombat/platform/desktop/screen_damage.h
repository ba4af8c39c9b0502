#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {
class Window;
}  // namespace wombat::ui

namespace wombat::desktop {

/// Collects what the library's windows need redrawn, in screen coordinates, so that a display
/// invalidates only that: each shown window's own damage (`ui::Window::takeDamage`) at the window's
/// screen place, and the whole place of a window that appeared, went away, moved, resized, faded
/// or changed its place in the stacking order.
/// Tracking a window tells `onDamage` after every layout pass that changed its drawing. Main thread.
class ScreenDamage {
 public:
  explicit ScreenDamage(std::function<void()> onDamage);
  /// Stops telling about the windows it tracked.
  ~ScreenDamage();
  ScreenDamage(const ScreenDamage&) = delete;
  ScreenDamage& operator=(const ScreenDamage&) = delete;

  /// The screen areas to redraw since the last call, given the windows shown now (bottom first).
  /// Nothing when nothing changed.
  std::vector<ui::Rect> take(const std::vector<std::shared_ptr<ui::Window>>& windows);
  /// Whether `take` would answer something for the windows shown now.
  bool hasDamage(const std::vector<std::shared_ptr<ui::Window>>& windows);

 private:
  struct Tracked {
    std::weak_ptr<ui::Window> window;
    ui::Rect place;
    double alpha = 1;
  };
  std::function<void()> onDamage_;
  std::map<const ui::Window*, Tracked> tracked_;
  // The shown windows at the last take, bottom first.
  std::vector<const ui::Window*> order_;
};

/// The screen rectangle around `rect` of `window`'s bounds coordinates, widened to whole points.
ui::Rect screenRectOf(const ui::Window& window, const ui::Rect& rect);

}  // namespace wombat::desktop
