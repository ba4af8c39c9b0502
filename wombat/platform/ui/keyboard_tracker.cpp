#include "wombat/platform/ui/keyboard_tracker.h"

#include <algorithm>

#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/notification_center.h"
#if __has_include("wombat/platform/ui/pan_gesture_recognizer.h")
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#define WOMBAT_KEYBOARD_PAN_RECOGNIZER PanGestureRecognizer
#else
#include "wombat/platform/ui/gesture_recognizer.h"
#define WOMBAT_KEYBOARD_PAN_RECOGNIZER GestureRecognizer
#endif
#include "wombat/platform/ui/screen.h"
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

}  // namespace

KeyboardTracker::KeyboardTracker(NotificationCenter* center)
    : center_(center ? center : &NotificationCenter::defaultCenter()),
      frame_(hiddenFrame()),
      pan_(std::make_shared<WOMBAT_KEYBOARD_PAN_RECOGNIZER>()) {
  pan_->setCancelsTouchesInView(false);
  std::weak_ptr<int> alive = alive_;
  pan_->addTarget(alive, [this](GestureRecognizer& recognizer) { panned(recognizer); });
}

KeyboardTracker::~KeyboardTracker() {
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
  // A finger dragging over the keyboard pulls its top edge down with it (never above where the
  // keyboard stands, and only while it is shown).
  if (recognizer.state() != GestureState::changed) return;
  Rect current = frame_.value();
  if (coveredHeight(current) <= 0) return;
  Point finger = recognizer.location(nullptr);
  Rect screen = Screen::main().bounds();
  double restingTop = screen.y + screen.height - current.height;
  Rect moved = current;
  moved.y = std::max(finger.y, restingTop);
  if (moved.y != current.y) frame_.accept(moved);
}

}  // namespace wombat::ui
