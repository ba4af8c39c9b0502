/*
 * Drives controls and buttons with simulated taps and drags in a real window, and checks which
 * actions run and what a button shows and where. Touch tests go through the window, so they cover
 * hit testing and the passing on of touches as well as the control itself. Button tests set values
 * directly and force layout before reading frames, as the setters only mark the layout as needed.
 */
#include "wombat/platform/ui/control.h"

#include <gtest/gtest.h>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// Gives each test a key window of 320 × 480. The shared window list is reset before and after, so
// windows of one test do not stay for the next. The queue scope is declared before the window and
// therefore outlives it.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowList::shared().reset();
    window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
  }
  void TearDown() override { WindowList::shared().reset(); }
  runloop::ScopedMainQueue scope;
  std::shared_ptr<Window> window;
};

TEST_F(ControlTest, TouchesBecomeEventsForTheTargetsRegisteredForThem) {
  auto control = std::make_shared<Control>(Rect{0, 0, 100, 100});
  window->addSubview(control);
  std::vector<std::string> log;
  control->addTarget(ControlEvents::touchDown,
                     [&](Control& c, const Event*) { log.push_back(c.isHighlighted() ? "down+highlighted" : "down"); });
  control->addTarget(ControlEvents::touchUpInside, [&](Control&, const Event*) { log.push_back("upInside"); });
  control->addTarget(ControlEvents::touchUpOutside | ControlEvents::touchDragExit,
                     [&](Control&, const Event*) { log.push_back("outside"); });
  int streamed = 0;
  auto sub = control->controlEvent(ControlEvents::touchUpInside).subscribe([&](const rx::Unit&) { ++streamed; });

  tap(window, {50, 50});
  EXPECT_EQ(log, (std::vector<std::string>{"down+highlighted", "upInside"}));
  EXPECT_FALSE(control->isHighlighted());
  EXPECT_EQ(streamed, 1);
  log.clear();
  drag(window, {50, 50}, {150, 50}, 2);  // leaves the control, lifts outside
  // The first "outside" comes from crossing the edge, the second from lifting. Further moves
  // outside send only touchDragOutside, for which nothing is registered.
  EXPECT_EQ(log, (std::vector<std::string>{"down+highlighted", "outside", "outside"}));
  sub.dispose();
}

TEST_F(ControlTest, ADisabledControlPassesTouchesOnAndAGoneTargetIsSkipped) {
  auto container = std::make_shared<Control>(Rect{0, 0, 200, 200});
  auto inner = std::make_shared<Control>(Rect{0, 0, 100, 100});
  window->addSubview(container);
  container->addSubview(inner);
  int containerTaps = 0, innerTaps = 0;
  container->addTarget(ControlEvents::touchUpInside, [&](Control&, const Event*) { ++containerTaps; });
  auto owner = std::make_shared<int>(0);
  inner->addTarget(owner, ControlEvents::touchUpInside, [&](Control&, const Event*) { ++innerTaps; });
  tap(window, {10, 10});
  EXPECT_EQ(innerTaps, 1);
  EXPECT_EQ(containerTaps, 0);
  inner->setEnabled(false);
  // The tap still lands on the inner control, which now hands each touch on to the container, so
  // the container's count rises instead.
  tap(window, {10, 10});
  EXPECT_EQ(innerTaps, 1);
  EXPECT_EQ(containerTaps, 1);
  inner->setEnabled(true);
  // This was the only strong reference, so the target's weak pointer expires. The control is
  // enabled again, and only the missing owner keeps the count at 1.
  owner.reset();
  tap(window, {10, 10});
  EXPECT_EQ(innerTaps, 1);
}

TEST_F(ControlTest, AButtonShowsThePerStateValuesWithFallbackToNormal) {
  auto button = std::make_shared<Button>(Button::ButtonType::system);
  button->setTitle("Send");
  button->setTitle("Sending", ControlState::disabled);
  button->setTitleColor(Color::red(), ControlState::highlighted);
  Image icon = Image::ofSize({22, 22});
  button->setImage(icon);
  EXPECT_EQ(button->currentTitle(), "Send");
  EXPECT_EQ(button->currentTitleColor(), button->tintColor());  // a system button's title follows the tint
  EXPECT_TRUE(button->imageView()->drawsAsTemplate());
  button->setHighlighted(true);
  EXPECT_EQ(button->currentTitleColor(), Color::red());
  EXPECT_EQ(button->titleLabel()->textColor(), Color::red());
  button->setHighlighted(false);
  button->setEnabled(false);
  EXPECT_EQ(button->titleLabel()->text(), "Sending");
  // The button is disabled at this point, but the lookup uses the state passed in: selected has no
  // title of its own and falls back to normal.
  EXPECT_EQ(button->title(ControlState::selected), "Send");

  // Content insets pad the fitted size and push the content inward.
  auto custom = std::make_shared<Button>(Rect{0, 0, 100, 40});
  custom->setImage(icon);
  custom->setContentEdgeInsets({0, 10, 0, 30});
  // 22 for the image plus the left 10 and the right 30 make 62; the height has no insets.
  EXPECT_EQ(custom->sizeThatFits({}), (Size{62, 22}));
  custom->layoutIfNeeded();
  // The content starts at 10 and is 100 - 10 - 30 = 60 wide, so x is 10 + (60 - 22) / 2 = 29, and
  // y is (40 - 22) / 2 = 9.
  EXPECT_EQ(custom->imageView()->frame(), (Rect{29, 9, 22, 22}));
}

TEST_F(ControlTest, ImageInsetsShrinkTheImagesAreaAndTheImageFitsInside) {
  struct Case {
    Size image;
    EdgeInsets insets;
    Rect expected;
  };
  const Case cases[] = {
      {{24, 24}, {14, 16, 14, 16}, {16, 14, 24, 24}},  // exactly the area left by the insets
      {{48, 48}, {14, 16, 14, 16}, {16, 14, 24, 24}},  // too big: shrunk to fit
      {{20, 10}, {0, 0, 0, 0}, {18, 21, 20, 10}},      // no insets: centred at its own size
      {{20, 10}, {10, 20, 10, 0}, {28, 21, 20, 10}},   // the left inset moves the area right
      {{24, 24}, {30, 30, 30, 30}, {30, 30, 0, 0}},    // nothing left: no room for the image
  };
  // The button measures 56 × 52. In the fourth case the insets leave an area 36 × 32 at (20, 10),
  // so the image lands at x = 20 + (36 - 20) / 2 = 28 and y = 10 + (32 - 10) / 2 = 21.
  for (const auto& c : cases) {
    auto button = std::make_shared<Button>(Rect{0, 0, 56, 52});
    button->setImage(Image::ofSize(c.image));
    button->setImageEdgeInsets(c.insets);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), c.expected) << c.image.width << " x " << c.image.height;
  }
}

}  // namespace
}  // namespace wombat::ui
