#pragma once

#include <cairo.h>

#include <optional>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/image.h"

namespace wombat::ui {

class View;

/// Draws what a view shows beyond its layer (a label's text, an image view's picture, a text
/// view's text, a blur view's frosting) in the view's own coordinates; nothing for other views.
void drawViewContent(cairo_t* cr, const View& view);

/// Draws `image` stretched into `rect`; a template image (or any image when `tint` is given for
/// it) is painted in the tint colour through its alpha.
void drawImage(cairo_t* cr, const Image& image, const Rect& rect, std::optional<Color> tint);

}  // namespace wombat::ui
