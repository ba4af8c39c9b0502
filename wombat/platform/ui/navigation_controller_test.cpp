/*
 * Takes a navigation controller, and at the end a tab bar controller, through stack and tab
 * changes and compares the logged appearance and parenting events with exact expected sequences.
 * Reading the log with `take` also empties it, so each check covers what happened since the
 * previous read. Animated transitions are stepped by hand with `advance`: a check before it sees
 * the transition under way, one after it sees the outcome. A fade and a percent-driven
 * interaction, handed out by a test delegate, cover custom animation, cancelling and finishing by
 * hand.
 */
#include "wombat/platform/ui/navigation_controller.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/percent_driven_interactive_transition.h"
#include "wombat/platform/ui/tab_bar_controller.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;
using namespace wombat::ui::uitest;
using Events = std::vector<std::string>;

namespace {

/// A fade-in animation, to see that the delegate's animation is the one used.
class FadeTransition final : public AnimatedTransitioning {
 public:
  // The context of the latest transition, replaced when the next one starts, so that a test can
  // question it midway or after it ended.
  std::shared_ptr<TransitionContext> lastContext;
  bool ended = false;
  // Empty until a transition ends, so comparing it with true or false also fails when
  // `animationEnded` was never called.
  std::optional<bool> endedCompleted;
  double transitionDuration(const TransitionContext&) const override { return 0.5; }
  void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
    lastContext = context;
    auto to = context->view(TransitionKey::to);
    context->containerView()->addSubview(to);
    // The starting alpha is set without animation, so that the fade below runs from 0 to 1 and
    // reads 0.5 at half way.
    performWithoutAnimation([&] { to->setAlpha(0); });
    // The outcome comes from the context and not from the animation's own flag: a cancelled
    // interactive pop must be reported as not completed, or the stack would not roll back.
    animate(
        0.5, [&] { to->setAlpha(1); },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
  }
  void animationEnded(bool completed) override { endedCompleted = completed; }
};

/// A delegate that hands out its animation and, while set, an interaction controller.
class Delegate final : public NavigationControllerDelegate {
 public:
  std::shared_ptr<FadeTransition> fade = std::make_shared<FadeTransition>();
  std::shared_ptr<PercentDrivenInteractiveTransition> interaction;
  std::vector<NavigationOperation> operations;
  std::shared_ptr<AnimatedTransitioning> animationController(NavigationController&, NavigationOperation operation,
                                                             const std::shared_ptr<ViewController>&,
                                                             const std::shared_ptr<ViewController>&) override {
    // Noted at each request, so a test can see both which operation was asked for and how often.
    operations.push_back(operation);
    return fade;
  }
  std::shared_ptr<InteractiveTransitioning> interactionController(
      NavigationController&, const std::shared_ptr<AnimatedTransitioning>&) override {
    return interaction;
  }
};

// Puts a navigation controller with A as its root on the screen. B is made but neither pushed nor
// loaded, which is why its first push logs `B.load`.
struct NavFixture : UiFixture {
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>();
  std::shared_ptr<LoggingController> a = make("A");
  std::shared_ptr<LoggingController> b = make("B");
  NavFixture() {
    nav->setViewControllers({a});
    show(nav);
    // Drops the events of the set-up, so a test's first check holds just its own change.
    take();
  }
};

}  // namespace

// A push changes the stack and the parent at once and sends the "will" events; the "did" events
// follow when the slide's duration has passed. A pop mirrors this, and B keeps its parent until
// the slide ends.
TEST(NavigationControllerTest, AnimatedPushAndPopRunTheDefaultSlideInUIKitOrder) {
  NavFixture ui;
  // Forgets earlier animations, so the last one recorded below belongs to this push.
  Animator::shared().clearRecorded();
  ui.nav->pushViewController(ui.b, true);
  EXPECT_EQ(ui.nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{ui.a, ui.b}));
  EXPECT_EQ(ui.b->navigationController(), ui.nav);
  EXPECT_EQ(ui.take(), (Events{"B.willMoveIn", "B.load", "A.willDisappear", "B.willAppear"}));
  EXPECT_TRUE(ui.nav->isTransitioning());
  ASSERT_FALSE(Animator::shared().recorded().empty());
  EXPECT_EQ(Animator::shared().recorded().back().duration, NavigationController::defaultTransitionDuration);
  ui.advance(NavigationController::defaultTransitionDuration);
  EXPECT_EQ(ui.take(), (Events{"A.didDisappear", "B.didAppear", "B.didMoveIn"}));
  EXPECT_EQ(ui.b->view()->superview(), ui.nav->containerView());
  EXPECT_EQ(ui.a->view()->superview(), nullptr);
  EXPECT_EQ(ui.b->view()->frame(), ui.nav->containerView()->bounds());

  // The pop returns B straight away, although B's view is still sliding out.
  EXPECT_EQ(ui.nav->popViewController(true), ui.b);
  EXPECT_EQ(ui.take(), (Events{"B.willMoveOut", "B.willDisappear", "A.willAppear"}));
  EXPECT_TRUE(ui.b->isMovingFromParent());
  ui.advance(NavigationController::defaultTransitionDuration);
  EXPECT_EQ(ui.take(), (Events{"B.didDisappear", "A.didAppear", "B.didMoveOut"}));
  EXPECT_EQ(ui.b->parent(), nullptr);
  EXPECT_EQ(ui.nav->popViewController(true), nullptr);  // the root stays
  EXPECT_TRUE(ui.take().empty());
}

// Two requests queue up behind the push of B: a push of C, then a pop. Each `advance` ends one
// transition and starts the next, so the stack goes A B, A B C, A B.
TEST(NavigationControllerTest, PushOrPopDuringATransitionWaitsForIt) {
  NavFixture ui;
  auto c = ui.make("C");
  ui.nav->pushViewController(ui.b, true);
  ui.nav->pushViewController(c, true);
  EXPECT_EQ(ui.nav->popViewController(true), nullptr);  // waits, so nothing popped yet
  EXPECT_EQ(ui.nav->viewControllers().size(), 2u);
  ui.take();
  ui.advance(NavigationController::defaultTransitionDuration);
  // The first push ends, then the queued push starts at once.
  EXPECT_EQ(ui.take(), (Events{"A.didDisappear", "B.didAppear", "B.didMoveIn", "C.willMoveIn", "C.load",
                               "B.willDisappear", "C.willAppear"}));
  ui.advance(NavigationController::defaultTransitionDuration);
  // The waiting pop acts on the top at the time it runs. B was on top when it was asked for, but C
  // is the one that leaves.
  EXPECT_EQ(ui.take(), (Events{"B.didDisappear", "C.didAppear", "C.didMoveIn", "C.willMoveOut", "C.willDisappear",
                               "B.willAppear"}));
  ui.advance(NavigationController::defaultTransitionDuration);
  EXPECT_EQ(ui.take(), (Events{"C.didDisappear", "B.didAppear", "C.didMoveOut"}));
  EXPECT_EQ(ui.nav->topViewController(), ui.b);
  EXPECT_FALSE(ui.nav->isTransitioning());
}

TEST(NavigationControllerTest, DelegateAnimationAndInteractiveCancelRestoreTheStack) {
  NavFixture ui;
  auto delegate = std::make_shared<Delegate>();
  ui.nav->setDelegate(delegate);
  ui.nav->pushViewController(ui.b, true);
  // The fade lasts 0.5 seconds, so this runs the delegate's push to its end.
  ui.advance(0.5);
  ASSERT_NE(delegate->fade->lastContext, nullptr);
  EXPECT_EQ(delegate->fade->lastContext->containerView(), ui.nav->containerView());
  EXPECT_EQ(delegate->fade->lastContext->viewController(TransitionKey::from), ui.a);
  EXPECT_EQ(delegate->fade->lastContext->viewController(TransitionKey::to), ui.b);
  EXPECT_EQ(delegate->operations, (std::vector<NavigationOperation>{NavigationOperation::push}));
  EXPECT_EQ(delegate->fade->endedCompleted, true);
  ui.take();

  // An interactive pop that the finger abandons half way.
  delegate->interaction = std::make_shared<PercentDrivenInteractiveTransition>();
  EXPECT_EQ(ui.nav->popViewController(true), ui.b);
  EXPECT_EQ(ui.take(), (Events{"B.willMoveOut", "B.willDisappear", "A.willAppear"}));
  // The pop has already replaced the push's context here, so the checks below look at the
  // interactive one.
  auto context = delegate->fade->lastContext;
  EXPECT_TRUE(context->isInteractive());
  delegate->interaction->update(0.5);
  // A is the arriving view of the pop, so its alpha follows the progress: half way from 0 to 1.
  EXPECT_DOUBLE_EQ(ui.a->view()->alpha(), 0.5);
  delegate->interaction->cancel();
  EXPECT_TRUE(context->transitionWasCancelled());
  EXPECT_DOUBLE_EQ(ui.a->view()->alpha(), 0);  // start values back
  // The abandoned pop needs no further time to wind up; a step of zero is enough before its events
  // are read.
  ui.advance(0);
  // The roles turn round: A, which was arriving, leaves again and B comes back. B's closing
  // `didMoveIn` answers the `willMoveOut` sent when the pop began.
  EXPECT_EQ(ui.take(), (Events{"A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear", "B.didMoveIn"}));
  EXPECT_EQ(ui.nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{ui.a, ui.b}));
  EXPECT_EQ(ui.b->parent(), ui.nav);
  EXPECT_EQ(ui.a->view()->superview(), nullptr);
  EXPECT_EQ(ui.b->view()->superview(), ui.nav->containerView());
  EXPECT_EQ(delegate->fade->endedCompleted, false);

  // The same pop finished by the finger goes through.
  delegate->interaction = std::make_shared<PercentDrivenInteractiveTransition>();
  ui.nav->popViewController(true);
  delegate->interaction->update(0.8);
  delegate->interaction->finish();
  // Finishing at 0.8 does not wait for the remaining fifth of the fade: after a step of zero the
  // pop is complete.
  ui.advance(0);
  EXPECT_EQ(ui.nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{ui.a}));
  EXPECT_EQ(ui.b->parent(), nullptr);
}

TEST(NavigationControllerTest, SettingTheStackShowsTheNewTopAndDismissesWhatLeft) {
  NavFixture ui;
  int aDismissed = 0;
  auto watch = ui.a->dismissed().subscribe([&](rx::Unit) { ++aDismissed; });
  // Without animation the whole change runs inside the call, so A's events and its dismissal are
  // there with no `advance`.
  ui.nav->setViewControllers({});
  EXPECT_EQ(ui.take(), (Events{"A.willMoveOut", "A.willDisappear", "A.didDisappear", "A.didMoveOut"}));
  EXPECT_EQ(aDismissed, 1);
  EXPECT_EQ(ui.nav->topViewController(), nullptr);

  // The first screen after an empty stack just shows, even when animated.
  ui.nav->pushViewController(ui.b, true);
  EXPECT_EQ(ui.take(), (Events{"B.willMoveIn", "B.load", "B.willAppear", "B.didAppear", "B.didMoveIn"}));

  // Off the screen, a change shows no appearance; it comes with the window.
  ui.window->setHidden(true);
  windowVisibilityDidChange(*ui.window);
  // Drops what hiding the window logged, so the next check holds just the events of the stack
  // change.
  ui.take();
  auto c = ui.make("C");
  ui.nav->setViewControllers({ui.b, c}, true);
  // C is parented and loaded even while the window is hidden. B stays in the stack and logs
  // nothing.
  EXPECT_EQ(ui.take(), (Events{"C.willMoveIn", "C.load", "C.didMoveIn"}));
  ui.window->setHidden(false);
  windowVisibilityDidChange(*ui.window);
  // C alone appears with the window, since it became the top while hidden; B lies beneath it.
  EXPECT_EQ(ui.take(), (Events{"C.willAppear", "C.didAppear"}));
}

TEST(NavigationControllerTest, NavigationBarIsItsOwnViewAndCanBeTakenOut) {
  NavFixture ui;
  const auto& bar = ui.nav->navigationBar();
  EXPECT_EQ(bar->superview(), ui.nav->view());
  EXPECT_EQ(bar->frame().height, 44);
  bar->removeFromSuperview();
  // Forces another layout pass, which must leave a removed bar out instead of adding it again.
  ui.nav->view()->setNeedsLayout();
  ui.nav->view()->layoutIfNeeded();
  EXPECT_EQ(bar->superview(), nullptr);
  EXPECT_EQ(ui.nav->navigationBar(), bar);
}

TEST(TabBarControllerTest, SwitchingTabsMovesTheAppearance) {
  UiFixture ui;
  auto tabs = std::make_shared<TabBarController>();
  auto first = ui.make("1");
  auto second = ui.make("2");
  tabs->setViewControllers({first, second});
  ui.show(tabs);
  // Both tabs get their parent up front, but just the selected one loads its view; the second
  // loads when it is first selected.
  EXPECT_EQ(ui.take(), (Events{"1.willMoveIn", "1.didMoveIn", "2.willMoveIn", "2.didMoveIn", "1.load", "1.willAppear",
                               "1.didAppear"}));
  tabs->setSelectedIndex(1);
  EXPECT_EQ(tabs->selectedViewController(), second);
  EXPECT_EQ(second->tabBarController(), tabs);
  // Switching tabs takes no `advance`: the "did" events are logged by the time the call returns.
  EXPECT_EQ(ui.take(), (Events{"1.willDisappear", "2.load", "2.willAppear", "1.didDisappear", "2.didAppear"}));
}
