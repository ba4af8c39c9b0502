/*
 * Picks one thing for an Escape press to close by searching the windows twice, for pop-ups and
 * then for open button menus, before falling back to the chat in the key window.
 */
#include "wombat/public/escape_key.h"

#include <memory>
#include <vector>

#include "wombat/button/hoverix.h"
#include "wombat/navigation/chat_ui_window.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/webscreens/popup/popup_view_controller.h"

namespace wombat {
namespace {

// The pop-up on top of what `window`'s root presents, if the topmost presented controller is one.
std::shared_ptr<PopupViewController> shownPopup(const ui::Window& window) {
  auto top = ui::rootViewController(window);
  if (!top) return nullptr;
  while (auto presented = top->presentedViewController()) top = presented;
  // Only the end of the presentation chain counts: a pop-up that itself presents another
  // controller gives null here.
  return std::dynamic_pointer_cast<PopupViewController>(top);
}

// The first open floating button in `view`'s shown subtree.
std::shared_ptr<Hoverix> openButtonIn(const std::shared_ptr<ui::View>& view) {
  // A hidden view rules out its whole subtree, even an open button inside it.
  if (view->isHidden()) return nullptr;
  if (auto button = std::dynamic_pointer_cast<Hoverix>(view); button && !button->closed()) return button;
  for (const auto& sub : view->subviews()) {
    if (auto button = openButtonIn(sub)) return button;
  }
  return nullptr;
}

}  // namespace

bool closeTopmostOnEscape(const std::function<void()>& closeChat) {
  // A local vector of shared pointers, so closing something cannot disturb the loops.
  const std::vector<std::shared_ptr<ui::Window>> windows = ui::WindowList::shared().windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto popup = shownPopup(**it)) {
      popup->dismiss(true);
      return true;
    }
  }
  // Runs only once no window has a pop-up: with windows {A with a pop-up, B with an open menu},
  // the first press dismisses A's pop-up although B comes later in the list.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto button = openButtonIn(*it)) {
      button->close();
      return true;
    }
  }
  // With no key window the cast gives null and the key goes unclaimed; an empty closeChat still
  // claims it.
  if (std::dynamic_pointer_cast<PlainChatWindow>(ui::WindowList::shared().keyWindow())) {
    if (closeChat) closeChat();
    return true;
  }
  return false;
}

}  // namespace wombat
