/*
 * Makes image values with or without pixels, turning a scale of zero or less into 1; 200 pixels at
 * scale 2 measure 100 points.
 */
#include "wombat/platform/ui/image.h"

namespace wombat::ui {

Image Image::fromBitmap(std::shared_ptr<const Bitmap> bitmap, double scale) {
  Image image;
  if (scale <= 0) scale = 1;
  image.scale = scale;
  if (bitmap) image.size = {bitmap->width / scale, bitmap->height / scale};
  image.bitmap = std::move(bitmap);
  return image;
}

Image Image::ofSize(Size size, double scale) {
  Image image;
  image.size = size;
  image.scale = scale > 0 ? scale : 1;
  return image;
}

}  // namespace wombat::ui
