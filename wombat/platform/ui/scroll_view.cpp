/*
 * Scrolls by moving the origin of the view's own bounds, so the offset has no separate copy. Drags
 * reach `handlePan`, which turns the finger's translation into an offset; that and
 * `scrollRectToVisible` both go through `setContentOffset`, which tells observers and then the
 * delegate. The limits come from the content size, insets and bounds, and are worked out afresh on
 * each call.
 */
#include "wombat/platform/ui/scroll_view.h"

#include <algorithm>

#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

const std::shared_ptr<PanGestureRecognizer>& ScrollView::panGestureRecognizer() {
  // Made on first request rather than in the constructor, where `weak_from_this()` would still be
  // empty. The view owns the recogniser, so the target holds the view weakly to avoid a cycle.
  if (!pan_) {
    pan_ = std::make_shared<PanGestureRecognizer>();
    std::weak_ptr<Responder> weak = weak_from_this();
    pan_->addTarget([weak](GestureRecognizer& r) {
      if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
        self->handlePan(static_cast<PanGestureRecognizer&>(r));
      }
    });
    // `setScrollEnabled` may have run before the recogniser existed, so the stored flag is applied
    // here.
    pan_->setEnabled(scrollEnabled_);
    addGestureRecognizer(pan_);
  }
  return pan_;
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  Rect b = bounds();
  // Captures locals by reference, so it is valid only until this function returns; the completion
  // below holds a weak pointer instead.
  auto apply = [&] {
    setBounds({offset.x, offset.y, b.width, b.height});
    notifyObservers(ObservedProperty::contentOffset);
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
  };
  if (!animated) return apply();
  std::weak_ptr<Responder> weak = weak_from_this();
  animate(0.3, 0, {}, apply, [weak](bool) {
    if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
      if (auto d = self->delegate()) d->scrollViewDidEndScrollingAnimation(*self);
    }
  });
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = size;
  setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
  contentInset_ = inset;
  setNeedsLayout();
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  Size s = bounds().size();
  Point min = minimumContentOffset();
  // Never below the minimum, which `std::clamp` relies on. With insets of 10 above and 20 below
  // and a height of 600, content 1000 high gives 420, while content 300 high gives -280, raised to
  // the minimum of -10.
  return {std::max(min.x, contentSize_.width + contentInset_.right - s.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point ScrollView::clamp(Point offset) const {
  Point min = minimumContentOffset();
  Point max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Rect visible = bounds();
  Point offset = visible.origin();
  if (rect.maxY() > visible.maxY()) offset.y += rect.maxY() - visible.maxY();
  // Compares with the offset already moved for the bottom edge, so the top wins when the rect is
  // too tall. With 100 to 600 visible, a rect from 550 to 1200 first gives 700, then 550.
  if (rect.minY() < offset.y) offset.y = rect.minY();
  if (rect.maxX() > visible.maxX()) offset.x += rect.maxX() - visible.maxX();
  if (rect.minX() < offset.x) offset.x = rect.minX();
  offset = clamp(offset);
  if (offset != visible.origin()) setContentOffset(offset, animated);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureState::began:
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      if (keyboardDismissMode_ == KeyboardDismissMode::onDrag) {
        if (auto w = window()) w->endEditing(true);
      }
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case GestureState::changed: {
      Point t = pan.translation(this);
      // Measured from the offset at the start of the drag, not from the last step, so clamped
      // steps add up no error. From 100, a finger 30 points down gives 70.
      Point target{dragStartOffset_.x - t.x, dragStartOffset_.y - t.y};
      // Content no wider than the view keeps its horizontal offset, so a slanted drag does not
      // shift it sideways.
      if (contentSize_.width <= bounds().width) target.x = contentOffset().x;
      setContentOffset(bounces_ ? target : clamp(target));
      break;
    }
    case GestureState::ended:
    case GestureState::cancelled:
      // Cleared before the spring back, so callbacks during that move see `isDragging()` as false.
      dragging_ = false;
      if (contentOffset() != clamp(contentOffset())) setContentOffset(clamp(contentOffset()), true);
      if (auto d = delegate()) d->scrollViewDidEndDragging(*this, false);
      break;
    default:
      break;
  }
}

}  // namespace wombat::ui
