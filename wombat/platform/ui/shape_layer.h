#pragma once

#include <optional>

#include "wombat/platform/ui/layer.h"

namespace wombat::ui {

/// The end of an open stroke.
enum class LineCap { butt, round, square };
/// The corner between two stroked segments.
enum class LineJoin { miter, round, bevel };

/// A layer that draws a path: filled, stroked, or both.
class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> create() { return std::make_shared<ShapeLayer>(); }

  const std::optional<Path>& path() const { return path_; }
  void setPath(std::optional<Path> path) { assign(path_, std::move(path)); }
  /// Fill colour; black by default, none draws no fill.
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color) { assign(fillColor_, color); }
  /// Stroke colour; none by default, so nothing is stroked.
  const std::optional<Color>& strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<Color> color) { assign(strokeColor_, color); }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width) { assign(lineWidth_, width); }
  LineCap lineCap() const { return lineCap_; }
  void setLineCap(LineCap cap) { assign(lineCap_, cap); }
  LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(LineJoin join) { assign(lineJoin_, join); }
  /// The part of the path that is stroked, from 0 to 1.
  double strokeStart() const { return strokeStart_; }
  void setStrokeStart(double v) { assign(strokeStart_, v); }
  double strokeEnd() const { return strokeEnd_; }
  void setStrokeEnd(double v) { assign(strokeEnd_, v); }

  bool isShapeLayer() const override { return true; }

 private:
  std::optional<Path> path_;
  std::optional<Color> fillColor_ = Color::black();
  std::optional<Color> strokeColor_;
  double lineWidth_ = 1;
  LineCap lineCap_ = LineCap::butt;
  LineJoin lineJoin_ = LineJoin::miter;
  double strokeStart_ = 0;
  double strokeEnd_ = 1;
};

}  // namespace wombat::ui
