#pragma once

#include <functional>
#include <memory>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class View;
class ViewController;

/// Which side of a transition: the controller leaving, or the one coming.
enum class TransitionKey { from, to };

/// What a transition animation works with: the container view in which the transition takes place,
/// the controllers and views on both sides, and the way to report the end. Made by the container
/// (a navigation controller) for one transition.
class TransitionContext {
 public:
  TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from,
                    std::shared_ptr<ViewController> to, bool animated, std::function<void(bool)> onComplete);

  std::shared_ptr<View> containerView() const { return container_; }
  std::shared_ptr<ViewController> viewController(TransitionKey key) const;
  /// The root view of that side's controller, if there is a controller.
  std::shared_ptr<View> view(TransitionKey key) const;
  /// Where the controller's view is when the transition starts and should be when it ends (the
  /// container's bounds for the incoming one, a zero rectangle where nothing is fixed).
  Rect initialFrame(const ViewController& controller) const;
  Rect finalFrame(const ViewController& controller) const;

  bool isAnimated() const { return animated_; }
  bool isInteractive() const { return interactive_; }
  void setInteractive(bool interactive) { interactive_ = interactive; }
  /// True once an interactive transition was cancelled.
  bool transitionWasCancelled() const { return cancelled_; }
  double percentComplete() const { return percent_; }

  // Told by the interaction controller of an interactive transition.
  void updateInteractiveTransition(double percent) { percent_ = percent; }
  void finishInteractiveTransition() { cancelled_ = false; }
  void cancelInteractiveTransition() { cancelled_ = true; }

  /// Reports the end of the transition: `didComplete` false rolls it back. Only the first call
  /// counts.
  void completeTransition(bool didComplete);
  bool isCompleted() const { return completed_; }

 private:
  std::shared_ptr<View> container_;
  std::shared_ptr<ViewController> from_;
  std::shared_ptr<ViewController> to_;
  bool animated_;
  bool interactive_ = false;
  bool cancelled_ = false;
  bool completed_ = false;
  double percent_ = 0;
  std::function<void(bool)> onComplete_;
};

/// Animates one transition between two controllers (a navigation push or pop).
class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  /// How long the animation runs, in seconds.
  virtual double transitionDuration(const TransitionContext& context) const = 0;
  /// Puts the incoming view into the container, animates, and calls `completeTransition` at the end.
  virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
  /// Runs after the transition completed or was rolled back.
  virtual void animationEnded(bool transitionCompleted) {}
};

/// Drives a transition's animation by hand instead of by the clock.
class InteractiveTransitioning {
 public:
  virtual ~InteractiveTransitioning() = default;
  /// Starts the transition: runs `animator` under this controller's control.
  virtual void startInteractiveTransition(const std::shared_ptr<TransitionContext>& context,
                                          const std::shared_ptr<AnimatedTransitioning>& animator) = 0;
};

}  // namespace wombat::ui
