/*
 * Implements the rectangle and matrix operations too long for the header. Rectangles are compared
 * through their minimum and maximum edges, so negative widths and heights work as well. Both
 * transform types multiply row vectors from the left, which is why concat() applies its own matrix
 * first and the argument second, and why translations sit in the last row.
 */
#include "wombat/platform/ui/geometry.h"

#include <algorithm>

namespace wombat::ui {

// Shared edges count as inside, so a rectangle contains itself, although a point on its maximum
// edge is outside.
bool Rect::contains(const Rect& r) const {
  return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

// The comparisons are strict: rectangles that only share an edge do not intersect.
bool Rect::intersects(const Rect& r) const {
  return r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY() && minY() < r.maxY();
}

Rect Rect::intersection(const Rect& r) const {
  // Without this, separate rectangles would give a negative width or height.
  if (!intersects(r)) return {};
  double x0 = std::max(minX(), r.minX());
  double y0 = std::max(minY(), r.minY());
  return {x0, y0, std::min(maxX(), r.maxX()) - x0, std::min(maxY(), r.maxY()) - y0};
}

// Empty rectangles are not skipped: joining with a default Rect stretches the result to the
// origin.
Rect Rect::unionWith(const Rect& r) const {
  double x0 = std::min(minX(), r.minX());
  double y0 = std::min(minY(), r.minY());
  return {x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0};
}

AffineTransform AffineTransform::rotation(double angle) {
  double c = std::cos(angle);
  double s = std::sin(angle);
  return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  // The first translation passes through the second matrix: a move by (5, 7) followed by a scale
  // of (2, 3) moves by (10, 21).
  return {a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
          c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
  double det = a * d - b * c;
  // Only a determinant of exactly zero is caught here; it would otherwise divide by zero.
  if (det == 0) return *this;
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
  return mappedBoundingRect(r, [this](Point p) { return apply(p); });
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
  Transform3D t;
  t.m[0] = sx;
  t.m[5] = sy;
  t.m[10] = sz;
  return t;
}

Transform3D Transform3D::translation(double tx, double ty, double tz) {
  Transform3D t;
  t.m[12] = tx;
  t.m[13] = ty;
  t.m[14] = tz;
  return t;
}

Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
  double len = std::sqrt(x * x + y * y + z * z);
  // An axis of zero length has no direction, so the result is the identity.
  if (len == 0) return {};
  x /= len;
  y /= len;
  z /= len;
  double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Transform3D t;
  t.m = {x * x * k + c,
         x * y * k + z * s,
         x * z * k - y * s,
         0,
         y * x * k - z * s,
         y * y * k + c,
         y * z * k + x * s,
         0,
         z * x * k + y * s,
         z * y * k - x * s,
         z * z * k + c,
         0,
         0,
         0,
         0,
         1};
  return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
  Transform3D t;
  t.m[0] = a.a;
  t.m[1] = a.b;
  t.m[4] = a.c;
  t.m[5] = a.d;
  t.m[12] = a.tx;
  t.m[13] = a.ty;
  return t;
}

Transform3D Transform3D::concat(const Transform3D& t) const {
  Transform3D r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * t.m[k * 4 + j];
      r.m[i * 4 + j] = sum;
    }
  }
  return r;
}

bool Transform3D::isAffine() const {
  // The comparisons are exact, so even a tiny rounding error in one of these entries makes the
  // answer false.
  return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 &&
         m[14] == 0 && m[15] == 1;
}

}  // namespace wombat::ui
