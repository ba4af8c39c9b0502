/*
 * Claims a point inside the window only if some subview's hit test accepts it in that subview's
 * own coordinates; otherwise the point passes through.
 */
#include "wombat/platform/desktop/pass_through_window.h"

namespace wombat::desktop {

PassThroughWindow::PassThroughWindow(const ui::Rect& frame) : ui::Window(frame) {}

bool PassThroughWindow::pointInside(ui::Point point, const ui::Event* event) const {
  if (!ui::Window::pointInside(point, event)) return false;
  for (const auto& sub : subviews()) {
    if (sub->hitTest(convert(point, sub.get()), event)) return true;
  }
  return false;
}

}  // namespace wombat::desktop
