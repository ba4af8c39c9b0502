/*
 * Checks what is shown while animations run, from interpolated values through the area to redraw
 * to rendered pixels. Each test starts animations on the shared animator and asks for the
 * presentation at the time of a manual clock. The model holds the end values from the start, so a
 * value on the way can come only from the presentation. The tests let their animations run out,
 * because the animator outlives the fixture.
 */
#include "wombat/platform/ui/animation_presentation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// A 200 × 100 window with a 20 × 20 box at (10, 10) inside a panel at (50, 0).
class PresentationTest : public ::testing::Test {
 protected:
  // Declared first, so the queue and its clock exist before the views and are destroyed after
  // them.
  runloop::ScopedMainQueue scope;
  std::shared_ptr<Window> window = View::make<Window>(Rect{0, 0, 200, 100});
  std::shared_ptr<View> panel = View::make(Rect{50, 0, 150, 100});
  std::shared_ptr<View> box = View::make(Rect{10, 10, 20, 20});

  void SetUp() override {
    window->setBackgroundColor(Color::white());
    box->setBackgroundColor(Color::rgb255(255, 0, 0));
    panel->addSubview(box);
    window->addSubview(panel);
  }
  runloop::TimePoint now() { return scope.queue().clock().now(); }
  // Moves the clock before draining the queue, so completions due by the new time have run when
  // this returns.
  void advance(double seconds) {
    scope.manualClock()->advance(std::chrono::duration_cast<runloop::Duration>(std::chrono::duration<double>(seconds)));
    scope.queue().runPending();
  }
  // The box's presentation at `now`, if it is animated.
  std::optional<LayerPresentation> boxShown() {
    const auto shown = layerPresentations(Animator::shared().presentationAt(now()));
    auto it = shown.find(box->layer().get());
    if (it == shown.end()) return std::nullopt;
    return it->second;
  }
};

TEST_F(PresentationTest, RunningAnimationsShowTheirValuesAlongTheirCurve) {
  struct Case {
    std::string name;
    std::function<void(View& box)> start;
    double at;  // seconds after the start
    double opacity;
    Point position;
  };
  // The box's model centre is (20, 20); the moves below take it to (120, 20).
  const auto fade = [](AnimationOptions options, double delay) {
    return [=](View& box) {
      // Set outside the animation, so the fade starts from 0 rather than from the 1 the loop below
      // sets.
      box.setAlpha(0);
      animate(1, delay, options, [&box] { box.setAlpha(1); });
    };
  };
  const auto move = [](View& box) {
    animate(1, 0, AnimationOptions::curveLinear, [&box] { box.setCenter({120, 20}); });
  };
  const std::vector<Case> cases = {
      {"linear, a quarter in", fade(AnimationOptions::curveLinear, 0), 0.25, 0.25, {20, 20}},
      {"ease in and out, a quarter in", fade(AnimationOptions::curveEaseInOut, 0), 0.25, 0.125, {20, 20}},
      {"ease in and out, half way", fade(AnimationOptions::curveEaseInOut, 0), 0.5, 0.5, {20, 20}},
      {"ease in, half way", fade(AnimationOptions::curveEaseIn, 0), 0.5, 0.25, {20, 20}},
      {"ease out, half way", fade(AnimationOptions::curveEaseOut, 0), 0.5, 0.75, {20, 20}},
      {"still in its delay", fade(AnimationOptions::curveLinear, 0.5), 0.25, 0, {20, 20}},
      {"after its delay", fade(AnimationOptions::curveLinear, 0.5), 1, 0.5, {20, 20}},
      {"a move, 40% in", move, 0.4, 1, {60, 20}},
      {"a frame change, half way",
       [](View& box) { animate(1, 0, AnimationOptions::curveLinear, [&box] {
                         // This frame's centre is (110 + 20 / 2, 10 + 20 / 2) = (120, 20), so half
                         // way from x 20 the position is at 70.
                         box.setFrame(Rect{110, 10, 20, 20});
                       }); },
       0.5,
       1,
       {70, 20}},
      {"keyframes, in the first",
       [](View& box) {
         animateKeyframes(1, 0, {}, [&box] {
           addKeyframe(0, 0.5, [&box] { box.setCenter({120, 20}); });
           addKeyframe(0.5, 0.5, [&box] { box.setCenter({120, 80}); });
         });
       },
       0.25,
       1,
       {70, 20}},
      {"keyframes, in the second",
       [](View& box) {
         animateKeyframes(1, 0, {}, [&box] {
           addKeyframe(0, 0.5, [&box] { box.setCenter({120, 20}); });
           // The second keyframe runs from 0.5 to 1, so 0.75 is half way from y 20 to y 80, which
           // gives 50.
           addKeyframe(0.5, 0.5, [&box] { box.setCenter({120, 80}); });
         });
       },
       0.75,
       1,
       {120, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box->setAlpha(1);
    box->setFrame(Rect{10, 10, 20, 20});
    c.start(*box);
    advance(c.at);
    const auto shown = boxShown();
    // An entry is needed even during a delay, when the start value 0 shows while the model's alpha
    // is already 1.
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->opacity, c.opacity, 1e-6);
    EXPECT_NEAR(shown->position.x, c.position.x, 1e-6);
    EXPECT_NEAR(shown->position.y, c.position.y, 1e-6);
    // Longer than the longest case, which has 0.5 of delay plus 1 of duration.
    advance(2);
    EXPECT_FALSE(boxShown()) << "a completed animation shows the model";
  }
}

TEST_F(PresentationTest, TheAreaToRedrawCoversTheWholeWayInWindowCoordinates) {
  // The model jumps to the end at once, so the start of the way has to come from the change's
  // `from` value.
  animate(1, [&] { box->setCenter({120, 20}); });
  const auto areas = animatedAreas(Animator::shared().presentationAt(now()));
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].first, window);
  // From (60, 10, 20, 20) to (160, 10, 20, 20) in the window, with 12 points of room around.
  EXPECT_EQ(areas[0].second, (Rect{48, -2, 144, 44}));
  advance(2);
}

TEST_F(PresentationTest, TheRendererDrawsAnAnimatedLayerWhereItIsShown) {
  animate(1, 0, AnimationOptions::curveLinear, [&] { box->setCenter({120, 20}); });
  advance(0.5);
  const LayerPresentations shown = layerPresentations(Animator::shared().presentationAt(now()));
  RenderOptions options;
  // The options hold a pointer, so `shown` must live until the last render call.
  options.presentations = &shown;
  // In the window the model's box spans x 160 to 180 and the half-way box 110 to 130 (panel at 50,
  // centre at 70), so 165 and 115 each lie in just one of them.
  for (const auto& [name, picture, redAt, whiteAt] : std::vector<std::tuple<std::string, Image, int, int>>{
           {"the model", render(*window), 165, 115}, {"half way", render(*window, options), 115, 165}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(picture.bitmap);
    // Channel 1 is 0 in the red box and 255 in the white background, which tells them apart.
    EXPECT_EQ(picture.bitmap->pixel(redAt, 20)[1], 0) << "the box is drawn here";
    EXPECT_EQ(picture.bitmap->pixel(whiteAt, 20)[1], 255) << "and not here";
  }
  advance(2);
}

}  // namespace
}  // namespace wombat::ui
