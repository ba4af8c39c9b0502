/*
 * Builds a white view whose tap recognizer feeds the view's own event stream.
 */
#include "wombat/navigation/overlay_view.h"

#include "wombat/platform/ui/tap_gesture_recognizer.h"

namespace wombat {

std::shared_ptr<OverlayView> OverlayView::make() {
  auto view = std::make_shared<OverlayView>(Construction{});
  // The handler captures the stream, not the view: the view holds the recognizer, so a captured
  // shared pointer would make a cycle.
  view->addGestureRecognizer(
      std::make_shared<ui::TapGestureRecognizer>([taps = view->tapAction_](ui::GestureRecognizer& recognizer) mutable {
        if (recognizer.state() == ui::GestureState::ended) taps.accept(rx::Unit{});
      }));
  return view;
}

OverlayView::OverlayView(Construction) { setBackgroundColor(ui::Color::white()); }

}  // namespace wombat
