/*
 * Drives redrawing from a GTK tick callback that exists only while animations need it. The
 * animator's start observer installs the tick, and frameTick removes it once presentAnimations
 * finds no living view. Within a frame the order matters: layout settles first, then the animated
 * values and areas are taken, then the display redraws with them.
 */
#include "wombat/platform/desktop/frame_animation.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "wombat/platform/desktop/screen_damage.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/window.h"

namespace wombat::desktop {

FrameAnimation::FrameAnimation(GtkWidget* clockWidget, runloop::MainQueue& queue,
                               std::function<void(const ui::Rect&)> invalidate, std::function<void()> redraw)
    : clockWidget_(clockWidget), queue_(queue), invalidate_(std::move(invalidate)), redraw_(std::move(redraw)) {
  ui::Animator::shared().setStartObserver([this] { start(); });
  if (ui::Animator::shared().hasRunningAnimations()) start();
}

FrameAnimation::~FrameAnimation() {
  // The observer captures `this`, so it must go before the object does.
  ui::Animator::shared().setStartObserver({});
  if (tick_ != 0) gtk_widget_remove_tick_callback(clockWidget_, tick_);
}

void FrameAnimation::start() {
  // A nonzero id means a tick is installed; a second start must not add another.
  if (tick_ != 0) return;
  tick_ = gtk_widget_add_tick_callback(clockWidget_, reinterpret_cast<GtkTickCallback>(&FrameAnimation::frameTick),
                                       this, nullptr);
}

int FrameAnimation::frameTick(GtkWidget*, GdkFrameClock*, void* data) {
  auto* self = static_cast<FrameAnimation*>(data);
  ui::LayoutCycle::runPendingPass();
  const bool animating = self->presentAnimations();
  self->redraw_();
  if (animating) return G_SOURCE_CONTINUE;
  // GTK drops the callback on G_SOURCE_REMOVE. Clearing the id lets start() install a new one and
  // keeps the destructor from removing a dead one.
  self->tick_ = 0;
  return G_SOURCE_REMOVE;
}

// False when none animates a view that is still there.
bool FrameAnimation::presentAnimations() {
  const auto changes = ui::Animator::shared().presentationAt(queue_.clock().now());
  presentations_ = ui::layerPresentations(changes);
  // Last frame's places are redrawn first, so a view that moved leaves no trail and the final
  // frame clears up too.
  for (const ui::Rect& area : animatedAreas_) invalidate_(area);
  animatedAreas_.clear();
  for (const auto& [window, area] : ui::animatedAreas(changes)) {
    if (window->isHidden()) continue;
    const ui::Rect place = screenRectOf(*window, area.intersection(window->bounds()));
    animatedAreas_.push_back(place);
    invalidate_(place);
  }
  return std::any_of(changes.begin(), changes.end(), [](const ui::PresentedChange& c) { return !c.view.expired(); });
}

}  // namespace wombat::desktop
