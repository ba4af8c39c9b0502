/*
 * Checks the tracker first with frames reported directly, then the moving of its pan recogniser
 * between views, and last whole drags made with a synthetic finger. The drag tests share a fixture
 * that records will-show and will-hide notifications as text and visible heights as numbers, so a
 * test can compare the full list of effects. The fixture starts with the keyboard at rest and both
 * records empty.
 */
#include "wombat/platform/ui/keyboard_tracker.h"

#include <gtest/gtest.h>

#include "wombat/platform/ui/gesture_recognizer.h"
#include "wombat/platform/ui/notification_center.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/ui_test_support.h"

using namespace wombat;
using namespace wombat::ui;

// The visible height replays its current value, hence the leading 0 of the hidden keyboard, and
// drops repeats. The will-show stream fires only when the height grows: 0 to 300 and 250 to 336,
// but not 300 to 250.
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
  // The frame stream keeps repeats: the replayed hidden frame and five reports make six, with the
  // first report at index 1.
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
  // The did-change-frame name is not observed, so the sequence expected below has three entries
  // for each move.
  for (auto name : {keyboardWillChangeFrameNotification, keyboardWillShowNotification, keyboardDidShowNotification,
                    keyboardWillHideNotification, keyboardDidHideNotification}) {
    center.observe(name).subscribe([&](const Notification& n) { names.push_back(n.name); }).disposed(bag);
  }
  center.observe(keyboardWillShowNotification)
      .subscribe([&](const Notification& n) { shows.push_back(n); })
      .disposed(bag);

  const Rect shown{0, screenHeight - 300, 375, 300};
  tracker.setKeyboardFrame(shown, 0.4);
  ASSERT_EQ(shows.size(), 1u);
  ASSERT_NE(shows[0].rect(keyboardFrameEndUserInfoKey), nullptr);
  EXPECT_EQ(*shows[0].rect(keyboardFrameEndUserInfoKey), shown);
  // The tracker starts hidden, so the first move begins at the bottom edge of the screen.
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
  // A null view is ignored, which leaves the recogniser without a view.
  tracker.registerView(nullptr);
  EXPECT_EQ(tracker.panRecognizer()->view(), nullptr);
  tracker.registerView(first);
  // Registering a second view must also take the recogniser off the first, so that drags on the
  // old view no longer move the keyboard.
  tracker.registerView(second);
  EXPECT_EQ(tracker.panRecognizer()->view(), second);
  EXPECT_TRUE(first->gestureRecognizers().empty());
  ASSERT_EQ(second->gestureRecognizers().size(), 1u);
}

namespace {

// A window filled by a scroll view, a text view being edited and a 300-point keyboard (its top at
// 512 on the 812-point screen), with the tracker's recogniser on the window.
struct KeyboardDragFixture {
  // The order matters: the keyboard is shown before the observers are attached, so that first show
  // never enters the notes. The height stream replays 300 on subscription, which the final clear
  // removes.
  KeyboardDragFixture() {
    scroll->setKeyboardDismissMode(KeyboardDismissMode::interactive);
    ui.window->addSubview(scroll);
    scroll->addSubview(editor);
    ui.window->makeKeyAndVisible();
    editor->becomeFirstResponder();
    tracker.registerView(ui.window);
    tracker.setKeyboardFrame(resting);
    center.observe(keyboardWillShowNotification)
        .subscribe([&](const Notification& n) { log(n, "show"); })
        .disposed(bag);
    center.observe(keyboardWillHideNotification)
        .subscribe([&](const Notification& n) { log(n, "hide"); })
        .disposed(bag);
    tracker.visibleHeight().subscribe([&](double h) { heights.push_back(h); }).disposed(bag);
    heights.clear();
  }
  // Records only the top edges, cut to whole points, for example "hide from 704 to 812".
  void log(const Notification& n, const std::string& what) {
    notes.push_back(what + " from " + std::to_string(static_cast<int>(n.rect(keyboardFrameBeginUserInfoKey)->y)) +
                    " to " + std::to_string(static_cast<int>(n.rect(keyboardFrameEndUserInfoKey)->y)));
  }
  // Puts a finger down at (100, 400), above the keyboard, and moves it through `ys` (one step each).
  std::unique_ptr<TouchSequence> dragThrough(const std::vector<double>& ys) {
    // The editor covers just the top 40 points, so a touch at y 400 lands on the scroll view,
    // whose interactive mode lets the pan begin. The finger is still down on return; the caller
    // ends or cancels it.
    auto finger = std::make_unique<TouchSequence>(ui.window, std::vector<Point>{{100, 400}});
    for (double y : ys) finger->move({{100, y}});
    return finger;
  }

  uitest::UiFixture ui;
  NotificationCenter center;
  // The tracker keeps a pointer to the centre, so the centre is declared before it and outlives
  // it.
  KeyboardTracker tracker{&center};
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(Rect{0, 0, 375, 812});
  std::shared_ptr<TextView> editor = std::make_shared<TextView>(Rect{0, 0, 375, 40});
  const Rect resting{0, 512, 375, 300};
  std::vector<std::string> notes;
  std::vector<double> heights;
  rx::DisposeBag bag;
};

}  // namespace

// The keyboard rests with its top at 512, so the steps to 450 and 500 change nothing. At 560 it
// covers 812 - 560 = 252 points and at 640 it covers 172; the move to 300 is held at 512, which
// gives 300 again. The frame keeps its height of 300 throughout, as only its top edge moves.
TEST(KeyboardTrackerDragTest, TheKeyboardFollowsAFingerSlidingOverItWithoutNotifications) {
  KeyboardDragFixture f;
  auto finger = f.dragThrough({450, 500, 560, 640});
  EXPECT_EQ(f.tracker.currentFrame(), (Rect{0, 640, 375, 300}));
  finger->move({{100, 300}});  // back above the keyboard: it stops where it rests
  EXPECT_EQ(f.tracker.currentFrame(), f.resting);
  EXPECT_EQ(f.heights, (std::vector<double>{252, 172, 300}));
  // The drag did move the keyboard, but its top is back at 512, so the release returns before
  // posting anything.
  finger->end();
  EXPECT_TRUE(f.notes.empty()) << "a keyboard back at rest has not moved";
  EXPECT_TRUE(f.editor->isFirstResponder());
}

// Half of the 300-point height is 150, which puts the halfway line at 662. A slow release at 604
// is short of it and slides back, while one at 704 is past it and hides. Speeds beyond 500
// override the position: 1200 downwards hides from 560, and 1200 upwards returns from 680. A
// cancelled touch slides back wherever it stopped.
TEST(KeyboardTrackerDragTest, OnReleaseTheKeyboardHidesOrSlidesBack) {
  // Steps are 1/60 s apart: a 20-point step is 1200 points per second, a 4-point step 240.
  const struct {
    const char* name;
    std::vector<double> ys;
    bool cancel;
    bool hides;
  } cases[] = {
      {"pulled short of half its height, slowly", {450, 500, 550, 600, 604}, false, false},
      {"pulled past half its height, slowly", {450, 550, 650, 700, 704}, false, true},
      {"flicked down after a short pull", {450, 520, 540, 560}, false, true},
      {"flicked up after pulling past half", {450, 550, 700, 680}, false, false},
      {"pulled past half, then the touch is cancelled", {450, 550, 650, 700, 704}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardDragFixture f;
    auto finger = f.dragThrough(c.ys);
    // Read before the release, which moves the frame; this is the starting edge expected in the
    // note.
    const int released = static_cast<int>(f.tracker.currentFrame().y);
    c.cancel ? finger->cancel() : finger->end();
    if (c.hides) {
      EXPECT_TRUE(f.tracker.isHidden());
      EXPECT_EQ(f.notes, (std::vector<std::string>{"hide from " + std::to_string(released) + " to 812"}));
      EXPECT_EQ(f.heights.back(), 0);
      EXPECT_FALSE(f.editor->isFirstResponder()) << "dismissing the keyboard ends the editing";
    } else {
      EXPECT_EQ(f.tracker.currentFrame(), f.resting);
      // Sliding back posts a will-show although the keyboard never hid, because any move that ends
      // with a covered height above zero counts as showing.
      EXPECT_EQ(f.notes, (std::vector<std::string>{"show from " + std::to_string(released) + " to 512"}));
      EXPECT_EQ(f.heights.back(), 300);
      EXPECT_TRUE(f.editor->isFirstResponder());
    }
  }
}

TEST(KeyboardTrackerDragTest, OnlyDragsFromAnInteractivelyDismissingScrollViewMoveTheKeyboard) {
  for (auto mode : {KeyboardDismissMode::none, KeyboardDismissMode::onDrag}) {
    KeyboardDragFixture f;
    f.scroll->setKeyboardDismissMode(mode);
    // This path ends slowly at 704, past the halfway line, so the keyboard would hide if the pan
    // were allowed to begin.
    f.dragThrough({450, 550, 700, 704})->end();
    EXPECT_EQ(f.tracker.currentFrame(), f.resting);
    EXPECT_TRUE(f.notes.empty());
  }
  KeyboardDragFixture hidden;  // nothing to drag while the keyboard is off the screen
  hidden.tracker.hideKeyboard();
  // hideKeyboard has just posted its own will-hide, which must not be mistaken for an effect of
  // the drag.
  hidden.notes.clear();
  hidden.dragThrough({450, 550, 700, 704})->end();
  EXPECT_TRUE(hidden.tracker.isHidden());
  EXPECT_TRUE(hidden.notes.empty());
}
