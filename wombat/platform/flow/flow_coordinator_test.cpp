#include "wombat/platform/flow/flow_coordinator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/subjects.h"

using namespace wombat;
using namespace wombat::flow;

namespace {

enum class TestStep { openChat, messageList, dialogList, closeChat, childDone };

/// A stepper like the chat's root stepper: emits `openChat` each time a coordinator is ready.
class RootStepper final : public RelayStepper {
 public:
  void readyToEmitSteps() override { steps.accept(TestStep::openChat); }
};

/// A screen whose visibility and dismissal the test drives.
class Screen final : public Presentable {
 public:
  rx::Cell<bool> visible{true};
  rx::PublishSubject<rx::Unit> dismissal;
  rx::Observable<bool> visibility() const override { return visible.asObservable(); }
  rx::Observable<rx::Unit> dismissed() const override { return dismissal.asObservable(); }
};

/// A flow that records the steps it gets and answers from a table the test fills.
class RecordingFlow : public Flow {
 public:
  std::shared_ptr<Screen> rootScreen = std::make_shared<Screen>();
  std::vector<std::string> seen;
  std::function<FlowContributors(TestStep)> answer = [](TestStep) { return FlowContributors::none(); };

  std::shared_ptr<Presentable> root() const override { return rootScreen; }
  FlowContributors navigate(const Step& step) override {
    const auto* s = step.as<TestStep>();
    if (!s) {
      seen.push_back("other");
      return FlowContributors::none();
    }
    seen.push_back(std::to_string(static_cast<int>(*s)));
    return answer(*s);
  }
};

}  // namespace

TEST(FlowCoordinatorTest, RootStepperStepArrivesOnceCoordinatorIsReadyAndFlowReportsReadiness) {
  runloop::ScopedMainQueue scope;
  auto flow = std::make_shared<RecordingFlow>();
  auto stepper = std::make_shared<RootStepper>();
  stepper->steps.accept(TestStep::closeChat);  // before any coordinator: reaches no one

  std::shared_ptr<Presentable> readyRoot;
  Flows::whenReady(flow, [&](std::shared_ptr<Presentable> root) { readyRoot = root; }).detach();
  FlowCoordinator coordinator;
  coordinator.coordinate(flow, stepper);
  EXPECT_EQ(flow->seen, (std::vector<std::string>{"0"}));  // openChat, once
  EXPECT_TRUE(flow->isReady());
  EXPECT_EQ(readyRoot, flow->rootScreen);

  stepper->steps.accept(TestStep::messageList);
  stepper->steps.accept(std::string("not a test step"));
  EXPECT_EQ(flow->seen, (std::vector<std::string>{"0", "1", "other"}));

  // A second coordinator on the same stepper gets its own openChat; the first one, dropped, hears nothing.
  { FlowCoordinator gone; }
  auto flow2 = std::make_shared<RecordingFlow>();
  FlowCoordinator second;
  second.coordinate(flow2, stepper);
  EXPECT_EQ(flow2->seen, (std::vector<std::string>{"0"}));
  EXPECT_EQ(flow->seen.size(), 4u);  // the first flow heard that openChat too, it is still coordinated
}

TEST(FlowCoordinatorTest, ContributorStepsCountOnlyWhileDisplayedAndUntilDismissed) {
  runloop::ScopedMainQueue scope;
  auto flow = std::make_shared<RecordingFlow>();
  auto screen = std::make_shared<Screen>();
  auto screenStepper = std::make_shared<RelayStepper>();
  auto header = std::make_shared<RelayStepper>();
  flow->answer = [&](TestStep s) {
    if (s != TestStep::openChat) return FlowContributors::none();
    return FlowContributors::one(
        {screen, std::make_shared<CompositeStepper>(std::vector<std::shared_ptr<Stepper>>{screenStepper, header})});
  };
  FlowCoordinator coordinator;
  coordinator.coordinate(flow, std::make_shared<RootStepper>());

  header->steps.accept(TestStep::dialogList);
  screen->visible.accept(false);
  screenStepper->steps.accept(TestStep::messageList);  // covered: ignored
  screen->visible.accept(true);
  screenStepper->steps.accept(TestStep::messageList);
  screen->dismissal.onNext(rx::Unit{});
  header->steps.accept(TestStep::dialogList);  // dismissed: no longer heard
  EXPECT_EQ(flow->seen, (std::vector<std::string>{"0", "2", "1"}));
  EXPECT_FALSE(header->steps.hasObservers());
}

TEST(FlowCoordinatorTest, EndStopsTheFlowAndChildFlowForwardsItsStepToTheParent) {
  runloop::ScopedMainQueue scope;
  auto parent = std::make_shared<RecordingFlow>();
  auto child = std::make_shared<RecordingFlow>();
  auto childStepper = std::make_shared<RelayStepper>();
  parent->answer = [&](TestStep s) {
    if (s == TestStep::openChat) return FlowContributors::one({child, childStepper});
    if (s == TestStep::closeChat) return FlowContributors::end(TestStep::openChat);
    return FlowContributors::none();
  };
  child->answer = [&](TestStep s) {
    if (s == TestStep::closeChat) return FlowContributors::end(TestStep::childDone);
    // A step emitted during a navigation is handled after it, not inside it.
    if (s == TestStep::messageList) childStepper->steps.accept(TestStep::dialogList);
    child->seen.push_back("after navigate");
    return FlowContributors::none();
  };
  auto root = std::make_shared<RootStepper>();
  FlowCoordinator coordinator;
  bool ended = false;
  coordinator.ended().subscribe([&](rx::Unit) { ended = true; }).detach();
  coordinator.coordinate(parent, root);

  childStepper->steps.accept(TestStep::messageList);
  EXPECT_EQ(child->seen, (std::vector<std::string>{"1", "after navigate", "2", "after navigate"}));
  childStepper->steps.accept(TestStep::closeChat);
  childStepper->steps.accept(TestStep::messageList);  // the child flow ended
  EXPECT_EQ(child->seen.size(), 5u);
  EXPECT_EQ(parent->seen, (std::vector<std::string>{"0", "4"}));  // childDone forwarded

  root->steps.accept(TestStep::closeChat);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(coordinator.isCoordinating());
  root->steps.accept(TestStep::messageList);
  EXPECT_EQ(parent->seen, (std::vector<std::string>{"0", "4", "3"}));
  EXPECT_FALSE(root->steps.hasObservers());
}

TEST(FlowCoordinatorTest, ChildFlowIsVisibleAndDismissedWithItsRootAndStopsAllItsSteppersThen) {
  runloop::ScopedMainQueue scope;
  auto parent = std::make_shared<RecordingFlow>();
  auto child = std::make_shared<RecordingFlow>();
  auto childStepper = std::make_shared<RelayStepper>();
  auto childScreen = std::make_shared<Screen>();
  auto childScreenStepper = std::make_shared<RelayStepper>();
  parent->answer = [&](TestStep s) {
    if (s == TestStep::openChat) return FlowContributors::one({child, childStepper});
    return FlowContributors::none();
  };
  child->answer = [&](TestStep s) {
    if (s == TestStep::messageList) return FlowContributors::one({childScreen, childScreenStepper});
    return FlowContributors::none();
  };
  auto root = std::make_shared<RootStepper>();
  FlowCoordinator coordinator;
  coordinator.coordinate(parent, root);

  // The child flow's visibility is its root screen's.
  std::vector<bool> seenVisibility;
  auto watch = child->visibility().subscribe([&](bool v) { seenVisibility.push_back(v); });
  child->rootScreen->visible.accept(false);
  EXPECT_EQ(seenVisibility, (std::vector<bool>{true, false}));
  watch.dispose();

  childStepper->steps.accept(TestStep::messageList);
  childScreenStepper->steps.accept(TestStep::dialogList);
  EXPECT_EQ(child->seen, (std::vector<std::string>{"1", "2"}));

  // Dismissing the child's root ends every subscription of the child flow, not the parent's.
  child->rootScreen->dismissal.onNext(rx::Unit{});
  EXPECT_FALSE(childStepper->steps.hasObservers());
  EXPECT_FALSE(childScreenStepper->steps.hasObservers());
  childScreenStepper->steps.accept(TestStep::dialogList);
  EXPECT_EQ(child->seen.size(), 2u);
  root->steps.accept(TestStep::messageList);
  EXPECT_EQ(parent->seen, (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(coordinator.isCoordinating());

  // The top flow's own dismissal stops the coordinator without sending `ended`.
  bool ended = false;
  coordinator.ended().subscribe([&](rx::Unit) { ended = true; }).detach();
  parent->rootScreen->dismissal.onNext(rx::Unit{});
  EXPECT_FALSE(coordinator.isCoordinating());
  EXPECT_FALSE(root->steps.hasObservers());
  EXPECT_FALSE(ended);
}

TEST(FlowCoordinatorTest, StepsComingDuringNavigateRunAfterTheContributorsAreHeard) {
  runloop::ScopedMainQueue scope;
  auto flow = std::make_shared<RecordingFlow>();
  auto root = std::make_shared<RootStepper>();
  // A screen presenter that emits as soon as it is heard, like a screen that appears at once.
  class EagerStepper final : public RelayStepper {
   public:
    void readyToEmitSteps() override { steps.accept(TestStep::dialogList); }
  };
  auto screen = std::make_shared<Screen>();
  auto eager = std::make_shared<EagerStepper>();
  bool eagerHeardDuringMessageList = false;
  flow->answer = [&](TestStep s) {
    if (s == TestStep::openChat) {
      root->steps.accept(TestStep::messageList);  // waits for this navigation and its contributors
      flow->seen.push_back("openChat returns");
      return FlowContributors::one({screen, eager});
    }
    if (s == TestStep::messageList) eagerHeardDuringMessageList = eager->steps.hasObservers();
    return FlowContributors::none();
  };
  bool eagerHeardWhenReady = false;
  Flows::whenReady(flow, [&](std::shared_ptr<Presentable>) {
    eagerHeardWhenReady = eager->steps.hasObservers();
  }).detach();
  FlowCoordinator coordinator;
  coordinator.coordinate(flow, root);
  // Both steps run after the contributors are heard. The root's step was sent while the root's
  // own delivery was under way, so the stream hands it on when that delivery ends: after the
  // step the new screen sent as it was heard.
  EXPECT_EQ(flow->seen, (std::vector<std::string>{"0", "openChat returns", "2", "1"}));
  EXPECT_TRUE(eagerHeardDuringMessageList);
  EXPECT_TRUE(eagerHeardWhenReady);
}

TEST(FlowCoordinatorTest, FlowThatDropsItsCoordinatorAndEndsInsideNavigateOutlivesTheCall) {
  runloop::ScopedMainQueue scope;
  // Like the chat flow's close step: navigate makes the runtime drop the coordinator (the flow's
  // last owner) and then answers with the end of the flow.
  struct ClosingFlow final : RecordingFlow {
    std::function<void()> onClose;
    bool* destroyed = nullptr;
    ~ClosingFlow() override { *destroyed = true; }
  };
  bool destroyed = false;
  auto coordinator = std::make_unique<FlowCoordinator>();
  auto root = std::make_shared<RootStepper>();
  auto screenStepper = std::make_shared<RelayStepper>();
  {
    auto flow = std::make_shared<ClosingFlow>();
    flow->destroyed = &destroyed;
    ClosingFlow* raw = flow.get();
    bool destroyedDuringNavigate = true;
    flow->answer = [raw, &coordinator, &destroyed, &destroyedDuringNavigate, &screenStepper](TestStep s) {
      if (s == TestStep::openChat) return FlowContributors::one({raw->rootScreen, screenStepper});
      if (s != TestStep::closeChat) return FlowContributors::none();
      coordinator.reset();
      destroyedDuringNavigate = destroyed;
      raw->seen.push_back("still here");
      return FlowContributors::end(TestStep::openChat);
    };
    coordinator->coordinate(flow, root);
    flow.reset();
    screenStepper->steps.accept(TestStep::closeChat);
    EXPECT_FALSE(destroyedDuringNavigate);
  }
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(root->steps.hasObservers());
  EXPECT_FALSE(screenStepper->steps.hasObservers());
  root->steps.accept(TestStep::closeChat);  // nothing hears it, nothing crashes
}
