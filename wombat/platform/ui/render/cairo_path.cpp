/*
 * Replays a recorded path into a Cairo context's current path, step by step and in order. Nothing
 * is filled, stroked or cleared, so the caller starts a new path when it needs one and paints
 * afterwards. Rounded rectangles go through the same helper that other drawing code can call
 * directly.
 */
#include "wombat/platform/ui/render/cairo_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wombat::ui {

void appendRoundedRect(cairo_t* cr, const Rect& rect, double radius) {
  const Rect r = rect.standardized();
  // A 100 by 40 rectangle with radius 30 is drawn with 20. An empty rectangle or a negative radius
  // ends at 0 and takes the plain rectangle below.
  radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  constexpr double quarter = std::numbers::pi / 2;
  // Without a new sub-path, Cairo would draw a line from the current point to the first arc.
  cairo_new_sub_path(cr);
  // The corners run clockwise from the top right. Cairo joins each arc to the previous one with a
  // line, which makes the right, bottom and left sides; closing makes the top.
  cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, -quarter, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, quarter);
  cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, quarter, 2 * quarter);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

void appendPath(cairo_t* cr, const Path& path) {
  for (const auto& element : path.elements()) {
    switch (element.kind) {
      case Path::ElementKind::moveTo:
        cairo_move_to(cr, element.point.x, element.point.y);
        break;
      case Path::ElementKind::lineTo:
        cairo_line_to(cr, element.point.x, element.point.y);
        break;
      case Path::ElementKind::curveTo:
        // Cairo takes the end point last, whereas Path::curveTo takes it first.
        cairo_curve_to(cr, element.control1.x, element.control1.y, element.control2.x, element.control2.y,
                       element.point.x, element.point.y);
        break;
      case Path::ElementKind::arc:
        // Clockwise on a y-down screen is Cairo's positive direction.
        if (element.clockwise) {
          // With a current point, Cairo first draws a line from it to the start of the arc.
          cairo_arc(cr, element.center.x, element.center.y, element.radius, element.startAngle, element.endAngle);
        } else {
          cairo_arc_negative(cr, element.center.x, element.center.y, element.radius, element.startAngle,
                             element.endAngle);
        }
        break;
      case Path::ElementKind::roundedRect:
        appendRoundedRect(cr, element.rect, element.radius);
        break;
      case Path::ElementKind::ellipse: {
        const Rect r = element.rect.standardized();
        // Scaling by 0 would put the context into an error state and stop all later drawing.
        if (r.width <= 0 || r.height <= 0) break;
        cairo_save(cr);
        cairo_translate(cr, r.midX(), r.midY());
        // A unit circle is stretched to the rectangle: 80 by 40 scales by 40 and 20.
        cairo_scale(cr, r.width / 2, r.height / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_close_path(cr);
        // Restoring drops the scale but keeps the path, so a later stroke has an even width.
        cairo_restore(cr);
        break;
      }
      case Path::ElementKind::close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace wombat::ui
