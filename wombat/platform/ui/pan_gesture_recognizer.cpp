/*
 * Follows the centroid of the tracked touches in window coordinates and turns it into a drag.
 * Translation is the latest centroid minus the start, velocity the latest step over its time, and
 * both are converted to a view's coordinates when asked for. A touch down sets the start, moves
 * past the hysteresis begin the pan, the last finger's lift ends it, and `reset` clears the
 * measurements for the next one.
 */
#include "wombat/platform/ui/pan_gesture_recognizer.h"

#include <cmath>

#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {
// No touches give the origin, which avoids dividing by zero.
Point centroid(const TouchSet& touches) {
  if (touches.empty()) return {};
  double x = 0, y = 0;
  for (const auto& t : touches) {
    x += t->windowLocation().x;
    y += t->windowLocation().y;
  }
  return {x / static_cast<double>(touches.size()), y / static_cast<double>(touches.size())};
}
}  // namespace

Point PanGestureRecognizer::windowTranslation() const { return {last_.x - start_.x, last_.y - start_.y}; }

// Converts a movement, not a position: subtracting the converted origin cancels the view's offset.
// For an unscaled view at (100, 50), the vector (30, 0) becomes (-70, -50) minus (-100, -50),
// again (30, 0).
Point PanGestureRecognizer::toView(Point v, const View* view) const {
  if (view == nullptr) return v;
  auto w = view->window();
  Point origin = view->convertFrom(Point{0, 0}, w.get());
  Point moved = view->convertFrom(v, w.get());
  return {moved.x - origin.x, moved.y - origin.y};
}

Point PanGestureRecognizer::translation(const View* view) const { return toView(windowTranslation(), view); }

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  Point inWindow = translation;
  if (view != nullptr) {
    auto w = view->window();
    Point origin = view->convert(Point{0, 0}, w.get());
    Point moved = view->convert(translation, w.get());
    inWindow = {moved.x - origin.x, moved.y - origin.y};
  }
  // Moves the start and leaves `last_` alone, so the next step and the velocity are unaffected.
  // With `last_` at x 150, a translation of 0 puts the start at 150.
  start_ = {last_.x - inWindow.x, last_.y - inWindow.y};
}

Point PanGestureRecognizer::velocity(const View* view) const {
  if (lastDt_ <= 0) return {};
  return toView({lastDelta_.x / lastDt_, lastDelta_.y / lastDt_}, view);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesBegan(touches, event);
  // One finger too many fails a pan that has not begun; a running one goes on.
  if (numberOfTouches() > static_cast<std::size_t>(maxTouches_)) {
    if (state() == GestureState::possible) setState(GestureState::failed);
    return;
  }
  if (!started_) {
    started_ = true;
    start_ = last_ = centroid(trackedTouches());
    lastTime_ = touches.front()->timestamp();
    if (!mayBeginAt(start_)) setState(GestureState::failed);
  }
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& event) {
  if (state() == GestureState::failed || state() == GestureState::cancelled) return;
  Point now = centroid(trackedTouches());
  double t = touches.front()->timestamp();
  lastDelta_ = {now.x - last_.x, now.y - last_.y};
  lastDt_ = t - lastTime_;
  lastTime_ = t;
  last_ = now;
  if (state() == GestureState::possible) {
    if (numberOfTouches() < static_cast<std::size_t>(minTouches_)) return;
    Point d = windowTranslation();
    // The start stays put, so the first reported translation includes the distance covered here: a
    // move of (6, 8) measures exactly 10 and begins.
    if (std::hypot(d.x, d.y) < hysteresis) return;
    setState(GestureState::began);
  } else if (state() == GestureState::began || state() == GestureState::changed) {
    setState(GestureState::changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& event) {
  GestureRecognizer::touchesEnded(touches, event);
  if (numberOfTouches() > 0) return;
  if (state() == GestureState::began || state() == GestureState::changed) {
    setState(GestureState::ended);
  } else if (state() == GestureState::possible) {
    setState(GestureState::failed);
  }
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  started_ = false;
  start_ = last_ = lastDelta_ = {};
  lastDt_ = lastTime_ = 0;
}

// The point is in window coordinates, hence the window's bounds come first. The limit is
// inclusive: with the left edge at 0, a touch at x 20 passes and one at 21 does not.
bool ScreenEdgePanGestureRecognizer::mayBeginAt(Point p) const {
  auto v = view();
  auto w = v ? v->window() : nullptr;
  Rect b = w ? w->bounds() : (v ? v->bounds() : Rect{});
  return (edges_.contains(RectEdge::left) && p.x - b.minX() <= edgeWidth) ||
         (edges_.contains(RectEdge::right) && b.maxX() - p.x <= edgeWidth) ||
         (edges_.contains(RectEdge::top) && p.y - b.minY() <= edgeWidth) ||
         (edges_.contains(RectEdge::bottom) && b.maxY() - p.y <= edgeWidth);
}

}  // namespace wombat::ui
