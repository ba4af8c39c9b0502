/*
 * Converts a touch's stored window coordinates into a view's, or returns them as they are when the
 * view is null or the window is gone.
 */
#include "wombat/platform/ui/touch.h"

#include "wombat/platform/ui/window.h"

namespace wombat::ui {

Point Touch::location(const View* view) const {
  auto w = window();
  if (!view || !w) return current_;
  return view->convertFrom(current_, w.get());
}

Point Touch::previousLocation(const View* view) const {
  auto w = window();
  if (!view || !w) return previous_;
  return view->convertFrom(previous_, w.get());
}

}  // namespace wombat::ui
