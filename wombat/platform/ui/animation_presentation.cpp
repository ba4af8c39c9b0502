/*
 * Turns the changes of running animations into what drawing a frame needs. One pass lays each
 * change's current value over a copy of its layer's model values; the other works out which part
 * of a window the view can touch between start and end. Both lock the change's weak view, skip it
 * when the view is gone, and leave the model untouched.
 */
#include "wombat/platform/ui/animation_presentation.h"

#include <algorithm>

#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/view.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {
namespace {

// Room around an animated view for its shadow and antialiasing.
constexpr double kShadowRoom = 12;

Rect centredAt(Point centre, Size size) {
  return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

// The frames in its superview that `change` may put `view` at.
std::vector<Rect> framesOf(const View& view, const PresentedChange& change) {
  // The model frame goes in first, so a change of alpha or colour, which moves nothing, still
  // yields the area the view covers.
  std::vector<Rect> frames{view.frame()};
  for (const AnimationValue* value : {&change.from, &change.to}) {
    switch (change.property) {
      case AnimatedProperty::frame:
        if (auto r = std::get_if<Rect>(value)) frames.push_back(*r);
        break;
      case AnimatedProperty::center:
        if (auto p = std::get_if<Point>(value)) frames.push_back(centredAt(*p, view.frame().size()));
        break;
      case AnimatedProperty::bounds:
        if (auto r = std::get_if<Rect>(value)) frames.push_back(centredAt(view.center(), r->size()));
        break;
      default:
        break;
    }
  }
  return frames;
}

}  // namespace

LayerPresentations layerPresentations(const std::vector<PresentedChange>& changes) {
  LayerPresentations presentations;
  for (const auto& change : changes) {
    auto view = change.view.lock();
    if (!view) continue;
    const Layer& layer = *view->layer();
    // Several changes may share a layer: the first copies the model values and later ones write
    // only their own property, so a move and a fade combine.
    auto [it, added] = presentations.try_emplace(&layer);
    LayerPresentation& shown = it->second;
    if (added) shown = LayerPresentation{layer.position(), layer.bounds(), layer.transform(), layer.opacity()};
    const AnimationValue& value = change.value;
    switch (change.property) {
      case AnimatedProperty::frame:
        if (auto r = std::get_if<Rect>(&value)) {
          const Rect model = view->frame();
          // Shifts the position by the distance between the frame centres, which keeps any offset
          // the position has from the centre. With model centre and position at x 120 and a value
          // centred on 70, it gives 120 + (70 - 120) = 70.
          shown.position = layer.position() + Point{r->midX() - model.midX(), r->midY() - model.midY()};
          shown.bounds = Rect{shown.bounds.x, shown.bounds.y, r->width, r->height};
        }
        break;
      case AnimatedProperty::bounds:
        if (auto r = std::get_if<Rect>(&value)) shown.bounds = *r;
        break;
      case AnimatedProperty::center:
        if (auto p = std::get_if<Point>(&value)) shown.position = *p;
        break;
      case AnimatedProperty::transform:
        if (auto t = std::get_if<Transform3D>(&value)) shown.transform = *t;
        break;
      case AnimatedProperty::alpha:
        if (auto a = std::get_if<double>(&value)) shown.opacity = *a;
        break;
      case AnimatedProperty::backgroundColor:
        break;
    }
  }
  return presentations;
}

std::vector<std::pair<std::shared_ptr<Window>, Rect>> animatedAreas(const std::vector<PresentedChange>& changes) {
  std::vector<std::pair<std::shared_ptr<Window>, Rect>> areas;
  for (const auto& change : changes) {
    auto view = change.view.lock();
    if (!view) continue;
    auto window = view->window();
    if (!window) continue;
    auto superview = view->superview();
    // A window's own change, or a turn or scale of the view: the whole window.
    if (!superview || change.property == AnimatedProperty::transform) {
      areas.emplace_back(window, window->bounds());
      continue;
    }
    Rect area;
    bool first = true;
    for (const Rect& frame : framesOf(*view, change)) {
      // All four corners are converted, since an ancestor's transform may turn the frame, and two
      // corners would then not bound it.
      for (const Point corner : {Point{frame.minX(), frame.minY()}, Point{frame.maxX(), frame.minY()},
                                 Point{frame.minX(), frame.maxY()}, Point{frame.maxX(), frame.maxY()}}) {
        const Point p = superview->convert(corner, nullptr);
        // The first corner replaces the default rectangle, which would otherwise take part in the
        // union.
        area = first ? Rect{p.x, p.y, 0, 0} : area.unionWith(Rect{p.x, p.y, 0, 0});
        first = false;
      }
    }
    areas.emplace_back(window, area.insetBy(-kShadowRoom, -kShadowRoom));
  }
  return areas;
}

}  // namespace wombat::ui
