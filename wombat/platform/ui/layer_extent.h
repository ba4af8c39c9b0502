#pragma once

#include "wombat/platform/ui/geometry.h"

namespace wombat::ui {

class Layer;

/// Where `layer` can paint, in its own coordinates: its bounds, a shape layer's stroked path and its
/// shadow's blur (the renderer blurs by about 1.5 times the radius). Text a view draws past its
/// bounds is not included.
Rect paintedExtent(const Layer& layer);

/// The transform from a sublayer's own coordinates into its superlayer's: its bounds' origin at its
/// position, turned about its centre.
AffineTransform transformToSuperlayer(const Layer& layer);

}  // namespace wombat::ui
