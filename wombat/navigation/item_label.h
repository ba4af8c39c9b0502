#pragma once

#include <memory>
#include <vector>

#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/shape_layer.h"

namespace wombat {

/// A label that outlines every laid-out line of its text with a thin rounded frame, redrawn after
/// every layout.
class ItemLabel : public ui::Label {
 public:
  using ui::Label::Label;

  /// The outlines of the last drawing, one a line, in the label's coordinates.
  const std::vector<ui::Rect>& outlineRects() const { return outlines_; }
  /// The layer that strokes them (none before the first drawing).
  const std::shared_ptr<ui::ShapeLayer>& outlineLayer() const { return outlineLayer_; }

  static constexpr double outlineCornerRadius = 19;
  static constexpr double outlineLineWidth = 0.5;

  void draw(const ui::Rect& rect) override;
  void layoutSubviews() override;

 private:
  std::vector<ui::Rect> outlines_;
  std::shared_ptr<ui::ShapeLayer> outlineLayer_;
};

}  // namespace wombat
