/*
 * Places the incoming view at its starting frame, then animates both views to their final frames
 * and completes the transition. Any operation other than a pop runs as a push.
 */
#include "wombat/platform/ui/slide_transition.h"

#include "wombat/platform/ui/animation.h"

namespace wombat::ui {

void SlideTransition::animateTransition(const std::shared_ptr<TransitionContext>& context) {
  auto container = context->containerView();
  auto fromView = context->view(TransitionKey::from);
  auto toView = context->view(TransitionKey::to);
  // With nothing to animate the transition is still completed, at once.
  if (!container || !fromView || !toView) {
    context->completeTransition(!context->transitionWasCancelled());
    return;
  }
  const Rect bounds = container->bounds();
  const double width = bounds.width;
  const bool push = operation_ != NavigationOperation::pop;
  // The covered screen moves by a third of the width; the covering one by the whole width.
  const Rect toStart =
      push ? Rect{width, bounds.y, width, bounds.height} : Rect{-width / 3, bounds.y, width, bounds.height};
  const Rect fromEnd =
      push ? Rect{-width / 3, bounds.y, width, bounds.height} : Rect{width, bounds.y, width, bounds.height};
  if (push) {
    container->addSubview(toView);
  } else {
    // On a pop the incoming view goes underneath, so the outgoing one uncovers it as it slides
    // right. At width 375 it starts at x = -125.
    container->insertSubviewBelow(toView, fromView);
  }
  // Set without animation so that the slide starts from here, not from the view's earlier frame.
  performWithoutAnimation([&] { toView->setFrame(toStart); });
  animate(
      transitionDuration(*context), 0, {},
      [&] {
        toView->setFrame(bounds);
        fromView->setFrame(fromEnd);
      },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

}  // namespace wombat::ui
