/*
 * Keeps a normal and a highlighted picture and settles which one counts at the moment. Sizing and
 * the template check go through displayedImage(), while the setters store the new value and ask
 * for a redraw.
 */
#include "wombat/platform/ui/image_view.h"

namespace wombat::ui {

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

// The base is initialised first, so the size is read before the image is moved into its member.
ImageView::ImageView(std::optional<Image> image)
    : View(image ? Rect{0, 0, image->size.width, image->size.height} : Rect{}), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void ImageView::setImage(std::optional<Image> image) {
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::optional<Image> image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

const std::optional<Image>& ImageView::displayedImage() const {
  return highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
}

bool ImageView::drawsAsTemplate() const {
  const auto& image = displayedImage();
  return image && image->isTemplate();
}

Size ImageView::sizeThatFits(Size) const {
  const auto& image = displayedImage();
  return image ? image->size : Size{};
}

// Without an image this reports no intrinsic metric, where sizeThatFits reports a zero size.
Size ImageView::intrinsicContentSize() const {
  const auto& image = displayedImage();
  return image ? image->size : Size{noIntrinsicMetric, noIntrinsicMetric};
}

}  // namespace wombat::ui
