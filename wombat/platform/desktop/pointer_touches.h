#pragma once

#include <map>
#include <memory>
#include <optional>

#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/touch.h"

namespace wombat::ui {
class View;
class Window;
}  // namespace wombat::ui

namespace wombat::desktop {

/// Who a pointer press belongs to: nobody of the library (the host's widgets take it), a live web
/// page (its own widget takes it), or the library's views (as a touch).
enum class PointerOwner { host, page, views };

/// Turns a desktop's pointers (a mouse button held down, or one finger of a touchscreen, each with
/// its own sequence number) into touches of the view layer: a press goes through the visible
/// windows' hit testing, and the touch it starts goes to the window that answered until it ends.
/// Points are screen points; times are seconds. Knows nothing of GTK, so it is tested headless.
class PointerTouches {
 public:
  /// Decides who takes a press at `screenPoint` and, for the views, starts a touch there.
  /// `isPage` tells whether a hit view belongs to a live web page.
  PointerOwner press(int sequence, ui::Point screenPoint, double time, bool (*isPage)(const ui::View&) = nullptr);
  /// Moves the touch of `sequence`; false when that pointer has no touch (it belongs to another).
  bool move(int sequence, ui::Point screenPoint, double time);
  /// Ends the touch of `sequence`; false when it has none.
  bool release(int sequence, ui::Point screenPoint, double time);
  /// Cancels every touch (the pointer was grabbed away, the display went).
  void cancelAll(double time);
  /// Whether a touch of `sequence` is down.
  bool isDown(int sequence) const { return touches_.count(sequence) != 0; }
  /// The view a touch of `sequence` started on, if it is down.
  std::shared_ptr<ui::View> touchedView(int sequence) const;

  /// Seconds within which a press near the last tap counts as its next tap (a double click).
  static constexpr double multiTapInterval = 0.35;

 private:
  struct Down {
    std::shared_ptr<ui::Window> window;
    ui::TouchPtr touch;
  };
  void deliver(Down& down, ui::TouchPhase phase, double time);

  std::map<int, Down> touches_;
  std::optional<ui::Point> lastTapPoint_;
  double lastTapTime_ = -1;
  int lastTapCount_ = 0;
};

/// Scrolls the innermost scroll view under `screenPoint` that can scroll by (`dx`, `dy`) points,
/// keeping its offset within its content and insets; false when none moved (the caller passes
/// the wheel on). Web pages scroll themselves: a hit inside one (`isPage`) is not scrolled here.
bool scrollViewsAt(ui::Point screenPoint, double dx, double dy, bool (*isPage)(const ui::View&) = nullptr);

}  // namespace wombat::desktop
