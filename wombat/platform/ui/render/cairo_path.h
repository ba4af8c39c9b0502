#pragma once

#include <cairo.h>

#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/path.h"

namespace wombat::ui {

/// Adds the steps of `path` to the context's current path.
void appendPath(cairo_t* cr, const Path& path);
/// Adds a rectangle with corners rounded by `radius` (clamped to half the shorter side).
void appendRoundedRect(cairo_t* cr, const Rect& rect, double radius);

}  // namespace wombat::ui
