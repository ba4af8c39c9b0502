#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// The look of a blur.
enum class BlurEffectStyle { extraLight, light, dark, regular, prominent };

/// A view that blurs what lies behind it. There is no blur here: the renderer draws the style's
/// translucent fill, or the tint colour at the tint alpha once a tint is set. Content goes into
/// `contentView`, which fills the view.
class BlurView : public View {
 public:
  explicit BlurView(std::optional<BlurEffectStyle> effect = std::nullopt, const Rect& frame = {});

  const std::optional<BlurEffectStyle>& effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect) {
    effect_ = effect;
    setNeedsDisplay();
  }
  const std::shared_ptr<View>& contentView();
  /// A colour laid over the blur at `colorTintAlpha` (a tintable blur); none by default.
  const std::optional<Color>& colorTint() const { return colorTint_; }
  void setColorTint(std::optional<Color> tint) {
    colorTint_ = tint;
    setNeedsDisplay();
  }
  double colorTintAlpha() const { return colorTintAlpha_; }
  void setColorTintAlpha(double alpha) {
    colorTintAlpha_ = alpha;
    setNeedsDisplay();
  }
  /// The blur's radius in points; kept for the look, the fill does not use it.
  double blurRadius() const { return blurRadius_; }
  void setBlurRadius(double radius) { blurRadius_ = radius; }
  /// The translucent fill that stands in for the blur: the tint when set, else the style's; none
  /// without either.
  std::optional<Color> fillColor() const;

 private:
  std::optional<BlurEffectStyle> effect_;
  std::shared_ptr<View> contentView_;
  std::optional<Color> colorTint_;
  double colorTintAlpha_ = 1;
  double blurRadius_ = 0;
};

}  // namespace wombat::ui
