#pragma once

#include "wombat/platform/ui/navigation_controller.h"

namespace wombat::ui {

/// The navigation controller's own transition: a push slides the new screen in from the right over
/// the old one, which moves a little to the left; a pop does the reverse.
class SlideTransition final : public AnimatedTransitioning {
 public:
  explicit SlideTransition(NavigationOperation operation) : operation_(operation) {}

  double transitionDuration(const TransitionContext& context) const override {
    return NavigationController::defaultTransitionDuration;
  }
  void animateTransition(const std::shared_ptr<TransitionContext>& context) override;

 private:
  NavigationOperation operation_;
};

}  // namespace wombat::ui
