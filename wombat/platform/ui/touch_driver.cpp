/*
 * Plays scripted finger gestures into a window as touch events. A sequence sends began when it is
 * built, moved for each move, and one closing ended or cancelled, and the free functions build
 * taps and drags from such sequences. All sequences share one clock that steps forward a frame
 * before each delivery, so timestamps keep rising from one gesture to the next.
 */
#include "wombat/platform/ui/touch_driver.h"

#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {
// One time line for every sequence, so taps in a row have increasing timestamps.
double& driverTime() {
  static double t = 1000;
  return t;
}
}  // namespace

TouchSequence::TouchSequence(std::shared_ptr<Window> window, const std::vector<Point>& points, int tapCount)
    : window_(std::move(window)) {
  driverTime() += frameTime;
  for (const auto& p : points) {
    auto touch = std::make_shared<Touch>();
    touch->placeAt(p);
    touch->setTapCount(tapCount);
    touch->setTimestamp(driverTime());
    touches_.push_back(touch);
  }
  deliver(TouchPhase::began);
}

// A sequence that goes out of scope unfinished still ends its touches, so the window is not left
// with fingers down.
TouchSequence::~TouchSequence() {
  if (!done_) end();
}

void TouchSequence::deliver(TouchPhase phase) {
  if (!window_) return;
  // Every touch gets the new phase and time before the event goes out, so handlers never see a
  // half-updated set.
  for (const auto& t : touches_) {
    t->setPhase(phase);
    t->setTimestamp(driverTime());
  }
  Event event{driverTime(), touches_};
  window_->sendEvent(touches_, event);
}

void TouchSequence::move(const std::vector<Point>& points) {
  if (done_) return;
  driverTime() += frameTime;
  // Fingers without a point stay where they are, and surplus points are ignored; all touches are
  // still delivered as moved.
  for (std::size_t i = 0; i < touches_.size() && i < points.size(); ++i) touches_[i]->moveTo(points[i]);
  deliver(TouchPhase::moved);
}

void TouchSequence::end() {
  if (done_) return;
  // Set before delivery, so a handler that ends or cancels the sequence again, and later the
  // destructor, does nothing.
  done_ = true;
  driverTime() += frameTime;
  deliver(TouchPhase::ended);
}

void TouchSequence::cancel() {
  if (done_) return;
  done_ = true;
  driverTime() += frameTime;
  deliver(TouchPhase::cancelled);
}

void tap(const std::shared_ptr<Window>& window, Point point, int tapCount) {
  for (int i = 1; i <= tapCount; ++i) {
    // A new touch for each tap, with a rising count: three taps send counts 1, 2 and 3, each with
    // its own began and ended.
    TouchSequence touch(window, {point}, i);
    touch.end();
  }
}

void multiTap(const std::shared_ptr<Window>& window, const std::vector<Point>& points) {
  TouchSequence touch(window, points);
  touch.end();
}

void drag(const std::shared_ptr<Window>& window, Point from, Point to, int steps) {
  TouchSequence touch(window, {from});
  // Zero or negative steps become one move, which also avoids dividing by zero below.
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // From x 0 to 100 in 4 steps the finger stops at 25, 50, 75 and 100; the last fraction is
    // exactly 1.
    double f = static_cast<double>(i) / steps;
    touch.move({{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}});
  }
  touch.end();
}

std::shared_ptr<Window> tapScreen(Point screenPoint, int tapCount) {
  auto [window, view] = WindowList::shared().hitTest(screenPoint);
  if (!window) return nullptr;
  // The hit test takes screen coordinates, while a sequence needs the window's own.
  tap(window, window->convertFromScreen(screenPoint), tapCount);
  return window;
}

}  // namespace wombat::ui
