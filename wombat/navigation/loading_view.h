#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/ui/layer_animation.h"
#include "wombat/platform/ui/shape_layer.h"
#include "wombat/platform/ui/view.h"

namespace wombat {

/// The spinner: a round-capped three-quarter ring that turns once a second.
class ProgressView : public ui::View {
 public:
  /// A spinner of `color` and line `width` in `frame` (its width sets the ring's size).
  ProgressView(const ui::Color& color, double width, const ui::Rect& frame);

  const std::shared_ptr<ui::ShapeLayer>& progress() const { return progress_; }
  const ui::Color& color() const { return color_; }
  double width() const { return width_; }
  const std::optional<ui::LayerAnimation>& animation() const { return animation_; }

 private:
  void setup();

  std::shared_ptr<ui::ShapeLayer> progress_;
  ui::Color color_;
  double width_;
  std::optional<ui::LayerAnimation> animation_;
};

/// A white panel with a centred 45-pt spinner that takes the panel's tint colour.
class LoadingView : public ui::View {
 public:
  static std::shared_ptr<LoadingView> make(const ui::Rect& frame = {});
  ~LoadingView() override;

  const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }

  /// Keeps the spinner in the middle.
  void layoutSubviews() override;
  /// The spinner's stroke follows the tint.
  void tintColorDidChange() override;

 protected:
  struct Construction {};

 public:
  LoadingView(Construction, const ui::Rect& frame);

 private:
  std::shared_ptr<ProgressView> progressView_;
};

}  // namespace wombat
