#pragma once

#include <memory>
#include <optional>

#include "wombat/platform/ui/view.h"

namespace wombat::ui {

/// The look of a blur.
enum class BlurEffectStyle { extraLight, light, dark, regular, prominent };

/// A view that blurs what lies behind it. There is no blur here: the renderer draws the style's
/// translucent fill. Content goes into `contentView`, which fills the view.
class BlurView : public View {
 public:
  explicit BlurView(std::optional<BlurEffectStyle> effect = std::nullopt, const Rect& frame = {});

  const std::optional<BlurEffectStyle>& effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect) {
    effect_ = effect;
    setNeedsDisplay();
  }
  const std::shared_ptr<View>& contentView();
  /// The translucent fill that stands in for the blur, or none without an effect.
  std::optional<Color> fillColor() const;

 private:
  std::optional<BlurEffectStyle> effect_;
  std::shared_ptr<View> contentView_;
};

}  // namespace wombat::ui
