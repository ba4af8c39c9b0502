/*
 * Builds a vector path as a flat list of steps and computes the rectangle that encloses it. The
 * factories and the drawing calls append to the same list; nothing is flattened here, so a rounded
 * rectangle or an ellipse stays a single step holding its rectangle. Order matters, since a line,
 * curve or close continues from the steps before it.
 */
#include "wombat/platform/ui/path.h"

#include <algorithm>
#include <optional>

namespace wombat::ui {

Path Path::rect(const Rect& r) {
  Path p;
  p.moveTo({r.minX(), r.minY()});
  p.lineTo({r.maxX(), r.minY()});
  p.lineTo({r.maxX(), r.maxY()});
  p.lineTo({r.minX(), r.maxY()});
  p.close();
  return p;
}

Path Path::roundedRect(const Rect& r, double cornerRadius) {
  Path p;
  Element e;
  e.kind = ElementKind::roundedRect;
  e.rect = r;
  // Caps the radius at half the shorter side: a 100 by 40 rectangle asked for 30 gets 20. The
  // absolute values keep the upper limit at 0 or above for negative sizes, as std::clamp requires.
  e.radius = std::clamp(cornerRadius, 0.0, std::min(std::fabs(r.width), std::fabs(r.height)) / 2);
  p.elements_.push_back(e);
  return p;
}

Path Path::ellipse(const Rect& r) {
  Path p;
  Element e;
  e.kind = ElementKind::ellipse;
  e.rect = r;
  p.elements_.push_back(e);
  return p;
}

Path Path::arc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Path p;
  p.addArc(center, radius, startAngle, endAngle, clockwise);
  return p;
}

void Path::moveTo(Point p) {
  // A fresh element leaves the fields of other kinds at their defaults, so paths built alike
  // compare equal.
  Element e;
  e.kind = ElementKind::moveTo;
  e.point = p;
  elements_.push_back(e);
}

void Path::lineTo(Point p) {
  Element e;
  e.kind = ElementKind::lineTo;
  e.point = p;
  elements_.push_back(e);
}

void Path::curveTo(Point end, Point control1, Point control2) {
  Element e;
  e.kind = ElementKind::curveTo;
  e.point = end;
  e.control1 = control1;
  e.control2 = control2;
  elements_.push_back(e);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  Element e;
  e.kind = ElementKind::arc;
  e.center = center;
  e.radius = radius;
  e.startAngle = startAngle;
  e.endAngle = endAngle;
  e.clockwise = clockwise;
  elements_.push_back(e);
}

void Path::close() {
  Element e;
  e.kind = ElementKind::close;
  elements_.push_back(e);
}

void Path::append(const Path& other) {
  elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

Rect Path::bounds() const {
  // Stays empty until the first step, so the origin is not drawn into the box of a path that lies
  // elsewhere.
  std::optional<Rect> box;
  auto add = [&](const Rect& r) { box = box ? box->unionWith(r) : r; };
  for (const auto& e : elements_) {
    switch (e.kind) {
      case ElementKind::moveTo:
      case ElementKind::lineTo:
        add({e.point.x, e.point.y, 0, 0});
        break;
      case ElementKind::curveTo:
        add({e.point.x, e.point.y, 0, 0});
        add({e.control1.x, e.control1.y, 0, 0});
        add({e.control2.x, e.control2.y, 0, 0});
        break;
      case ElementKind::arc:
        add({e.center.x - e.radius, e.center.y - e.radius, 2 * e.radius, 2 * e.radius});
        break;
      case ElementKind::roundedRect:
      case ElementKind::ellipse:
        add(e.rect.standardized());
        break;
      case ElementKind::close:
        break;
    }
  }
  // A path with no steps, or with nothing but closes, yields a default rectangle.
  return box.value_or(Rect{});
}

}  // namespace wombat::ui
