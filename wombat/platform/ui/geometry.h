#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace wombat::ui {

/// A point in a view's coordinates, in points.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

/// A width and a height, in points.
struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

/// Insets from each edge of a rectangle.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

/// A rectangle in a view's coordinates; equality is exact.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;

  Rect() = default;
  Rect(double x_, double y_, double width_, double height_) : x(x_), y(y_), width(width_), height(height_) {}
  Rect(Point origin, Size size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  double minX() const { return std::fmin(x, x + width); }
  double minY() const { return std::fmin(y, y + height); }
  double maxX() const { return std::fmax(x, x + width); }
  double maxY() const { return std::fmax(y, y + height); }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Point center() const { return {midX(), midY()}; }
  bool isEmpty() const { return width == 0 || height == 0; }

  /// Whether `p` lies inside: the minimum edges belong to the rectangle, the maximum edges do not.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  bool contains(const Rect& r) const;
  bool intersects(const Rect& r) const;
  /// The common part, or an empty rectangle at the origin when there is none.
  Rect intersection(const Rect& r) const;
  Rect unionWith(const Rect& r) const;
  /// Shrinks by `dx` on the left and right and `dy` on the top and bottom.
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
  Rect insetBy(const EdgeInsets& i) const {
    return {x + i.left, y + i.top, width - i.left - i.right, height - i.top - i.bottom};
  }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  /// The same rectangle with non-negative width and height.
  Rect standardized() const { return {minX(), minY(), std::fabs(width), std::fabs(height)}; }
};

/// The smallest rectangle holding the four corners of `rect` after `map` moved each of them (a
/// transform, or a conversion between views).
template <class Map>
Rect mappedBoundingRect(const Rect& rect, Map map) {
  const Rect r = rect.standardized();
  const Point corners[4] = {map(Point{r.minX(), r.minY()}), map(Point{r.maxX(), r.minY()}),
                            map(Point{r.minX(), r.maxY()}), map(Point{r.maxX(), r.maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const auto& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

/// A 2-D affine transform [a b 0; c d 0; tx ty 1], applied to row vectors as Core Graphics does.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

  static AffineTransform identity() { return {}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  /// A rotation by `angle` radians; positive turns the x axis towards the y axis (clockwise on screen).
  static AffineTransform rotation(double angle);
  /// A horizontal mirror, the transform of a right-to-left layout.
  static AffineTransform mirror() { return scale(-1, 1); }

  bool isIdentity() const { return *this == AffineTransform{}; }
  /// This transform followed by `then`.
  AffineTransform concat(const AffineTransform& then) const;
  AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
  AffineTransform rotated(double angle) const { return rotation(angle).concat(*this); }
  AffineTransform translated(double dx, double dy) const { return translation(dx, dy).concat(*this); }
  /// The inverse, or the transform itself when it cannot be inverted.
  AffineTransform inverted() const;
  bool isInvertible() const { return a * d - b * c != 0; }

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
  /// The smallest upright rectangle holding the transformed corners of `r`.
  Rect apply(const Rect& r) const;
};

/// A 3-D transform as layers record it (row-major 4x4 matrix, row vectors as Core Animation uses).
struct Transform3D {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  friend bool operator==(const Transform3D&, const Transform3D&) = default;

  static Transform3D identity() { return {}; }
  static Transform3D scale(double sx, double sy, double sz);
  static Transform3D translation(double tx, double ty, double tz);
  /// A rotation by `angle` radians about the axis (x, y, z); (0, 0, 1) turns in the screen's plane.
  static Transform3D rotation(double angle, double x, double y, double z);
  static Transform3D fromAffine(const AffineTransform& t);

  bool isIdentity() const { return *this == Transform3D{}; }
  /// This transform followed by `then`.
  Transform3D concat(const Transform3D& then) const;
  /// Whether the transform keeps z and has no perspective, so `affine()` is exact.
  bool isAffine() const;
  AffineTransform affine() const { return {m[0], m[1], m[4], m[5], m[12], m[13]}; }
};

inline Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
inline Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }

}  // namespace wombat::ui
