/*
 * Checks how the shared animator applies, times, records and ends animations. Time comes from a
 * manual clock and completions run from the main queue, so a test starts an animation, moves the
 * clock or drains the queue, and looks at what changed. Values set in an animation block are on
 * the model when the call returns, while the record tells how the change was to be shown.
 */
#include "wombat/platform/ui/animation.h"

#include <gtest/gtest.h>

#include <chrono>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {
namespace {

using namespace std::chrono_literals;

class AnimationTest : public ::testing::Test {
 protected:
  // The animator outlives each test, so earlier records are dropped before a test counts them or
  // reads them by index.
  void SetUp() override { Animator::shared().clearRecorded(); }
  ScopedAnimationRecording recording;
  runloop::ScopedMainQueue scope;
  runloop::ManualClock& clock() { return *scope.manualClock(); }
};

// Stands outside the fixture, whose recording member would keep the finished animations this test
// expects to be forgotten.
TEST(AnimationRecordingTest, WithoutARecorderFinishedAnimationsAreForgotten) {
  runloop::ScopedMainQueue scope;
  auto& animator = Animator::shared();
  animator.clearRecorded();
  ASSERT_FALSE(animator.recordsAnimations());
  auto view = std::make_shared<View>(Rect{0, 0, 10, 10});
  bool finished = false;
  animate(
      0.3, [&] { view->setAlpha(0.5); }, [&](bool done) { finished = done; });
  EXPECT_EQ(animator.recorded().size(), 1u) << "a running animation keeps its record";
  // Each of these zero-length animations would leave a record behind if completed ones were kept.
  for (int i = 0; i < 100; ++i) animate(0, [&] { view->setAlpha(i / 100.0); });
  scope.manualClock()->advance(std::chrono::seconds(1));
  scope.queue().runPending();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(animator.recorded().empty()) << "a long-running process keeps no history";
}

TEST_F(AnimationTest, EndValuesApplyAtOnceAndTheCompletionWaitsForDelayPlusDuration) {
  auto view = View::make(Rect{0, 0, 10, 10});
  std::optional<bool> finished;
  animate(
      0.3, 0.2, {AnimationOptions::curveEaseOut},
      [&] {
        view->setAlpha(0);
        view->setFrame({5, 5, 20, 20});
      },
      [&](bool f) { finished = f; });
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->frame(), (Rect{5, 5, 20, 20}));
  scope.queue().runPending();
  // Delay and duration add up to 500 ms: at 499 ms the completion must still be waiting, and the
  // next millisecond fires it.
  clock().advance(499ms);
  EXPECT_FALSE(finished);
  clock().advance(1ms);
  EXPECT_EQ(finished, true);

  ASSERT_EQ(Animator::shared().recorded().size(), 1u);
  const auto& r = Animator::shared().recorded()[0];
  EXPECT_EQ(r.kind, AnimationKind::basic);
  EXPECT_EQ(r.duration, 0.3);
  EXPECT_EQ(r.delay, 0.2);
  EXPECT_EQ(r.options, AnimationOptions{AnimationOptions::curveEaseOut});
  EXPECT_TRUE(r.changes_(*view, AnimatedProperty::alpha));
  EXPECT_TRUE(r.changes_(*view, AnimatedProperty::frame));
  EXPECT_EQ(r.finished, true);
}

TEST_F(AnimationTest, AZeroAnimationCompletesOnTheNextTurnNotInsideTheCall) {
  bool done = false;
  animate(
      0, [] {}, [&](bool) { done = true; });
  EXPECT_FALSE(done);
  scope.queue().runPending();
  EXPECT_TRUE(done);
}

TEST_F(AnimationTest, SpringsKeyframesAndSuppressedChangesAreRecordedAsAsked) {
  auto view = View::make(Rect{0, 0, 10, 10});
  animate(0.5, 0, Spring{0.7, 0.3}, {}, [&] { view->setCenter({50, 50}); });
  animateKeyframes(1.0, 0, {}, [&] {
    addKeyframe(0, 0.5, [&] { view->setAlpha(0.5); });
    addKeyframe(0.5, 0.5, [&] { view->setAlpha(1); });
  });
  // The suppressed change reaches the model but not the record, so this animation is recorded with
  // no changes.
  animate(0.2, [&] { performWithoutAnimation([&] { view->setAlpha(0.1); }); });

  const auto& rec = Animator::shared().recorded();
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[0].spring, (Spring{0.7, 0.3}));
  ASSERT_EQ(rec[1].keyframes.size(), 2u);
  EXPECT_EQ(rec[1].keyframes[1].relativeStartTime, 0.5);
  // Each keyframe keeps its own end value, although later changes have already overwritten the
  // model's alpha.
  EXPECT_EQ(std::get<double>(rec[1].keyframes[0].changes.at(0).to), 0.5);
  EXPECT_TRUE(rec[2].changes.empty());
  EXPECT_EQ(view->alpha(), 0.1);
}

TEST_F(AnimationTest, RemovingTheLayersAnimationsEndsTheViewsRunningAnimationsUnfinished) {
  auto view = View::make(Rect{0, 0, 10, 10});
  std::optional<bool> finished;
  animate(
      1.0, [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
  view->layer()->removeAllAnimations();
  scope.queue().runPending();
  EXPECT_EQ(finished, false);
  // Goes past the original end at 1 s, to show that the old deadline does not call the completion
  // again with true.
  clock().advance(2s);
  EXPECT_EQ(finished, false);
}

TEST_F(AnimationTest, LayerAnimationsByKeyPathStayWhileRepeatingForEverAndLeaveWhenDone) {
  auto layer = Layer::create();
  LayerAnimation spin;
  spin.keyPath = "transform.rotation.z";
  spin.fromValue = 0.0;
  spin.toValue = 6.283185307179586;
  spin.duration = 1;
  spin.repeatCount = LayerAnimation::forever();
  layer->addAnimation(spin, "spin");
  LayerAnimation fade;
  fade.keyPath = "opacity";
  fade.duration = 0.25;
  layer->addAnimation(fade, "fade");
  // Ten seconds is well past the fade's 0.25 s, so its key is gone, while the spin has no end to
  // reach.
  clock().advance(10s);
  EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"spin"});
  EXPECT_EQ(layer->opacity(), 1);  // no model value changes
  // Both are still recorded, in the order they were added, though the fade has left the layer.
  ASSERT_EQ(Animator::shared().recorded().size(), 2u);
  EXPECT_EQ(Animator::shared().recorded()[0].layerAnimation->keyPath, "transform.rotation.z");
  EXPECT_TRUE(Animator::shared().recorded()[0].layerAnimation->repeatsForever());
  layer->removeAnimation("spin");
  EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(AnimationTest, AnInteractiveAnimationFollowsTheFractionAndCancelRestoresTheStart) {
  auto view = View::make(Rect{0, 0, 100, 100});
  view->setAlpha(1);
  int completions = 0;
  InteractiveAnimation driver;
  driver.capture([&] {
    animate(
        0.3,
        [&] {
          view->setFrame({100, 0, 100, 100});
          view->setAlpha(0);
        },
        [&](bool finished) {
          // Holds for a cancelled driver too: the completion gets true even though the start
          // values came back.
          EXPECT_TRUE(finished);
          ++completions;
        });
  });
  EXPECT_EQ(view->frame(), (Rect{100, 0, 100, 100}));
  // A quarter of the way from x 0 to 100 is 25, and from alpha 1 to 0 it is 0.75. The fraction is
  // exact in binary, so the checks can compare for equality.
  driver.update(0.25);
  EXPECT_EQ(view->frame(), (Rect{25, 0, 100, 100}));
  EXPECT_EQ(view->alpha(), 0.75);
  clock().advance(1s);  // an interactive animation does not end by the clock
  EXPECT_EQ(completions, 0);
  driver.cancel();
  EXPECT_EQ(view->frame(), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(view->alpha(), 1);
  EXPECT_EQ(completions, 0);  // completions run on the main queue
  scope.queue().runPending();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(Animator::shared().recorded()[0].interactive);

  InteractiveAnimation finishing;
  finishing.capture([&] { animate(0.3, [&] { view->setAlpha(0.5); }); });
  // Puts alpha at 1 - 0.1 × 0.5 = 0.95, so the 0.5 checked below has to come from `finish`.
  finishing.update(0.1);
  finishing.finish();
  EXPECT_EQ(view->alpha(), 0.5);
}

}  // namespace
}  // namespace wombat::ui
