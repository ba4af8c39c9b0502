#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// The look of a blur.
enum class BlurEffectStyle { extraLight, light, dark, regular, prominent };

/// A view that blurs what lies behind it. There is no blur here: the renderer draws the style's
/// translucent fill, or the colour tint at its alpha when one is set (a tintable blur). Content
/// goes into `contentView`, which fills the view.
class BlurView : public View {
 public:
  explicit BlurView(std::optional<BlurEffectStyle> effect = std::nullopt, const Rect& frame = {});

  const std::optional<BlurEffectStyle>& effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect) {
    effect_ = effect;
    setNeedsDisplay();
  }
  const std::shared_ptr<View>& contentView();
  /// A colour laid over the blur in place of the style's fill; none by default.
  const std::optional<Color>& colorTint() const { return colorTint_; }
  void setColorTint(std::optional<Color> tint) {
    colorTint_ = tint;
    setNeedsDisplay();
  }
  /// The opacity of the colour tint (1 by default).
  double colorTintAlpha() const { return colorTintAlpha_; }
  void setColorTintAlpha(double alpha) {
    colorTintAlpha_ = alpha;
    setNeedsDisplay();
  }
  /// The blur's radius in points; kept for the look it stands for, the fill does not use it.
  double blurRadius() const { return blurRadius_; }
  void setBlurRadius(double radius) { blurRadius_ = radius; }
  /// The translucent fill that stands in for the blur: the colour tint at `colorTintAlpha`, else
  /// the style's fill, else none.
  std::optional<Color> fillColor() const;

 private:
  std::optional<BlurEffectStyle> effect_;
  std::optional<Color> colorTint_;
  double colorTintAlpha_ = 1;
  double blurRadius_ = 0;
  std::shared_ptr<View> contentView_;
};

}  // namespace wombat::ui
