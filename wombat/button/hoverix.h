#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/button/hoverix_types.h"
#include "wombat/platform/runloop/dispatch_group.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_view.h"
#include "wombat/platform/ui/notification_center.h"
#include "wombat/platform/ui/pan_gesture_recognizer.h"
#include "wombat/platform/ui/path.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

class HoverixItem;
class HoverixManager;

/// The notification the device posts when it turns.
inline constexpr std::string_view deviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

/// A floating action button: a round button in the bottom corner of its superview that shows an
/// image or a plus sign, fans out a list of items with one of six animations, follows the keyboard
/// and its superview's size, and tells a delegate of taps, openings and closings. Make it with
/// `make()`, `make(size)` or `make(frame)` (a host frame is kept: the button then never places
/// itself). Setters run their effects on every assignment, also of the same value.
class Hoverix : public ui::View {
 public:
  using ItemHandler = std::function<void(HoverixItem&)>;

  /// A 56 × 56 button at the origin that places itself when displayed.
  static std::shared_ptr<Hoverix> make() { return finish(std::make_shared<Hoverix>(56.0)); }
  /// A `size` × `size` button at the origin that places itself when displayed.
  static std::shared_ptr<Hoverix> make(double size) { return finish(std::make_shared<Hoverix>(size)); }
  /// A button that keeps the host's `frame`; its disc is as large as the frame's shorter side.
  static std::shared_ptr<Hoverix> make(const ui::Rect& frame) { return finish(std::make_shared<Hoverix>(frame)); }

  explicit Hoverix(double size = 56);
  explicit Hoverix(const ui::Rect& frame);
  ~Hoverix() override;

  /// The process-wide manager: right-to-left mode, font and the button window.
  static HoverixManager& global();

  // ---- configuration ----

  const std::vector<std::shared_ptr<HoverixItem>>& items() const { return items_; }
  /// Replaces the list as it is: nothing is placed, added or redisplayed.
  void setItems(std::vector<std::shared_ptr<HoverixItem>> items) { items_ = std::move(items); }
  double size() const { return size_; }
  /// Redisplays and re-centres the items on the disc.
  void setSize(double size);
  double paddingX() const { return paddingX_; }
  void setPaddingX(double v);
  double paddingY() const { return paddingY_; }
  void setPaddingY(double v);
  bool autoCloseOnTap() const { return autoCloseOnTap_; }
  void setAutoCloseOnTap(bool v) { autoCloseOnTap_ = v; }
  bool relativeToSafeArea() const { return relativeToSafeArea_; }
  void setRelativeToSafeArea(bool v) { relativeToSafeArea_ = v; }
  /// Rotation of the plus sign while open, in degrees.
  double rotationDegrees() const { return rotationDegrees_; }
  void setRotationDegrees(double v) { rotationDegrees_ = v; }
  /// Stagger of the item animations, in seconds.
  double animationSpeed() const { return animationSpeed_; }
  void setAnimationSpeed(double v) { animationSpeed_ = v; }
  const ui::Color& buttonColor() const { return buttonColor_; }
  void setButtonColor(const ui::Color& c) { buttonColor_ = c; }
  const ui::Color& buttonShadowColor() const { return buttonShadowColor_; }
  void setButtonShadowColor(const ui::Color& c) { buttonShadowColor_ = c; }
  const std::optional<ui::Image>& buttonImage() const { return buttonImage_; }
  void setButtonImage(std::optional<ui::Image> image);
  const ui::Color& plusColor() const { return plusColor_; }
  void setPlusColor(const ui::Color& c) { plusColor_ = c; }
  const ui::Color& overlayColor() const { return overlayColor_; }
  void setOverlayColor(const ui::Color& c) { overlayColor_ = c; }
  double itemSpace() const { return itemSpace_; }
  void setItemSpace(double v) { itemSpace_ = v; }
  double itemSize() const { return itemSize_; }
  /// Gives every item the size, re-centres them and redisplays.
  void setItemSize(double v);
  const ui::Color& itemButtonColor() const { return itemButtonColor_; }
  void setItemButtonColor(const ui::Color& c) { itemButtonColor_ = c; }
  const ui::Color& itemTitleColor() const { return itemTitleColor_; }
  void setItemTitleColor(const ui::Color& c) { itemTitleColor_ = c; }
  const std::optional<ui::Color>& itemImageColor() const { return itemImageColor_; }
  void setItemImageColor(std::optional<ui::Color> c) { itemImageColor_ = c; }
  bool hasShadow() const { return hasShadow_; }
  void setHasShadow(bool v) { hasShadow_ = v; }
  const ui::Color& itemShadowColor() const { return itemShadowColor_; }
  void setItemShadowColor(const ui::Color& c) { itemShadowColor_ = c; }
  bool closed() const { return closed_; }
  /// Also makes the button modal for accessibility while open.
  void setClosed(bool closed);
  bool isDraggable() const { return isDraggable_; }
  /// True installs one pan recogniser that moves the button with the finger; false removes it.
  void setIsDraggable(bool draggable);
  bool respondsToKeyboard() const { return respondsToKeyboard_; }
  void setRespondsToKeyboard(bool v) { respondsToKeyboard_ = v; }
  HoverixOpenAnimationType openAnimationType() const { return openAnimationType_; }
  void setOpenAnimationType(HoverixOpenAnimationType t) { openAnimationType_ = t; }
  /// Sets the type from its raw value; a value outside the cases is refused (false) and changes nothing.
  bool setOpenAnimationTypeRaw(long raw);
  HoverixVerticalDirection verticalDirection() const { return verticalDirection_; }
  void setVerticalDirection(HoverixVerticalDirection d) { verticalDirection_ = d; }
  /// Sets the direction from its raw value; a value outside the cases is refused (false).
  bool setVerticalDirectionRaw(long raw);
  bool friendlyTap() const { return friendlyTap_; }
  void setFriendlyTap(bool v) { friendlyTap_ = v; }
  bool sticky() const { return sticky_; }
  void setSticky(bool v) { sticky_ = v; }
  std::shared_ptr<HoverixDelegate> fabDelegate() const { return fabDelegate_.lock(); }
  void setFabDelegate(std::weak_ptr<HoverixDelegate> delegate) { fabDelegate_ = std::move(delegate); }
  const std::optional<ui::Color>& selectedColor() const { return selectedColor_; }
  void setSelectedColor(std::optional<ui::Color> c);

  // ---- parts the subclasses and the window read ----

  const std::shared_ptr<ui::ShapeLayer>& circleLayer() const { return circleLayer_; }
  const std::shared_ptr<ui::ShapeLayer>& plusLayer() const { return plusLayer_; }
  const std::shared_ptr<ui::ImageView>& buttonImageView() const { return buttonImageView_; }
  const std::shared_ptr<ui::ShapeLayer>& tintLayer() const { return tintLayer_; }
  const std::shared_ptr<ui::Control>& overlayView() const { return overlayView_; }
  bool overlayViewDidCompleteOpenAnimation() const { return overlayViewDidCompleteOpenAnimation_; }
  bool isCustomFrame() const { return isCustomFrame_; }
  const std::shared_ptr<ui::View>& accessibilityView() const { return accessibilityView_; }

  // ---- opening, closing, items ----

  virtual void open();
  virtual void close();
  /// Escape closes the open menu.
  bool pressKey(const ui::KeyPress& press) override;
  bool canBecomeFirstResponder() const override { return !closed_; }
  /// A tap: tells the delegate when there are no items, else opens or closes.
  virtual void toggle();

  /// Places `item` on the disc, transparent, and adds it to the list and the view.
  virtual void addItem(const std::shared_ptr<HoverixItem>& item);
  /// Makes an item with the button's item defaults and the given settings, and adds it.
  std::shared_ptr<HoverixItem> addItem(const std::string& title,
                                       std::optional<HoverixItemLabelPositionType> titlePosition = std::nullopt,
                                       std::optional<ui::Image> icon = std::nullopt, ItemHandler handler = {});
  std::shared_ptr<HoverixItem> addItem(const std::string& title, std::optional<ui::Image> icon,
                                       ItemHandler handler = {});
  std::shared_ptr<HoverixItem> addItem(const std::string& title, ItemHandler handler);
  std::shared_ptr<HoverixItem> addItem(std::optional<ui::Image> icon, ItemHandler handler = {});
  /// Removes the first occurrence of `item`; nothing when it is not in the list.
  virtual void removeItem(const std::shared_ptr<HoverixItem>& item);
  /// Removes the item at `index`; nothing when the index is outside the list.
  virtual void removeItem(std::size_t index);

  /// The rectangle (in the item's coordinates) in which an open button hands touches to `item`:
  /// its circle, its title and a margin.
  virtual ui::Rect determineTapArea(HoverixItem& item);

  // ---- drawing ----

  void draw(const ui::Rect& rect) override;
  void layoutSubviews() override;
  virtual void setCircleLayer();
  virtual void setPlusLayer();
  virtual void setShadow();
  /// The two strokes of the plus sign, crossing at the disc's centre.
  ui::Path plusBezierPath() const;

  // ---- placement ----

  /// Puts the button in the bottom right corner of its superview (the screen without one), above a
  /// keyboard of `keyboardHeight`.
  virtual void setRightBottomFrame(double keyboardHeight);
  /// The same in the bottom left corner, for the mirrored right-to-left layout.
  virtual void setLeftBottomFrame(double keyboardHeight);
  void willMoveToSuperview(ui::View* newSuperview) override;
  void didMoveToSuperview() override;
  virtual void deviceOrientationDidChange(const ui::Notification& notification);
  virtual void keyboardWillShow(const ui::Notification& notification);
  virtual void keyboardWillHide(const ui::Notification& notification);

  // ---- touches and accessibility ----

  std::shared_ptr<ui::View> hitTest(ui::Point point, const ui::Event* event) override;
  void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

  // The button's label, hint and value live on its accessibility view.
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityView_->accessibilityLabel(); }
  void setAccessibilityLabel(std::optional<std::string> v) { accessibilityView_->setAccessibilityLabel(std::move(v)); }
  const std::optional<std::string>& accessibilityHint() const { return accessibilityView_->accessibilityHint(); }
  void setAccessibilityHint(std::optional<std::string> v) { accessibilityView_->setAccessibilityHint(std::move(v)); }
  const std::optional<std::string>& accessibilityValue() const { return accessibilityView_->accessibilityValue(); }
  void setAccessibilityValue(std::optional<std::string> v) { accessibilityView_->setAccessibilityValue(std::move(v)); }
  /// The accessibility view, followed by the items while open.
  std::vector<std::shared_ptr<ui::View>> accessibilityElementList() const;
  /// Computed at every read from `accessibilityElementList()`, so what a screen reader visits
  /// always follows the items and the closed flag.
  const std::optional<std::vector<std::weak_ptr<ui::View>>>& accessibilityElements() const override;
  /// A written list is dropped: the button's elements are its own.
  void setAccessibilityElements(std::optional<std::vector<std::weak_ptr<ui::View>>>) override {}

 protected:
  /// Adds the accessibility view, which needs the finished object; the factories call it (also
  /// those of subclasses), and moving to a superview does it when it has not happened.
  template <class T>
  static std::shared_ptr<T> finish(std::shared_ptr<T> button) {
    button->attachAccessibilityView();
    return button;
  }
  void attachAccessibilityView();
  /// Places the button for a keyboard of `keyboardHeight`: a custom frame only sizes the disc.
  void place(double keyboardHeight);
  /// Gives every item its origin on the disc.
  void recalculateItemsOrigin();
  /// Whether `touches` form a single tap: one touch of tap count 1.
  static bool isTouched(const ui::TouchSet& touches);

 private:
  friend class HoverixAnimations;

  void setObserver();
  void setButtonImageView();
  void setTintLayer();
  void setOverlayView();
  void itemDefaultSet(HoverixItem& item);
  std::shared_ptr<HoverixItem> makeItem(std::optional<HoverixItemLabelPositionType> titlePosition,
                                        const std::optional<std::string>& title, std::optional<ui::Image> icon,
                                        ItemHandler handler);
  void superviewDidResize();
  void scrollViewDidScroll();
  void stopObservingSuperview();
  std::shared_ptr<Hoverix> self() { return std::static_pointer_cast<Hoverix>(sharedView()); }

  std::vector<std::shared_ptr<HoverixItem>> items_;
  double size_ = 56;
  double paddingX_ = 14;
  double paddingY_ = 14;
  bool autoCloseOnTap_ = true;
  bool relativeToSafeArea_ = true;
  double rotationDegrees_ = -45;
  double animationSpeed_ = 0.1;
  ui::Color buttonColor_ = ui::Color::rgb255(73, 151, 241);
  ui::Color buttonShadowColor_ = ui::Color::black();
  std::optional<ui::Image> buttonImage_;
  ui::Color plusColor_ = ui::Color::white(0.2);
  ui::Color overlayColor_ = ui::Color::black().withAlpha(0.3);
  double itemSpace_ = 14;
  double itemSize_ = 42;
  ui::Color itemButtonColor_ = ui::Color::white();
  ui::Color itemTitleColor_ = ui::Color::white();
  std::optional<ui::Color> itemImageColor_;
  bool hasShadow_ = true;
  ui::Color itemShadowColor_ = ui::Color::black();
  bool closed_ = true;
  bool isDraggable_ = false;
  bool respondsToKeyboard_ = true;
  HoverixOpenAnimationType openAnimationType_ = HoverixOpenAnimationType::pop;
  HoverixVerticalDirection verticalDirection_ = HoverixVerticalDirection::up;
  bool friendlyTap_ = true;
  bool sticky_ = false;
  std::weak_ptr<HoverixDelegate> fabDelegate_;
  std::optional<ui::Color> selectedColor_;
  std::shared_ptr<ui::ShapeLayer> circleLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::ShapeLayer> plusLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::ImageView> buttonImageView_ = std::make_shared<ui::ImageView>();
  std::shared_ptr<ui::ShapeLayer> tintLayer_ = ui::ShapeLayer::create();
  std::shared_ptr<ui::Control> overlayView_ = std::make_shared<ui::Control>();
  bool overlayViewDidCompleteOpenAnimation_ = true;
  bool isCustomFrame_ = false;
  std::shared_ptr<ui::View> accessibilityView_ = std::make_shared<ui::View>();
  // Where the computed element list lives between a read and the next.
  mutable std::optional<std::vector<std::weak_ptr<ui::View>>> computedAccessibilityElements_;

  std::shared_ptr<ui::PanGestureRecognizer> dragRecognizer_;
  std::optional<ui::Control::TargetId> overlayTarget_;
  std::vector<rx::Disposable> notificationObservations_;
  std::vector<rx::Disposable> superviewObservations_;
  // The scroll views whose content offset the button follows, exactly those it observes.
  std::vector<std::pair<std::weak_ptr<ui::View>, rx::Disposable>> scrollObservations_;
};

}  // namespace wombat
