/*
 * Decides on a tap when the last finger lifts, from the most fingers seen down together and the
 * tap count of the lifted touch. Too many fingers or too much movement fails it earlier. `reset`
 * clears the finger peak and the starting points for the next attempt.
 */
#include "wombat/platform/ui/tap_gesture_recognizer.h"

#include <cmath>

namespace wombat::ui {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  for (const auto& t : touches) starts_.push_back({t, t->windowLocation()});
  // The peak is kept because the current count is back to zero when the tap is judged.
  maxTouches_ = std::max(maxTouches_, numberOfTouches());
  if (numberOfTouches() > static_cast<std::size_t>(touchesRequired_) && state() == GestureState::possible) {
    setState(GestureState::failed);
  }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  if (state() != GestureState::possible) return;
  for (const auto& t : touches) {
    for (const auto& [touch, start] : starts_) {
      if (touch != t) continue;
      Point p = t->windowLocation();
      // Straight-line distance from the touch-down point: 6 across and 8 down is exactly 10 and
      // still passes, 7 and 8 is about 10.6 and fails.
      if (std::hypot(p.x - start.x, p.y - start.y) > allowableMovement) setState(GestureState::failed);
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  // While other fingers remain down nothing is decided; a two-finger tap is judged on the second
  // lift.
  if (state() != GestureState::possible || numberOfTouches() > 0) return;
  bool countOk = maxTouches_ == static_cast<std::size_t>(touchesRequired_);
  bool tapsOk = !touches.empty() && touches.front()->tapCount() >= tapsRequired_;
  if (countOk && tapsOk) {
    setState(GestureState::ended);
  } else if (countOk && !touches.empty() && touches.front()->tapCount() < tapsRequired_) {
    // Waits for further taps: the next touch-down arrives with a higher tap count.
  } else {
    setState(GestureState::failed);
  }
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  maxTouches_ = 0;
  starts_.clear();
}

}  // namespace wombat::ui
