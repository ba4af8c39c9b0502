/*
 * Keeps a label's text and style and turns them into sizes and line fragments through the current
 * text metrics. Changes that can alter the text's extent pass through textDidChange, which drops
 * the intrinsic size and asks for a redraw, while colour, alignment and the enabled state only
 * redraw. Nothing measured is cached: each query lays the plain text out again in the label's one
 * font, so attributes set on the attributed text do not affect the sizes.
 */
#include "wombat/platform/ui/label.h"

#include <algorithm>
#include <cmath>

namespace wombat::ui {

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setIsAccessibilityElement(true);
  setAccessibilityTraits({AccessibilityTraits::staticText});
}

void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  attributedText_.reset();
  // A present text gets an attributed copy in the font and colour held at this moment; an absent
  // one leaves both forms empty.
  if (text_) {
    AttributedString::Attributes a;
    a.font = font_;
    a.foregroundColor = textColor_;
    attributedText_ = AttributedString(*text_, a);
  }
  textDidChange();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
  attributedText_ = std::move(text);
  text_ = attributedText_ ? std::optional<std::string>(attributedText_->string) : std::nullopt;
  textDidChange();
}

void Label::setFont(const Font& font) {
  font_ = font;
  textDidChange();
}

void Label::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  // Zero means no cap, so a negative count such as -2 is stored as 0.
  numberOfLines_ = std::max(0, lines);
  textDidChange();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  textDidChange();
}

void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void Label::setPreferredMaxLayoutWidth(double width) {
  preferredMaxLayoutWidth_ = width;
  invalidateIntrinsicContentSize();
}

void Label::textDidChange() {
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

std::string Label::measuredText() const { return text_.value_or(std::string()); }

Size Label::sizeThatFits(Size size) const {
  std::string text = measuredText();
  if (text.empty()) return {0, 0};
  TextContainer container;
  container.width = size.width > 0 ? size.width : std::numeric_limits<double>::max();
  // A single line never wraps, so its natural width is reported even when the caller offers less:
  // a line whose used part ends at 120.3 gives 121 for an offered width of 50.
  if (numberOfLines_ == 1) container.width = std::numeric_limits<double>::max();
  container.maximumNumberOfLines = numberOfLines_;
  container.lineBreakMode = numberOfLines_ == 1 ? LineBreakMode::byClipping : LineBreakMode::byWordWrapping;
  auto lines = TextMetrics::current()->lineFragments(text, font_, container);
  double w = 0;
  double h = 0;
  for (const auto& line : lines) {
    w = std::max(w, line.usedRect.maxX());
    h = std::max(h, line.rect.maxY());
  }
  return {std::ceil(w), std::ceil(h)};
}

Size Label::intrinsicContentSize() const {
  // A zero width reaches sizeThatFits as "unlimited", so a label of several lines with neither a
  // preferred width nor laid-out bounds is measured unwrapped.
  double width = numberOfLines_ == 1 ? 0 : (preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : bounds().width);
  return sizeThatFits({width, 0});
}

std::vector<LineFragment> Label::lineFragments() const {
  std::string text = measuredText();
  if (text.empty()) return {};
  TextContainer container;
  container.width = bounds().width;
  container.height = bounds().height;
  container.maximumNumberOfLines = numberOfLines_;
  container.lineBreakMode = lineBreakMode_;
  if (numberOfLines_ != 1 && lineBreakMode_ != LineBreakMode::byCharWrapping) {
    // Truncating labels of several lines wrap by words and truncate only their last line.
    container.lineBreakMode = LineBreakMode::byWordWrapping;
  }
  return TextMetrics::current()->lineFragments(text, font_, container);
}

Rect Label::textRect(const Rect& bounds, int lines) const {
  Size fit = sizeThatFits({bounds.width, bounds.height});
  // Text 40 high in bounds 100 high starts 30 below their top; taller text is cut to the bounds
  // and starts at the top.
  double h = std::min(fit.height, bounds.height);
  return {bounds.x, bounds.y + (bounds.height - h) / 2, bounds.width, h};
}

}  // namespace wombat::ui
