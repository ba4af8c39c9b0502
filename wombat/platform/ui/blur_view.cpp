/*
 * Builds the content view on first use and picks the fill that is drawn in place of a blur.
 */
#include "wombat/platform/ui/blur_view.h"

namespace wombat::ui {

BlurView::BlurView(std::optional<BlurEffectStyle> effect, const Rect& frame) : View(frame), effect_(effect) {}

const std::shared_ptr<View>& BlurView::contentView() {
  if (!contentView_) {
    contentView_ = std::make_shared<View>(bounds());
    // The frame is taken from the bounds just once, so this mask is what makes the content follow
    // later resizing.
    contentView_->setAutoresizingMask({AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight});
    addSubview(contentView_);
  }
  return contentView_;
}

std::optional<Color> BlurView::fillColor() const {
  // The two alphas multiply: a tint of alpha 0.5 at a `colorTintAlpha_` of 0.4 gives 0.2.
  if (colorTint_) return colorTint_->withAlpha(colorTint_->a * colorTintAlpha_);
  if (!effect_) return std::nullopt;
  switch (*effect_) {
    case BlurEffectStyle::extraLight:
      return Color::white(0.97, 0.8);
    case BlurEffectStyle::light:
      return Color::white(0.97, 0.6);
    case BlurEffectStyle::dark:
      return Color::white(0.11, 0.73);
    case BlurEffectStyle::regular:
      return Color::white(0.97, 0.7);
    case BlurEffectStyle::prominent:
      return Color::white(0.97, 0.85);
  }
  return std::nullopt;
}

}  // namespace wombat::ui
