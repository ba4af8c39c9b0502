#pragma once

#include <memory>

#include "wombat/platform/ui/transition_context.h"

namespace wombat {

class WBNavigationBar;

/// Runs one push or pop of the chat's navigation controller: both screens slide sideways by their own
/// width and fade, and the shared header bar swaps the views in its left, centre and right slots for
/// those the incoming screen supplies (`WBChangeNavigationBarProtocol`), sliding and fading them too.
/// Driven by the clock, or scrubbed by an edge pan's interaction controller.
class TransitionAnimator final : public ui::AnimatedTransitioning {
 public:
  /// `presenting`: the incoming screen enters from the left and the outgoing one leaves to the right;
  /// otherwise the incoming one enters from the right and the outgoing one leaves to the left.
  /// `navigationBar`: the header bar whose slots change; none leaves the header alone.
  TransitionAnimator(bool presenting, std::shared_ptr<WBNavigationBar> navigationBar)
      : presenting_(presenting), navigationBar_(std::move(navigationBar)) {}

  bool presenting() const { return presenting_; }
  const std::shared_ptr<WBNavigationBar>& navigationBar() const { return navigationBar_; }

  double transitionDuration(const ui::TransitionContext& context) const override;
  /// A context without a from- or a to-view has nothing to move and completes at once.
  void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override;

 private:
  bool presenting_;
  std::shared_ptr<WBNavigationBar> navigationBar_;
};

}  // namespace wombat
