// Hit testing and touch delivery: which view a point reaches, and where its touches go.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// The window list is shared between tests, so it is emptied on both sides of each one. The tests
// make their own views and windows.
class HitTestTest : public ::testing::Test {
 protected:
  void SetUp() override { WindowList::shared().reset(); }
  void TearDown() override { WindowList::shared().reset(); }
  runloop::ScopedMainQueue scope;
};

// A view whose touch area reaches `slop` points beyond its bounds.
class SloppyView : public View {
 public:
  using View::View;
  double slop = 0;
  // Negative insets enlarge the bounds on every side. With a slop of 30, a 50 by 50 view accepts
  // points from -30 to 80 on both axes.
  bool pointInside(Point p, const Event*) const override { return bounds().insetBy(-slop, -slop).contains(p); }
};

// Walks one small tree through a table of cases. Back covers 0..100 of the root, front covers
// 50..150 and leaf covers 60..80, so the points tell apart which view wins where they overlap.
TEST_F(HitTestTest, TheDeepestFrontmostEligibleViewAnswers) {
  auto root = View::make(Rect{0, 0, 200, 200});
  auto back = View::make(Rect{0, 0, 100, 100});
  auto front = View::make(Rect{50, 50, 100, 100});
  auto leaf = View::make(Rect{10, 10, 20, 20});  // in front: window (60..80)
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(leaf);

  struct Case {
    std::string name;
    std::function<void()> change;
    Point point;
    View* expected;
  };
  // Expected pointers are raw; the local shared pointers above keep the views alive. The alpha
  // pair pins the limit from both sides: 0.009 is passed over, while exactly 0.01 still takes
  // touches. In the last case the leaf is itself eligible but is lost together with its parent.
  std::vector<Case> cases = {
      {"leaf", [] {}, {65, 65}, leaf.get()},
      {"front covers back", [] {}, {75, 90}, front.get()},
      {"back alone", [] {}, {20, 20}, back.get()},
      {"outside everything but the root", [] {}, {190, 10}, root.get()},
      {"outside the root", [] {}, {250, 10}, nullptr},
      {"hidden leaf", [&] { leaf->setHidden(true); }, {65, 65}, front.get()},
      {"leaf without interaction", [&] { leaf->setUserInteractionEnabled(false); }, {65, 65}, front.get()},
      {"leaf nearly transparent", [&] { leaf->setAlpha(0.009); }, {65, 65}, front.get()},
      {"leaf at the alpha limit", [&] { leaf->setAlpha(0.01); }, {65, 65}, leaf.get()},
      {"front hidden: back shows through", [&] { front->setHidden(true); }, {75, 75}, back.get()},
      {"front without interaction hides its subtree",
       [&] { front->setUserInteractionEnabled(false); },
       {65, 65},
       back.get()},
  };
  for (const auto& c : cases) {
    c.change();
    auto hit = root->hitTest(c.point, nullptr);
    EXPECT_EQ(hit.get(), c.expected) << c.name;
    // Undoes whatever the case changed, so that each case starts from the same tree. Only leaf and
    // front are changed by the table; a case that alters another view or property must be restored
    // here too.
    for (const auto& v : {leaf, front}) {
      v->setHidden(false);
      v->setUserInteractionEnabled(true);
      v->setAlpha(1);
    }
  }
}

TEST_F(HitTestTest, SubviewsOutsideTheBoundsAreReachedOnlyThroughAnOverriddenPointInside) {
  auto root = View::make(Rect{0, 0, 300, 300});
  auto parent = std::make_shared<SloppyView>(Rect{100, 100, 50, 50});
  auto overhang = View::make(Rect{40, 0, 30, 30});  // sticks out to the right of the parent
  root->addSubview(parent);
  parent->addSubview(overhang);
  // The overhang covers x 140..170 of the root and does contain the point, but in the parent the
  // point is (65, 10), outside its 50 points of width. The parent refuses it, so its subviews are
  // not asked.
  EXPECT_EQ(root->hitTest({165, 110}, nullptr), root);  // clipped out of hit testing
  parent->slop = 30;
  // The parent now accepts x up to 80, so the search goes on into its subviews and finds the
  // overhang.
  EXPECT_EQ(root->hitTest({165, 110}, nullptr), overhang);
  // In the parent this is (-5, 10): inside the slop but not in the overhang.
  EXPECT_EQ(root->hitTest({95, 110}, nullptr), parent);  // the slop itself belongs to the parent
}

// A picture lying on a control lets the control take its taps, whichever constructor made it;
// only a picture told to take touches answers itself.
TEST_F(HitTestTest, ImageViewsTakeNoTouchesUnlessToldTo) {
  // One entry for each way of constructing the view. The last passes an empty optional, to cover a
  // picture made before its image is known.
  const struct {
    const char* why;
    std::function<std::shared_ptr<ImageView>()> make;
  } cases[] = {
      {"no argument", [] { return std::make_shared<ImageView>(); }},
      {"a frame",
       [] {
         return std::make_shared<ImageView>(Rect{0, 0, 40, 40});
       }},
      {"an image",
       [] {
         return std::make_shared<ImageView>(Image::ofSize({40, 40}));
       }},
      {"no image", [] { return std::make_shared<ImageView>(std::optional<Image>()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto control = std::make_shared<Control>(Rect{0, 0, 100, 100});
    auto picture = c.make();
    EXPECT_FALSE(picture->isUserInteractionEnabled());
    // Gives every picture the same place whatever its constructor chose, so that (20, 20) lies
    // inside it in all cases.
    picture->setFrame({10, 10, 40, 40});
    control->addSubview(picture);
    // The picture lies over this point, so the control answers only because the picture is passed
    // over.
    EXPECT_EQ(control->hitTest({20, 20}, nullptr), control);
    picture->setUserInteractionEnabled(true);
    EXPECT_EQ(control->hitTest({20, 20}, nullptr), picture);
  }
}

TEST_F(HitTestTest, TransformedAndScrolledViewsAreHitWhereTheyAppear) {
  auto root = View::make(Rect{0, 0, 300, 300});
  auto mirrored = View::make(Rect{100, 0, 100, 50});
  auto leftPart = View::make(Rect{0, 0, 20, 50});  // appears at the right end once mirrored
  root->addSubview(mirrored);
  mirrored->addSubview(leftPart);
  EXPECT_EQ(root->hitTest({105, 10}, nullptr), leftPart);
  mirrored->setTransform(AffineTransform::mirror());
  // Mirroring happens around the view's centre, x 150 in the root, so the part that covered
  // 100..120 now covers 180..200. The point at 105 falls on the bare end of the mirrored view.
  EXPECT_EQ(root->hitTest({105, 10}, nullptr), mirrored);
  EXPECT_EQ(root->hitTest({195, 10}, nullptr), leftPart);

  auto scaled = View::make(Rect{0, 200, 20, 20});
  root->addSubview(scaled);
  scaled->setTransform(AffineTransform::scale(3, 3));  // covers -20..40 around its centre (10, 210)
  // The point is outside the untransformed frame, which ends at x 20 and y 220, and inside the
  // scaled one, which reaches 40 and 240.
  EXPECT_EQ(root->hitTest({35, 225}, nullptr), scaled);

  auto scroller = View::make(Rect{200, 100, 100, 100});
  auto content = View::make(Rect{0, 150, 100, 20});
  root->addSubview(scroller);
  scroller->addSubview(content);
  // Moving the bounds origin scrolls the content: 150 in the scroller less the origin of 100, plus
  // the scroller's own y of 100, gives 150. Unscrolled, the content would start at 250, below the
  // scroller's end at 200.
  scroller->setBounds({0, 100, 100, 100});  // content now shows at y 150..170 of the root
  EXPECT_EQ(root->hitTest({250, 160}, nullptr), content);
}

// A view that logs the touches that reach it.
class TouchLog : public View {
 public:
  // The log is borrowed and must outlive the view. Several views share one log, so its entries
  // show the order of delivery between them.
  TouchLog(std::string name, std::vector<std::string>* log, const Rect& frame, bool handles)
      : View(frame), name_(std::move(name)), log_(log), handles_(handles) {}
  void touchesBegan(const TouchSet& t, const Event& e) override {
    // Calling the base class is what hands the touches on up the responder chain; a view that
    // handles them stops there. The other three overrides work the same way.
    if (!record("began", t)) View::touchesBegan(t, e);
  }
  void touchesMoved(const TouchSet& t, const Event& e) override {
    if (!record("moved", t)) View::touchesMoved(t, e);
  }
  void touchesEnded(const TouchSet& t, const Event& e) override {
    if (!record("ended", t)) View::touchesEnded(t, e);
  }
  void touchesCancelled(const TouchSet& t, const Event& e) override {
    if (!record("cancelled", t)) View::touchesCancelled(t, e);
  }

 private:
  // Logs the delivery; true when this view handles the touches itself.
  bool record(const std::string& what, const TouchSet& t) {
    // Writes entries such as "passer.began#1", where the number is the tap count of the first
    // touch, so the set must not be empty.
    log_->push_back(name_ + "." + what + "#" + std::to_string(t.front()->tapCount()));
    return handles_;
  }
  std::string name_;
  std::vector<std::string>* log_;
  bool handles_;
};

TEST_F(HitTestTest, TouchesThatAViewDoesNotHandleGoUpTheResponderChain) {
  std::vector<std::string> log;
  auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
  auto handler = std::make_shared<TouchLog>("handler", &log, Rect{0, 0, 100, 100}, true);
  auto passer = std::make_shared<TouchLog>("passer", &log, Rect{0, 0, 50, 50}, false);
  auto plain = View::make(Rect{0, 0, 10, 10});
  window->addSubview(handler);
  handler->addSubview(passer);
  passer->addSubview(plain);
  window->makeKeyAndVisible();

  // The hit view is the plain one, which logs nothing and passes the touches on. The passer logs
  // and passes them on too, and the handler ends the chain. The second tap repeats the sequence
  // with a tap count of 2.
  tap(window, {5, 5}, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"passer.began#1", "handler.began#1", "passer.ended#1", "handler.ended#1",
                                           "passer.began#2", "handler.began#2", "passer.ended#2", "handler.ended#2"}));
  log.clear();
  // Starts outside the plain view's 10 points, so the passer is hit directly. Two steps make two
  // moved deliveries to each view.
  drag(window, {20, 20}, {30, 30}, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"passer.began#1", "handler.began#1", "passer.moved#1", "handler.moved#1",
                                           "passer.moved#1", "handler.moved#1", "passer.ended#1", "handler.ended#1"}));
  log.clear();
  // A controller in the chain comes before the superview.
  struct Controller : Responder {
    std::vector<std::string>* log;
    // Does not call the base class, so the touch stops here.
    void touchesBegan(const TouchSet&, const Event&) override { log->push_back("controller.began"); }
  };
  auto controller = std::make_shared<Controller>();
  controller->log = &log;
  passer->setOwningController(controller);
  TouchSequence touch(window, {{5, 5}});
  // The handler is missing from the log: the owning controller stands between the passer and its
  // superview and kept the touch.
  EXPECT_EQ(log, (std::vector<std::string>{"passer.began#1", "controller.began"}));
}

TEST_F(HitTestTest, TheTopmostWindowWhoseHitTestAnswersGetsTheTouch) {
  std::vector<std::string> log;
  auto app = std::make_shared<Window>(Rect{0, 0, 375, 812});
  auto appView = std::make_shared<TouchLog>("app", &log, Rect{0, 0, 375, 812}, true);
  app->addSubview(appView);
  app->makeKeyAndVisible();

  // A pass-through overlay: only its button answers a hit test.
  struct PassThroughWindow : Window {
    using Window::Window;
    // When the window itself would be the answer, it reports no hit, so the search continues with
    // the windows below. Hits on its subviews are kept.
    std::shared_ptr<View> hitTest(Point p, const Event* e) override {
      auto hit = Window::hitTest(p, e);
      return hit.get() == this ? nullptr : hit;
    }
  };
  auto overlay = std::make_shared<PassThroughWindow>(Rect{0, 0, 375, 812});
  overlay->setWindowLevel(WindowLevel::normal + 1);
  auto button = std::make_shared<TouchLog>("button", &log, Rect{300, 700, 56, 56}, true);
  overlay->addSubview(button);
  // Shows the window without making it key, which the check on the app window below relies on.
  overlay->setHidden(false);

  // The point is inside the button, which covers 300..356 by 700..756. The next point misses it
  // and falls through to the app window.
  EXPECT_EQ(tapScreen({320, 720}), overlay);
  EXPECT_EQ(tapScreen({100, 100}), app);
  EXPECT_EQ(log, (std::vector<std::string>{"button.began#1", "button.ended#1", "app.began#1", "app.ended#1"}));
  EXPECT_TRUE(app->isKeyWindow());  // showing a window does not make it key

  // Level decides over the order of showing; hidden windows take nothing.
  app->setWindowLevel(WindowLevel::alert);
  EXPECT_EQ(tapScreen({320, 720}), app);
  app->setHidden(true);
  // With the app window hidden, the overlay is again the topmost one that answers.
  EXPECT_EQ(tapScreen({320, 720}), overlay);
  // The overlay lets this point through and no visible window is left beneath it, so nobody gets
  // the tap.
  EXPECT_EQ(tapScreen({100, 100}), nullptr);

  // A window placed lower on the screen gets the point in its own coordinates.
  auto lower = std::make_shared<Window>(Rect{0, 400, 375, 412});
  lower->setWindowLevel(WindowLevel::statusBar);
  auto lowerView = std::make_shared<TouchLog>("lower", &log, Rect{0, 0, 10, 10}, true);
  lower->addSubview(lowerView);
  lower->setHidden(false);
  log.clear();
  // The window starts at y 400, so its view sees (5, 5), inside its 10 by 10 frame. Passed on
  // unconverted, y 405 would miss it.
  EXPECT_EQ(tapScreen({5, 405}), lower);
  EXPECT_EQ(log.front(), "lower.began#1");
}

// Covers both ways in which a key window can go: being destroyed and being hidden.
TEST_F(HitTestTest, KeyStatusGoesBackToThePreviousWindowWhenTheKeyWindowGoes) {
  auto first = std::make_shared<Window>(Rect{0, 0, 10, 10});
  first->makeKeyAndVisible();
  auto second = std::make_shared<Window>(Rect{0, 0, 10, 10});
  second->makeKeyAndVisible();
  EXPECT_TRUE(second->isKeyWindow());
  EXPECT_FALSE(first->isKeyWindow());
  // Drops the last reference and so destroys the window. A list that owned its windows would keep
  // it alive and key.
  second.reset();
  EXPECT_TRUE(first->isKeyWindow());
  auto third = std::make_shared<Window>(Rect{0, 0, 10, 10});
  third->makeKeyAndVisible();
  // This window still exists, so hiding alone has to give up key status.
  third->setHidden(true);
  EXPECT_EQ(WindowList::shared().keyWindow(), first);
}

}  // namespace
}  // namespace wombat::ui
