#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "wombat/platform/ui/transition_context.h"
#include "wombat/platform/ui/view_controller.h"

namespace wombat::ui {

class NavigationController;

/// What a navigation transition does.
enum class NavigationOperation { none, push, pop };

/// Told of a navigation controller's transitions, and asked how to animate them. Held weakly.
class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  /// The animation of an animated push or pop from `from` to `to`; null for the default slide.
  virtual std::shared_ptr<AnimatedTransitioning> animationController(NavigationController& navigationController,
                                                                     NavigationOperation operation,
                                                                     const std::shared_ptr<ViewController>& from,
                                                                     const std::shared_ptr<ViewController>& to) {
    return nullptr;
  }
  /// The controller that drives `animationController` by hand; null lets it run by the clock.
  virtual std::shared_ptr<InteractiveTransitioning> interactionController(
      NavigationController& navigationController, const std::shared_ptr<AnimatedTransitioning>& animationController) {
    return nullptr;
  }
  virtual void willShow(NavigationController& navigationController, const std::shared_ptr<ViewController>& controller,
                        bool animated) {}
  virtual void didShow(NavigationController& navigationController, const std::shared_ptr<ViewController>& controller,
                       bool animated) {}
};

/// A stack of screens, the top one shown. Pushes and pops go through a transition: the delegate's
/// animation, else a sideways slide; an interaction controller can drive it by hand and cancel it,
/// which rolls the stack back. Appearance callbacks come in UIKit's order (leaving will-disappear,
/// coming will-appear, leaving did-disappear, coming did-appear; reversed roles on a cancel). A
/// push, pop or replacement asked for during a transition waits until it ended. The controller
/// has a navigation bar view of its own, which screens may take out of the view.
class NavigationController : public ViewController {
 public:
  NavigationController();
  ~NavigationController() override;

  /// The duration of the system's bar animations, which transitions often borrow (seconds).
  static constexpr double hideShowBarDuration = 0.2;
  /// The duration of the default slide (seconds).
  static constexpr double defaultTransitionDuration = 0.35;

  /// The stack, bottom first. During a transition it already shows the stack being moved to.
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
  /// Replaces the stack; the new top is shown with a push (a controller new to the stack) or a pop.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  /// Pops the top controller and returns it; nothing when the stack holds one controller or none,
  /// or when the pop waits for a running transition.
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::shared_ptr<ViewController> topViewController() const;
  /// What the user sees: what the controller presents, else the top controller.
  std::shared_ptr<ViewController> visibleViewController() const;
  bool isTransitioning() const { return transitioning_; }

  /// The navigation bar view: at the top of the controller's view (44 high) until someone removes it.
  const std::shared_ptr<View>& navigationBar();
  /// The view in which the screens' views sit and the transitions run.
  const std::shared_ptr<View>& containerView();

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

  void loadView() override;
  /// Lays out the container and the bar; subclasses call it first.
  void viewWillLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  struct Change;
  void perform(std::function<void()> operation);
  void showTop(NavigationOperation operation, bool animated, std::vector<std::shared_ptr<ViewController>> leaving,
               std::vector<std::shared_ptr<ViewController>> previousStack);
  void finishTransition(const std::shared_ptr<Change>& change, bool didComplete);
  void runPending();
  void install(const std::shared_ptr<ViewController>& controller);
  bool onScreen() const;

  std::shared_ptr<View> bar_;
  std::shared_ptr<View> container_;
  std::shared_ptr<ViewController> shown_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  bool transitioning_ = false;
  std::vector<std::function<void()>> pending_;
};

}  // namespace wombat::ui
