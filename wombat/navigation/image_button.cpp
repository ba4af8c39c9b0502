/*
 * Keeps a button's frame, icon position, touches and icon tint in step with its measurements and
 * its enabled cell. The measurement setters go through resize, which sets the frame and asks for a
 * layout, and the layout then places the icon. Values of the cell reach applyEnabled through one
 * replaceable subscription.
 */
#include "wombat/navigation/image_button.h"

#include "wombat/platform/rx/time.h"

namespace wombat {

ImageButton::ImageButton(std::optional<ui::Image> icon) : ui::Control(ui::Rect{0, 0, 52, 43.5}) {
  icon_ = std::make_shared<ui::ImageView>(ui::Rect{rightPadding_, topPadding_, iconSize_, iconSize_});
  icon_->setImage(std::move(icon));
  setClipsToBounds(true);
  setIsAccessibilityElement(true);
  setAccessibilityTraits({ui::AccessibilityTraits::button});
  subscribeToRelay();
}

// The delegated constructor has already subscribed, so the cell's initial true may have applied
// the default grey; the saved tint and the icon are therefore both set here.
ImageButton::ImageButton(std::optional<ui::Image> icon, ui::Color tintColor) : ImageButton(std::move(icon)) {
  tempTintColor_ = tintColor;
  icon_->setTintColor(tintColor);
}

ImageButton::~ImageButton() { relaySubscription_.dispose(); }

void ImageButton::subscribeToRelay() {
  // The subscription belongs to the button and ends with it, so it may reach the button directly.
  relaySubscription_.set(
      isEnabledRelay_.asObservable().observeOnMain().subscribe([this](bool enabled) { applyEnabled(enabled); }));
}

void ImageButton::setIsEnabledRelay(rx::Cell<bool> relay) {
  // The new cell must be stored first, because subscribeToRelay reads the member; setting the
  // serial disposable then ends the old subscription.
  isEnabledRelay_ = std::move(relay);
  subscribeToRelay();
}

void ImageButton::applyEnabled(bool enabled) {
  setUserInteractionEnabled(enabled);
  if (!icon_) return;
  if (enabled) {
    disabled_ = false;
    icon_->setTintColor(tempTintColor_);
    return;
  }
  // With a blue icon and the values false, false, true, the first false saves blue, the second
  // saves nothing, and true brings blue back.
  if (!disabled_) tempTintColor_ = icon_->ownTintColor();
  disabled_ = true;
  icon_->setTintColor(disabledTint());
}

const std::shared_ptr<ui::ImageView>& ImageButton::icon() {
  attachIcon();
  return icon_;
}

void ImageButton::setIcon(std::shared_ptr<ui::ImageView> icon) {
  if (icon_ == icon) return;
  // An icon that has since moved to another view is left there.
  if (icon_ && icon_->superview().get() == this) icon_->removeFromSuperview();
  icon_ = std::move(icon);
  attachIcon();
  setNeedsLayout();
}

void ImageButton::attachIcon() {
  // While the constructor runs, or without a shared owner, weak_from_this is expired and the icon
  // waits for a later call.
  if (!icon_ || icon_->superview().get() == this || weak_from_this().expired()) return;
  addSubview(icon_);
}

void ImageButton::didMoveToSuperview() {
  ui::Control::didMoveToSuperview();
  attachIcon();
}

void ImageButton::setRightPadding(double value) {
  rightPadding_ = value;
  resize();
}

void ImageButton::setTopPadding(double value) {
  topPadding_ = value;
  resize();
}

void ImageButton::setIconSize(double value) {
  iconSize_ = value;
  resize();
}

void ImageButton::setDefaultHeight(double value) {
  defaultHeight_ = value;
  resize();
}

void ImageButton::resize() {
  const ui::Rect current = frame();
  // The origin stays, and the right padding counts on both sides: an icon of 30 with padding 15
  // gives a width of 60.
  setFrame({current.x, current.y, iconSize_ + 2 * rightPadding_, defaultHeight_});
  setNeedsLayout();
}

void ImageButton::layoutSubviews() {
  ui::Control::layoutSubviews();
  if (!icon_) return;
  attachIcon();
  icon_->setFrame({rightPadding_, topPadding_, iconSize_, iconSize_});
}

}  // namespace wombat
