#include "wombat/platform/ui/render/cairo_surface.h"

#include <algorithm>
#include <cstdint>

namespace wombat::ui {

CairoSurfacePtr makeSurface(int width, int height) {
  return CairoSurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1)));
}

CairoSurfacePtr surfaceFromBitmap(const Bitmap& bitmap) {
  auto surface = makeSurface(bitmap.width, bitmap.height);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  if (!data || bitmap.rgba.size() < static_cast<std::size_t>(bitmap.width) * bitmap.height * 4) return surface;
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t* p = bitmap.pixel(x, y);
      const std::uint32_t a = p[3];
      auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (premultiply(p[0]) << 16) | (premultiply(p[1]) << 8) | premultiply(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

Bitmap bitmapFromSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Bitmap bitmap(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data) return bitmap;
  for (int y = 0; y < bitmap.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t a = pixel >> 24;
      std::uint8_t* p = bitmap.pixel(x, y);
      p[3] = static_cast<std::uint8_t>(a);
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      auto unpremultiply = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
      p[0] = unpremultiply((pixel >> 16) & 0xff);
      p[1] = unpremultiply((pixel >> 8) & 0xff);
      p[2] = unpremultiply(pixel & 0xff);
    }
  }
  return bitmap;
}

}  // namespace wombat::ui
