#pragma once

#include <memory>

#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

class ScrollView;

/// How a scroll view's content inset follows the safe area.
enum class ContentInsetAdjustmentBehavior { automatic, scrollableAxes, never, always };

/// Told of a scroll view's scrolling; every callback is optional.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

/// How a scroll view dismisses the keyboard when the user drags it.
enum class KeyboardDismissMode { none, onDrag, interactive };

/// A view that shows a movable window onto larger content: its bounds origin is the content offset.
/// A drag (its own pan recogniser) moves the content within the content size and insets; the content
/// stops where the finger lifts (no momentum: the screens react to offsets only, never to the end
/// of a deceleration), springing back within the limits when it was pulled past them.
class ScrollView : public View {
 public:
  explicit ScrollView(const Rect& frame = {});

  Point contentOffset() const { return bounds().origin(); }
  /// Moves the content; observers of `contentOffset` and the delegate hear of it. Animated moves are
  /// recorded as animations and end with `scrollViewDidEndScrollingAnimation`.
  void setContentOffset(Point offset, bool animated = false);
  Size contentSize() const { return contentSize_; }
  /// Overridable: text views recompute their height here.
  virtual void setContentSize(Size size);
  EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset);
  /// The offsets the content may take without bouncing.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;
  /// Scrolls as little as needed to show `rect` (content coordinates), within the content limits.
  void scrollRectToVisible(const Rect& rect, bool animated);

  bool bounces() const { return bounces_; }
  void setBounces(bool v) { bounces_ = v; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool v) { alwaysBounceVertical_ = v; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  virtual void setScrollEnabled(bool enabled);
  KeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
  void setKeyboardDismissMode(KeyboardDismissMode mode) { keyboardDismissMode_ = mode; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool v) { showsVertical_ = v; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool v) { showsHorizontal_ = v; }
  EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(const EdgeInsets& v) { indicatorInsets_ = v; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool v) { scrollsToTop_ = v; }
  /// Whether the system adds the safe area to the content inset. Stored for the screens that set
  /// every inset themselves ("never"); the layer itself never adjusts an inset.
  ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return insetAdjustment_; }
  void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior v) { insetAdjustment_ = v; }
  bool isDragging() const { return dragging_; }
  /// How fast content would slow down after a flick, as the fraction of speed kept per millisecond.
  /// Stored for the screens that choose one; the content does not glide after a drag.
  static constexpr double decelerationRateNormal = 0.998;
  static constexpr double decelerationRateFast = 0.99;
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
  /// The recogniser that drags the content (other recognisers may be tied to it).
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();

 private:
  void handlePan(PanGestureRecognizer& pan);
  Point clamp(Point offset) const;

  Size contentSize_;
  EdgeInsets contentInset_;
  EdgeInsets indicatorInsets_;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool scrollEnabled_ = true;
  KeyboardDismissMode keyboardDismissMode_ = KeyboardDismissMode::none;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  ContentInsetAdjustmentBehavior insetAdjustment_ = ContentInsetAdjustmentBehavior::automatic;
  bool dragging_ = false;
  double decelerationRate_ = decelerationRateNormal;
  Point dragStartOffset_;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
};

}  // namespace wombat::ui
