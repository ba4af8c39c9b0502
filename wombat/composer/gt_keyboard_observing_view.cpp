/*
 * Turns the movements of whatever view this one sits in into keyboard frame notifications.
 * Entering a superview starts two observations on it, one of its centre and one of its frame, and
 * both lead to one posting routine. Leaving, changing superview or being destroyed ends them
 * first, so at most one superview is followed at a time.
 */
#include "wombat/composer/gt_keyboard_observing_view.h"

#include <algorithm>

#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/notification_center.h"

namespace wombat {

GTKeyboardObservingView::GTKeyboardObservingView(const ui::Rect& frame) : ui::View(frame) {}

GTKeyboardObservingView::~GTKeyboardObservingView() { stopObserving(); }

void GTKeyboardObservingView::stopObserving() {
  centerObservation_.dispose();
  frameObservation_.dispose();
  observedView_.reset();
  lastCenter_.reset();
}

// Works from the argument, since `superview()` need not name the new parent yet. A null argument
// just ends the observation.
void GTKeyboardObservingView::willMoveToSuperview(ui::View* newSuperview) {
  stopObserving();
  if (newSuperview) {
    auto observed = newSuperview->sharedView();
    observedView_ = observed;
    lastCenter_ = observed->center();
    // The centre moves through both its own setter and the frame's; a frame change that keeps
    // the centre (a resize about it) is no move.
    auto weak = std::weak_ptr<GTKeyboardObservingView>(std::static_pointer_cast<GTKeyboardObservingView>(sharedView()));
    centerObservation_ = observed->observe(ui::ObservedProperty::center, [weak] {
      if (auto self = weak.lock()) self->superviewMoved();
    });
    frameObservation_ = observed->observe(ui::ObservedProperty::frame, [weak] {
      auto self = weak.lock();
      if (!self) return;
      auto observed = self->observedView_.lock();
      if (observed && self->lastCenter_ != observed->center()) self->superviewMoved();
    });
  }
  ui::View::willMoveToSuperview(newSuperview);
}

void GTKeyboardObservingView::superviewMoved() {
  auto parent = superview();
  // A change that arrives while the parent is not the observed view, as in the middle of a move
  // between parents, is dropped.
  if (!parent || parent != observedView_.lock()) return;
  // Stored before posting, so that a frame change which follows with the same centre is not
  // reported again.
  lastCenter_ = parent->center();
  ui::Notification notification;
  notification.name = std::string(GTKeyboardFrameDidChangeNotification);
  notification.userInfo.emplace(std::string(ui::keyboardFrameEndUserInfoKey), parent->frame());
  ui::NotificationCenter::defaultCenter().post(notification);
}

void GTKeyboardObservingView::updateHeight(double height) {
  for (const auto& constraint : constraints()) {
    if (constraint->firstAttribute == ui::LayoutAttribute::height && constraint->firstItem.lock().get() == this) {
      constraint->constant = std::max(defaultHeight_, height);
    }
  }
}

}  // namespace wombat
