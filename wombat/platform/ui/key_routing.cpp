/*
 * Chooses the responder a key press starts from, then leaves the rest to that responder's
 * pressKey.
 */
#include "wombat/platform/ui/key_routing.h"

#include <memory>

#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat::ui {

bool sendKeyToKeyWindow(const KeyPress& press) {
  auto window = WindowList::shared().keyWindow();
  if (!window || window->isHidden()) return false;
  std::shared_ptr<ViewController> top = rootViewController(*window);
  bool presented = false;
  // A presented controller can itself present: if A presents B and B presents C, the walk ends at
  // C.
  while (top && top->presentedViewController()) {
    top = top->presentedViewController();
    presented = true;
  }
  // A first responder under a presented controller is covered by it and hears nothing.
  const View& content = presented ? *top->view() : *window;
  auto first = std::dynamic_pointer_cast<View>(Responder::currentFirstResponder());
  std::shared_ptr<Responder> start;
  // The first responder may be missing, not a view, or outside this content; the press then starts
  // at the top controller, or at the window when it has no root controller.
  if (first && first->isDescendant(content)) {
    start = first;
  } else if (top) {
    start = top;
  } else {
    start = window;
  }
  return start->pressKey(press);
}

}  // namespace wombat::ui
