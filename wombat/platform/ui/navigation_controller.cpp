/*
 * Runs a stack of view controllers and keeps the top one's view in a container below the bar.
 * Push, pop and set edit the child list first and then call showTop, which swaps the views at once
 * or hands them to an animator; both ways end in finishTransition, which commits the change or
 * restores the previous stack. Only one change runs at a time: while transitioning_ is set,
 * further operations wait in pending_ and are run in order when it ends.
 */
#include "wombat/platform/ui/navigation_controller.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/slide_transition.h"

namespace wombat::ui {

namespace {

bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const std::shared_ptr<ViewController>& c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

/// One change of the shown controller, from its start to its completion or roll-back.
struct NavigationController::Change {
  // The controller shown before the change; null when nothing was shown yet.
  std::shared_ptr<ViewController> from;
  std::shared_ptr<ViewController> to;
  NavigationOperation operation = NavigationOperation::none;
  bool animated = false;
  // Whether the two sides were sent begin calls, so that finishTransition knows to send the
  // matching end calls.
  bool appearance = false;
  std::vector<std::shared_ptr<ViewController>> entering;
  std::vector<std::shared_ptr<ViewController>> leaving;
  // The whole stack before the edit, put back if the transition is cancelled.
  std::vector<std::shared_ptr<ViewController>> previousStack;
  std::shared_ptr<AnimatedTransitioning> animator;
};

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() = default;

void NavigationController::loadView() {
  ViewController::loadView();
  const auto& root = viewIfLoaded();
  Rect bounds = root->bounds();
  container_ = std::make_shared<View>(bounds);
  container_->setAutoresizingMask({AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight});
  bar_ = std::make_shared<View>(Rect{0, 0, bounds.width, 44});
  // Added before the bar, so the bar is drawn over the container, which fills the whole view.
  root->addSubview(container_);
  root->addSubview(bar_);
}

const std::shared_ptr<View>& NavigationController::navigationBar() {
  loadViewIfNeeded();
  return bar_;
}

const std::shared_ptr<View>& NavigationController::containerView() {
  loadViewIfNeeded();
  return container_;
}

void NavigationController::viewWillLayoutSubviews() {
  const auto& root = viewIfLoaded();
  if (!root || !container_) return;
  Rect bounds = root->bounds();
  container_->setFrame(bounds);
  // The bar is placed only while it is still a direct subview of the root, so one moved elsewhere
  // keeps its frame.
  if (bar_->superview() == root) bar_->setFrame({0, root->safeAreaInsets().top, bounds.width, 44});
  // During a transition the frames belong to the animator, and a layout pass must not reset them.
  if (!transitioning_ && shown_) {
    if (auto v = shown_->viewIfLoaded(); v && v->superview() == container_) v->setFrame(container_->bounds());
  }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  // Empty during a transition because showTop and finishTransition send both sides their
  // appearance calls themselves.
  if (transitioning_ || !shown_) return {};
  return {shown_};
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return children().empty() ? nullptr : children().back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

bool NavigationController::onScreen() const {
  auto state = appearanceState();
  return isViewLoaded() && (state == AppearanceState::appeared || state == AppearanceState::appearing);
}

void NavigationController::perform(std::function<void()> operation) {
  WOMBAT_ASSERT_MAIN();
  if (transitioning_) {
    pending_.push_back(std::move(operation));
    return;
  }
  operation();
}

void NavigationController::runPending() {
  // Stops as soon as an operation starts an animated transition; the rest wait for the
  // finishTransition that ends it.
  while (!transitioning_ && !pending_.empty()) {
    // Taken off the queue before it runs, since the operation may itself queue more or re-enter
    // this method.
    auto next = std::move(pending_.front());
    pending_.erase(pending_.begin());
    next();
  }
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  // The operation may be queued, so it holds the controller strongly until it has run.
  auto self = std::static_pointer_cast<NavigationController>(sharedController());
  perform([self, controllers = std::move(controllers), animated] {
    std::vector<std::shared_ptr<ViewController>> stack;
    for (const auto& c : controllers) {
      // Nulls, this controller and repeats are dropped: [A, null, B, A] becomes [A, B].
      if (c && c.get() != self.get() && !contains(stack, c)) stack.push_back(c);
    }
    auto previous = self->children_;
    std::vector<std::shared_ptr<ViewController>> entering;
    std::vector<std::shared_ptr<ViewController>> leaving;
    for (const auto& c : previous) {
      if (!contains(stack, c)) leaving.push_back(c);
    }
    for (const auto& c : stack) {
      if (!contains(previous, c)) entering.push_back(c);
    }
    for (const auto& c : leaving) c->willMoveToParent(nullptr);
    for (const auto& c : entering) self->addChild(c);
    // Sets the exact order asked for, whatever the addChild calls left, and drops the leaving
    // controllers.
    self->children_ = stack;
    // A top that was already in the stack is shown as a pop, a new one as a push: [A, B, C] to [A,
    // B] pops, while [A, B] to [A, D] pushes.
    bool newTopWasThere = !stack.empty() && contains(previous, stack.back());
    auto operation = stack.empty() || newTopWasThere ? NavigationOperation::pop : NavigationOperation::push;
    self->showTop(operation, animated, std::move(leaving), std::move(previous));
  });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller || controller.get() == this) return;
  auto self = std::static_pointer_cast<NavigationController>(sharedController());
  perform([self, controller, animated] {
    if (contains(self->children_, controller)) return;  // a controller is in the stack once
    // Copied before addChild, so that showTop can tell the new controller is entering and a
    // roll-back can remove it.
    auto previous = self->children_;
    self->addChild(controller);
    self->showTop(NavigationOperation::push, animated, {}, std::move(previous));
  });
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  WOMBAT_ASSERT_MAIN();
  auto self = std::static_pointer_cast<NavigationController>(sharedController());
  auto pop = [self, animated]() -> std::shared_ptr<ViewController> {
    // The root controller is never popped.
    if (self->children_.size() < 2) return nullptr;
    auto previous = self->children_;
    auto top = previous.back();
    top->willMoveToParent(nullptr);
    self->children_.pop_back();
    self->showTop(NavigationOperation::pop, animated, {top}, std::move(previous));
    return top;
  };
  // Queued here and not through perform because the caller needs a result: a pop that has to wait
  // returns null, and its controller is not known until it runs.
  if (transitioning_) {
    pending_.push_back([pop] { pop(); });
    return nullptr;
  }
  return pop();
}

void NavigationController::install(const std::shared_ptr<ViewController>& controller) {
  if (!controller) return;
  loadViewIfNeeded();
  const auto& v = controller->view();
  v->setFrame(container_->bounds());
  // A view already in the container is only given its frame again, so installing twice does no
  // harm.
  if (v->superview() != container_) container_->addSubview(v);
}

void NavigationController::showTop(NavigationOperation operation, bool animated,
                                   std::vector<std::shared_ptr<ViewController>> leaving,
                                   std::vector<std::shared_ptr<ViewController>> previousStack) {
  auto change = std::make_shared<Change>();
  // Taken from what is on screen, not from the old stack, which has already been edited.
  change->from = shown_;
  change->to = topViewController();
  change->operation = operation;
  change->leaving = std::move(leaving);
  for (const auto& c : children_) {
    if (!contains(previousStack, c)) change->entering.push_back(c);
  }
  change->previousStack = std::move(previousStack);
  change->appearance = onScreen();
  // A transition needs both sides on the screen; a first screen or an emptied stack just shows.
  change->animated = animated && change->appearance && change->from && change->to && change->from != change->to;

  // With the same controller on top, or this one off the screen, no appearance calls are due: the
  // views are swapped if needed and the change completes at once.
  if (change->from == change->to || !change->appearance) {
    if (change->from != change->to) {
      install(change->to);
      if (change->from) {
        if (auto v = change->from->viewIfLoaded(); v && v->superview() == container_) v->removeFromSuperview();
      }
    }
    change->appearance = false;
    finishTransition(change, true);
    return;
  }

  // Set before the callbacks below, even without animation, so that a push made from one of them
  // is queued and does not nest inside this change.
  transitioning_ = true;
  if (change->to) change->to->loadViewIfNeeded();
  auto& from = change->from;
  auto& to = change->to;
  // The moving flags are set ahead of the begin calls so that the controllers can read them there;
  // finishTransition clears them.
  if (from) from->setMovingFromParent(contains(change->leaving, from));
  if (to) to->setMovingToParent(contains(change->entering, to));
  if (from) from->beginAppearanceTransition(false, change->animated);
  if (to) to->beginAppearanceTransition(true, change->animated);
  auto d = delegate();
  if (d && to) d->willShow(*this, to, change->animated);

  if (!change->animated) {
    install(to);
    if (from) {
      if (auto v = from->viewIfLoaded(); v && v->superview() == container_) v->removeFromSuperview();
    }
    finishTransition(change, true);
    return;
  }

  std::shared_ptr<AnimatedTransitioning> animator = d ? d->animationController(*this, operation, from, to) : nullptr;
  // Without a delegate, or when it offers no animator, the standard slide is used.
  if (!animator) animator = std::make_shared<SlideTransition>(operation);
  change->animator = animator;
  auto interaction = d ? d->interactionController(*this, animator) : nullptr;
  to->view()->setFrame(container_->bounds());
  // Held weakly so that a running transition does not keep the controller alive; if it is gone,
  // the completion does nothing.
  std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(sharedController());
  auto context = std::make_shared<TransitionContext>(container_, from, to, true, [weak, change](bool didComplete) {
    if (auto self = weak.lock()) self->finishTransition(change, didComplete);
  });
  if (interaction) {
    context->setInteractive(true);
    interaction->startInteractiveTransition(context, animator);
  } else {
    animator->animateTransition(context);
  }
}

void NavigationController::finishTransition(const std::shared_ptr<Change>& change, bool didComplete) {
  // The callbacks below may release the last outside reference to this controller, which must last
  // until the method returns.
  auto keepAlive = sharedController();
  const auto& from = change->from;
  const auto& to = change->to;
  auto removeView = [this](const std::shared_ptr<ViewController>& c) {
    if (!c) return;
    if (auto v = c->viewIfLoaded(); v && v->superview() == container_) v->removeFromSuperview();
  };
  if (didComplete) {
    install(to);
    if (from != to) removeView(from);
    shown_ = to;
    if (change->appearance) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (const auto& c : change->entering) c->didMoveToParent(this);
    for (const auto& c : change->leaving) {
      // The parent link is cleared before didMoveToParent, so a leaving controller already sees
      // itself as detached.
      c->parent_.reset();
      c->didMoveToParent(nullptr);
      c->emitDismissed();
    }
  } else {
    // Rolled back: the stack and the screen as before; the appearance callbacks run backwards.
    if (from != to) removeView(to);
    install(from);
    shown_ = from;
    children_ = change->previousStack;
    if (change->appearance) {
      if (to) to->beginAppearanceTransition(false, change->animated);
      if (from) from->beginAppearanceTransition(true, change->animated);
      if (to) to->endAppearanceTransition();
      if (from) from->endAppearanceTransition();
    }
    // These were told they would leave when the change began; this tells them they stay.
    for (const auto& c : change->leaving) c->didMoveToParent(this);
    for (const auto& c : change->entering) {
      // Undoes the move into the stack for controllers that never became part of it, with the same
      // calls as a normal removal.
      c->willMoveToParent(nullptr);
      c->parent_.reset();
      c->didMoveToParent(nullptr);
      c->emitDismissed();
    }
  }
  if (from) from->setMovingFromParent(false);
  if (to) to->setMovingToParent(false);
  if (change->animator) change->animator->animationEnded(didComplete);
  // Stays false for changes made off the screen, so the delegate hears didShow only for those it
  // could be told of with willShow.
  bool wasTransitioning = transitioning_;
  // Cleared before didShow, so an operation started from there runs at once, ahead of the queued
  // ones.
  transitioning_ = false;
  if (wasTransitioning && didComplete) {
    if (auto d = delegate(); d && shown_) d->didShow(*this, shown_, change->animated);
  }
  runPending();
}

}  // namespace wombat::ui
