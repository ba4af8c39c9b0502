/*
 * Shows a message in a rounded white bubble with an avatar, and reports a tap on either as one
 * control event. `make` constructs the bubble and then wires up its views, shadows and
 * recognisers. Changing the text or the maximum width only requests layout; the layout pass
 * measures the text, sizes and places the bubble, and rebuilds the body's outline. Measuring and
 * layout subtract the same paddings, so the label gets the width its height was computed for.
 */
#include "wombat/button/message_bubble.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_manager.h"
#include "wombat/navigation/avatar.h"
#include "wombat/platform/ui/path.h"
#include "wombat/platform/ui/tap_gesture_recognizer.h"

namespace wombat {

namespace {

constexpr double avatarSide = 40;

void configureBody(ui::ShapeLayer& layer, ui::Size shadowOffset, double opacity, double radius) {
  layer.setFillColor(ui::Color::white());
  layer.setShadowColor(ui::Color::black());
  layer.setShadowOffset(shadowOffset);
  layer.setShadowOpacity(opacity);
  layer.setShadowRadius(radius);
}

}  // namespace

// Building is a separate step because `build` needs a shared pointer to the bubble, which does not
// exist until the constructor has returned. A bubble constructed directly has no subviews or tap
// handling.
std::shared_ptr<MessageBubble> MessageBubble::make(double parentWidth, ui::Color avatarColor) {
  auto bubble = std::make_shared<MessageBubble>(parentWidth, avatarColor);
  bubble->build();
  return bubble;
}

MessageBubble::MessageBubble(double parentWidth, ui::Color avatarColor)
    : ui::Control(ui::Rect{}),
      parentWidth(parentWidth),
      avatar_(std::make_shared<Avatar>(ui::Rect{0, 0, avatarSide, avatarSide}, avatarColor)) {}

MessageBubble::~MessageBubble() = default;

void MessageBubble::build() {
  configureBody(*firstShadowLayer_, {0, 3}, 0.2, 10);
  configureBody(*secondShadowLayer_, {0, 0}, 0.1, 1);
  label_->setNumberOfLines(6);
  label_->setFont(font_);
  label_->setBackgroundColor(ui::Color::white());
  label_->setTextColor(ui::Color::rgb255(77, 77, 77));
  label_->setUserInteractionEnabled(true);
  addSubview(label_);
  // The recognisers belong to views that the bubble owns; a strong reference in their handlers
  // would form a cycle and keep the bubble alive.
  std::weak_ptr<MessageBubble> weak = std::static_pointer_cast<MessageBubble>(sharedView());
  auto labelTap = std::make_shared<ui::TapGestureRecognizer>();
  labelTap->addTarget(weak, [weak](ui::GestureRecognizer&) {
    if (auto bubble = weak.lock()) bubble->avatarTap();
  });
  label_->addGestureRecognizer(labelTap);
  avatar_->setUserInteractionEnabled(true);
  auto avatarTapRecognizer = std::make_shared<ui::TapGestureRecognizer>();
  avatarTapRecognizer->addTarget(weak, [weak](ui::GestureRecognizer&) {
    if (auto bubble = weak.lock()) bubble->avatarTap();
  });
  avatar_->addGestureRecognizer(avatarTapRecognizer);
  avatarContainer_->addSubview(avatar_);
  addSubview(avatarContainer_);
  // The avatar's shadow: two circles under where the avatar stands.
  auto outer = ui::ShapeLayer::create();
  auto inner = ui::ShapeLayer::create();
  configureBody(*outer, {0, 3}, 0.2, 10);
  configureBody(*inner, {0, 0}, 0.1, 1);
  // A corner radius of half the side, 20 of 40, turns the square into a circle.
  auto circle = ui::Path::roundedRect({0, 0, avatarSide, avatarSide}, avatarSide / 2);
  for (auto* layer : {outer.get(), inner.get()}) {
    layer->setPath(circle);
    layer->setShadowPath(circle);
  }
  outer->insertSublayer(inner, 0);
  // Index 0 puts the shadow circles beneath the avatar.
  avatarContainer_->layer()->insertSublayer(outer, 0);
}

void MessageBubble::setMaxWidth(double width) {
  maxWidth_ = width;
  setNeedsLayout();
}

void MessageBubble::setMessage(const std::string& text) {
  label_->setText(text);
  setNeedsLayout();
}

void MessageBubble::setMessage(std::optional<ui::AttributedString> text) {
  label_->setAttributedText(std::move(text));
  setNeedsLayout();
}

void MessageBubble::updateAvatar(const Person& person) { avatar_->setup(person); }

void MessageBubble::hideAvatar() { avatarContainer_->setHidden(true); }

void MessageBubble::setLinesCount(int lines) { label_->setNumberOfLines(lines); }

// Label and avatar taps both end here, so a host listening for `touchUpInside` cannot tell them
// apart.
void MessageBubble::avatarTap() { sendActions(ui::ControlEvents::touchUpInside); }

double MessageBubble::availableWidth() const { return maxWidth_ - avatarSpace - avatarSide; }

// Rounding up keeps a fractional width or height from cutting off the text. The height is left
// unbounded, so the label's line limit is what restricts it.
ui::Size MessageBubble::textSize(double width) const {
  ui::Size fit = label_->sizeThatFits({width, std::numeric_limits<double>::max()});
  return {std::ceil(fit.width), std::ceil(fit.height)};
}

// The proposed size is ignored; `maxWidth_` and the text decide.
ui::Size MessageBubble::sizeThatFits(ui::Size) const {
  // The width comes from the text's fitting width within the whole available width (a long text
  // takes the widest bubble); the height from the text laid out at the label's own width, which
  // the paddings make narrower, so that no line of it is cut.
  double available = availableWidth();
  double width = std::min(textSize(available).width + paddingLeft + paddingRight, available);
  return {width, textSize(width - paddingLeft - paddingRight).height + paddingTop + paddingBottom};
}

// Sizing comes first, as the position and the outline are derived from the resulting frame.
void MessageBubble::layoutSubviews() {
  ui::Control::layoutSubviews();
  sizeToFit();
  ui::Rect f = frame();
  double labelWidth = f.width - paddingLeft - paddingRight;
  double labelHeight = textSize(labelWidth).height;
  double x = Hoverix::global().rtlMode() ? paddingRight : parentWidth - f.width;
  // The bubble stands `marginBottom` above its parent's top edge, hence the negative y. Left to
  // right, its right edge meets `parentWidth`. With the flag off, the host chooses the origin.
  if (isSelfPosioting) setFrame({x, -(f.height + marginBottom), f.width, f.height});
  label_->setFrame({paddingLeft, paddingTop, labelWidth, labelHeight});
  auto body = ui::Path::roundedRect(bounds(), 13);
  for (auto* layer : {firstShadowLayer_.get(), secondShadowLayer_.get()}) {
    layer->setPath(body);
    layer->setShadowPath(body);
  }
  // Index 0 keeps the body under the label, which is drawn over it.
  firstShadowLayer_->insertSublayer(secondShadowLayer_, 0);
  layer()->insertSublayer(firstShadowLayer_, 0);
}

// Returns only hits on subviews, never the bubble itself, so a touch on the bare padding falls
// through. Bounds are not checked, which lets a subview standing outside the bubble still be hit.
// The last subview added is asked first.
std::shared_ptr<ui::View> MessageBubble::hitTest(ui::Point point, const ui::Event* event) {
  if (clipsToBounds() || isHidden() || alpha() == 0) return nullptr;
  auto subviews = this->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto hit = (*it)->hitTest((*it)->convertFrom(point, this), event)) return hit;
  }
  return nullptr;
}

}  // namespace wombat
