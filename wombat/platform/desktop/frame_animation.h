#pragma once

#include <functional>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/animation_presentation.h"
#include "wombat/platform/ui/geometry.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkFrameClock GdkFrameClock;

namespace wombat::desktop {

/// Shows the view layer's running animations on GDK's frame clock: while one runs, each frame runs
/// the layout pass its changes asked for, takes what the animations show at this moment, has the
/// areas they were and are drawn in redrawn, and then the display redraws. The tick ends with the
/// last animation of a view still there. While it lives it is the animator's start observer.
class FrameAnimation {
 public:
  /// `clockWidget` gives the frame clock; `invalidate` redraws a screen area, `redraw` the rest.
  FrameAnimation(GtkWidget* clockWidget, runloop::MainQueue& queue, std::function<void(const ui::Rect&)> invalidate,
                 std::function<void()> redraw);
  /// Stops the tick and gives back the animator's start observer.
  ~FrameAnimation();
  FrameAnimation(const FrameAnimation&) = delete;
  FrameAnimation& operator=(const FrameAnimation&) = delete;

  /// What the animations show in the frame being drawn; null when none runs.
  const ui::LayerPresentations* presentations() const { return presentations_.empty() ? nullptr : &presentations_; }

 private:
  void start();
  static int frameTick(GtkWidget* widget, GdkFrameClock* clock, void* data);
  bool presentAnimations();

  GtkWidget* clockWidget_;
  runloop::MainQueue& queue_;
  std::function<void(const ui::Rect&)> invalidate_;
  std::function<void()> redraw_;
  unsigned tick_ = 0;
  ui::LayerPresentations presentations_;
  // Where the animations were drawn in the last frame.
  std::vector<ui::Rect> animatedAreas_;
};

}  // namespace wombat::desktop
