/*
 * Checks the helpers against real platform controllers, views and a simulated finger, without
 * mocks. The fixture supplies a window that stays without a root until a test calls `show`, and a
 * clock that `advance` moves so that presentations can settle. Tests therefore look at the
 * windowless case first, then show a tree, advance the clock and ask the helper for its answer.
 */
#include "wombat/navigation/view_controller_helpers.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/tab_bar_controller.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/platform/ui/window.h"

namespace wombat {
namespace {

class ViewControllerHelpersTest : public ::testing::Test {
 protected:
  ui::uitest::UiFixture ui;
};

// Goes from no window, through an empty stack, to a stack of two screens inside the second tab,
// then adds two presentations. The single expected controller moves one step further down each
// time.
TEST_F(ViewControllerHelpersTest, TopControllerFollowsStacksTabsAndPresentations) {
  EXPECT_EQ(getTopViewController(), nullptr) << "no key window";

  auto emptyStack = std::make_shared<ui::NavigationController>();
  ui.show(emptyStack);
  EXPECT_EQ(getTopViewController(), emptyStack) << "an empty stack is itself the top";

  auto tabs = std::make_shared<ui::TabBarController>();
  auto stack = std::make_shared<ui::NavigationController>();
  auto first = std::make_shared<ui::ViewController>();
  auto second = std::make_shared<ui::ViewController>();
  stack->pushViewController(first, false);
  stack->pushViewController(second, false);
  // The stack is the second tab and index 1 selects it, so a search that took the first tab would
  // end on the plain controller instead of `second`.
  tabs->setViewControllers({std::make_shared<ui::ViewController>(), stack});
  tabs->setSelectedIndex(1);
  ui.show(tabs);
  ui.advance(1);
  EXPECT_EQ(getTopViewController(), second);

  auto modal = std::make_shared<ui::ViewController>();
  auto overModal = std::make_shared<ui::ViewController>();
  // Presented from the innermost screen, since the search goes down the containers before it looks
  // at presentations.
  second->present(modal, false);
  ui.advance(1);
  modal->present(overModal, false);
  ui.advance(1);
  EXPECT_EQ(getTopViewController(), overModal) << "the chain of presented controllers";
  // With a base given, the search ignores the window, which still has `overModal` on top.
  auto lone = std::make_shared<ui::ViewController>();
  EXPECT_EQ(getTopViewController(lone), lone) << "from a base that shows nothing above it";
}

TEST_F(ViewControllerHelpersTest, FindsTheControllerOwningAViewOrNone) {
  auto controller = std::make_shared<ui::ViewController>();
  auto inner = std::make_shared<ui::View>();
  auto deeper = std::make_shared<ui::View>();
  // Two levels deep, so the search has to pass through `inner` before it reaches the controller's
  // root view.
  controller->view()->addSubview(inner);
  inner->addSubview(deeper);
  EXPECT_EQ(findViewController(*deeper), controller);

  // A parent that belongs to no controller: the climb runs out of responders and yields none.
  auto loose = std::make_shared<ui::View>();
  auto child = std::make_shared<ui::View>();
  loose->addSubview(child);
  EXPECT_EQ(findViewController(*child), nullptr);
}

// A navigation controller with a header bar of its own.
class BarNavigationController : public ui::NavigationController, public NavigationBarProvider {
 public:
  // Made with the object and returned by the overrides below, so the test can compare pointers to
  // see that the helper gave back this very view and not the platform bar.
  std::shared_ptr<ui::View> bar = std::make_shared<ui::View>();
  std::shared_ptr<flow::Stepper> stepper = std::make_shared<flow::RelayStepper>();
  std::shared_ptr<ui::View> navigationBarView() const override { return bar; }
  std::shared_ptr<flow::Stepper> navigationBarStepper() const override { return stepper; }
};

TEST_F(ViewControllerHelpersTest, NavigationBarAndStepperOfPlainAndOwnBarControllers) {
  ui::NavigationController plain;
  EXPECT_EQ(getNavigationBarView(plain), plain.navigationBar());
  EXPECT_EQ(getNavigationBarStepper(plain), nullptr);

  BarNavigationController own;
  EXPECT_EQ(getNavigationBarView(own), own.bar);
  EXPECT_EQ(getNavigationBarStepper(own), own.stepper);
}

TEST_F(ViewControllerHelpersTest, AlertsGoOnTopOrNowhere) {
  int completions = 0;
  // One text given and one left out, to show that the absent one stays unset and does not become
  // an empty string.
  auto alert = makeAlertController(ui::AttributedString("Title"), std::nullopt, ui::AlertStyle::alert);
  ASSERT_TRUE(alert->attributedTitle().has_value());
  EXPECT_FALSE(alert->attributedMessage().has_value());
  presentOnTop(alert, false, [&] { ++completions; });
  ui.advance(1);
  EXPECT_EQ(completions, 0) << "no key window: nothing shown, no completion";
  EXPECT_EQ(alert->presentingViewController(), nullptr);

  auto root = std::make_shared<ui::ViewController>();
  auto modal = std::make_shared<ui::ViewController>();
  ui.show(root);
  // The modal covers the root, so an alert presented from the root instead of the topmost
  // controller would fail the check on its presenter.
  root->present(modal, false);
  ui.advance(1);
  presentOnTop(alert, false, [&] { ++completions; });
  ui.advance(1);
  EXPECT_EQ(alert->presentingViewController(), modal);
  // The count is 1 and not 2: the first attempt dropped its completion and did not keep it for
  // later.
  EXPECT_EQ(completions, 1);
}

TEST_F(ViewControllerHelpersTest, ADraggedViewFollowsTheFinger) {
  auto root = std::make_shared<ui::ViewController>();
  ui.show(root);
  auto bubble = std::make_shared<ui::View>(ui::Rect{100, 100, 50, 50});
  root->view()->addSubview(bubble);
  // The view takes the recognizer and the recognizer keeps the closure, so a strong capture would
  // tie the bubble into a reference cycle.
  std::weak_ptr<ui::View> weakBubble = bubble;
  auto pan = std::make_shared<ui::PanGestureRecognizer>();
  pan->addTarget([weakBubble](ui::GestureRecognizer& recognizer) {
    if (auto view = weakBubble.lock()) draggedAction(*view, static_cast<ui::PanGestureRecognizer&>(recognizer));
  });
  bubble->addGestureRecognizer(pan);

  // The bubble's frame puts its centre at (125, 125), where the finger lands. The drag goes 100
  // right and 60 down in 20 steps, so a perfect follow would end at (225, 185).
  ui::drag(ui.window, {125, 125}, {225, 185}, 20);
  ui.advance(0.1);
  // The pan starts once the finger has moved past the recognizer's slack.
  const double slack = ui::PanGestureRecognizer::hysteresis + 0.5;
  EXPECT_NEAR(bubble->center().x, 225, slack);
  EXPECT_NEAR(bubble->center().y, 185, slack);
  // Half of the 100 points must be covered whatever the slack is, so a large slack cannot let a
  // bubble that stayed put pass.
  EXPECT_GT(bubble->center().x, 125 + 50);
}

}  // namespace
}  // namespace wombat
