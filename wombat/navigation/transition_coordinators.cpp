/*
 * Chooses the animator the platform runs when a navigation stack changes. Both coordinators end in
 * `animatorFor`, which turns a push or pop and one direction flag into a `TransitionAnimator` over
 * the controller's header bar. The flag says how a push runs; a pop gets its opposite, so going
 * back mirrors going in.
 */
#include "wombat/navigation/transition_coordinators.h"

#include "wombat/navigation/transition_animator.h"
#include "wombat/navigation/wb_navigation_controller.h"

namespace wombat {

namespace {

/// The animator of a push or pop in the given direction, over the header bar of a chat navigation
/// controller (none for any other controller).
std::shared_ptr<ui::AnimatedTransitioning> animatorFor(ui::NavigationController& navigationController,
                                                       ui::NavigationOperation operation, bool presentingOnPush) {
  if (operation != ui::NavigationOperation::push && operation != ui::NavigationOperation::pop) return nullptr;
  // With `presentingOnPush` true a push gives true and a pop false; with it false, a push gives
  // false and a pop true.
  const bool presenting = operation == ui::NavigationOperation::push ? presentingOnPush : !presentingOnPush;
  return std::make_shared<TransitionAnimator>(presenting, getWBNavigationBar(navigationController));
}

}  // namespace

std::shared_ptr<ui::AnimatedTransitioning> FromLeftTransitionCoordinator::animationController(
    ui::NavigationController& navigationController, ui::NavigationOperation operation,
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>& to) {
  // A null or unmarked `to` fails the cast and so counts as entering from the left.
  const bool entersFromRight = std::dynamic_pointer_cast<EntersFromRightScreen>(to) != nullptr;
  return animatorFor(navigationController, operation, !entersFromRight);
}

std::shared_ptr<ui::AnimatedTransitioning> FromRightTransitionCoordinator::animationController(
    ui::NavigationController& navigationController, ui::NavigationOperation operation,
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&) {
  return animatorFor(navigationController, operation, false);
}

}  // namespace wombat
