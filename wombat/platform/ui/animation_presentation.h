#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class Layer;
class Window;

/// How a layer is drawn while animations run: its geometry and opacity as they show them now,
/// instead of the end values its model already holds.
struct LayerPresentation {
  Point position;
  Rect bounds;
  Transform3D transform;
  double opacity = 1;
};

/// The presentation of each animated view's layer, by layer.
using LayerPresentations = std::unordered_map<const Layer*, LayerPresentation>;

/// The layers of the views that `changes` (from `Animator::presentationAt`) animate, as they show
/// them. Background colours are drawn as they are.
LayerPresentations layerPresentations(const std::vector<PresentedChange>& changes);

/// Where each view that `changes` animate may be drawn between its start and its end (with room
/// for its shadow), in its window's bounds coordinates: what a display redraws on each frame.
std::vector<std::pair<std::shared_ptr<Window>, Rect>> animatedAreas(const std::vector<PresentedChange>& changes);

}  // namespace wombat::ui
