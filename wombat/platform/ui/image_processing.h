#pragma once

#include <optional>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/image.h"

namespace wombat::ui {

// Operations that make a new image from another; each keeps the source's scale and rendering
// mode unless it says otherwise, and never changes the source's shared bitmap.

/// The pixels of `image` inside `pixelRect` (bitmap coordinates, not points), clipped to the
/// bitmap; absent when the image has no bitmap or the rectangle misses it.
std::optional<Image> cropped(const Image& image, Rect pixelRect);
/// The largest centred square of `image`, masked to the circle inscribed in it; the offset is
/// floored in points and then scaled to pixels. Absent when the image has no bitmap.
std::optional<Image> circleCropped(const Image& image);
/// `image` with everything outside the oval inscribed in its bounds made transparent.
Image ovalMasked(const Image& image);
/// `image` with its corners rounded by `radius` points; a radius beyond half the shorter side
/// makes the ends round.
Image roundedCorners(const Image& image, double radius);
/// An image of `size` points at `scale` filled with `color`.
Image filledImage(Size size, Color color, double scale = 1);
/// The shape of `image` (its alpha) painted in `color`; the image itself when it has no bitmap.
Image tinted(const Image& image, Color color);
/// `image` mirrored left to right; the image itself when it has no bitmap.
Image mirrored(const Image& image);

}  // namespace wombat::ui
