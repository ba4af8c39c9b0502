#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/touch.h"

namespace wombat::ui {

class Window;

/// A gesture of one or more fingers fed to a window step by step, as the screen would report it.
/// Points are in the window's coordinates. Timestamps advance by a fixed frame time per step, so
/// velocities come out the same on every run; the main queue's clock is not touched.
class TouchSequence {
 public:
  /// Puts the fingers down at `points` (touch began) with the given tap count.
  TouchSequence(std::shared_ptr<Window> window, const std::vector<Point>& points, int tapCount = 1);
  /// Lifts any fingers still down (touch ended at their last places).
  ~TouchSequence();
  TouchSequence(const TouchSequence&) = delete;
  TouchSequence& operator=(const TouchSequence&) = delete;

  /// Moves the fingers to `points` (one per finger, in order).
  void move(const std::vector<Point>& points);
  /// Lifts every finger.
  void end();
  /// Cancels every finger (the system took the touches).
  void cancel();
  const TouchSet& touches() const { return touches_; }

  /// Seconds between two steps of a sequence.
  static constexpr double frameTime = 1.0 / 60.0;

 private:
  void deliver(TouchPhase phase);
  std::shared_ptr<Window> window_;
  TouchSet touches_;
  bool done_ = false;
};

/// Taps `point` of `window` `tapCount` times in a row (tap counts 1, 2, ...).
void tap(const std::shared_ptr<Window>& window, Point point, int tapCount = 1);
/// Taps with several fingers at once.
void multiTap(const std::shared_ptr<Window>& window, const std::vector<Point>& points);
/// Drags one finger from `from` to `to` in `steps` equal moves, then lifts it.
void drag(const std::shared_ptr<Window>& window, Point from, Point to, int steps = 10);
/// Taps a point of the screen: it goes to the topmost visible window whose hit test answers.
/// Returns that window, or null when none answered.
std::shared_ptr<Window> tapScreen(Point screenPoint, int tapCount = 1);

}  // namespace wombat::ui
