/*
 * Keeps a value per control state for title, colour, image and background, and shows the current
 * title, colour and image through a label and an image view. The setters for those store or erase
 * a map entry and call updateContent, which also runs when the state or the tint changes. It
 * resolves the values through lookup, pushes them into the two subviews and requests layout.
 * layoutSubviews then places both, and sizeThatFits measures the same contents. The inset and font
 * setters request layout directly, without resolving the values again.
 */
#include "wombat/platform/ui/button.h"

#include <algorithm>
#include <cmath>

namespace wombat::ui {

Button::Button(ButtonType type, const Rect& frame)
    : Control(frame), type_(type), titleLabel_(std::make_shared<Label>()), imageView_(std::make_shared<ImageView>()) {
  titleLabel_->setFont(Font::systemFont(type == ButtonType::system ? 15 : 18,
                                        type == ButtonType::system ? FontWeight::medium : FontWeight::regular));
  titleLabel_->setTextAlignment(TextAlignment::center);
  setIsAccessibilityElement(true);
  setAccessibilityTraits({AccessibilityTraits::button});
  // Written straight into the map, so no content update runs during construction. A system button
  // gets no entry, which lets currentTitleColor fall through to the tint.
  if (type == ButtonType::custom) titleColors_[ControlState::normal] = Color::white();
}

// Tries the exact combination first; of its parts, only selected is then tried alone. With
// highlighted = 1, disabled = 2 and selected = 4, state 5 looks for 5, then 4, then 0, while state
// 3 looks for 3, then 0, and ignores an entry for 1.
template <class T>
std::optional<T> Button::lookup(const std::map<ControlState, T>& values, ControlState state) const {
  if (auto it = values.find(state); it != values.end()) return it->second;
  if ((state.bits & ControlState::selected) != 0) {
    if (auto it = values.find(ControlState::selected); it != values.end()) return it->second;
  }
  if (auto it = values.find(ControlState::normal); it != values.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  if (title) {
    titles_[state] = *title;
  } else {
    // Erasing, unlike storing an empty string, lets this state fall back to another entry again.
    titles_.erase(state);
  }
  updateContent();
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  if (color) {
    titleColors_[state] = *color;
  } else {
    titleColors_.erase(state);
  }
  updateContent();
}

std::optional<Color> Button::titleColor(ControlState state) const { return lookup(titleColors_, state); }

Color Button::currentTitleColor() const {
  if (auto c = titleColor(state())) return *c;
  if (type_ == ButtonType::system) return isEnabled() ? tintColor() : Color::white(0.5, 0.5);
  return Color::white();
}

void Button::setImage(std::optional<Image> image, ControlState state) {
  if (image) {
    images_[state] = *image;
  } else {
    images_.erase(state);
  }
  updateContent();
}

std::optional<Image> Button::image(ControlState state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::optional<Image> image, ControlState state) {
  if (image) {
    backgroundImages_[state] = *image;
  } else {
    backgroundImages_.erase(state);
  }
  setNeedsDisplay();
}

std::optional<Image> Button::backgroundImage(ControlState state) const { return lookup(backgroundImages_, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  if (title) {
    attributedTitles_[state] = *title;
  } else {
    attributedTitles_.erase(state);
  }
  updateContent();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setFont(const Font& font) {
  titleLabel_->setFont(font);
  setNeedsLayout();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
  contentEdgeInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
  imageEdgeInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
  titleEdgeInsets_ = insets;
  setNeedsLayout();
}

void Button::updateContent() {
  ControlState s = state();
  if (auto attributed = attributedTitle(s)) {
    titleLabel_->setAttributedText(*attributed);
  } else {
    titleLabel_->setText(title(s));
  }
  titleLabel_->setTextColor(currentTitleColor());
  auto img = image(s);
  // The local image is a copy, so the stored one keeps its automatic mode. An image with an
  // explicit mode is left as it is.
  if (img && type_ == ButtonType::system && img->renderingMode == RenderingMode::automatic) {
    img = img->withRenderingMode(RenderingMode::alwaysTemplate);
  }
  imageView_->setImage(img);
  // The subviews join the tree once there is something to show, so an empty button has none.
  bool hasTitle = titleLabel_->text().has_value();
  if (hasTitle && titleLabel_->superview().get() != this) addSubview(titleLabel_);
  if (img && imageView_->superview().get() != this) addSubview(imageView_);
  setNeedsLayout();
}

void Button::layoutSubviews() {
  Rect content = bounds().insetBy(contentEdgeInsets_);
  Size imageSize = imageView_->image() ? imageView_->image()->size : Size{};
  Size titleSize = titleLabel_->text() ? titleLabel_->sizeThatFits({0, 0}) : Size{};
  // The image keeps its width and the title gets the rest: in content 100 wide, a 30 wide image
  // cuts a 90 wide title to 70. The inner max keeps the limit from going negative when the image
  // is wider than the content.
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width - imageSize.width));
  double total = imageSize.width + titleSize.width;
  double x = content.x + (content.width - total) / 2;
  // As UIKit does: the image insets shrink the image's area (the whole content for an image
  // alone), and the image, shrunk to fit but never enlarged, sits in the middle of that area.
  Rect imageArea = titleSize.width > 0 ? Rect{x, content.y, imageSize.width, content.height} : content;
  imageArea = imageArea.insetBy(imageEdgeInsets_);
  // Insets larger than the area leave a negative size, such as 56 - 30 - 30 = -4, which would turn
  // the shrink factor negative.
  imageArea.width = std::max(0.0, imageArea.width);
  imageArea.height = std::max(0.0, imageArea.height);
  double shrink = 1;
  if (imageSize.width > 0 && imageSize.height > 0) {
    shrink = std::min({1.0, imageArea.width / imageSize.width, imageArea.height / imageSize.height});
  }
  const Size fitted{imageSize.width * shrink, imageSize.height * shrink};
  Rect imageFrame{imageArea.x + (imageArea.width - fitted.width) / 2,
                  imageArea.y + (imageArea.height - fitted.height) / 2, fitted.width, fitted.height};
  // The title starts after the image's full width, so shrinking or insetting the image does not
  // move it.
  Rect titleFrame{x + imageSize.width, content.y + (content.height - titleSize.height) / 2, titleSize.width,
                  titleSize.height};
  imageView_->setFrame(imageFrame);
  titleLabel_->setFrame(titleFrame.insetBy(titleEdgeInsets_));
}

// Ignores the proposed size. Widths add up and the larger height counts; of the insets only the
// content's are included, so image and title insets do not change the result.
Size Button::sizeThatFits(Size) const {
  Size imageSize = imageView_->image() ? imageView_->image()->size : Size{};
  Size titleSize = titleLabel_->text() ? titleLabel_->sizeThatFits({0, 0}) : Size{};
  double w = imageSize.width + titleSize.width + contentEdgeInsets_.left + contentEdgeInsets_.right;
  double h = std::max(imageSize.height, titleSize.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom;
  return {w, h};
}

}  // namespace wombat::ui
