#pragma once

#include <optional>
#include <string>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_processing.h"

namespace wombat {

/// The largest centred square of an image masked to a circle, cut in pixels (the offset floored
/// in points, then scaled); absent when the image has no bitmap.
using ui::circleCropped;

/// The image's shape (its alpha) painted in `color`, at the image's own scale; the image itself
/// when it has no bitmap. Offered to the host.
ui::Image setTint(const ui::Image& image, ui::Color color);

/// The image `name` of the library's bundle, in the variant drawn for the main screen's scale;
/// absent without that bundle or image. Every image the screens show comes from here.
std::optional<ui::Image> libraryImageNamed(const std::string& name);

}  // namespace wombat
