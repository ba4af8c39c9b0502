/*
 * Builds, lays out and paints one menu entry, and turns touches on it into a handler call. Many
 * setters store a value and pass it on to the bubble, icon view or disc layer, making the bubble
 * or icon when first needed. The disc and its shadow are applied in draw, so a new size or button
 * colour reaches the disc at the next display pass. The touch methods add and remove one tint
 * layer, and a finished single tap closes the linked button before the handler runs.
 */
#include "wombat/button/hoverix_item.h"

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_manager.h"
#include "wombat/button/message_bubble.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {

using ui::Rect;

HoverixItem::HoverixItem() : ui::View(Rect{0, 0, 42, 42}) {
  setBackgroundColor(ui::Color::clear());
  // A reader offers the item as one button, not its bubble and icon apart.
  setIsAccessibilityElement(true);
  setAccessibilityTraits({ui::AccessibilityTraits::button});
}

const std::shared_ptr<MessageBubble>& HoverixItem::titleLabel() {
  if (!titleLabel_) {
    // A title bubble never shows its avatar.
    titleLabel_ = MessageBubble::make(100, ui::Color::black());
    titleLabel_->isSelfPosioting = false;
    titleLabel_->hideAvatar();
    titleLabel_->setLinesCount(1);
    addSubview(titleLabel_);
  }
  return titleLabel_;
}

const std::shared_ptr<ui::ImageView>& HoverixItem::iconImageView() {
  if (!iconImageView_) {
    iconImageView_ = std::make_shared<ui::ImageView>(Rect{0, 0, imageSize_.width, imageSize_.height});
    // centreIcon reads iconImageView_, so the view must be assigned first. With the defaults the
    // icon moves from 0 to 21 - 12.5 = 8.5 on both axes.
    centreIcon();
    iconImageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    addSubview(iconImageView_);
  }
  return iconImageView_;
}

void HoverixItem::centreIcon() {
  iconImageView_->setCenter({size_ * 0.5 + imageOffset_.x, size_ * 0.5 + imageOffset_.y});
}

void HoverixItem::setSize(double size) {
  size_ = size;
  setFrame({0, 0, size_, size_});
  const auto& bubble = titleLabel();
  Rect b = bubble->frame();
  bubble->setFrame({b.x, frame().height / 2 - b.height / 2, b.width, b.height});
  if (iconImageView_) centreIcon();
  // The disc takes its new size in createCircleLayer, which runs from draw, so a redisplay is
  // needed.
  setNeedsDisplay();
}

void HoverixItem::setImageSize(ui::Size s) {
  imageSize_ = s;
  if (!iconImageView_) return;
  iconImageView_->setFrame({0, 0, s.width, s.height});
  centreIcon();
}

// Sets x alone, from the bubble's current width, so it must run after any resizing. With the
// default icon the right side gives 8.5 + 25 + 20 = 53.5, making the icon view if there is none.
// On the left an 84 wide bubble gets -94 and ends 10 before the item.
void HoverixItem::placeTitleHorizontally() {
  const auto& bubble = titleLabel();
  Rect b = bubble->frame();
  double x;
  if (titleLabelPosition_ == HoverixItemLabelPositionType::right) {
    Rect icon = iconImageView()->frame();
    x = icon.x + icon.width + 20;
  } else {
    x = -10 - b.width;
  }
  bubble->setFrame({x, b.y, b.width, b.height});
}

void HoverixItem::setTitleLabelPosition(HoverixItemLabelPositionType position) {
  titleLabelPosition_ = position;
  placeTitleHorizontally();
}

void HoverixItem::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  const auto& bubble = titleLabel();
  if (title_) {
    bubble->setMessage(*title_);
    bubble->setNeedsLayout();
    // The item is one element: a reader names it by the title its bubble shows.
    setAccessibilityLabel(*title_);
  }
  // Sizing comes first because the left-hand x and the centred y below use the new width and
  // height.
  bubble->sizeToFit();
  placeTitleHorizontally();
  Rect b = bubble->frame();
  bubble->setFrame({b.x, size_ * 0.5 - b.height * 0.5, b.width, b.height});
  bubble->setTransform(Hoverix::global().rtlMode() ? ui::AffineTransform::scale(-1, 1)
                                                   : ui::AffineTransform::scale(1, 1));
}

void HoverixItem::setTitleColor(const ui::Color& c) {
  titleColor_ = c;
  titleLabel()->label()->setTextColor(c);
}

void HoverixItem::setIcon(std::optional<ui::Image> icon) {
  icon_ = std::move(icon);
  // The view gets the image as given. Template mode from an earlier tint does not carry over, so a
  // tint has to be set after the icon it is for.
  iconImageView()->setImage(icon_);
}

void HoverixItem::setIconTintColor(std::optional<ui::Color> c) {
  iconTintColor_ = c;
  const auto& view = iconImageView();
  std::optional<ui::Image> image = view->image();
  if (image) image = image->withRenderingMode(ui::RenderingMode::alwaysTemplate);
  view->setTintColor(c);
  view->setImage(image);
}

void HoverixItem::setItemBackgroundColor(std::optional<ui::Color> c) {
  itemBackgroundColor_ = c;
  circleLayer_->setBackgroundColor(c);
}

// Goes by the superview, while closing on a tap goes by the weak actionButton_. Null when there is
// no superview or it is not a Hoverix, and then neither disc nor tint is added.
Hoverix* HoverixItem::owningButton() const { return dynamic_cast<Hoverix*>(superview().get()); }

void HoverixItem::draw(const Rect& rect) {
  View::draw(rect);
  layer()->setShouldRasterize(true);
  layer()->setRasterizationScale(ui::Screen::main().scale());
  createCircleLayer();
  setShadow();
  // The disc was just added above the existing sublayers, so the parts are raised again, the icon
  // last and thus on top.
  if (titleLabel_) bringSubviewToFront(titleLabel_);
  if (iconImageView_) bringSubviewToFront(iconImageView_);
}

void HoverixItem::createCircleLayer() {
  auto* button = owningButton();
  if (!button) return;
  // Centres the disc on the button's item width: itemSize 50 and size 42 give x = 25 - 21 = 4.
  circleLayer_->setFrame({button->itemSize() * 0.5 - size_ * 0.5, 0, size_, size_});
  circleLayer_->setBackgroundColor(buttonColor_);
  circleLayer_->setCornerRadius(size_ * 0.5);
  layer()->addSublayer(circleLayer_);
}

void HoverixItem::setShadow() {
  if (!hasShadow_) return;
  circleLayer_->setShadowOffset({1, 1});
  circleLayer_->setShadowRadius(2);
  circleLayer_->setShadowColor(circleShadowColor_);
  circleLayer_->setShadowOpacity(0.4);
}

void HoverixItem::createTintLayer() {
  auto* button = owningButton();
  if (!button) return;
  tintLayer_->setFrame({button->itemSize() * 0.5 - size_ * 0.5, 0, size_, size_});
  tintLayer_->setBackgroundColor(ui::Color::white(1, 0.2));
  tintLayer_->setCornerRadius(size_ * 0.5);
  // The same layer is added each time, so repeated calls while a finger moves do not stack
  // highlights.
  layer()->addSublayer(tintLayer_);
}

namespace {

// The second tap of a double tap has a tap count of 2 and is turned away. The size check comes
// first so that front() is not called on an empty set.
bool isSingleTap(const ui::TouchSet& touches) { return touches.size() == 1 && touches.front()->tapCount() == 1; }

}  // namespace

void HoverixItem::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
  if (isSingleTap(touches)) createTintLayer();
}

void HoverixItem::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
  if (isSingleTap(touches)) createTintLayer();
}

void HoverixItem::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
  // Removed before the tap check, so a touch that is then ignored leaves no highlight behind.
  tintLayer_->removeFromSuperlayer();
  if (!isSingleTap(touches)) return;
  auto keep = sharedView();  // the handler may take the item out of its button
  if (auto button = actionButton()) {
    if (button->autoCloseOnTap()) button->close();
  }
  // Runs a copy, so a handler that replaces or clears handler_ does not destroy the function being
  // executed.
  if (auto handler = handler_) handler(*this);
}

void HoverixItem::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
  // The system took the touch: the highlight goes, the handler does not run.
  tintLayer_->removeFromSuperlayer();
}

}  // namespace wombat
