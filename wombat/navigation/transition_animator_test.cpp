/*
 * Checks header-bar transitions from two sides: which animator a coordinator hands out for an
 * operation, and what a push or pop leaves behind in the screens and header slots. Most cases run
 * a chat navigation controller in a fixture, start an animated change and advance the fixture's
 * clock by its full duration before looking at the result. The screens record every header view
 * they make, which lets the tests tell fresh views from replaced ones. The last case drives the
 * animator directly with a hand-made context.
 */
#include "wombat/navigation/transition_animator.h"

#include <gtest/gtest.h>

#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/transition_coordinators.h"
#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;

namespace {

/// A screen that brings header views named after it (the view's tag says the slot: 1, 2, 3).
class HeaderScreen : public ViewController, public WBChangeNavigationBarProtocol {
 public:
  explicit HeaderScreen(bool left = true, bool center = true, bool right = true)
      : left_(left), center_(center), right_(right) {}
  std::shared_ptr<View> makeLeftView() override { return left_ ? made(1, {0, 0, 52, 52}) : nullptr; }
  std::shared_ptr<View> makeCenterView() override { return center_ ? made(2, {0, 0, 271, 52}) : nullptr; }
  std::shared_ptr<View> makeRightView() override { return right_ ? made(3, {0, 0, 52, 52}) : nullptr; }
  // Grows with each request and is never cleared: with all three flags on, one round adds left,
  // centre and right in that order, and a second round starts at index 3.
  std::vector<std::shared_ptr<View>> views;

 private:
  // Makes a new view on each call, so a screen that is shown again brings different objects from
  // those it brought before.
  std::shared_ptr<View> made(int tag, Rect frame) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    views.push_back(v);
    return v;
  }
  bool left_, center_, right_;
};

// Adds just the marker type; the direction table below shows where it changes the outcome.
class SchedulingScreen : public HeaderScreen, public EntersFromRightScreen {};

/// The views the header's slots hold, left, centre, right.
std::vector<std::vector<std::shared_ptr<View>>> slotContents(WBNavigationBar& bar) {
  // The lists are returned by value, so a result taken before a transition can be compared with
  // one taken after it.
  return {bar.leftView()->subviews(), bar.centerView()->subviews(), bar.rightView()->subviews()};
}

/// A chat navigation controller on screen, with a header bar and the from-left coordinator.
struct ChatNavigationFixture {
  // Declared first so that it is built before the controller, which takes its `reachability`, and
  // destroyed after it.
  navtest::ChromeFixture ui;
  std::shared_ptr<HeaderScreen> first = std::make_shared<HeaderScreen>();
  std::shared_ptr<WBNavigationController> navigation = WBNavigationController::make(first, &ui.reachability);
  std::shared_ptr<FromLeftTransitionCoordinator> coordinator = std::make_shared<FromLeftTransitionCoordinator>();
  std::shared_ptr<WBNavigationBar> bar = WBNavigationBar::make();

  explicit ChatNavigationFixture(bool withBar = true) {
    navigation->setCoordinator(coordinator);
    if (withBar) {
      navigation->presenter->setNavigationBar(bar);
      // The first screen's header views, as the flow puts them in.
      bar->leftView()->addSubview(first->makeLeftView());
      // With the left view above, these calls fill indexes 0 to 2 of `first->views`.
      bar->centerView()->addSubview(first->makeCenterView());
      bar->rightView()->addSubview(first->makeRightView());
    }
    ui.show(navigation);
  }
};

}  // namespace

TEST(TransitionCoordinatorTest, DirectionByCoordinatorOperationAndScreen) {
  ChatNavigationFixture f;
  auto plain = std::make_shared<ViewController>();
  auto scheduling = std::make_shared<SchedulingScreen>();
  auto fromLeft = std::make_shared<FromLeftTransitionCoordinator>();
  auto fromRight = std::make_shared<FromRightTransitionCoordinator>();
  struct Case {
    const char* name;
    NavigationControllerDelegate* coordinator;
    NavigationOperation operation;
    std::shared_ptr<ViewController> shown;
    // True when the shown screen is to enter from the left.
    bool presenting;
  };
  // From left, a push presents and a pop does not; from right it is the reverse. A pushed
  // scheduling screen enters from the right under both coordinators, and going back to one under
  // the from-left coordinator turns the pop's false into true.
  const std::vector<Case> cases = {
      {"from left, push", fromLeft.get(), NavigationOperation::push, plain, true},
      {"from left, pop", fromLeft.get(), NavigationOperation::pop, plain, false},
      {"from left, push scheduling", fromLeft.get(), NavigationOperation::push, scheduling, false},
      {"from left, pop to scheduling", fromLeft.get(), NavigationOperation::pop, scheduling, true},
      {"from right, push", fromRight.get(), NavigationOperation::push, plain, false},
      {"from right, pop", fromRight.get(), NavigationOperation::pop, plain, true},
      {"from right, push scheduling", fromRight.get(), NavigationOperation::push, scheduling, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto animator = std::dynamic_pointer_cast<TransitionAnimator>(
        c.coordinator->animationController(*f.navigation, c.operation, f.first, c.shown));
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->presenting(), c.presenting);
    EXPECT_EQ(animator->navigationBar(), f.bar);
  }
  // Anything but a push or pop keeps the platform's animation.
  EXPECT_EQ(fromLeft->animationController(*f.navigation, NavigationOperation::none, f.first, plain), nullptr);
  EXPECT_EQ(fromRight->animationController(*f.navigation, NavigationOperation::none, f.first, plain), nullptr);
  // Another navigation controller has no header bar to hand over.
  auto other = std::make_shared<NavigationController>();
  auto animator = std::dynamic_pointer_cast<TransitionAnimator>(
      fromLeft->animationController(*other, NavigationOperation::push, f.first, plain));
  // The coordinator still supplies an animator here; it just carries no bar, so the screens move
  // and no header changes.
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->navigationBar(), nullptr);
  // The interaction controller is whatever the coordinator holds.
  auto interaction = std::make_shared<PercentDrivenInteractiveTransition>();
  fromLeft->setInteractionController(interaction);
  EXPECT_EQ(fromLeft->interactionController(*f.navigation, animator), interaction);
}

TEST(TransitionAnimatorTest, PushAndPopSwapTheHeaderViewsAndSlideTheScreens) {
  ChatNavigationFixture f;
  // Copied now, because the pop below makes `first` add three more views to its list.
  const auto firstViews = f.first->views;
  auto second = std::make_shared<HeaderScreen>();

  f.navigation->pushViewController(second, true);
  // Entering from the left: the new screen starts one width to the left, its views transparent.
  const auto anim = Animator::shared().recorded().back();
  EXPECT_EQ(anim.kind, AnimationKind::keyframes);
  EXPECT_EQ(anim.duration, NavigationController::hideShowBarDuration);
  EXPECT_TRUE(anim.options.contains(AnimationOptions::calculationModeCubic));
  // The views are requested as the push starts, before any time has passed. The check is fatal
  // since the lines below index all three.
  ASSERT_EQ(second->views.size(), 3u);
  // Reaching the full duration also runs the completion, which takes the old header views out of
  // their slots.
  f.ui.advance(NavigationController::hideShowBarDuration);

  EXPECT_EQ(f.navigation->topViewController(), second);
  EXPECT_EQ(second->view()->frame(), f.navigation->containerView()->bounds());
  EXPECT_EQ(second->view()->alpha(), 1);
  EXPECT_EQ(f.first->view()->alpha(), 0);  // left at alpha 0 until a later transition shows it
  EXPECT_EQ(slotContents(*f.bar), (std::vector<std::vector<std::shared_ptr<View>>>{
                                      {second->views[0]}, {second->views[1]}, {second->views[2]}}));
  // The slide starts the centre view with its slot's size, so this shows that it ends at the frame
  // it was made with.
  EXPECT_EQ(second->views[1]->frame(), (Rect{0, 0, 271, 52}));
  for (const auto& v : second->views) EXPECT_EQ(v->alpha(), 1);
  for (const auto& v : firstViews) EXPECT_EQ(v->superview(), nullptr);

  // Back: the first screen comes from the right with fresh header views, under the old ones.
  f.navigation->popViewController(true);
  f.ui.advance(NavigationController::hideShowBarDuration);
  EXPECT_EQ(f.navigation->topViewController(), f.first);
  // The push left this view at alpha 0; the pop's own animation has to bring it back.
  EXPECT_EQ(f.first->view()->alpha(), 1);
  EXPECT_EQ(f.first->view()->frame(), f.navigation->containerView()->bounds());
  // Three views from the fixture and three made for the return; indexes 3 to 5 are the fresh ones.
  ASSERT_EQ(f.first->views.size(), 6u);
  EXPECT_EQ(slotContents(*f.bar), (std::vector<std::vector<std::shared_ptr<View>>>{
                                      {f.first->views[3]}, {f.first->views[4]}, {f.first->views[5]}}));
}

TEST(TransitionAnimatorTest, HeaderSlotsFollowWhatTheScreensSupply) {
  ChatNavigationFixture f;
  // A screen without header views of its own leaves the header untouched.
  auto bare = std::make_shared<ViewController>();
  const auto before = slotContents(*f.bar);
  // `bare` does not adopt the header protocol, so the animator gets no new views, and an old view
  // is removed only where a new one took its slot.
  f.navigation->pushViewController(bare, true);
  f.ui.advance(NavigationController::hideShowBarDuration);
  EXPECT_EQ(f.navigation->topViewController(), bare);
  EXPECT_EQ(slotContents(*f.bar), before);

  // Going back to a screen while a slot is empty: its view for that slot is not put in.
  f.bar->rightView()->subviews().front()->removeFromSuperview();
  // The animator still asks `first` for a right view, but going back it inserts a view only below
  // an old one, and the right slot has none.
  f.navigation->popViewController(true);
  f.ui.advance(NavigationController::hideShowBarDuration);
  auto slots = slotContents(*f.bar);
  // One view and not two: the completion removed the old one from beneath which the new one
  // appeared.
  EXPECT_EQ(slots[0].size(), 1u);
  EXPECT_EQ(slots[1].size(), 1u);
  EXPECT_TRUE(slots[2].empty());
}

TEST(TransitionAnimatorTest, WithoutHeaderBarOnlyTheScreensMove) {
  ChatNavigationFixture f(false);
  auto second = std::make_shared<HeaderScreen>();
  f.navigation->pushViewController(second, true);
  f.ui.advance(NavigationController::hideShowBarDuration);
  EXPECT_EQ(f.navigation->topViewController(), second);
  EXPECT_EQ(second->view()->frame(), f.navigation->containerView()->bounds());
  // The screen is asked for its views even without a bar, so the loop has three to check; none was
  // given a superview.
  for (const auto& v : second->views) EXPECT_EQ(v->superview(), nullptr);
}

TEST(TransitionAnimatorTest, ContextWithoutBothViewsCompletesAtOnce) {
  uitest::UiFixture ui;
  auto container = std::make_shared<View>(Rect{0, 0, 375, 812});
  auto to = std::make_shared<HeaderScreen>();
  // Starts empty, so that a callback that never ran differs from one that reported false.
  std::optional<bool> completed;
  // The null from-controller leaves the context without a from-view, while the to-screen is a full
  // header screen.
  auto context = std::make_shared<TransitionContext>(container, nullptr, to, true,
                                                     [&](bool didComplete) { completed = didComplete; });
  // A real bar is passed so that the missing view alone accounts for the untouched header.
  TransitionAnimator animator(true, WBNavigationBar::make());
  animator.animateTransition(context);
  EXPECT_EQ(completed, true);
  // The early return comes before the animator asks for header views or adds the incoming view to
  // the container.
  EXPECT_TRUE(to->views.empty());
  EXPECT_TRUE(container->subviews().empty());
}
