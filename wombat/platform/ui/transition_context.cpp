/*
 * Holds both sides of one controller transition and reports its end to whoever started it. Frames
 * are derived from the container's current bounds at each call, and completion runs the stored
 * callback once at most.
 */
#include "wombat/platform/ui/transition_context.h"

#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

TransitionContext::TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                                     std::shared_ptr<ViewController> to, bool animated,
                                     std::function<void(bool)> onComplete)
    : container_(std::move(container)),
      from_(std::move(from)),
      to_(std::move(to)),
      animated_(animated),
      onComplete_(std::move(onComplete)) {}

std::shared_ptr<ViewController> TransitionContext::viewController(TransitionKey key) const {
  return key == TransitionKey::from ? from_ : to_;
}

std::shared_ptr<View> TransitionContext::view(TransitionKey key) const {
  auto controller = viewController(key);
  return controller ? controller->view() : nullptr;
}

// Only the outgoing controller has a fixed start, the full container; any other controller, or a
// missing container, gives an empty rectangle.
Rect TransitionContext::initialFrame(const ViewController& controller) const {
  if (from_.get() == &controller && container_) return container_->bounds();
  return {};
}

Rect TransitionContext::finalFrame(const ViewController& controller) const {
  if (to_.get() == &controller && container_) return container_->bounds();
  return {};
}

void TransitionContext::completeTransition(bool didComplete) {
  if (completed_) return;
  completed_ = true;
  // The flag is already set, so a callback that completes again returns at once. The local keeps
  // the callback alive while it runs, even if it releases this context.
  auto done = std::move(onComplete_);
  if (done) done(didComplete);
}

}  // namespace wombat::ui
