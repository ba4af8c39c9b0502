/*
 * Free functions that find a place in the controller tree and act there. `getTopViewController`
 * walks down from a base or the key window, and `presentOnTop` builds on it; `findViewController`
 * walks the other way, up the responder chain. The header-bar lookups ask a controller at run time
 * whether it is a `NavigationBarProvider`.
 */
#include "wombat/navigation/view_controller_helpers.h"

#include "wombat/platform/ui/tab_bar_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat {

std::shared_ptr<ui::ViewController> getTopViewController(std::shared_ptr<ui::ViewController> base) {
  if (!base) {
    auto window = ui::WindowList::shared().keyWindow();
    if (!window) return nullptr;
    base = ui::rootViewController(*window);
  }
  // Down the chain of containers and presentations, iteratively: a long chain costs no stack.
  while (base) {
    // The stack must be non-empty because `back()` on an empty one is undefined. An empty stack
    // falls through to the later branches, so it can still yield what it presents, or else itself.
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(base);
        navigation && !navigation->viewControllers().empty()) {
      base = navigation->viewControllers().back();
    } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(base);
               tabs && tabs->selectedViewController()) {
      base = tabs->selectedViewController();
    } else if (auto presented = base->presentedViewController()) {
      // Reached only when the controller has no child to descend into; a container with a shown
      // child passes the search to that child first.
      base = presented;
    } else {
      break;
    }
  }
  return base;
}

std::shared_ptr<ui::ViewController> findViewController(const ui::View& view) {
  for (auto next = view.nextResponder(); next; next = next->nextResponder()) {
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(next)) return controller;
    // The climb goes on through views alone. The controller test above comes first, so a responder
    // that is neither ends the search with none.
    if (!std::dynamic_pointer_cast<ui::View>(next)) return nullptr;
  }
  return nullptr;
}

std::shared_ptr<ui::View> getNavigationBarView(ui::NavigationController& controller) {
  // The cast goes sideways from the navigation controller to an unrelated base, which needs
  // `dynamic_cast`; a plain controller gives null and keeps the platform bar.
  if (auto* provider = dynamic_cast<NavigationBarProvider*>(&controller)) return provider->navigationBarView();
  return controller.navigationBar();
}

std::shared_ptr<flow::Stepper> getNavigationBarStepper(ui::NavigationController& controller) {
  if (auto* provider = dynamic_cast<NavigationBarProvider*>(&controller)) return provider->navigationBarStepper();
  return nullptr;
}

std::shared_ptr<ui::AlertController> makeAlertController(std::optional<ui::AttributedString> attributedTitle,
                                                         std::optional<ui::AttributedString> attributedMessage,
                                                         ui::AlertStyle preferredStyle) {
  return ui::AlertController::makeAttributed(std::move(attributedTitle), std::move(attributedMessage), preferredStyle);
}

void presentOnTop(const std::shared_ptr<ui::AlertController>& alert, bool animated, std::function<void()> completion) {
  auto top = getTopViewController();
  if (!top) return;
  top->present(alert, animated, std::move(completion));
}

void draggedAction(ui::View& view, ui::PanGestureRecognizer& recognizer) {
  auto superview = view.superview();
  const ui::Point translation = recognizer.translation(superview.get());
  const ui::Point centre = view.center();
  view.setCenter({centre.x + translation.x, centre.y + translation.y});
  // The translation adds up over the whole pan. Without the reset, two moves of 10 would shift the
  // view by 10 and then by 20, ending at 30 instead of 20.
  recognizer.setTranslation({0, 0}, superview.get());
}

}  // namespace wombat
