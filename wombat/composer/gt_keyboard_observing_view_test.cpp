/*
 * Checks when the observing view posts a frame, which superview it follows and which constraints
 * it resizes. The first three tests place an observer in plain views, move those and look at the
 * frames that the fixture's subscription gathers from the default notification centre. The last
 * one needs no superview and reads the constraint constants directly.
 */
#include "wombat/composer/gt_keyboard_observing_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "wombat/platform/ui/keyboard_tracker.h"  // the end-frame key
#include "wombat/platform/ui/notification_center.h"
#include "wombat/platform/ui/ui_test_support.h"

namespace wombat {
namespace {

class GTKeyboardObservingViewTest : public ::testing::Test {
 protected:
  GTKeyboardObservingViewTest() {
    subscription = ui::NotificationCenter::defaultCenter()
                       .observe(GTKeyboardFrameDidChangeNotification)
                       .subscribe([this](const ui::Notification& n) {
                         // The frame must be the whole payload. A failed check leaves the callback
                         // before a frame is recorded.
                         ASSERT_EQ(n.userInfo.size(), 1u);
                         const ui::Rect* frame = n.rect(ui::keyboardFrameEndUserInfoKey);
                         ASSERT_NE(frame, nullptr);
                         frames.push_back(*frame);
                       });
  }
  // The callback writes to `frames`, so the subscription has to end before the members are
  // destroyed.
  ~GTKeyboardObservingViewTest() override { subscription.dispose(); }

  ui::uitest::UiFixture fixture;
  rx::Disposable subscription;
  std::vector<ui::Rect> frames;
};

TEST_F(GTKeyboardObservingViewTest, EachMoveOfTheSuperviewReportsItsFrame) {
  auto host = std::make_shared<ui::View>(ui::Rect{0, 500, 375, 312});
  auto observer = std::make_shared<GTKeyboardObservingView>();
  host->addSubview(observer);
  EXPECT_TRUE(frames.empty()) << "placing the view moves nothing";

  // The host is 312 high, so a centre at y 600 puts its top at 600 - 156 = 444. The frame set next
  // has its centre at 300 + 156 = 456, which is a second move.
  host->setCenter({187.5, 600});
  host->setFrame({0, 300, 375, 312});
  host->setFrame({0, 300, 375, 312});  // the same place again: no move
  EXPECT_EQ(frames, (std::vector<ui::Rect>{{0, 444, 375, 312}, {0, 300, 375, 312}}));
}

TEST_F(GTKeyboardObservingViewTest, OnlyTheCurrentSuperviewIsFollowed) {
  auto first = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
  auto second = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
  auto observer = std::make_shared<GTKeyboardObservingView>();
  first->addSubview(observer);
  second->addSubview(observer);
  first->setCenter({10, 10});
  EXPECT_TRUE(frames.empty()) << "the view left the first superview";
  second->setCenter({20, 20});
  EXPECT_EQ(frames.size(), 1u);

  observer->removeFromSuperview();
  second->setCenter({30, 30});
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_TRUE(observer->superview() == nullptr);
}

TEST_F(GTKeyboardObservingViewTest, AGoneObserverLeavesTheSuperviewQuiet) {
  auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
  {
    auto observer = std::make_shared<GTKeyboardObservingView>();
    host->addSubview(observer);
    // Removed here and destroyed at the end of the block, so the moves below find no live
    // observer.
    observer->removeFromSuperview();
  }
  host->setCenter({5, 5});
  host->setFrame({1, 1, 100, 100});
  EXPECT_TRUE(frames.empty());
}

TEST_F(GTKeyboardObservingViewTest, UpdateHeightRaisesOnlyItsOwnHeightConstraintsToTheDefault) {
  auto observer = std::make_shared<GTKeyboardObservingView>(ui::Rect{0, 0, 375, 10});
  auto other = std::make_shared<ui::View>();
  auto height = ui::LayoutConstraint::make(observer, ui::LayoutAttribute::height, 0);
  auto width = ui::LayoutConstraint::make(observer, ui::LayoutAttribute::width, 375);
  // Held by the observer but set on another view: it passes the attribute check and fails the
  // first-item check, so its 7 must survive.
  auto foreignHeight = ui::LayoutConstraint::make(other, ui::LayoutAttribute::height, 7);
  observer->addConstraint(height);
  observer->addConstraint(width);
  observer->addConstraint(foreignHeight);

  struct Case {
    double height;
    double constant;
  };
  // One constraint takes the three heights in turn: 20 is raised to 44, 61.5 is kept, and 44
  // brings it back down, so it can shrink as well as grow.
  for (const Case c : {Case{20, 44}, Case{61.5, 61.5}, Case{44, 44}}) {
    observer->updateHeight(c.height);
    EXPECT_EQ(height->constant, c.constant) << c.height;
  }
  EXPECT_EQ(width->constant, 375);
  EXPECT_EQ(foreignHeight->constant, 7);
  EXPECT_EQ(observer->frame().height, 10) << "the frame is not touched";
  EXPECT_EQ(observer->intrinsicContentSize().height, 44);
}

}  // namespace
}  // namespace wombat
