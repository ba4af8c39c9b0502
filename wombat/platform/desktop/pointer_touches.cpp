/*
 * Keeps one touch per pressed pointer and sends its phases to the window it began in. `press`
 * hit-tests and stores the touch by sequence number; `move` and `release` find it there, and all
 * of them report through `deliver`. The last release outlives its touch, so the next press can
 * count as a further tap. `scrollViewsAt` stands apart and uses none of this state.
 */
#include "wombat/platform/desktop/pointer_touches.h"

#include <algorithm>
#include <cmath>

#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::desktop {
namespace {

bool insidePage(const std::shared_ptr<ui::View>& hit, bool (*isPage)(const ui::View&)) {
  if (!isPage) return false;
  // The hit may be a view nested inside the page, so its ancestors are asked too.
  for (auto view = hit; view; view = view->superview()) {
    if (isPage(*view)) return true;
  }
  return false;
}

// A second press counts as the next tap only close to the first: a few points, as a mouse
// wobbles between the clicks of a double click.
constexpr double kTapSlop = 6;

}  // namespace

PointerOwner PointerTouches::press(int sequence, ui::Point screenPoint, double time, bool (*isPage)(const ui::View&)) {
  auto [window, hit] = ui::WindowList::shared().hitTest(screenPoint);
  if (!window) return PointerOwner::host;
  if (insidePage(hit, isPage)) return PointerOwner::page;
  // A sequence still down ends its old touch first; overwriting the entry would leave that touch
  // without an end.
  if (touches_.count(sequence)) release(sequence, screenPoint, time);

  int tapCount = 1;
  // Time runs from the last release to this press. After a single tap released at 10.0, a press at
  // 10.3 that is 3 and 4 points off (distance 5) gets count 2; at 10.4 it gets 1.
  if (lastTapPoint_ && time - lastTapTime_ <= multiTapInterval &&
      std::hypot(screenPoint.x - lastTapPoint_->x, screenPoint.y - lastTapPoint_->y) <= kTapSlop) {
    tapCount = lastTapCount_ + 1;
  }
  auto touch = std::make_shared<ui::Touch>();
  touch->placeAt(window->convertFromScreen(screenPoint));
  touch->setTapCount(tapCount);
  Down down{window, touch};
  auto& stored = touches_[sequence] = down;
  deliver(stored, ui::TouchPhase::began, time);
  return PointerOwner::views;
}

bool PointerTouches::move(int sequence, ui::Point screenPoint, double time) {
  auto it = touches_.find(sequence);
  if (it == touches_.end()) return false;
  const ui::Point point = it->second.window->convertFromScreen(screenPoint);
  // No event for an unchanged point, yet true: the pointer still belongs to this touch.
  if (point == it->second.touch->windowLocation()) return true;
  it->second.touch->moveTo(point);
  deliver(it->second, ui::TouchPhase::moved, time);
  return true;
}

bool PointerTouches::release(int sequence, ui::Point screenPoint, double time) {
  auto it = touches_.find(sequence);
  if (it == touches_.end()) return false;
  Down down = std::move(it->second);
  // Removed before delivery, so `isDown` is already false while the views handle the end.
  touches_.erase(it);
  const ui::Point point = down.window->convertFromScreen(screenPoint);
  if (point != down.touch->windowLocation()) down.touch->moveTo(point);
  lastTapPoint_ = screenPoint;
  lastTapTime_ = time;
  lastTapCount_ = down.touch->tapCount();
  deliver(down, ui::TouchPhase::ended, time);
  return true;
}

void PointerTouches::cancelAll(double time) {
  // The map is emptied first, so a handler that presses or releases cannot change the one being
  // looped over.
  auto touches = std::move(touches_);
  touches_.clear();
  for (auto& [sequence, down] : touches) deliver(down, ui::TouchPhase::cancelled, time);
}

std::shared_ptr<ui::View> PointerTouches::touchedView(int sequence) const {
  auto it = touches_.find(sequence);
  return it == touches_.end() ? nullptr : it->second.touch->view();
}

void PointerTouches::deliver(Down& down, ui::TouchPhase phase, double time) {
  down.touch->setPhase(phase);
  down.touch->setTimestamp(time);
  ui::TouchSet all;
  // The event carries the other touches down in the same window as well. The changed touch is
  // added separately because `release` and `cancelAll` have already taken it out of the map.
  for (const auto& [sequence, other] : touches_) {
    if (other.window == down.window && other.touch != down.touch) all.push_back(other.touch);
  }
  all.push_back(down.touch);
  ui::Event event{time, all};
  down.window->sendEvent({down.touch}, event);
}

bool scrollViewsAt(ui::Point screenPoint, double dx, double dy, bool (*isPage)(const ui::View&)) {
  auto [window, hit] = ui::WindowList::shared().hitTest(screenPoint);
  if (!window || insidePage(hit, isPage)) return false;
  for (auto view = hit; view; view = view->superview()) {
    auto* scroll = dynamic_cast<ui::ScrollView*>(view.get());
    if (!scroll || !scroll->isScrollEnabled()) continue;
    const ui::EdgeInsets inset = scroll->contentInset();
    const ui::Size size = scroll->bounds().size();
    const ui::Size content = scroll->contentSize();
    const double minX = -inset.left;
    const double minY = -inset.top;
    const double maxX = std::max(minX, content.width + inset.right - size.width);
    // With content 1000 high, bounds 400 and insets 10 top and 20 bottom, offsets run from -10 to
    // 620. Content 100 high would give -280, so the maximum is raised to -10, as `clamp` needs
    // ordered limits.
    const double maxY = std::max(minY, content.height + inset.bottom - size.height);
    const ui::Point from = scroll->contentOffset();
    const ui::Point to{std::clamp(from.x + dx, minX, maxX), std::clamp(from.y + dy, minY, maxY)};
    // A view already at its limit in this direction lets the next scroll view outwards try.
    if (to == from) continue;
    scroll->setContentOffset(to);
    return true;
  }
  return false;
}

}  // namespace wombat::desktop
