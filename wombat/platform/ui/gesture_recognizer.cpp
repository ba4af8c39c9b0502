/*
 * Runs the state machine shared by gesture recognisers and reports its changes to the registered
 * targets. Touch callbacks keep touches_ up to date, and setState moves the state, consulting
 * shouldBegin first, then calls the targets whose owner still lives. Moves into failed and back to
 * possible are silent, so a target hears only of a gesture that began, changed, ended or was
 * cancelled.
 */
#include "wombat/platform/ui/gesture_recognizer.h"

#include <algorithm>

#include "wombat/platform/ui/view.h"

namespace wombat::ui {

GestureRecognizer::TargetId GestureRecognizer::addTarget(Action action) {
  TargetId id = nextTargetId_++;
  targets_.push_back({id, false, {}, std::make_shared<Action>(std::move(action))});
  return id;
}

GestureRecognizer::TargetId GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
  TargetId id = nextTargetId_++;
  targets_.push_back({id, true, std::move(target), std::make_shared<Action>(std::move(action))});
  return id;
}

void GestureRecognizer::removeTarget(TargetId id) {
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.id == id; }),
                 targets_.end());
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // Targets hear of the cancellation while touches_ is still filled, so they can still ask for
    // location; the touches are dropped afterwards.
    if (state_ == GestureState::began || state_ == GestureState::changed) setState(GestureState::cancelled);
    touches_.clear();
    reset();
  }
}

bool GestureRecognizer::hasRecognized() const {
  return state_ == GestureState::began || state_ == GestureState::changed || state_ == GestureState::ended;
}

void GestureRecognizer::setState(GestureState state) {
  if (state_ == GestureState::possible && (state == GestureState::began || state == GestureState::ended) &&
      shouldBegin && !shouldBegin(*this)) {
    // Assigned directly, so a refused gesture calls no target.
    state_ = GestureState::failed;
    return;
  }
  state_ = state;
  if (state == GestureState::possible || state == GestureState::failed) return;
  // An action may drop the last outside reference to this recogniser, so it is kept alive until
  // the loop ends. This requires that a shared_ptr already owns the recogniser; otherwise
  // shared_from_this throws.
  auto keep = shared_from_this();
  // The actions are gathered before any runs, because an action may add or remove targets and so
  // invalidate iterators into targets_. An action removed meanwhile still runs this once.
  std::vector<std::shared_ptr<Action>> actions;
  for (const auto& t : targets_) {
    if (t.hasOwner && t.owner.expired()) continue;
    actions.push_back(t.action);
  }
  for (const auto& a : actions) (*a)(*this);
}

Point GestureRecognizer::location(const View* view) const {
  // Also avoids dividing by zero below.
  if (touches_.empty()) return {};
  double x = 0;
  double y = 0;
  for (const auto& t : touches_) {
    Point p = t->location(view);
    x += p.x;
    y += p.y;
  }
  // Touches at (0, 0) and (10, 20) give (5, 10).
  return {x / static_cast<double>(touches_.size()), y / static_cast<double>(touches_.size())};
}

void GestureRecognizer::track(const TouchSet& touches) {
  for (const auto& t : touches) {
    // A touch already tracked is not added twice, as it would weigh double in the centroid.
    if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) touches_.push_back(t);
  }
}

void GestureRecognizer::untrack(const TouchSet& touches) {
  for (const auto& t : touches) touches_.erase(std::remove(touches_.begin(), touches_.end(), t), touches_.end());
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) { track(touches); }
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) { untrack(touches); }
void GestureRecognizer::touchesCancelled(const TouchSet& touches, const Event&) {
  untrack(touches);
  if (state_ == GestureState::began || state_ == GestureState::changed) {
    setState(GestureState::cancelled);
  } else if (state_ == GestureState::possible) {
    // A gesture that never began fails without telling the targets.
    state_ = GestureState::failed;
  }
}

void GestureRecognizer::reset() { state_ = GestureState::possible; }

}  // namespace wombat::ui
