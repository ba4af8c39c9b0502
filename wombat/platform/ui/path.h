#pragma once

#include <vector>

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

/// A vector path as shape layers and shadows record it: lines, arcs, curves, rounded rectangles and
/// ellipses, kept as the list of steps that built it so tests can read them and the renderer can draw them.
class Path {
 public:
  enum class ElementKind { moveTo, lineTo, curveTo, arc, roundedRect, ellipse, close };

  /// One step of the path. Only the fields of its kind are meaningful.
  struct Element {
    ElementKind kind = ElementKind::moveTo;
    Point point;            // moveTo, lineTo, curveTo (end point)
    Point control1;         // curveTo
    Point control2;         // curveTo
    Point center;           // arc
    double radius = 0;      // arc; corner radius of roundedRect
    double startAngle = 0;  // arc, radians
    double endAngle = 0;    // arc, radians
    bool clockwise = true;  // arc, in screen coordinates (y down)
    Rect rect;              // roundedRect, ellipse
    friend bool operator==(const Element&, const Element&) = default;
  };

  Path() = default;
  static Path rect(const Rect& r);
  static Path roundedRect(const Rect& r, double cornerRadius);
  static Path ellipse(const Rect& r);
  static Path arc(Point center, double radius, double startAngle, double endAngle, bool clockwise);

  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point end, Point control1, Point control2);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void close();
  void append(const Path& other);

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  /// The smallest rectangle holding every point and control point (arcs by their full circle).
  Rect bounds() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
};

}  // namespace wombat::ui
