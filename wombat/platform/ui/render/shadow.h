#pragma once

#include <cairo.h>

#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// Paints the context's current path as a soft shadow: filled with `color` at `opacity`, moved by
/// `offset` and blurred by `radius` points (three box blurs, close to a Gaussian). The path is
/// consumed. The blur is computed in device pixels, so it stays smooth at any scale.
void paintShadow(cairo_t* cr, Color color, double opacity, Size offset, double radius);

}  // namespace wombat::ui
