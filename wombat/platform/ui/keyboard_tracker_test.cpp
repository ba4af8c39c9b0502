#include "wombat/platform/ui/keyboard_tracker.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/gesture_recognizer.h"
#include "wombat/platform/ui/notification_center.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;

TEST(KeyboardTrackerTest, StreamsFollowTheFrameTheHostReports) {
  uitest::UiFixture ui;
  NotificationCenter center;
  KeyboardTracker tracker(&center);
  const double screenHeight = Screen::main().bounds().height;

  std::vector<double> visible;
  std::vector<double> willShow;
  std::vector<Rect> frames;
  auto a = tracker.visibleHeight().subscribe([&](double h) { visible.push_back(h); });
  auto b = tracker.willShowVisibleHeight().subscribe([&](double h) { willShow.push_back(h); });
  auto c = tracker.frame().subscribe([&](const Rect& r) { frames.push_back(r); });
  EXPECT_TRUE(tracker.isHidden());

  tracker.setKeyboardFrame({0, screenHeight - 300, 375, 300});
  tracker.setKeyboardFrame({0, screenHeight - 300, 375, 300});  // the same height again: no new value
  tracker.setKeyboardFrame({0, screenHeight - 250, 375, 250});  // shrinking is no new showing
  tracker.setKeyboardFrame({0, screenHeight - 336, 375, 336});
  tracker.hideKeyboard();
  EXPECT_EQ(visible, (std::vector<double>{0, 300, 250, 336, 0}));
  EXPECT_EQ(willShow, (std::vector<double>{300, 336}));
  EXPECT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[1], (Rect{0, screenHeight - 300, 375, 300}));
  EXPECT_TRUE(tracker.isHidden());
}

TEST(KeyboardTrackerTest, NotificationsCarryBeginAndEndFrames) {
  uitest::UiFixture ui;
  NotificationCenter center;
  KeyboardTracker tracker(&center);
  const double screenHeight = Screen::main().bounds().height;
  std::vector<std::string> names;
  std::vector<Notification> shows;
  rx::DisposeBag bag;
  for (auto name : {keyboardWillChangeFrameNotification, keyboardWillShowNotification, keyboardDidShowNotification,
                    keyboardWillHideNotification, keyboardDidHideNotification}) {
    center.observe(name).subscribe([&](const Notification& n) { names.push_back(n.name); }).disposed(bag);
  }
  center.observe(keyboardWillShowNotification).subscribe([&](const Notification& n) { shows.push_back(n); }).disposed(bag);

  const Rect shown{0, screenHeight - 300, 375, 300};
  tracker.setKeyboardFrame(shown, 0.4);
  ASSERT_EQ(shows.size(), 1u);
  ASSERT_NE(shows[0].rect(keyboardFrameEndUserInfoKey), nullptr);
  EXPECT_EQ(*shows[0].rect(keyboardFrameEndUserInfoKey), shown);
  EXPECT_EQ(shows[0].rect(keyboardFrameBeginUserInfoKey)->y, screenHeight);
  EXPECT_EQ(*shows[0].number(keyboardAnimationDurationUserInfoKey), 0.4);
  EXPECT_EQ(shows[0].number(keyboardFrameEndUserInfoKey), nullptr);  // a rectangle is no number
  tracker.hideKeyboard();
  EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillChangeFrameNotification", "UIKeyboardWillShowNotification",
                                             "UIKeyboardDidShowNotification", "UIKeyboardWillChangeFrameNotification",
                                             "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"}));
}

TEST(KeyboardTrackerTest, RegisteredViewTakesThePanRecogniser) {
  uitest::UiFixture ui;
  KeyboardTracker tracker;
  auto first = std::make_shared<View>();
  auto second = std::make_shared<View>();
  tracker.registerView(nullptr);
  EXPECT_EQ(tracker.panRecognizer()->view(), nullptr);
  tracker.registerView(first);
  tracker.registerView(second);
  EXPECT_EQ(tracker.panRecognizer()->view(), second);
  EXPECT_TRUE(first->gestureRecognizers().empty());
  ASSERT_EQ(second->gestureRecognizers().size(), 1u);
}
