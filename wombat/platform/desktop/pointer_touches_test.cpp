/*
 * Drives `PointerTouches` with presses, moves, releases and cancels, and checks who owns each
 * press and which touches reach the views. The fixture puts a chat window over the lower part of a
 * `PassThroughWindow`, and both are hit-tested at screen points. The `TouchLog` views write into
 * one shared log, so the tests can compare order as well as content. Times are plain arguments, so
 * tap counting needs no real waiting. The wheel test uses the same windows but calls the free
 * function `scrollViewsAt`.
 */
#include "wombat/platform/desktop/pointer_touches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wombat/platform/desktop/host_root_controller.h"
#include "wombat/platform/desktop/pass_through_window.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat::desktop {
namespace {

using ui::Point;
using ui::Rect;

// A view that logs the touches that reach it as "<name>.<phase>#<tap count>@x,y".
class TouchLog : public ui::View {
 public:
  // `log` is borrowed and must outlive the view. Several views may share it, which keeps the order
  // of touches across views.
  TouchLog(std::string name, std::vector<std::string>* log, const Rect& frame)
      : View(frame), name_(std::move(name)), log_(log) {}
  void touchesBegan(const ui::TouchSet& t, const ui::Event&) override { record("began", t); }
  void touchesMoved(const ui::TouchSet& t, const ui::Event&) override { record("moved", t); }
  void touchesEnded(const ui::TouchSet& t, const ui::Event&) override { record("ended", t); }
  void touchesCancelled(const ui::TouchSet& t, const ui::Event&) override { record("cancelled", t); }

 private:
  void record(const std::string& what, const ui::TouchSet& t) {
    // Only the set's first touch is logged, in this view's own coordinates. The field starts at
    // (10, 10) in a window at (0, 400), so a press at screen (20, 420) logs as 10,10.
    const Point p = t.front()->location(this);
    log_->push_back(name_ + "." + what + "#" + std::to_string(t.front()->tapCount()) + "@" +
                    std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
  }
  std::string name_;
  std::vector<std::string>* log_;
};

// A stand-in for a live page: the predicate below recognises it.
class FakePage : public ui::View {
 public:
  using View::View;
};
// Handed to `press` and `scrollViewsAt` to decide what counts as a page, so these tests need no
// web engine.
bool isFakePage(const ui::View& view) { return dynamic_cast<const FakePage*>(&view) != nullptr; }

class PointerTouchesTest : public ::testing::Test {
 protected:
  PointerTouchesTest() {
    // The host's layer lies at the bottom; the library's window on top covers the lower half only.
    host = std::make_shared<PassThroughWindow>(Rect{0, 0, 375, 812});
    host->setHidden(false);
    // On the screen the button spans y 740 to 800, inside the chat window's 400 to 812. It can be
    // pressed only once the chat window is hidden.
    button = std::make_shared<TouchLog>("button", &log, Rect{300, 740, 60, 60});
    host->addSubview(button);
    chat = std::make_shared<ui::Window>(Rect{0, 400, 375, 412});
    field = std::make_shared<TouchLog>("field", &log, Rect{10, 10, 200, 50});
    page = std::make_shared<FakePage>(Rect{0, 100, 375, 200});
    chat->addSubview(field);
    chat->addSubview(page);
    chat->makeKeyAndVisible();
  }
  // This body runs before the members are destroyed, so the window is hidden while the UI fixture
  // still exists.
  ~PointerTouchesTest() override { chat->setHidden(true); }

  // Members are destroyed in reverse order: the fixture declared first outlives the windows, and
  // the log outlives the views that point to it.
  ui::uitest::UiFixture ui;
  std::vector<std::string> log;
  std::shared_ptr<PassThroughWindow> host;
  std::shared_ptr<TouchLog> button;
  std::shared_ptr<ui::Window> chat;
  std::shared_ptr<TouchLog> field;
  std::shared_ptr<FakePage> page;
  PointerTouches touches;
};

TEST_F(PointerTouchesTest, APressGoesToWhoeverTheWindowsHitTestingNames) {
  struct Case {
    Point point;
    PointerOwner owner;
    const char* logged;
  };
  // On the screen the field covers (10, 410) to (210, 460) and the page covers y 500 to 700. The
  // last point misses both but is still inside the chat window.
  const Case cases[] = {
      {{100, 100}, PointerOwner::host, ""},                     // beside the button: the host's widgets
      {{310, 750}, PointerOwner::views, ""},                    // the button lies under the chat window
      {{20, 420}, PointerOwner::views, "field.began#1@10,10"},  // in the chat window's text field
      {{50, 550}, PointerOwner::page, ""},                      // on the live page: its own widget takes it
      {{300, 800}, PointerOwner::views, ""},                    // the chat window's empty part still claims it
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(touches.press(0, c.point, 1, &isFakePage), c.owner) << c.point.x << "," << c.point.y;
    // The log is read before the release, which would add an entry of its own. The clear at the
    // top of the loop drops what the previous round's release logged.
    EXPECT_EQ(log.empty() ? "" : log.front(), c.logged) << c.point.x << "," << c.point.y;
    touches.release(0, c.point, 1.1);
  }
  chat->setHidden(true);
  log.clear();
  EXPECT_EQ(touches.press(0, {310, 750}, 2), PointerOwner::views) << "the host layer's button answers now";
  // The button starts at (300, 740), so the press at (310, 750) is at 10,10 in it.
  EXPECT_EQ(log, std::vector<std::string>{"button.began#1@10,10"});
}

// The host's window has a root controller to present over (pop-up cards): the root's view passes
// every press through to the host's widgets, and what it presents takes them.
TEST_F(PointerTouchesTest, TheHostRootPassesPressesOnAndWhatItPresentsTakesThem) {
  // With the chat window out of the way, (310, 750) is no longer covered and the host window alone
  // decides both points.
  chat->setHidden(true);
  auto root = std::make_shared<HostRootController>();
  ui::setRootViewController(*host, root);
  host->makeKeyAndVisible();
  const Point beside{100, 100}, onButton{310, 750};
  EXPECT_EQ(touches.press(0, beside, 1), PointerOwner::host) << "the root's view is no obstacle";
  touches.release(0, beside, 1.1);
  EXPECT_EQ(touches.press(0, onButton, 2), PointerOwner::views) << "the button above the root answers";
  touches.release(0, onButton, 2.1);

  auto card = std::make_shared<ui::ViewController>();
  root->present(card, false);
  ui.advance(1);
  ASSERT_EQ(root->presentedViewController(), card);
  // The same two points gave `host` and `views` above. Now both must reach the card's view, and
  // the empty log shows that the button underneath got nothing.
  for (const Point point : {beside, onButton}) {
    log.clear();
    EXPECT_EQ(touches.press(0, point, 3), PointerOwner::views) << point.x << "," << point.y;
    EXPECT_EQ(touches.touchedView(0), card->view()) << "the presented screen covers the host and the button";
    touches.release(0, point, 3.1);
    EXPECT_TRUE(log.empty());
  }
  card->dismiss(false);
  ui.advance(1);
  EXPECT_EQ(touches.press(0, beside, 5), PointerOwner::host) << "gone again";
  touches.release(0, beside, 5.1);
  ui::setRootViewController(*host, nullptr);
}

// The move to (40, 430) is 30,20 in the field. The release at (300, 700) is 290,290, far outside
// its 200 by 50 bounds, yet the field still gets it because the press began there.
TEST_F(PointerTouchesTest, ATouchFollowsItsPointerToTheEndEvenOutsideTheView) {
  ASSERT_EQ(touches.press(0, {20, 420}, 1), PointerOwner::views);
  EXPECT_TRUE(touches.move(0, {40, 430}, 1.02));
  EXPECT_TRUE(touches.move(0, {40, 430}, 1.03)) << "no move where the pointer did not move, but still its touch";
  EXPECT_TRUE(touches.release(0, {300, 700}, 1.05));
  // A pointer without a touch answers false and logs nothing. With the repeated move silent too,
  // exactly three entries remain.
  EXPECT_FALSE(touches.move(0, {1, 1}, 1.06)) << "the touch ended";
  EXPECT_FALSE(touches.release(0, {1, 1}, 1.06));
  EXPECT_EQ(log, (std::vector<std::string>{"field.began#1@10,10", "field.moved#1@30,20", "field.ended#1@290,290"}));
}

TEST_F(PointerTouchesTest, PressesInQuickSuccessionAtOnePlaceCountAsMoreTaps) {
  struct Case {
    double secondAfter;
    Point secondAt;
    int tapCount;
  };
  const Case cases[] = {
      {0.2, {20, 420}, 2},
      {0.2, {24, 424}, 2},  // a wobble of the mouse between the clicks
      {0.2, {60, 420}, 1},  // somewhere else
      {1.0, {20, 420}, 1},  // too late
  };
  // Each case starts 10 after the one before, well beyond the gap of 1.0 that is already too late,
  // so clicks of one case cannot raise the count of the next.
  double t = 10;
  for (const auto& c : cases) {
    log.clear();
    touches.press(0, {20, 420}, t);
    touches.release(0, {20, 420}, t + 0.05);
    // The gap under test runs from the first release at t + 0.05 to this press. The wobble case
    // shifts it by 4 points on each axis, the \"somewhere else\" case by 40 across.
    touches.press(0, c.secondAt, t + 0.05 + c.secondAfter);
    touches.release(0, c.secondAt, t + 0.1 + c.secondAfter);
    ASSERT_EQ(log.size(), 4u);
    // The four entries are began, ended, began, ended, so index 2 is the second press. The text
    // from '@' on is cut off because the position differs between cases.
    EXPECT_EQ(log[2].substr(0, log[2].find('@')), "field.began#" + std::to_string(c.tapCount)) << c.secondAfter;
    t += 10;
  }
}

// The second press comes only 0.01 after the first, but both count as first taps. Cancelling
// reports each touch at its own last position, pointer 1 before pointer 2.
TEST_F(PointerTouchesTest, TwoFingersAreTwoTouchesAndCancellingEndsBoth) {
  ASSERT_EQ(touches.press(1, {20, 420}, 1), PointerOwner::views);
  ASSERT_EQ(touches.press(2, {100, 430}, 1.01), PointerOwner::views);
  EXPECT_TRUE(touches.isDown(1));
  EXPECT_TRUE(touches.isDown(2));
  touches.cancelAll(1.02);
  EXPECT_FALSE(touches.isDown(1));
  EXPECT_FALSE(touches.isDown(2));
  EXPECT_EQ(log, (std::vector<std::string>{"field.began#1@10,10", "field.began#1@90,20", "field.cancelled#1@10,10",
                                           "field.cancelled#1@90,20"}));
}

TEST_F(PointerTouchesTest, TheWheelScrollsTheInnermostScrollViewWithinItsContent) {
  // The view covers screen y 400 to 500, so the wheel at (50, 450) is over it.
  auto scroll = std::make_shared<ui::ScrollView>(Rect{0, 0, 375, 100});
  scroll->setContentSize({375, 300});
  scroll->setContentInset({10, 0, 20, 0});
  chat->addSubview(scroll);
  struct Case {
    double dy;
    bool moved;
    double offset;
  };
  // The offset runs from -10 (the top inset) to 300 + 20 - 100 = 220.
  const Case cases[] = {{40, true, 40}, {500, true, 220}, {40, false, 220}, {-1000, true, -10}, {-5, false, -10}};
  // The offset carries over from case to case: 0 + 40 = 40, then 540 is cut to 220, where another
  // 40 moves nothing. From there 220 - 1000 = -780 is cut to -10. The result is true only when the
  // offset changed.
  for (const auto& c : cases) {
    EXPECT_EQ(scrollViewsAt({50, 450}, 0, c.dy, &isFakePage), c.moved) << c.dy;
    EXPECT_EQ(scroll->contentOffset().y, c.offset) << c.dy;
  }
  EXPECT_FALSE(scrollViewsAt({50, 550}, 0, 40, &isFakePage)) << "a page scrolls itself";
  EXPECT_FALSE(scrollViewsAt({100, 100}, 0, 40, &isFakePage)) << "nothing of the library there";
}

}  // namespace
}  // namespace wombat::desktop
