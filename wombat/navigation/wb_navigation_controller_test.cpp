#include "wombat/navigation/wb_navigation_controller.h"

#include <gtest/gtest.h>

#include "wombat/navigation/chat_ui_window.h"
#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/start_controller.h"
#include "wombat/navigation/transition_coordinators.h"
#include "wombat/navigation/wb_change_navigation_bar_protocol.h"
#include "wombat/navigation/wb_navigation_bar.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/screens_core/sdk_step.h"

using namespace wombat;
using namespace wombat::ui;

namespace {

class TitledScreen : public ViewController, public WBChangeNavigationBarProtocol {
 public:
  std::shared_ptr<View> makeLeftView() override { return nullptr; }
  std::shared_ptr<View> makeRightView() override { return nullptr; }
  std::shared_ptr<View> makeCenterView() override {
    auto v = std::make_shared<View>(Rect{0, 0, 271, 52});
    centers.push_back(v);
    return v;
  }
  std::vector<std::shared_ptr<View>> centers;
};

/// A chat navigation controller on screen with the from-left coordinator and a header bar whose
/// centre slot shows the first screen's title view. A left-edge pan emits the dialog-list step,
/// which the fixture answers as the flow does, with an animated push of `pushed`.
struct SwipeFixture {
  navtest::ChromeFixture ui;
  std::shared_ptr<TitledScreen> first = std::make_shared<TitledScreen>();
  std::shared_ptr<TitledScreen> pushed = std::make_shared<TitledScreen>();
  std::shared_ptr<WBNavigationController> navigation = WBNavigationController::make(first, &ui.reachability);
  std::shared_ptr<FromLeftTransitionCoordinator> coordinator = std::make_shared<FromLeftTransitionCoordinator>();
  std::shared_ptr<WBNavigationBar> bar = WBNavigationBar::make();
  std::vector<SdkStep::Kind> steps;
  rx::DisposeBag bag;

  SwipeFixture() {
    navigation->setCoordinator(coordinator);
    navigation->presenter->setNavigationBar(bar);
    bar->centerView()->addSubview(first->makeCenterView());
    navigation->initLeftSwipe(WBSwipeAction::step(SdkStep::dialogList()));
    navigation->steps
        .subscribe([this](const flow::Step& step) {
          if (const auto* s = step.as<SdkStep>()) steps.push_back(s->kind());
          navigation->pushViewController(pushed, true);
        })
        .disposed(bag);
    ui.show(navigation);
  }
  double width() const { return ui.window->bounds().width; }
  /// Drags from the left edge over `fraction` of the width, in steps, ending with `end`.
  void dragFromLeft(double fraction, bool cancel = false) {
    TouchSequence touch(ui.window, {{0, 400}});
    for (int i = 1; i <= 4; ++i) touch.move({{width() * fraction * i / 4, 400}});
    if (cancel) {
      touch.cancel();
    } else {
      touch.end();
    }
  }
};

}  // namespace

TEST(WBNavigationControllerTest, LeftEdgeSwipeCompletesOnlyPastHalfTheWidth) {
  struct Case {
    double fraction;
    bool cancel;
    bool completes;
  };
  for (const auto& c : {Case{0.5, false, false}, Case{0.51, false, true}, Case{0.5, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.fraction << (c.cancel ? " cancelled" : ""));
    SwipeFixture f;
    const auto firstTitle = f.first->centers.front();
    f.dragFromLeft(c.fraction, c.cancel);
    EXPECT_EQ(f.steps, std::vector<SdkStep::Kind>{SdkStep::Kind::dialogList});
    EXPECT_EQ(f.coordinator->interactionController(), nullptr);
    f.ui.advance(NavigationController::hideShowBarDuration);
    EXPECT_FALSE(f.navigation->isTransitioning());
    if (c.completes) {
      EXPECT_EQ(f.navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{f.first, f.pushed}));
      EXPECT_EQ(f.bar->centerView()->subviews(), std::vector<std::shared_ptr<View>>{f.pushed->centers.front()});
      EXPECT_EQ(f.pushed->view()->frame(), f.navigation->containerView()->bounds());
    } else {
      // Rolled back: the first screen in place, its title in the header, the new title gone.
      EXPECT_EQ(f.navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{f.first});
      EXPECT_EQ(f.bar->centerView()->subviews(), std::vector<std::shared_ptr<View>>{firstTitle});
      EXPECT_EQ(f.first->view()->frame(), f.navigation->containerView()->bounds());
      EXPECT_EQ(f.first->view()->alpha(), 1);
      EXPECT_EQ(f.first->appearanceState(), AppearanceState::appeared);
      EXPECT_EQ(f.pushed->view()->superview(), nullptr);
    }
  }
}

TEST(WBNavigationControllerTest, HalfwayPanFollowsTheFinger) {
  SwipeFixture f;
  TouchSequence touch(f.ui.window, {{0, 400}});
  touch.move({{f.width() * 0.25, 400}});
  auto interaction = f.coordinator->interactionController();
  ASSERT_NE(interaction, nullptr);
  touch.move({{f.width() * 0.5, 400}});
  EXPECT_DOUBLE_EQ(interaction->percentComplete(), 0.5);
  // Entering from the left: halfway in, the new screen is half a width to the left.
  EXPECT_DOUBLE_EQ(f.pushed->view()->frame().x, -f.width() / 2);
  touch.cancel();
}

TEST(WBNavigationControllerTest, RightEdgePopAndEdgesWithoutAction) {
  SwipeFixture f;
  f.navigation->initLeftSwipe(std::nullopt);
  f.navigation->initRightSwipe(WBSwipeAction::pop());
  // A pop of the only screen changes nothing, and the pan still clears its interaction controller.
  drag(f.ui.window, {f.width() - 1, 400}, {10, 400});
  f.ui.advance(1);
  EXPECT_EQ(f.navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{f.first});
  EXPECT_EQ(f.coordinator->interactionController(), nullptr);
  // Without a left action the left edge does nothing.
  drag(f.ui.window, {1, 400}, {300, 400});
  f.ui.advance(1);
  EXPECT_TRUE(f.steps.empty());

  f.navigation->pushViewController(f.pushed, false);
  drag(f.ui.window, {f.width() - 1, 400}, {f.width() * 0.3, 400});
  f.ui.advance(NavigationController::hideShowBarDuration);
  EXPECT_EQ(f.navigation->viewControllers(), std::vector<std::shared_ptr<ViewController>>{f.first});
}

TEST(WBNavigationControllerTest, NavigationViewLayoutAndLookups) {
  SwipeFixture f;
  f.ui.window->setSafeAreaInsets({44, 0, 34, 0});
  auto layout = [&] {
    f.navigation->view()->setNeedsLayout();
    f.navigation->view()->layoutIfNeeded();
  };
  layout();
  EXPECT_EQ(f.navigation->navigationView->frame(), (Rect{0, 44, 375, 812 - 44}));
  f.navigation->isCalulateSafeArea = false;
  layout();
  EXPECT_EQ(f.navigation->navigationView->frame(), (Rect{0, 0, 375, 812}));
  // The system bar is off screen, the view white.
  EXPECT_EQ(f.navigation->navigationBar()->superview(), nullptr);
  EXPECT_EQ(f.navigation->view()->backgroundColor(), ui::Color::white());

  EXPECT_EQ(getWBNavigationBar(*f.navigation), f.bar);
  EXPECT_EQ(getNavigationController(*f.first), f.navigation);
  auto plain = std::make_shared<NavigationController>();
  auto screen = std::make_shared<ViewController>();
  plain->pushViewController(screen, false);
  EXPECT_EQ(getNavigationController(*screen), nullptr);
  EXPECT_EQ(getWBNavigationBar(*plain), nullptr);
  auto noBar = WBNavigationController::make(nullptr, &f.ui.reachability);
  EXPECT_EQ(getWBNavigationBar(*noBar), nullptr);

  // The runtime sees the stack's screens; a screen that does not say what it is counts as other.
  auto stack = f.navigation->stack();
  ASSERT_EQ(stack.size(), 1u);
  EXPECT_EQ(stack[0]->kind(), ChatScreenKind::other);
}

TEST(WBNavigationControllerTest, RuntimeFindsTheStackThroughTheChatWindowsRoot) {
  navtest::ChromeFixture ui;
  auto start = std::make_shared<StartController>();
  auto navigation = WBNavigationController::make(start, &ui.reachability);
  auto window = ChatUIWindow::make();
  std::shared_ptr<ChatWindow> chatWindow = window;
  // The flow hands its root over as a presentable; the runtime reads it back as the chat's stack.
  chatWindow->setRootViewController(std::static_pointer_cast<ViewController>(navigation));
  chatWindow->makeKeyAndVisible();
  auto stack = std::dynamic_pointer_cast<ChatNavigation>(chatWindow->rootViewController());
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->stack().size(), 1u);
  EXPECT_EQ(stack->stack().back(), std::static_pointer_cast<ChatScreen>(start));
  // Both presentable faces report the controller's own visibility.
  bool visible = false;
  rx::DisposeBag bag;
  std::static_pointer_cast<ChatNavigation>(navigation)
      ->visibility()
      .subscribe([&](bool v) { visible = v; })
      .disposed(bag);
  EXPECT_TRUE(visible);
  window->setHidden(true);
  EXPECT_FALSE(visible);
}
