/*
 * Lets a gesture scrub a transition's animation and then finish or cancel it. Starting captures
 * the animator's work into an interactive animation; updates then move the context and the
 * animation together, and one ending settles both. Calls that come before the start are stored and
 * replayed by it. The context is never released for reuse, so one object drives one transition.
 */
#include "wombat/platform/ui/percent_driven_interactive_transition.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/animation.h"

namespace wombat::ui {

// Defined here, where InteractiveAnimation is a complete type, because the unique_ptr member needs
// that to delete it.
PercentDrivenInteractiveTransition::PercentDrivenInteractiveTransition() = default;

PercentDrivenInteractiveTransition::~PercentDrivenInteractiveTransition() = default;

void PercentDrivenInteractiveTransition::startInteractiveTransition(
    const std::shared_ptr<TransitionContext>& context, const std::shared_ptr<AnimatedTransitioning>& animator) {
  WOMBAT_ASSERT_MAIN();
  if (!context || !animator || context_) return;
  context_ = context;
  animation_ = std::make_unique<InteractiveAnimation>();
  // The block captures by reference, so it must not outlive this call.
  animation_->capture([&] { animator->animateTransition(context); });
  context_->updateInteractiveTransition(percent_);
  animation_->update(percent_);
  // Replayed last, so that the stored fraction is shown before the transition ends from it.
  if (earlyEnding_) end(*earlyEnding_);
}

void PercentDrivenInteractiveTransition::update(double percent) {
  // Stored even when nothing runs: an update to 1.5 before the start makes the transition begin at
  // 1.
  percent_ = std::clamp(percent, 0.0, 1.0);
  if (!context_ || ended_) return;
  context_->updateInteractiveTransition(percent_);
  animation_->update(percent_);
}

void PercentDrivenInteractiveTransition::finish() { end(Ending::finish); }

void PercentDrivenInteractiveTransition::cancel() { end(Ending::cancel); }

void PercentDrivenInteractiveTransition::end(Ending ending) {
  if (ended_) return;
  if (!context_) {
    // A later call overwrites this, so finish followed by cancel before the start ends in a
    // cancel.
    earlyEnding_ = ending;
    return;
  }
  // Set before calling out, so a finish or cancel made from within those calls returns at once.
  ended_ = true;
  // The context learns the outcome first: the animator's completion reads it to report the end.
  if (ending == Ending::finish) {
    context_->finishInteractiveTransition();
    animation_->finish();
  } else {
    context_->cancelInteractiveTransition();
    animation_->cancel();
  }
}

}  // namespace wombat::ui
