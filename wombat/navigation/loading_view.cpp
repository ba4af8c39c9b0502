/*
 * Builds a spinner from a stroked arc and an endless rotation, and a white panel that keeps it
 * centred. The arc is shaped once, from the frame given at construction, so later layouts move the
 * spinner without reshaping it.
 */
#include "wombat/navigation/loading_view.h"

#include <numbers>

#include "wombat/platform/ui/path.h"

namespace wombat {

ProgressView::ProgressView(const ui::Color& color, double width, const ui::Rect& frame)
    : ui::View(frame), color_(color), width_(width) {
  setup();
}

void ProgressView::setup() {
  progress_ = ui::ShapeLayer::create();
  progress_->setStrokeColor(color_);
  progress_->setLineWidth(width_);
  progress_->setFillColor(std::nullopt);
  progress_->setLineCap(ui::LineCap::round);

  const double w = frame().width;
  // Half the line width comes off the radius to keep the stroke inside the frame: a width of 45
  // with a line of 2 gives 22.5 - 1 = 21.5.
  progress_->setPath(ui::Path::arc({w / 2, w / 2}, w / 2 - width_ / 2, 0, 3 * std::numbers::pi / 2, true));
  progress_->setFrame({0, 0, w, w});
  layer()->addSublayer(progress_);

  ui::LayerAnimation spin;
  spin.keyPath = "transform.rotation";
  spin.fromValue = 0.0;
  // A full turn ends at the angle where it began, so the repeats join without a jump.
  spin.toValue = 2 * std::numbers::pi;
  spin.duration = 1;
  spin.repeatCount = ui::LayerAnimation::forever();
  animation_ = spin;
  progress_->addAnimation(spin, "transform.rotation");
}

std::shared_ptr<LoadingView> LoadingView::make(const ui::Rect& frame) {
  auto view = std::make_shared<LoadingView>(Construction{}, frame);
  // Added here rather than in the constructor, where the panel has no shared owner yet.
  view->addSubview(view->progressView_);
  return view;
}

LoadingView::LoadingView(Construction, const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::white());
  progressView_ = std::make_shared<ProgressView>(ui::Color::black(), 2, ui::Rect{0, 0, 45, 45});
}

LoadingView::~LoadingView() {
  // Others may still hold the spinner through progressView(), so it is detached before the panel
  // goes.
  if (progressView_) progressView_->removeFromSuperview();
}

void LoadingView::layoutSubviews() {
  ui::View::layoutSubviews();
  progressView_->setCenter({bounds().width / 2, bounds().height / 2});
}

void LoadingView::tintColorDidChange() {
  // Only a tint of the panel's own recolours the spinner; until then it stays black.
  if (ownTintColor()) progressView_->progress()->setStrokeColor(*ownTintColor());
}

}  // namespace wombat
