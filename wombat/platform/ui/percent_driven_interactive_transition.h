#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/ui/transition_context.h"

namespace wombat::ui {

class InteractiveAnimation;

/// Drives a transition's animation by a fraction that a gesture reports: `update` shows the
/// animation part way, `finish` completes the transition, `cancel` rolls it back to its start. An
/// update, finish or cancel that comes before the transition started is kept for its start.
class PercentDrivenInteractiveTransition : public InteractiveTransitioning {
 public:
  PercentDrivenInteractiveTransition();
  ~PercentDrivenInteractiveTransition() override;

  void startInteractiveTransition(const std::shared_ptr<TransitionContext>& context,
                                  const std::shared_ptr<AnimatedTransitioning>& animator) override;
  /// Shows the transition at `percent` (clamped to 0...1).
  void update(double percent);
  void finish();
  void cancel();
  double percentComplete() const { return percent_; }
  /// Whether a transition runs under this controller now.
  bool isRunning() const { return context_ != nullptr && !ended_; }

 private:
  enum class Ending { finish, cancel };
  void end(Ending ending);

  std::shared_ptr<TransitionContext> context_;
  std::unique_ptr<InteractiveAnimation> animation_;
  double percent_ = 0;
  std::optional<Ending> earlyEnding_;
  bool ended_ = false;
};

}  // namespace wombat::ui
