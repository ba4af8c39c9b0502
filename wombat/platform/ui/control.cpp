/*
 * Turns the touches a view receives into control events and delivers them to registered actions,
 * then to the reactive stream. The touch handlers update the tracking and highlight flags first
 * and call sendActions last, so an action sees the new state. Changes to enabled, highlighted or
 * selected go through setters that call stateDidChange only when the value differs, which is where
 * subclasses refresh what they show.
 */
#include "wombat/platform/ui/control.h"

#include <algorithm>

namespace wombat::ui {

Control::Control(const Rect& frame) : View(frame) {}

Control::TargetId Control::addTarget(ControlEvents events, Action action) {
  TargetId id = nextTargetId_++;
  targets_.push_back({id, events, false, {}, std::make_shared<Action>(std::move(action))});
  return id;
}

Control::TargetId Control::addTarget(std::weak_ptr<void> target, ControlEvents events, Action action) {
  TargetId id = nextTargetId_++;
  // The flag is needed because a default weak pointer also counts as expired: without it, targets
  // registered without an owner would be skipped.
  targets_.push_back({id, events, true, std::move(target), std::make_shared<Action>(std::move(action))});
  return id;
}

void Control::removeTarget(TargetId id) {
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.id == id; }),
                 targets_.end());
}

void Control::sendActions(ControlEvents events, const Event* event) {
  auto keep = weak_from_this().lock();  // an action may release the control
  // The matching actions are collected before any runs, since an action may add or remove targets
  // and so invalidate the loop. A target added meanwhile is first called by the next send.
  std::vector<std::shared_ptr<Action>> actions;
  for (const auto& t : targets_) {
    if (!t.events.intersects(events)) continue;
    if (t.hasOwner && t.owner.expired()) continue;
    actions.push_back(t.action);
  }
  for (const auto& a : actions) (*a)(*this, event);
  if (sentEvents_.hasObservers()) sentEvents_.accept(events.bits);
}

rx::Observable<rx::Unit> Control::controlEvent(ControlEvents events) {
  std::uint32_t mask = events.bits;
  // One send passes at most once even if several of its flags match the mask.
  return sentEvents_.asObservable().filter([mask](std::uint32_t sent) { return (sent & mask) != 0; }).asUnit();
}

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Cleared directly rather than through setHighlighted, so stateDidChange runs once for both
  // changes.
  if (!enabled) highlighted_ = false;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

ControlState Control::state() const {
  std::uint32_t bits = ControlState::normal;
  if (highlighted_) bits |= ControlState::highlighted;
  if (!enabled_) bits |= ControlState::disabled;
  if (selected_) bits |= ControlState::selected;
  return bits;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
  if (!enabled_) return View::touchesBegan(touches, event);
  tracking_ = true;
  touchInside_ = true;
  setHighlighted(true);
  ControlEvents events = ControlEvents::touchDown;
  if (!touches.empty() && touches.front()->tapCount() > 1) events = ControlEvents::touchDownRepeat;
  sendActions(events, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
  if (!enabled_ || !tracking_) return View::touchesMoved(touches, event);
  bool inside = pointInside(touches.front()->location(this), &event);
  bool was = touchInside_;
  touchInside_ = inside;
  setHighlighted(inside);
  std::uint32_t events = inside ? ControlEvents::touchDragInside : ControlEvents::touchDragOutside;
  // Crossing the edge adds to the drag event instead of replacing it: leaving sends 8 | 32 = 40 at
  // once, so an action registered for both flags runs once.
  if (inside != was) events |= inside ? ControlEvents::touchDragEnter : ControlEvents::touchDragExit;
  sendActions(events, &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
  if (!enabled_ || !tracking_) return View::touchesEnded(touches, event);
  bool inside = pointInside(touches.front()->location(this), &event);
  tracking_ = false;
  touchInside_ = inside;
  setHighlighted(false);
  sendActions(
      inside ? ControlEvents::touchUpInside | ControlEvents::primaryActionTriggered : ControlEvents::touchUpOutside,
      &event);
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
  // Unlike the other handlers this does not test enabled, so a control disabled during a touch
  // still stops tracking.
  if (!tracking_) return View::touchesCancelled(touches, event);
  tracking_ = false;
  touchInside_ = false;
  setHighlighted(false);
  sendActions(ControlEvents::touchCancel, &event);
}

}  // namespace wombat::ui
