/*
 * Checks that the root stepper relays steps live: a subscriber sees what is emitted after it
 * subscribes, in order and without merging repeats.
 */
#include "wombat/screens_core/sdk_stepper.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/platform/runloop/main_queue.h"

namespace wombat {
namespace {

std::vector<SdkStep::Kind> kinds(const std::vector<flow::Step>& steps) {
  std::vector<SdkStep::Kind> result;
  for (const auto& step : steps) {
    // Steps that hold another type are skipped, so the result can be shorter than the input.
    if (const auto* sdk = step.as<SdkStep>()) result.push_back(sdk->kind());
  }
  return result;
}

TEST(SdkStepperTest, OpensTheChatOnEveryReadyCallForTheListenersOfThatMoment) {
  runloop::ScopedMainQueue scope;
  SdkStepper stepper;
  EXPECT_TRUE(stepper.initialStep().isNone());
  stepper.readyToEmitSteps();  // nobody listens: lost, not kept for later

  std::vector<flow::Step> seen;
  auto subscription = stepper.stepStream().subscribe([&](const flow::Step& step) { seen.push_back(step); });
  stepper.readyToEmitSteps();
  stepper.readyToEmitSteps();
  stepper.emit(SdkStep::closeChat());
  // Two ready calls after subscribing give two open steps; a replay of the earlier one would make
  // three.
  EXPECT_EQ(kinds(seen),
            (std::vector<SdkStep::Kind>{SdkStep::Kind::openChat, SdkStep::Kind::openChat, SdkStep::Kind::closeChat}));
  subscription.dispose();
}

}  // namespace
}  // namespace wombat
