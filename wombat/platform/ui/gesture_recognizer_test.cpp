/*
 * Drives tap, pan and screen-edge recognisers with simulated touches and checks the states their
 * targets see. Each test attaches a recogniser to the fixture's full-window view, sends touches
 * through the window and compares the recorded states with the expected sequence. Later steps of a
 * test often build on the states and recognisers left by earlier ones, so their order matters.
 */
#include "wombat/platform/ui/gesture_recognizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/platform/ui/tap_gesture_recognizer.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// The view fills the window, so a point in the window has the same coordinates in the view. The
// window list is shared between tests and is therefore reset both before and after each one.
class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowList::shared().reset();
    window = std::make_shared<Window>(Rect{0, 0, 375, 812});
    view = View::make(Rect{0, 0, 375, 812});
    window->addSubview(view);
    window->makeKeyAndVisible();
  }
  void TearDown() override { WindowList::shared().reset(); }
  runloop::ScopedMainQueue scope;
  std::shared_ptr<Window> window;
  std::shared_ptr<View> view;
};

// Records the states a recogniser reports.
std::vector<GestureState>* recordStates(GestureRecognizer& r, std::vector<GestureState>* into) {
  // The target keeps the raw pointer, so the vector must exist whenever the recogniser can still
  // report.
  r.addTarget([into](GestureRecognizer& g) { into->push_back(g.state()); });
  return into;
}

TEST_F(GestureTest, TapsRecogniseOnLiftAndFailWhenTheFingerWanders) {
  std::vector<GestureState> states;
  auto tapRecognizer = std::make_shared<TapGestureRecognizer>();
  recordStates(*tapRecognizer, &states);
  view->addGestureRecognizer(tapRecognizer);
  tap(window, {100, 100});
  EXPECT_EQ(states, std::vector<GestureState>{GestureState::ended});
  // The finger travels 30 points, too far for a tap. The failure is not reported, so the count
  // stays at the one tap from before.
  drag(window, {100, 100}, {130, 100}, 3);
  EXPECT_EQ(states.size(), 1u);
  // Two fingers do not satisfy a recogniser left at its default settings.
  multiTap(window, {{10, 10}, {50, 50}});
  EXPECT_EQ(states.size(), 1u);

  auto doubleTap = std::make_shared<TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  std::vector<GestureState> doubles;
  recordStates(*doubleTap, &doubles);
  view->addGestureRecognizer(doubleTap);
  // Two taps make one report, not one for each tap.
  tap(window, {100, 100}, 2);
  EXPECT_EQ(doubles, std::vector<GestureState>{GestureState::ended});
}

TEST_F(GestureTest, PanReportsBeganChangedEndedWithTranslationAndVelocity) {
  std::vector<GestureState> states;
  std::vector<Point> translations;
  auto pan = std::make_shared<PanGestureRecognizer>();
  pan->addTarget([&](GestureRecognizer& g) {
    states.push_back(g.state());
    // The cast holds because this target is added to the pan alone.
    translations.push_back(static_cast<PanGestureRecognizer&>(g).translation(view.get()));
  });
  view->addGestureRecognizer(pan);
  drag(window, {100, 100}, {100, 160}, 6);  // 10 points a step
  // Six steps and a lift make seven reports: the first step begins the pan, the other five change
  // it and the lift ends it.
  EXPECT_EQ(states, (std::vector<GestureState>{GestureState::began, GestureState::changed, GestureState::changed,
                                               GestureState::changed, GestureState::changed, GestureState::changed,
                                               GestureState::ended}));
  // The 10 points that made the pan begin count in its translation, which therefore runs from 10
  // to 60.
  EXPECT_EQ(translations.front(), (Point{0, 10}));
  EXPECT_EQ(translations.back(), (Point{0, 60}));

  // Velocity from the frame time of the driver; setTranslation re-bases the translation.
  TouchSequence touch(window, {{0, 0}});
  touch.move({{0, 20}});
  touch.move({{0, 30}});
  // Only the latest step counts: 10 points in one frame. An average over both steps would give 15
  // points a frame.
  EXPECT_NEAR(pan->velocity(view.get()).y, 10 / TouchSequence::frameTime, 1e-6);
  pan->setTranslation({0, 0}, view.get());
  touch.move({{0, 35}});
  // Counted from y 30, where the translation was set to zero, and not from the start of the touch:
  // 35 - 30 = 5.
  EXPECT_EQ(pan->translation(view.get()), (Point{0, 5}));
  touch.cancel();
  EXPECT_EQ(pan->state(), GestureState::possible);  // reset after its touches went away
  EXPECT_EQ(states.back(), GestureState::cancelled);
}

TEST_F(GestureTest, AScreenEdgePanBeginsOnlyNearItsEdge) {
  auto edge = std::make_shared<ScreenEdgePanGestureRecognizer>();
  edge->setEdges({RectEdge::left});
  std::vector<GestureState> states;
  recordStates(*edge, &states);
  view->addGestureRecognizer(edge);
  // Starts 100 points from the left edge, so the same rightward movement reports nothing.
  drag(window, {100, 300}, {200, 300}, 5);
  EXPECT_TRUE(states.empty());
  // Starts 15 points from the edge, which is near enough.
  drag(window, {15, 300}, {200, 300}, 5);
  EXPECT_EQ(states.front(), GestureState::began);
  EXPECT_EQ(states.back(), GestureState::ended);
}

TEST_F(GestureTest, ARecognisedGestureCancelsTheViewsTouches) {
  auto button = std::make_shared<Button>(Rect{0, 0, 200, 200});
  view->addSubview(button);
  std::vector<std::string> events;
  button->addTarget(ControlEvents::touchDown, [&](Control&, const Event*) { events.push_back("down"); });
  button->addTarget(ControlEvents::touchCancel, [&](Control&, const Event*) { events.push_back("cancel"); });
  button->addTarget(ControlEvents::touchUpInside, [&](Control&, const Event*) { events.push_back("up"); });
  auto pan = std::make_shared<PanGestureRecognizer>();
  view->addGestureRecognizer(pan);
  // The button gets the touch first, then loses it once the pan begins, so the lift never arrives
  // as touchUpInside.
  drag(window, {50, 50}, {50, 150}, 5);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));

  events.clear();
  pan->setCancelsTouchesInView(false);
  drag(window, {50, 50}, {50, 60}, 1);  // the pan begins at exactly 10 points
  tap(window, {50, 50});
  // With the pan still attached, a tap again reaches the button to its end.
  EXPECT_EQ(events.back(), "up");

  // A recogniser belongs to one view: adding it elsewhere moves it.
  auto other = View::make();
  other->addGestureRecognizer(pan);
  // Adding the recogniser to the other view is enough; the old view lets go of it without a call
  // to remove it.
  EXPECT_EQ(pan->view(), other);
  EXPECT_TRUE(view->gestureRecognizers().empty());
}

}  // namespace
}  // namespace wombat::ui
