#pragma once

#include <memory>

#include "wombat/navigation/iteraction_coordinator_protocol.h"
#include "wombat/platform/ui/navigation_controller.h"

namespace wombat {

/// A screen that `FromLeftTransitionCoordinator` moves the other way round: pushed, it enters from
/// the right. The scheduling screen is one.
class EntersFromRightScreen {
 public:
  virtual ~EntersFromRightScreen() = default;
};

/// What both coordinators share: they keep the interaction controller of an edge pan in progress
/// and hand it to the platform; each picks the direction of its animations.
class EdgeTransitionCoordinator : public ui::NavigationControllerDelegate, public IteractionCoordinatorProtocol {
 public:
  std::shared_ptr<ui::PercentDrivenInteractiveTransition> interactionController() const override {
    return interactionController_;
  }
  void setInteractionController(std::shared_ptr<ui::PercentDrivenInteractiveTransition> controller) override {
    interactionController_ = std::move(controller);
  }
  std::shared_ptr<ui::InteractiveTransitioning> interactionController(
      ui::NavigationController& navigationController,
      const std::shared_ptr<ui::AnimatedTransitioning>& animationController) override {
    return interactionController_;
  }

 private:
  std::shared_ptr<ui::PercentDrivenInteractiveTransition> interactionController_;
};

/// The delegate of the chat's navigation controller: animates every push and pop with a
/// `TransitionAnimator` over the controller's header bar, a pushed screen entering from the left
/// (screens marked `EntersFromRightScreen` from the right), and hands the platform the interaction
/// controller of an edge pan in progress. The navigation controller holds it weakly.
class FromLeftTransitionCoordinator final : public EdgeTransitionCoordinator {
 public:
  /// A `TransitionAnimator` for a push or a pop; none (the platform's slide) for anything else.
  std::shared_ptr<ui::AnimatedTransitioning> animationController(
      ui::NavigationController& navigationController, ui::NavigationOperation operation,
      const std::shared_ptr<ui::ViewController>& from, const std::shared_ptr<ui::ViewController>& to) override;
};

/// The mirror of `FromLeftTransitionCoordinator` for every screen: a pushed screen enters from the
/// right, a popped one leaves to the right.
class FromRightTransitionCoordinator : public EdgeTransitionCoordinator {
 public:
  std::shared_ptr<ui::AnimatedTransitioning> animationController(
      ui::NavigationController& navigationController, ui::NavigationOperation operation,
      const std::shared_ptr<ui::ViewController>& from, const std::shared_ptr<ui::ViewController>& to) override;
};

}  // namespace wombat
