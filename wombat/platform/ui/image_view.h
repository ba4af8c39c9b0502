#pragma once

#include <optional>

#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// A view that shows an image, scaled by its content mode; a template image is drawn in the tint colour.
/// It takes no touches unless told to, whichever constructor made it: a picture on a control or in
/// an item lets their touches through to them.
class ImageView : public View {
 public:
  ImageView() : ImageView(Rect{}) {}
  explicit ImageView(const Rect& frame);
  /// A view of the image's size showing `image` (an empty frame without one).
  explicit ImageView(std::optional<Image> image);

  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image);
  const std::optional<Image>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::optional<Image> image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  /// The image shown now: the highlighted one while highlighted (if set), else the image.
  const std::optional<Image>& displayedImage() const;
  /// Whether the shown image is drawn as a shape in the tint colour.
  bool drawsAsTemplate() const;

  Size sizeThatFits(Size) const override;
  Size intrinsicContentSize() const override;

 private:
  std::optional<Image> image_;
  std::optional<Image> highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace wombat::ui
