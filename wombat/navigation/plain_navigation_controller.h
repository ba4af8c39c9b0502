#pragma once

#include <memory>

#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/flow/stepper.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

class NavigationView;
class NavigationViewPresenter;
class ReachabilityService;
class WBNavigationBarPresenter;

/// A navigation controller for the host's own screens that lays a `NavigationView` (header bar,
/// loading and error states) over them, the simpler sibling of the chat's `WBNavigationController`:
/// it keeps the system navigation bar, has no edge swipes, emits no steps and ignores the safe
/// area. The library itself never makes one.
class NavigationController : public ui::NavigationController, public NavigationBarProvider {
 public:
  /// The controller set up (presenter attached, navigation view laid over the screens), with
  /// `root` as its first screen when given. The navigation view reads the network state from
  /// `reachability` (the process service when null).
  static std::shared_ptr<NavigationController> make(const std::shared_ptr<ui::ViewController>& root = nullptr,
                                                    ReachabilityService* reachability = nullptr);
  /// Only the fields, without `setup()`; `make` is what callers want.
  explicit NavigationController(ReachabilityService* reachability = nullptr);
  ~NavigationController() override;

  /// The navigation view's presenter: screens show their states and header bar through it.
  std::shared_ptr<NavigationViewPresenter> presenter;
  /// The layer over the screens.
  std::shared_ptr<NavigationView> navigationView;

  /// The header bar's presenter; none unless a subclass sets one.
  std::shared_ptr<WBNavigationBarPresenter> navigationBarPresenter() const { return navBarPresenter_; }

  /// Attaches the presenter and lays the navigation view over the whole of the controller's view,
  /// above the screens and the system bar; it keeps that size as the view resizes.
  virtual void setup();
  /// The tint of the navigation view, which its spinner and error panel take.
  virtual void setTintColor(const ui::Color& color);

  // NavigationBarProvider: the bar the navigation view holds, and the bar presenter's steps.
  std::shared_ptr<ui::View> navigationBarView() const override;
  std::shared_ptr<flow::Stepper> navigationBarStepper() const override;

 protected:
  void setNavBarPresenter(std::shared_ptr<WBNavigationBarPresenter> navBarPresenter) {
    navBarPresenter_ = std::move(navBarPresenter);
  }

 private:
  std::shared_ptr<WBNavigationBarPresenter> navBarPresenter_;
};

}  // namespace wombat
