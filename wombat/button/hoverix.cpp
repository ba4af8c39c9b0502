/*
 * Implements a floating button that sits in a corner of its container, draws itself as a disc with
 * a plus or an image, and shows items over an overlay when tapped. draw() calls place() and then
 * rebuilds the layers; size, container and keyboard changes lead back to place(). A tap runs
 * toggle(), which leads to open() or close(); both start animations in a dispatch group and report
 * the end to the delegate once the group is empty. items_, size_, closed_ and the overlay are the
 * state these paths share.
 */
#include "wombat/button/hoverix.h"

#include <algorithm>
#include <cmath>

#include "wombat/button/hoverix_animations.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/button/hoverix_manager.h"
#include "wombat/button/message_bubble.h"
#include "wombat/navigation/view_controller_helpers.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/scroll_view.h"
#include "wombat/platform/ui/window.h"

namespace wombat {

using ui::Point;
using ui::Rect;

Hoverix::Hoverix(double size) : ui::View(Rect{0, 0, size, size}), size_(size) {
  setBackgroundColor(ui::Color::clear());
  setObserver();
}

Hoverix::Hoverix(const Rect& frame) : ui::View(frame) {
  // The disc takes the shorter side, so a frame of 80 by 60 gives a size of 60. isCustomFrame_
  // makes place() leave the position to the owner.
  size_ = std::min(frame.width, frame.height);
  setBackgroundColor(ui::Color::clear());
  isCustomFrame_ = true;
  setObserver();
}

Hoverix::~Hoverix() {
  for (auto& d : notificationObservations_) d.dispose();
  for (auto& d : superviewObservations_) d.dispose();
  for (auto& entry : scrollObservations_) entry.second.dispose();
}

HoverixManager& Hoverix::global() { return HoverixManager::shared(); }

void Hoverix::attachAccessibilityView() {
  if (accessibilityView_->superview().get() == this) return;
  addSubview(accessibilityView_);
  accessibilityView_->setIsAccessibilityElement(true);
  auto traits = accessibilityView_->accessibilityTraits();
  traits.bits |= ui::AccessibilityTraits::button;
  accessibilityView_->setAccessibilityTraits(traits);
}

// ---- assignment effects ----

void Hoverix::setSize(double size) {
  size_ = size;
  setNeedsDisplay();
  recalculateItemsOrigin();
}

void Hoverix::setPaddingX(double v) {
  paddingX_ = v;
  setNeedsDisplay();
}

void Hoverix::setPaddingY(double v) {
  paddingY_ = v;
  setNeedsDisplay();
}

void Hoverix::setButtonImage(std::optional<ui::Image> image) {
  buttonImage_ = std::move(image);
  setNeedsDisplay();
}

void Hoverix::setSelectedColor(std::optional<ui::Color> c) {
  selectedColor_ = c;
  setNeedsDisplay();
}

void Hoverix::setItemSize(double v) {
  itemSize_ = v;
  for (const auto& item : items_) item->setSize(v);
  recalculateItemsOrigin();
  setNeedsDisplay();
}

void Hoverix::setClosed(bool closed) {
  closed_ = closed;
  setAccessibilityViewIsModal(!closed);
  // An open menu has the keyboard, as a desktop's menus do, so Escape reaches it.
  if (closed) {
    resignFirstResponder();
  } else {
    becomeFirstResponder();
  }
}

bool Hoverix::pressKey(const ui::KeyPress& press) {
  if (press.key == ui::KeyPress::Key::escape && !closed_) {
    close();
    return true;
  }
  return ui::View::pressKey(press);
}

void Hoverix::setIsDraggable(bool draggable) {
  isDraggable_ = draggable;
  if (draggable && !dragRecognizer_) {
    dragRecognizer_ = std::make_shared<ui::PanGestureRecognizer>();
    View* raw = this;  // the recogniser lives on this view and goes with it
    dragRecognizer_->addTarget([raw](ui::GestureRecognizer& recognizer) {
      draggedAction(*raw, static_cast<ui::PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(dragRecognizer_);
  } else if (!draggable && dragRecognizer_) {
    removeGestureRecognizer(dragRecognizer_);
    dragRecognizer_.reset();
  }
}

bool Hoverix::setOpenAnimationTypeRaw(long raw) {
  // A number that maps to no type returns false and leaves the current animation in place.
  auto type = hoverixOpenAnimationTypeFromRaw(raw);
  if (!type) return false;
  setOpenAnimationType(*type);
  return true;
}

bool Hoverix::setVerticalDirectionRaw(long raw) {
  auto direction = hoverixVerticalDirectionFromRaw(raw);
  if (!direction) return false;
  setVerticalDirection(*direction);
  return true;
}

// ---- drawing ----

void Hoverix::draw(const Rect& rect) {
  View::draw(rect);
  // Rasterising draws the layer tree as one bitmap; without the screen's scale that bitmap would
  // look blurred on a dense display.
  layer()->setShouldRasterize(true);
  layer()->setRasterizationScale(ui::Screen::main().scale());
  // Placement comes first because a custom frame can change size_, which the layers below are
  // measured by. The circle precedes the icon, as setButtonImageView() reads its frame and the
  // plus has to lie on top.
  place(0);
  setCircleLayer();
  if (buttonImage_) {
    setButtonImageView();
  } else {
    setPlusLayer();
  }
  setShadow();
}

void Hoverix::setCircleLayer() {
  circleLayer_->removeFromSuperlayer();
  circleLayer_->setFrame({0, 0, size_, size_});
  circleLayer_->setBackgroundColor(buttonColor_);
  circleLayer_->setCornerRadius(size_ * 0.5);
  layer()->addSublayer(circleLayer_);
}

void Hoverix::setPlusLayer() {
  plusLayer_->removeFromSuperlayer();
  plusLayer_->setFrame({0, 0, size_, size_});
  plusLayer_->setLineCap(ui::LineCap::round);
  plusLayer_->setStrokeColor(plusColor_);
  plusLayer_->setLineWidth(2);
  plusLayer_->setPath(plusBezierPath());
  layer()->addSublayer(plusLayer_);
}

ui::Path Hoverix::plusBezierPath() const {
  double s = size_;
  ui::Path path;
  // Each stroke covers the middle third of the button: for a size of 60 the vertical one runs from
  // (30, 20) to (30, 40), the horizontal one from (20, 30) to (40, 30).
  path.moveTo({s * 0.5, s / 3});
  path.lineTo({s * 0.5, s - s / 3});
  path.moveTo({s / 3, s * 0.5});
  path.lineTo({s - s / 3, s * 0.5});
  return path;
}

void Hoverix::setButtonImageView() {
  buttonImageView_->removeFromSuperview();
  // A new view is made whenever this runs, so it starts at the image's own size. The image is
  // centred, not scaled: 24 wide on a disc of 60, it starts 30 - 12 = 18 from the disc's left.
  buttonImageView_ = std::make_shared<ui::ImageView>(buttonImage_);
  buttonImageView_->setTintColor(plusColor_);
  Rect disc = circleLayer_->frame();
  ui::Size imageSize = buttonImageView_->frame().size();
  buttonImageView_->setFrame({disc.x + (size_ * 0.5 - imageSize.width * 0.5),
                              disc.y + (size_ * 0.5 - imageSize.height * 0.5), imageSize.width, imageSize.height});
  addSubview(buttonImageView_);
}

void Hoverix::setTintLayer() {
  Rect disc = circleLayer_->frame();
  tintLayer_->setFrame({disc.x, disc.y, size_, size_});
  tintLayer_->setBackgroundColor(ui::Color::white(1, 0.2));
  tintLayer_->setCornerRadius(size_ * 0.5);
  layer()->addSublayer(tintLayer_);
}

void Hoverix::setShadow() {
  if (!hasShadow_) return;
  circleLayer_->setShadowOffset({1, 1});
  circleLayer_->setShadowRadius(2);
  circleLayer_->setShadowColor(buttonShadowColor_);
  circleLayer_->setShadowOpacity(0.4);
}

void Hoverix::layoutSubviews() {
  View::layoutSubviews();
  accessibilityView_->setFrame({0, 0, size_, size_});
}

// ---- placement ----

void Hoverix::place(double keyboardHeight) {
  if (isCustomFrame_) {
    // Only a real change is assigned: the assignment marks the view for display again.
    double side = std::min(frame().width, frame().height);
    if (side != size_) setSize(side);
    return;
  }
  // In right-to-left mode the button moves to the left edge and is mirrored. The other branch sets
  // a scale of 1 explicitly, which undoes an earlier mirror when the mode has changed.
  if (global().rtlMode()) {
    setLeftBottomFrame(keyboardHeight);
    setTransform(ui::AffineTransform::scale(-1, 1));
  } else {
    setRightBottomFrame(keyboardHeight);
    setTransform(ui::AffineTransform::scale(1, 1));
  }
}

namespace {

Rect containerBounds(const ui::View& view) {
  if (auto parent = view.superview()) return parent->bounds();
  return ui::Screen::main().bounds();
}

}  // namespace

void Hoverix::setRightBottomFrame(double keyboardHeight) {
  double horizontal = size_;
  double vertical = size_ + keyboardHeight;
  if (relativeToSafeArea_) {
    if (auto window = ui::Application::shared().keyWindow()) {
      auto insets = window->safeAreaInsets();
      horizontal += insets.right;
      vertical += insets.bottom;
    }
  }
  Rect container = containerBounds(*this);
  // In a container of 400 by 800, with size 56, paddings of 14 and no insets or keyboard, x is 400
  // - 56 - 14 = 330 and y is 800 - 56 - 14 = 730. A keyboard of 300 lifts y to 430.
  double x = container.width - horizontal - paddingX_;
  double y = container.height - vertical - paddingY_;
  setFrame({x, y, size_, size_});
  // The frame grows by the paddings while the disc stays at its origin, so taps between disc and
  // edge count as well: 56 becomes 70 with a padding of 14.
  if (friendlyTap_) {
    setFrame({x, y, size_ + paddingX_, size_});
    setFrame({x, y, size_ + paddingX_, size_ + paddingY_});
  }
}

void Hoverix::setLeftBottomFrame(double keyboardHeight) {
  Rect container = containerBounds(*this);
  double y = container.height - size_ - keyboardHeight - paddingY_;
  setFrame({0, y, size_, size_});
  // The frame starts at the edge itself. Since place() mirrors the view, the disc at the left end
  // of the widened frame appears at its right end, paddingX_ away from the edge.
  if (friendlyTap_) {
    setFrame({0, y, size_ + paddingX_, size_});
    setFrame({0, y, size_ + paddingX_, size_ + paddingY_});
  }
}

void Hoverix::recalculateItemsOrigin() {
  for (const auto& item : items_) {
    // Half the difference of the two sizes: a button of 56 and an item of 42 give 28 - 21 = 7,
    // which centres the item on the disc.
    double d = std::max(size_, item->size()) * 0.5 - std::min(size_, item->size()) * 0.5;
    Rect f = item->frame();
    item->setFrame({d, d, f.width, f.height});
  }
}

void Hoverix::setObserver() {
  auto& center = ui::NotificationCenter::defaultCenter();
  // The subscriptions end in the destructor, so the raw pointer never outlives the button.
  Hoverix* raw = this;
  notificationObservations_.push_back(
      center.observe(deviceOrientationDidChangeNotification).subscribe([raw](const ui::Notification& n) {
        raw->deviceOrientationDidChange(n);
      }));
  notificationObservations_.push_back(
      center.observe(ui::keyboardWillShowNotification).subscribe([raw](const ui::Notification& n) {
        raw->keyboardWillShow(n);
      }));
  notificationObservations_.push_back(
      center.observe(ui::keyboardWillHideNotification).subscribe([raw](const ui::Notification& n) {
        raw->keyboardWillHide(n);
      }));
}

void Hoverix::stopObservingSuperview() {
  for (auto& d : superviewObservations_) d.dispose();
  superviewObservations_.clear();
  for (auto& entry : scrollObservations_) entry.second.dispose();
  scrollObservations_.clear();
}

void Hoverix::willMoveToSuperview(View* newSuperview) {
  // The old superview's observations end before the move, so its later changes cannot reposition
  // the button; didMoveToSuperview() subscribes to the new one.
  stopObservingSuperview();
  View::willMoveToSuperview(newSuperview);
}

void Hoverix::didMoveToSuperview() {
  View::didMoveToSuperview();
  attachAccessibilityView();
  auto parent = superview();
  if (!parent) return;
  Hoverix* raw = this;
  superviewObservations_.push_back(parent->observe(ui::ObservedProperty::frame, [raw] { raw->superviewDidResize(); }));
  superviewObservations_.push_back(parent->observe(ui::ObservedProperty::bounds, [raw] { raw->superviewDidResize(); }));
  if (!sticky_) return;
  for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
    if (!dynamic_cast<ui::ScrollView*>(ancestor.get())) continue;
    std::weak_ptr<View> weakAncestor = ancestor;
    scrollObservations_.emplace_back(weakAncestor,
                                     ancestor->observe(ui::ObservedProperty::contentOffset, [raw, weakAncestor] {
                                       // Only the direct superview's scrolling moves the button.
                                       auto scrolled = weakAncestor.lock();
                                       if (scrolled && scrolled == raw->superview()) raw->scrollViewDidScroll();
                                     }));
  }
}

void Hoverix::superviewDidResize() {
  if (isCustomFrame_) {
    double side = std::min(frame().width, frame().height);
    setSize(side);
    return;
  }
  place(0);
  if (auto parent = superview()) {
    Rect b = parent->bounds();
    overlayView_->setFrame({0, 0, b.width, b.height});
  }
}

void Hoverix::scrollViewDidScroll() {
  auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(superview());
  if (!scroll) return;
  auto insets = safeAreaInsets();
  double rx = size_ + insets.right;
  double ry = size_ + insets.bottom;
  Rect b = scroll->bounds();
  Point offset = scroll->contentOffset();
  Rect f = frame();
  // The frame is in content coordinates, so adding the offset holds the button still on screen.
  // With a height of 800, size 56, padding 14, no inset and an offset of 200, y is 800 - 56 - 14 +
  // 200 = 930, shown at 730.
  double x = b.width - rx - paddingX_ + offset.x;
  setFrame({x, f.y, f.width, f.height});
  f = frame();
  double y = b.height - ry - paddingY_ + offset.y;
  setFrame({f.x, y, f.width, f.height});
}

void Hoverix::deviceOrientationDidChange(const ui::Notification& notification) {
  const Rect* keyboard = notification.rect(ui::keyboardFrameBeginUserInfoKey);
  if (!keyboard) return;
  if (auto parent = superview()) {
    Rect b = parent->bounds();
    overlayView_->setFrame({0, 0, b.width, b.height});
  }
  place(keyboard->height);
}

void Hoverix::keyboardWillShow(const ui::Notification& notification) {
  const Rect* keyboard = notification.rect(ui::keyboardFrameEndUserInfoKey);
  if (!keyboard) return;
  // A sticky button gets its position from the scroll offset, so the keyboard must not place it as
  // well.
  if (!respondsToKeyboard_ || sticky_) return;
  double height = keyboard->height;
  // The shared pointer keeps the button alive until the animation has run its closure.
  auto keep = self();
  // The same placement as on hiding, so the superview, the mirror, the safe area and the
  // enlarged tap area hold while the keyboard is up; a custom frame stays.
  ui::animate(0.2, 0, {}, [keep, height] { keep->place(height); });
}

void Hoverix::keyboardWillHide(const ui::Notification&) {
  if (!respondsToKeyboard_ || sticky_) return;
  auto keep = self();
  ui::animate(0.2, 0, {}, [keep] { keep->place(0); });
}

// ---- touches and accessibility ----

std::shared_ptr<ui::View> Hoverix::hitTest(Point point, const ui::Event* event) {
  if (closed_) return View::hitTest(point, event);
  // Open items can lie outside the button's bounds, where the base class would not look, so their
  // tap areas are tested first. The loop walks a copy of the list, so changes to items_ during a
  // hit test do not invalidate it.
  for (const auto& item : std::vector<std::shared_ptr<HoverixItem>>(items_)) {
    if (item->isHidden()) continue;
    Point inItem = item->convertFrom(point, this);
    // The item is asked at its own origin, not at the touched point, so a touch on its title
    // beside it still finds the item.
    if (determineTapArea(*item).contains(inItem)) return item->hitTest(item->bounds().origin(), event);
  }
  return View::hitTest(point, event);
}

Rect Hoverix::determineTapArea(HoverixItem& item) {
  const auto& bubble = item.titleLabel();
  Rect bounds = item.bounds();
  double x = item.titleLabelPosition() == HoverixItemLabelPositionType::left ? bubble->frame().x + bounds.x : bounds.x;
  // With an item 42 wide and a left bubble 80 wide at x = -90, the area starts at -90 and is 80 +
  // 42 + 30 = 152 wide, ending at 62. A bubble on the right leaves the start at the item's own
  // edge.
  double width = bubble->bounds().width + bounds.width + 30;
  if (isCustomFrame_) width += paddingX_;
  return {x, bounds.y, width, bounds.height};
}

// The count is tested first, so front() is not read on an empty set. Two fingers or a double tap
// do not count.
bool Hoverix::isTouched(const ui::TouchSet& touches) { return touches.size() == 1 && touches.front()->tapCount() == 1; }

void Hoverix::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
  View::touchesBegan(touches, event);
  if (isTouched(touches)) setTintLayer();
}

void Hoverix::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  View::touchesEnded(touches, event);
  // The highlight goes whether or not the touch counts as a tap, so it cannot stay behind.
  tintLayer_->removeFromSuperlayer();
  if (isTouched(touches)) toggle();
}

void Hoverix::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
  // A drag that took the touch: the highlight goes, nothing toggles.
  View::touchesCancelled(touches, event);
  tintLayer_->removeFromSuperlayer();
}

std::vector<std::shared_ptr<ui::View>> Hoverix::accessibilityElementList() const {
  std::vector<std::shared_ptr<ui::View>> list{accessibilityView_};
  if (!closed_) list.insert(list.end(), items_.begin(), items_.end());
  return list;
}

const std::optional<std::vector<std::weak_ptr<ui::View>>>& Hoverix::accessibilityElements() const {
  // The list is rebuilt on every call and stored in a member, because the function returns a
  // reference. The next call replaces the contents, so a caller should not hold on to them. Weak
  // pointers keep the list from owning the items.
  std::vector<std::weak_ptr<ui::View>> elements;
  for (const auto& element : accessibilityElementList()) elements.push_back(element);
  computedAccessibilityElements_ = std::move(elements);
  return computedAccessibilityElements_;
}

// ---- items, toggle, opening and closing ----

void Hoverix::toggle() {
  // Without items there is nothing to open: the delegate is told and closed_ stays as it is.
  if (items_.empty()) {
    if (auto d = fabDelegate()) d->emptyHoverixSelected(*this);
    return;
  }
  if (closed_) {
    open();
    return;
  }
  // Escape and a tap on the overlay call close() directly, so openHoverixSelected reports a toggle
  // of the open button and not those.
  close();
  if (auto d = fabDelegate()) d->openHoverixSelected(*this);
}

void Hoverix::open() {
  auto keep = self();
  if (auto d = fabDelegate()) d->hoverixWillOpen(*this);
  // The group ties the separate animations together: hoverixDidOpen waits until each enter() has
  // its leave(). With no items nothing is entered here, so there is nothing to wait for.
  runloop::DispatchGroup group;
  if (!items_.empty()) {
    setOverlayView();
    // Calling open() again would otherwise leave the earlier target registered, and one tap would
    // close twice.
    if (overlayTarget_) overlayView_->removeTarget(*overlayTarget_);
    // The button holds the overlay, so a strong capture in the overlay's target would form a
    // cycle.
    std::weak_ptr<Hoverix> weak = keep;
    overlayTarget_ =
        overlayView_->addTarget(weak, ui::ControlEvents::touchUpInside, [weak](ui::Control&, const ui::Event*) {
          if (auto button = weak.lock()) button->close();
        });
    // close() takes the overlay away on completion only if this flag is set. Clearing it here
    // keeps the ending of an earlier close from removing the overlay of a menu just reopened.
    overlayViewDidCompleteOpenAnimation_ = false;
    group.enter();
    double angle = rotationDegrees_ / 180 * M_PI;
    ui::animate(
        0.3, 0, ui::Spring{0.55, 0.3}, {},
        [keep, angle] {
          keep->plusLayer_->setTransform(ui::Transform3D::rotation(angle, 0, 0, 1));
          keep->overlayView_->setAlpha(1);
        },
        [keep, group](bool) mutable {
          keep->overlayViewDidCompleteOpenAnimation_ = true;
          group.leave();
        });
    HoverixAnimations::open(*this, group);
    ui::postAccessibilityNotification(ui::AccessibilityNotification::layoutChanged,
                                      std::weak_ptr<ui::View>(items_.front()));
  }
  group.notify([keep] {
    if (auto d = keep->fabDelegate()) d->hoverixDidOpen(*keep);
  });
  circleLayer_->setBackgroundColor(selectedColor_.value_or(buttonColor_));
  if (auto d = fabDelegate()) d->hoverixOpened(*this);
  // closed_ changes last, so hoverixWillOpen and hoverixOpened run while the old state is still in
  // force.
  setClosed(false);
}

void Hoverix::close() {
  auto keep = self();
  if (auto d = fabDelegate()) d->hoverixWillClose(*this);
  runloop::DispatchGroup group;
  if (!items_.empty()) {
    // Taps on the fading overlay must not start a second close, so the target goes before the
    // animation begins.
    if (overlayTarget_) overlayView_->removeTarget(*overlayTarget_);
    overlayTarget_.reset();
    group.enter();
    ui::animate(
        0.3, 0, ui::Spring{0.6, 0.8}, {},
        [keep] {
          keep->plusLayer_->setTransform(ui::Transform3D::rotation(0, 0, 0, 1));
          keep->buttonImageView_->setTransform(ui::AffineTransform::identity());
          keep->overlayView_->setAlpha(0);
        },
        [keep, group](bool) mutable {
          if (keep->overlayViewDidCompleteOpenAnimation_) keep->overlayView_->removeFromSuperview();
          group.leave();
        });
    HoverixAnimations::close(*this, group);
    ui::postAccessibilityNotification(ui::AccessibilityNotification::layoutChanged, std::weak_ptr<ui::View>(keep));
  }
  // Registered after the enter() calls, since a group that is still empty could report the close
  // before its animations have started.
  group.notify([keep] {
    if (auto d = keep->fabDelegate()) d->hoverixDidClose(*keep);
  });
  circleLayer_->setBackgroundColor(buttonColor_);
  if (auto d = fabDelegate()) d->hoverixClosed(*this);
  setClosed(true);
}

void Hoverix::setOverlayView() {
  if (auto parent = superview()) {
    Rect b = parent->bounds();
    overlayView_->setFrame({0, 0, b.width, b.height});
  }
  overlayView_->setBackgroundColor(overlayColor_);
  overlayView_->setAlpha(0);
  overlayView_->setUserInteractionEnabled(true);
}

void Hoverix::itemDefaultSet(HoverixItem& item) {
  // makeItem() applies these defaults; an item handed straight to addItem() keeps its own colours.
  item.setButtonColor(itemButtonColor_);
  item.iconImageView()->setTintColor(itemImageColor_.value_or(plusColor_));
  item.setTitleColor(itemTitleColor_);
  item.setSize(itemSize_);
}

void Hoverix::addItem(const std::shared_ptr<HoverixItem>& item) {
  if (!item) return;
  // The offset is computed from the item's current size, which is why makeItem() sets the defaults
  // before it calls this.
  double d = std::max(size_, item->size()) * 0.5 - std::min(size_, item->size()) * 0.5;
  Rect f = item->frame();
  item->setFrame({d, d, f.width, f.height});
  item->setAlpha(0);
  item->setActionButton(self());
  items_.push_back(item);
  addSubview(item);
}

std::shared_ptr<HoverixItem> Hoverix::makeItem(std::optional<HoverixItemLabelPositionType> titlePosition,
                                               const std::optional<std::string>& title, std::optional<ui::Image> icon,
                                               ItemHandler handler) {
  auto item = std::make_shared<HoverixItem>();
  itemDefaultSet(*item);
  // An argument left out keeps what the item already has.
  if (titlePosition) item->setTitleLabelPosition(*titlePosition);
  if (title) item->setTitle(*title);
  if (icon) item->setIcon(std::move(icon));
  if (handler) item->setHandler(std::move(handler));
  addItem(item);
  return item;
}

std::shared_ptr<HoverixItem> Hoverix::addItem(const std::string& title,
                                              std::optional<HoverixItemLabelPositionType> titlePosition,
                                              std::optional<ui::Image> icon, ItemHandler handler) {
  return makeItem(titlePosition, title, std::move(icon), std::move(handler));
}

std::shared_ptr<HoverixItem> Hoverix::addItem(const std::string& title, std::optional<ui::Image> icon,
                                              ItemHandler handler) {
  return makeItem(std::nullopt, title, std::move(icon), std::move(handler));
}

std::shared_ptr<HoverixItem> Hoverix::addItem(const std::string& title, ItemHandler handler) {
  return makeItem(std::nullopt, title, std::nullopt, std::move(handler));
}

std::shared_ptr<HoverixItem> Hoverix::addItem(std::optional<ui::Image> icon, ItemHandler handler) {
  return makeItem(std::nullopt, std::nullopt, std::move(icon), std::move(handler));
}

void Hoverix::removeItem(const std::shared_ptr<HoverixItem>& item) {
  // Items are compared by pointer, and an unknown or null one is ignored.
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  removeItem(static_cast<std::size_t>(it - items_.begin()));
}

void Hoverix::removeItem(std::size_t index) {
  if (index >= items_.size()) return;
  // The copy keeps the item alive while it leaves the view tree and the list.
  auto item = items_[index];
  item->removeFromSuperview();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace wombat
