#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "wombat/platform/ui/image.h"

namespace wombat::ui {

/// Owns a Cairo surface or context and releases it with the matching destroy call.
struct CairoDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoContextPtr = std::unique_ptr<cairo_t, CairoDeleter>;

/// A new transparent ARGB32 surface of `width` × `height` pixels (at least 1 × 1).
CairoSurfacePtr makeSurface(int width, int height);
/// A Cairo surface holding the pixels of `bitmap` (Cairo keeps them premultiplied).
CairoSurfacePtr surfaceFromBitmap(const Bitmap& bitmap);
/// The straight-RGBA pixels of an ARGB32 image surface.
Bitmap bitmapFromSurface(cairo_surface_t* surface);
/// Turns `count` pixels of Cairo's ARGB32 (premultiplied, native-endian words) into straight RGBA
/// bytes where they lie, so a picture needs no second buffer.
void unpremultiplyInPlace(std::uint8_t* pixels, std::size_t count);

/// The Cairo surface of an image's bitmap, made once and kept while the bitmap lives (within a
/// budget of memory), so an image drawn again is not converted again. Main thread only.
cairo_surface_t* cachedSurface(const std::shared_ptr<const Bitmap>& bitmap);

}  // namespace wombat::ui
