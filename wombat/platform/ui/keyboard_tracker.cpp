#include "wombat/platform/ui/keyboard_tracker.h"

#include <algorithm>
#include <utility>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/notification_center.h"
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {

Rect hiddenFrame() {
  Rect screen = Screen::main().bounds();
  return {0, screen.y + screen.height, screen.width, 0};
}

double coveredHeight(const Rect& frame) {
  Rect screen = Screen::main().bounds();
  return std::max(0.0, screen.y + screen.height - frame.y);
}

// The keyboard lies over the app's views, so the only drags that reach it are those that start in
// the app and slide down into it; like the system, only drags that start on a scroll view whose
// keyboard dismissal is interactive take the keyboard along (an edge swipe or a drag on the composer
// must not).
class KeyboardPanRecognizer : public PanGestureRecognizer {
 protected:
  bool mayBeginAt(Point) const override {
    for (const auto& touch : trackedTouches()) {
      for (auto v = touch->view(); v; v = v->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(v.get());
        if (scroll && scroll->keyboardDismissMode() == KeyboardDismissMode::interactive) return true;
      }
    }
    return false;
  }
};

// A release that moves the finger faster than this (points per second) decides by its direction;
// a slower one by whether the keyboard was pulled down past half its height.
constexpr double flickSpeed = 500;

}  // namespace

KeyboardTracker::KeyboardTracker(NotificationCenter* center)
    : center_(center ? center : &NotificationCenter::defaultCenter()),
      frame_(hiddenFrame()),
      pan_(std::make_shared<KeyboardPanRecognizer>()) {
  pan_->setCancelsTouchesInView(false);
  pan_->addTarget([this, alive = alive_.token()](GestureRecognizer& recognizer) {
    if (!alive.isCancelled()) panned(recognizer);
  });
}

KeyboardTracker::~KeyboardTracker() {
  alive_.cancel();
  if (auto view = pan_->view()) view->removeGestureRecognizer(pan_);
}

KeyboardTracker& KeyboardTracker::shared() {
  WOMBAT_ASSERT_MAIN();
  static KeyboardTracker* tracker = [] {
    auto* made = new KeyboardTracker();  // lives for the process, like the keyboard
    auto windows = Application::shared().windows();
    if (!windows.empty()) windows.front()->addGestureRecognizer(made->pan_);
    return made;
  }();
  return *tracker;
}

rx::Observable<double> KeyboardTracker::visibleHeight() const {
  return frame_.asObservable().map([](const Rect& f) { return coveredHeight(f); }).distinctUntilChanged();
}

double KeyboardTracker::currentVisibleHeight() const { return coveredHeight(frame_.value()); }

void KeyboardTracker::post(std::string_view name, const Rect& begin, const Rect& end, double duration) {
  Notification n;
  n.name = std::string(name);
  n.userInfo.emplace(std::string(keyboardFrameBeginUserInfoKey), begin);
  n.userInfo.emplace(std::string(keyboardFrameEndUserInfoKey), end);
  n.userInfo.emplace(std::string(keyboardAnimationDurationUserInfoKey), duration);
  center_->post(n);
}

void KeyboardTracker::setKeyboardFrame(const Rect& frame, double animationDuration) {
  WOMBAT_ASSERT_MAIN();
  const Rect begin = frame_.value();
  const double before = coveredHeight(begin);
  const double after = coveredHeight(frame);
  const bool shows = after > 0;
  post(keyboardWillChangeFrameNotification, begin, frame, animationDuration);
  if (shows) {
    post(keyboardWillShowNotification, begin, frame, animationDuration);
  } else if (before > 0) {
    post(keyboardWillHideNotification, begin, frame, animationDuration);
  }
  frame_.accept(frame);
  if (shows && after > before) willShow_.accept(after);
  post(keyboardDidChangeFrameNotification, begin, frame, animationDuration);
  if (shows) {
    post(keyboardDidShowNotification, begin, frame, animationDuration);
  } else if (before > 0) {
    post(keyboardDidHideNotification, begin, frame, animationDuration);
  }
}

void KeyboardTracker::hideKeyboard(double animationDuration) {
  Rect hidden = hiddenFrame();
  hidden.height = 0;
  Rect current = frame_.value();
  setKeyboardFrame({current.x, hidden.y, current.width > 0 ? current.width : hidden.width, current.height},
                   animationDuration);
}

void KeyboardTracker::registerView(const std::shared_ptr<View>& view) {
  WOMBAT_ASSERT_MAIN();
  if (!view) return;
  view->addGestureRecognizer(pan_);
}

void KeyboardTracker::panned(GestureRecognizer& recognizer) {
  const Rect current = frame_.value();
  if (coveredHeight(current) <= 0) {  // hidden meanwhile: nothing to follow or settle
    draggingKeyboard_ = false;
    return;
  }
  Rect screen = Screen::main().bounds();
  Rect resting = current;
  resting.y = screen.y + screen.height - current.height;
  switch (recognizer.state()) {
    case GestureState::began:
    case GestureState::changed: {
      // The finger pulls the keyboard's top edge down with it, never above where the keyboard rests.
      Rect moved = current;
      moved.y = std::max(recognizer.location(nullptr).y, resting.y);
      if (moved.y == current.y) return;
      draggingKeyboard_ = true;
      frame_.accept(moved);
      return;
    }
    case GestureState::ended:
    case GestureState::cancelled: {
      // On release the keyboard goes or slides back, as the host's keyboard would, with the
      // notifications of that move.
      if (!std::exchange(draggingKeyboard_, false) || current.y == resting.y) return;
      double speed = static_cast<PanGestureRecognizer&>(recognizer).velocity(nullptr).y;
      bool pastHalf = current.y - resting.y > current.height / 2;
      bool hides =
          recognizer.state() == GestureState::ended && (speed > flickSpeed || (speed >= -flickSpeed && pastHalf));
      if (!hides) return setKeyboardFrame(resting);
      // The keyboard belongs to the editing view: dismissing it ends the editing.
      if (auto view = recognizer.view()) {
        auto window = view->window();
        (window ? static_cast<View&>(*window) : *view).endEditing(true);
      }
      return hideKeyboard();
    }
    default:
      return;
  }
}

}  // namespace wombat::ui
