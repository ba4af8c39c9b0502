/*
 * Works out how far a layer's own painting can reach and how its coordinates map into its
 * superlayer's. Both functions only read the layer, and sublayers are not counted in the extent.
 */
#include "wombat/platform/ui/layer_extent.h"

#include <algorithm>
#include <optional>

#include "wombat/platform/ui/layer.h"
#include "wombat/platform/ui/shape_layer.h"

namespace wombat::ui {

Rect paintedExtent(const Layer& layer) {
  Rect extent = layer.bounds().standardized();
  std::optional<Rect> shape;
  if (layer.isShapeLayer()) {
    const auto& shapeLayer = static_cast<const ShapeLayer&>(layer);
    if (shapeLayer.path() && !shapeLayer.path()->isEmpty()) {
      // Miter joins reach up to five line widths past the path.
      const double reach = shapeLayer.strokeColor() ? 5 * std::max(0.0, shapeLayer.lineWidth()) : 0;
      shape = shapeLayer.path()->bounds().standardized().insetBy(-reach, -reach);
      extent = extent.unionWith(*shape);
    }
  }
  if (layer.shadowOpacity() > 0) {
    // A shadow path decides the shadow's shape when set; otherwise the stroked path does, and
    // failing that the bounds.
    Rect caster = layer.shadowPath() ? layer.shadowPath()->bounds().standardized() : shape.value_or(extent);
    // A radius of 3 spreads the shadow 1.5 * 3 + 1 = 5.5 on each side.
    const double blur = 1.5 * std::max(0.0, layer.shadowRadius()) + 1;
    caster = caster.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-blur, -blur);
    extent = extent.unionWith(caster);
  }
  return extent;
}

AffineTransform transformToSuperlayer(const Layer& layer) {
  const Point position = layer.position();
  const Rect bounds = layer.bounds();
  // Puts the centre of the bounds at zero, so the transform turns about it before the move to the
  // position.
  AffineTransform t = AffineTransform::translation(-bounds.width / 2 - bounds.x, -bounds.height / 2 - bounds.y);
  if (!layer.transform().isIdentity()) t = t.concat(layer.transform().affine());
  return t.concat(AffineTransform::translation(position.x, position.y));
}

}  // namespace wombat::ui
