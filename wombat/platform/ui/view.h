#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/app/host_view.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/layout_constraint.h"
#include "wombat/platform/ui/responder.h"

namespace wombat::ui {

class Window;
class GestureRecognizer;

/// How a view follows its superview's size changes.
struct AutoresizingMask {
  std::uint32_t bits = 0;
  static constexpr std::uint32_t none = 0;
  static constexpr std::uint32_t flexibleLeftMargin = 1u << 0;
  static constexpr std::uint32_t flexibleWidth = 1u << 1;
  static constexpr std::uint32_t flexibleRightMargin = 1u << 2;
  static constexpr std::uint32_t flexibleTopMargin = 1u << 3;
  static constexpr std::uint32_t flexibleHeight = 1u << 4;
  static constexpr std::uint32_t flexibleBottomMargin = 1u << 5;
  bool contains(std::uint32_t flag) const { return (bits & flag) == flag; }
  friend bool operator==(const AutoresizingMask&, const AutoresizingMask&) = default;
};

/// How a view's content fills its bounds.
enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right };

/// The view properties that observers can watch (in place of key-value observation).
enum class ObservedProperty { frame, bounds, center, contentOffset };

/// The size a view has no preference for, in `intrinsicContentSize`.
inline constexpr double noIntrinsicMetric = -1;

/// A rectangle on screen that draws, lays out its subviews and handles touches. Views form a tree of
/// shared pointers: a view owns its subviews and knows its superview weakly. Create them with
/// `View::make<T>(...)` or `std::make_shared`. All members are for the main thread. A view is also
/// a `HostView`: a host hands one to the library to show the floating chat button in.
class View : public Responder, public HostView {
 public:
  explicit View(const Rect& frame = {});
  ~View() override;

  template <class T = View, class... A>
  static std::shared_ptr<T> make(A&&... args) {
    return std::make_shared<T>(std::forward<A>(args)...);
  }
  std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }
  std::shared_ptr<const View> sharedView() const { return std::static_pointer_cast<const View>(shared_from_this()); }

  // Geometry. The frame is in the superview's coordinates, the bounds in the view's own.
  Rect frame() const { return layer_->frame(); }
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  virtual void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  virtual void setCenter(Point center);
  AffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(const AffineTransform& transform);
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Tree.
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  /// Adds `view` on top; a view with another superview is moved. Adding a view to itself or to one of
  /// its own subviews is refused.
  void addSubview(const std::shared_ptr<View>& view);
  /// Inserts at `index` among the subviews (clamped to the end).
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  bool isDescendant(const View& ancestor) const;
  /// The window at the root of this view's tree, if the tree has one.
  std::shared_ptr<Window> window() const;
  /// The root of the tree (the view itself when it has no superview).
  std::shared_ptr<View> rootView();

  // Tree hooks, run for the whole moved subtree (superview hooks only for the moved view).
  virtual void willMoveToSuperview(View* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View& subview) {}
  virtual void willRemoveSubview(View& subview) {}

  // Appearance. Background, alpha, hidden and clipping live on the layer.
  std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(std::optional<Color> color);
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  /// The tint set on this view, if any.
  const std::optional<Color>& ownTintColor() const { return tintColor_; }
  /// The effective tint: this view's, else the nearest ancestor's, else the system blue.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  /// Runs when the effective tint may have changed (own tint set, or moved to another superview).
  virtual void tintColorDidChange() {}
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  /// The first view in this subtree (itself included, depth first) with `tag`.
  std::shared_ptr<View> viewWithTag(int tag);

  // Layout.
  AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(AutoresizingMask mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool v) { autoresizesSubviews_ = v; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool v) { translatesMask_ = v; }
  /// Marks the view for layout; the layout pass of this main-queue turn runs `layoutSubviews`.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  /// Lays out this subtree now, top down, where marked.
  void layoutIfNeeded();
  /// Positions the subviews; the default does nothing (autoresizing runs when the bounds change).
  virtual void layoutSubviews() {}
  /// Marks the view for redrawing; the display pass runs `draw` after the layout pass.
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  /// Draws the view's own content into `rect`; the default draws nothing (the layer does).
  virtual void draw(const Rect& rect) {}
  /// Runs `draw` now if marked (the mark is cleared first, so a draw that marks again waits a pass).
  void displayIfNeeded();

  // Sizing.
  virtual Size sizeThatFits(Size size) const { return bounds().size(); }
  /// Resizes the view to `sizeThatFits(current size)`, keeping its origin.
  void sizeToFit();
  /// The natural size; `noIntrinsicMetric` for a dimension without one.
  virtual Size intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }
  void invalidateIntrinsicContentSize() { setNeedsLayout(); }
  /// The safe-area insets of this view: the window's insets where they overlap the view.
  virtual EdgeInsets safeAreaInsets() const;
  virtual void safeAreaInsetsDidChange() {}
  /// Stored constraints (no solver): the owner finds them by item and attribute and changes constants.
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);

  // Observers of a property; they run after each assignment through the property, equal or not.
  rx::Disposable observe(ObservedProperty property, std::function<void()> handler);

  // Coordinate conversion. A null view stands for the window (the root) coordinates.
  Point convert(Point point, const View* to) const;
  Point convertFrom(Point point, const View* from) const;
  Rect convert(const Rect& rect, const View* to) const;
  Rect convertFrom(const Rect& rect, const View* from) const;

  // Hit testing.
  /// The deepest visible, interactive descendant (or this view) containing `point`, front to back.
  virtual std::shared_ptr<View> hitTest(Point point, const Event* event);
  /// Whether `point` (own coordinates) counts as inside; the bounds by default.
  virtual bool pointInside(Point point, const Event* event) const;

  // Gesture recognisers attached to this view.
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

  // Responder chain: a view's controller (when it has one) comes before its superview.
  std::shared_ptr<Responder> nextResponder() const override;
  /// The controller whose root view this is; set by the controller.
  std::shared_ptr<Responder> owningController() const { return controller_.lock(); }
  void setOwningController(std::weak_ptr<Responder> controller) { controller_ = std::move(controller); }
  /// Ends editing in this subtree: the first responder inside it resigns.
  bool endEditing(bool force);

  // Accessibility.
  bool isAccessibilityElement() const { return isAccessibilityElement_; }
  void setIsAccessibilityElement(bool v) { isAccessibilityElement_ = v; }
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> v) { accessibilityLabel_ = std::move(v); }
  const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
  void setAccessibilityHint(std::optional<std::string> v) { accessibilityHint_ = std::move(v); }
  const std::optional<std::string>& accessibilityValue() const { return accessibilityValue_; }
  void setAccessibilityValue(std::optional<std::string> v) { accessibilityValue_ = std::move(v); }
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> v) { accessibilityIdentifier_ = std::move(v); }
  AccessibilityTraits accessibilityTraits() const { return accessibilityTraits_; }
  void setAccessibilityTraits(AccessibilityTraits v) { accessibilityTraits_ = v; }
  /// The elements a screen reader visits inside this view, in order; none means the subviews. A
  /// view whose elements follow its own state computes them (and may drop what is written).
  virtual const std::optional<std::vector<std::weak_ptr<View>>>& accessibilityElements() const {
    return accessibilityElements_;
  }
  virtual void setAccessibilityElements(std::optional<std::vector<std::weak_ptr<View>>> v) {
    accessibilityElements_ = std::move(v);
  }
  bool accessibilityViewIsModal() const { return accessibilityViewIsModal_; }
  void setAccessibilityViewIsModal(bool v) { accessibilityViewIsModal_ = v; }
  bool accessibilityElementsHidden() const { return accessibilityElementsHidden_; }
  void setAccessibilityElementsHidden(bool v) { accessibilityElementsHidden_ = v; }

 protected:
  /// Runs after the bounds size changed: resizes autoresizing subviews and marks the view for layout.
  virtual void boundsSizeDidChange(Size oldSize);
  /// Calls the observers of `property`.
  void notifyObservers(ObservedProperty property);

 private:
  friend class Window;
  friend class WindowList;

 public:
  // For the layout cycle only.
  void queuedForPassFlagReset() { queuedForPass_ = false; }
  void displayPassFromCycle() { runDisplayPass(); }

 private:
  void attachSubview(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview();
  void resizeSubviews(Size oldSize);
  void runLayoutPass();
  void runDisplayPass();
  void enqueuePass();
  Point pointToSuperview(Point p) const;
  Point pointFromSuperview(Point p) const;
  void notifyWillMoveToWindow(Window* window);
  void notifyDidMoveToWindow();
  void notifyTintChanged();

  std::shared_ptr<Layer> layer_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<Responder> controller_;
  std::optional<Color> tintColor_;
  bool opaque_ = false;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  int tag_ = 0;
  AutoresizingMask autoresizingMask_;
  bool autoresizesSubviews_ = true;
  bool translatesMask_ = true;
  bool needsLayout_ = true;
  bool needsDisplay_ = true;
  bool queuedForPass_ = false;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  struct Observer {
    std::uint64_t id;
    ObservedProperty property;
    std::shared_ptr<std::function<void()>> handler;
  };
  std::vector<Observer> observers_;
  std::uint64_t nextObserverId_ = 1;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  bool isAccessibilityElement_ = false;
  std::optional<std::string> accessibilityLabel_;
  std::optional<std::string> accessibilityHint_;
  std::optional<std::string> accessibilityValue_;
  std::optional<std::string> accessibilityIdentifier_;
  AccessibilityTraits accessibilityTraits_;
  std::optional<std::vector<std::weak_ptr<View>>> accessibilityElements_;
  bool accessibilityViewIsModal_ = false;
  bool accessibilityElementsHidden_ = false;
};

}  // namespace wombat::ui
