/*
 * Hosts one floating button in a window of its own and decides which touches that window takes.
 * The manager makes the controller and the window on first use, and the controller makes the
 * button. A button fetched before the window exists is therefore the one the window later shows.
 * Showing, hiding, toggling and asking for the hidden state all go through hoverixWindow(), so any
 * of them may create the window.
 */
#include "wombat/button/hoverix_manager.h"

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat {

HoverixWindow::HoverixWindow(const ui::Rect& frame) : ui::Window(frame) {
  setBackgroundColor(ui::Color::clear());
  setWindowLevel(ui::WindowLevel::normal);
}

bool HoverixWindow::pointInside(ui::Point point, const ui::Event*) const {
  auto controller = std::dynamic_pointer_cast<HoverixViewController>(ui::rootViewController(*this));
  if (!controller) return false;
  const auto& button = controller->hoverix();
  if (!button->closed()) return true;
  if (button->frame().contains(point)) return true;
  for (const auto& item : button->items()) {
    // A closed button's items are folded away and transparent: they must not swallow touches.
    if (item->isHidden() || item->alpha() <= 0.01) continue;
    // An item's frame is in the button's coordinates, so it is converted before being compared
    // with the window's point.
    if (button->convert(item->frame(), nullptr).contains(point)) return true;
  }
  return false;
}

// Made here and not in viewDidLoad, so hoverix() is usable before the view is loaded.
HoverixViewController::HoverixViewController() : hoverix_(Hoverix::make()) {}

void HoverixViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->addSubview(hoverix_);
}

HoverixManager& HoverixManager::shared() {
  static HoverixManager* manager = new HoverixManager();  // lives for the process
  return *manager;
}

HoverixManager::HoverixManager() = default;

const std::shared_ptr<HoverixViewController>& HoverixManager::hoverixController() {
  if (!controller_) controller_ = std::make_shared<HoverixViewController>();
  return controller_;
}

const std::shared_ptr<HoverixWindow>& HoverixManager::hoverixWindow() {
  if (!window_) {
    window_ = std::make_shared<HoverixWindow>(ui::Screen::main().bounds());
    ui::setRootViewController(*window_, hoverixController());
  }
  return window_;
}

std::shared_ptr<Hoverix> HoverixManager::button() { return hoverixController()->hoverix(); }

void HoverixManager::show(bool animated) {
  auto window = hoverixWindow();
  // Comes before the fade, which could not be seen on a hidden window.
  window->setHidden(false);
  if (animated) {
    ui::animate(0.3, [window] { window->setAlpha(1); });
  } else {
    window->setAlpha(1);  // a window faded out by an animated hide shows again
  }
}

void HoverixManager::hide(bool animated) {
  auto window = hoverixWindow();
  if (!animated) {
    window->setHidden(true);
    return;
  }
  // The window is hidden only once the fade has ended, so hidden() still returns false until then.
  // Both closures share ownership of the window.
  ui::animate(
      0.3, [window] { window->setAlpha(0); }, [window](bool) { window->setHidden(true); });
}

void HoverixManager::toggle(bool animated) {
  if (hoverixWindow()->isHidden()) {
    show(animated);
  } else {
    hide(animated);
  }
}

bool HoverixManager::hidden() { return hoverixWindow()->isHidden(); }

}  // namespace wombat
