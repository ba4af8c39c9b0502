#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class View;
class Window;
class GestureRecognizer;

/// Where a touch is in its life.
enum class TouchPhase { began, moved, stationary, ended, cancelled };

/// One finger on the screen, from touch-down to lift-off: its phase, tap count, time, the window and
/// the view it was first delivered to, and where it is (kept in window coordinates).
class Touch {
 public:
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  /// Seconds since an arbitrary start, as the event source stamps it.
  double timestamp() const { return timestamp_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  /// The location in `view`'s coordinates; null gives window coordinates.
  Point location(const View* view) const;
  Point previousLocation(const View* view) const;
  /// The recognisers that receive this touch (those of the hit view and its ancestors).
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // Set by the event source (the window and the test driver).
  void setPhase(TouchPhase phase) { phase_ = phase; }
  void setTapCount(int count) { tapCount_ = count; }
  void setTimestamp(double t) { timestamp_ = t; }
  void setView(const std::shared_ptr<View>& view) { view_ = view; }
  void setWindow(const std::shared_ptr<Window>& window) { window_ = window; }
  /// Moves the touch to `windowPoint`, keeping the old location as the previous one.
  void moveTo(Point windowPoint) {
    previous_ = current_;
    current_ = windowPoint;
  }
  /// Places the touch at `windowPoint` with no previous movement.
  void placeAt(Point windowPoint) { previous_ = current_ = windowPoint; }
  Point windowLocation() const { return current_; }
  void setGestureRecognizers(std::vector<std::shared_ptr<GestureRecognizer>> r) { recognizers_ = std::move(r); }
  /// Whether the view's touch handlers still get this touch (a recognised gesture cancels them).
  bool deliversToView() const { return deliversToView_; }
  void setDeliversToView(bool delivers) { deliversToView_ = delivers; }

 private:
  TouchPhase phase_ = TouchPhase::began;
  int tapCount_ = 1;
  double timestamp_ = 0;
  std::weak_ptr<View> view_;
  std::weak_ptr<Window> window_;
  Point current_;
  Point previous_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  bool deliversToView_ = true;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

/// One delivery of touches: those that changed and every touch on the screen.
struct Event {
  double timestamp = 0;
  TouchSet allTouches;
};

}  // namespace wombat::ui
