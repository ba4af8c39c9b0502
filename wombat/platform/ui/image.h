#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// Pixels of an image: straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom
/// without padding.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
  std::uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* pixel(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

/// How an image is drawn: as its own colours, or as a shape filled with the tint colour.
enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

/// An image value: a size in points, a scale (pixels per point), a rendering mode and, when it has
/// pixels, a shared bitmap. Copies share the bitmap; two images are equal when they share it (or
/// both have none) and agree on size, scale, mode and name.
struct Image {
  Size size;
  double scale = 1;
  RenderingMode renderingMode = RenderingMode::automatic;
  std::shared_ptr<const Bitmap> bitmap;
  /// The name it was looked up by, if any (kept for tests and logs).
  std::string name;

  friend bool operator==(const Image&, const Image&) = default;

  /// An image of `bitmap` at `scale`, its size in points being the pixel size divided by the scale.
  static Image fromBitmap(std::shared_ptr<const Bitmap> bitmap, double scale = 1);
  /// An image of the given point size without pixels (a placeholder for layout and tests).
  static Image ofSize(Size size, double scale = 1);

  /// The same pixels drawn as a template (tinted) or as their own colours.
  Image withRenderingMode(RenderingMode mode) const {
    Image copy = *this;
    copy.renderingMode = mode;
    return copy;
  }
  bool isTemplate() const { return renderingMode == RenderingMode::alwaysTemplate; }
};

}  // namespace wombat::ui
