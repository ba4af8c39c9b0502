#include <gtest/gtest.h>

#include "wombat/platform/flow/flow_coordinator.h"
#include "wombat/platform/ui/navigation_controller.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;

namespace {

enum class Go { openScreen, coverIt, fromScreen };

/// A flow over a navigation controller: pushes a screen whose presenter's steps it listens to.
class ScreenFlow final : public flow::Flow {
 public:
  std::shared_ptr<NavigationController> nav = std::make_shared<NavigationController>();
  std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
  std::shared_ptr<flow::RelayStepper> presenter = std::make_shared<flow::RelayStepper>();
  int fromScreen = 0;

  std::shared_ptr<flow::Presentable> root() const override { return nav; }
  flow::FlowContributors navigate(const flow::Step& step) override {
    const auto* go = step.as<Go>();
    if (!go) return flow::FlowContributors::none();
    switch (*go) {
      case Go::openScreen:
        nav->pushViewController(screen, false);
        return flow::FlowContributors::one({screen, presenter});
      case Go::coverIt:
        nav->pushViewController(std::make_shared<ViewController>(), true);
        return flow::FlowContributors::none();
      case Go::fromScreen:
        ++fromScreen;
        return flow::FlowContributors::none();
    }
    return flow::FlowContributors::none();
  }
};

}  // namespace

TEST(ViewControllerFlowTest, ScreenStepsCountWhileItIsShownAndStopWhenItIsPopped) {
  uitest::UiFixture ui;
  auto flow = std::make_shared<ScreenFlow>();
  flow->nav->setViewControllers({std::make_shared<ViewController>()});
  ui.show(flow->nav);
  auto root = std::make_shared<flow::RelayStepper>();
  flow::FlowCoordinator coordinator;
  coordinator.coordinate(flow, root);

  root->steps.accept(Go::openScreen);
  flow->presenter->steps.accept(Go::fromScreen);
  EXPECT_EQ(flow->fromScreen, 1);

  // Covered by a pushed screen: visible until its viewDidDisappear, then its steps are dropped.
  root->steps.accept(Go::coverIt);
  flow->presenter->steps.accept(Go::fromScreen);
  EXPECT_EQ(flow->fromScreen, 2);
  ui.advance(NavigationController::defaultTransitionDuration);
  flow->presenter->steps.accept(Go::fromScreen);
  EXPECT_EQ(flow->fromScreen, 2);

  // Back on top it is heard again.
  flow->nav->popViewController(false);
  flow->presenter->steps.accept(Go::fromScreen);
  EXPECT_EQ(flow->fromScreen, 3);

  // Popped: dismissed, so its presenter is no longer heard at all.
  flow->nav->popViewController(false);
  EXPECT_FALSE(flow->presenter->steps.hasObservers());
  EXPECT_TRUE(coordinator.isCoordinating());
}
