/*
 * Builds new images from the RGBA pixels of existing ones, or from a single colour. An operation
 * fills a fresh or copied bitmap and wraps it as an immutable shared one, mostly through
 * `withBitmap`, so images sharing the source's pixels never see a change. Both masks go through
 * `maskedCopy` and differ only in the shape test they pass, and the circle crop is a crop followed
 * by the oval mask. Without a bitmap, crops return nothing and the other operations return their
 * input.
 */
#include "wombat/platform/ui/image_processing.h"

#include <algorithm>
#include <cmath>

namespace wombat::ui {
namespace {

// The rendering mode has to be copied by hand because `fromBitmap` is given only the pixels and
// the scale. The source's point size is not carried over; it follows from the new bitmap.
Image withBitmap(const Image& source, Bitmap bitmap) {
  Image result = Image::fromBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), source.scale);
  result.renderingMode = source.renderingMode;
  return result;
}

// A copy of `source` whose alpha is scaled by how much of each pixel lies inside a shape;
// `inside(x, y)` tests a point in pixel coordinates. 4 × 4 samples a pixel smooth the edge.
template <typename Inside>
Bitmap maskedCopy(const Bitmap& source, Inside inside) {
  // Samples sit at 0.125, 0.375, 0.625 and 0.875 of a pixel in each direction, 16 in all.
  constexpr int kSamples = 4;
  Bitmap result = source;
  for (int y = 0; y < result.height; ++y) {
    for (int x = 0; x < result.width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          covered += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
        }
      }
      std::uint8_t* p = result.pixel(x, y);
      // Adding 8 before dividing by 16 rounds to nearest: alpha 255 with 8 samples inside gives
      // 2048 / 16 = 128, and with all 16 it stays 255. Colours are left alone.
      p[3] = static_cast<std::uint8_t>((p[3] * covered + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  return result;
}

bool insideOval(double x, double y, double width, double height) {
  const double dx = (x - width / 2) / (width / 2), dy = (y - height / 2) / (height / 2);
  return dx * dx + dy * dy <= 1;
}

// `radius` must not exceed half of either side, or `std::clamp` would get a lower bound above its
// upper one; `roundedCorners` ensures this. Along the straight edges one of the distances is 0, so
// those points are inside.
bool insideRoundedRect(double x, double y, double width, double height, double radius) {
  // Distance to the nearest corner centre counts only in the corner squares.
  const double cx = std::clamp(x, radius, width - radius), cy = std::clamp(y, radius, height - radius);
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

std::optional<Image> cropped(const Image& image, Rect pixelRect) {
  if (!image.bitmap) return std::nullopt;
  const Bitmap& source = *image.bitmap;
  // Starts round down and ends round up, so partly covered pixels are kept: x 1.5 with width 2
  // yields columns 1 to 3.
  const long x0 = std::max(0L, std::lround(std::floor(pixelRect.x)));
  const long y0 = std::max(0L, std::lround(std::floor(pixelRect.y)));
  const long x1 = std::min<long>(source.width, std::lround(std::ceil(pixelRect.x + pixelRect.width)));
  const long y1 = std::min<long>(source.height, std::lround(std::ceil(pixelRect.y + pixelRect.height)));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  Bitmap cut(static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
  for (int y = 0; y < cut.height; ++y) {
    std::copy_n(source.pixel(static_cast<int>(x0), static_cast<int>(y0) + y), static_cast<std::size_t>(cut.width) * 4,
                cut.pixel(0, y));
  }
  return withBitmap(image, std::move(cut));
}

std::optional<Image> circleCropped(const Image& image) {
  if (!image.bitmap) return std::nullopt;
  const double w = image.size.width, h = image.size.height, side = std::min(w, h);
  // Flooring happens in points, so at scale 2 the offset is an even number of pixels: 603 by 400
  // pixels is 301.5 by 200 points, the offset 50.75 becomes 50, and the cut starts at pixel 100.
  const double x = w > h ? std::floor((w - h) * 0.5) : 0;
  const double y = h > w ? std::floor((h - w) * 0.5) : 0;
  const double s = image.scale;
  auto square = cropped(image, {x * s, y * s, side * s, side * s});
  if (!square) return std::nullopt;
  return ovalMasked(*square);
}

Image ovalMasked(const Image& image) {
  if (!image.bitmap) return image;
  const Bitmap& source = *image.bitmap;
  const double width = source.width, height = source.height;
  return withBitmap(image, maskedCopy(source, [&](double x, double y) { return insideOval(x, y, width, height); }));
}

Image roundedCorners(const Image& image, double radius) {
  if (!image.bitmap) return image;
  const Bitmap& source = *image.bitmap;
  const double width = source.width, height = source.height;
  // The radius becomes pixels before it is limited: radius 100 on 40 by 20 pixels is cut to 10,
  // and a negative one becomes 0, which masks nothing.
  const double pixels = std::clamp(radius * image.scale, 0.0, std::min(width, height) / 2);
  return withBitmap(
      image, maskedCopy(source, [&](double x, double y) { return insideRoundedRect(x, y, width, height, pixels); }));
}

Image filledImage(Size size, Color color, double scale) {
  if (scale <= 0) scale = 1;
  const int width = std::max(0, static_cast<int>(std::lround(size.width * scale)));
  const int height = std::max(0, static_cast<int>(std::lround(size.height * scale)));
  Bitmap bitmap(width, height);
  for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
    bitmap.rgba[i] = color.red8();
    bitmap.rgba[i + 1] = color.green8();
    bitmap.rgba[i + 2] = color.blue8();
    bitmap.rgba[i + 3] = color.alpha8();
  }
  Image image = Image::fromBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), scale);
  // Restores the requested size, which rounding to whole pixels can alter: 10.3 points at scale 2
  // makes 21 pixels, which would read back as 10.5 points.
  image.size = size;
  return image;
}

Image tinted(const Image& image, Color color) {
  if (!image.bitmap) return image;
  Bitmap painted = *image.bitmap;
  for (std::size_t i = 0; i < painted.rgba.size(); i += 4) {
    painted.rgba[i] = color.red8();
    painted.rgba[i + 1] = color.green8();
    painted.rgba[i + 2] = color.blue8();
    // Multiplies the two alphas, with 127 added to round: 128 under an opaque colour gives 32767 /
    // 255 = 128.
    painted.rgba[i + 3] = static_cast<std::uint8_t>((painted.rgba[i + 3] * color.alpha8() + 127) / 255);
  }
  return withBitmap(image, std::move(painted));
}

Image mirrored(const Image& image) {
  if (!image.bitmap) return image;
  Bitmap flipped = *image.bitmap;
  for (int y = 0; y < flipped.height; ++y) {
    // Stops at the middle, since going on would swap the pixels back. With an odd width the centre
    // column stays: at width 5, columns 0 and 1 trade with 4 and 3.
    for (int x = 0; x < flipped.width / 2; ++x) {
      std::swap_ranges(flipped.pixel(x, y), flipped.pixel(x, y) + 4, flipped.pixel(flipped.width - 1 - x, y));
    }
  }
  return withBitmap(image, std::move(flipped));
}

}  // namespace wombat::ui
