/*
 * Lays a navigation view over a system navigation controller's screens and gives out its header
 * bar. The factory constructs the controller, pushes the root, then runs the setup, which binds
 * the presenter to the navigation view and adds that view to the controller's own.
 */
#include "wombat/navigation/plain_navigation_controller.h"

#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/navigation/wb_navigation_bar_presenter.h"

namespace wombat {

NavigationController::NavigationController(ReachabilityService* reachability)
    : presenter(std::make_shared<NavigationViewPresenter>(reachability)),
      navigationView(NavigationView::make(reachability)) {}

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::make(const std::shared_ptr<ui::ViewController>& root,
                                                                 ReachabilityService* reachability) {
  auto controller = std::make_shared<NavigationController>(reachability);
  if (root) controller->pushViewController(root, false);
  // Runs on the finished object because `setup` is virtual: a constructor would not reach an
  // override. A subclass is not built here, so its own factory has to make this call.
  controller->setup();
  return controller;
}

void NavigationController::setup() {
  presenter->attach(navigationView);
  const auto& root = view();
  // Bounds, not frame: the navigation view lives in the root's own coordinates. It resizes with
  // the root, since no later layout pass places it.
  navigationView->setFrame(root->bounds());
  navigationView->setAutoresizingMask({ui::AutoresizingMask::flexibleWidth | ui::AutoresizingMask::flexibleHeight});
  root->addSubview(navigationView);
}

void NavigationController::setTintColor(const ui::Color& color) { navigationView->setTintColor(color); }

std::shared_ptr<ui::View> NavigationController::navigationBarView() const {
  return navigationView ? navigationView->navigationBar() : nullptr;
}

// The conversion to `flow::Stepper` needs the presenter's full type, hence its header above.
std::shared_ptr<flow::Stepper> NavigationController::navigationBarStepper() const { return navBarPresenter_; }

}  // namespace wombat
