#pragma once

#include <optional>

#include "wombat/platform/rx/cell.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_view.h"

namespace wombat {

/// A control that shows one icon at a fixed place in a fixed-size frame (the composer's send and
/// help buttons, the message bubble's close button). Values pushed into `isEnabledRelay()` switch
/// touches on and off and grey the icon out while disabled, restoring its tint afterwards.
class ImageButton : public ui::Control {
 public:
  /// A 52 × 43.5 button showing `icon` (none: an empty icon view) at (15, 11, 22, 22).
  explicit ImageButton(std::optional<ui::Image> icon);
  /// The same, with the icon tinted `tintColor` (also the tint restored when enabled again).
  ImageButton(std::optional<ui::Image> icon, ui::Color tintColor);
  ~ImageButton() override;

  /// The icon's left inset, and the space on each side of it in the button's width.
  double rightPadding() const { return rightPadding_; }
  void setRightPadding(double value);
  double topPadding() const { return topPadding_; }
  void setTopPadding(double value);
  double iconSize() const { return iconSize_; }
  void setIconSize(double value);
  double defaultHeight() const { return defaultHeight_; }
  void setDefaultHeight(double value);

  /// Whether the button is usable; every value pushed is applied on the main queue.
  rx::Cell<bool>& isEnabledRelay() { return isEnabledRelay_; }
  /// Replaces the cell; the button follows the new one (and applies its current value).
  void setIsEnabledRelay(rx::Cell<bool> relay);

  /// The icon view; screens set its tint directly.
  const std::shared_ptr<ui::ImageView>& icon();
  void setIcon(std::shared_ptr<ui::ImageView> icon);

  /// The icon's tint while disabled.
  static ui::Color disabledTint() { return ui::Color::rgb255(198, 198, 198); }

  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  // The icon becomes a subview once the button is owned by a shared pointer: on first access, at
  // its first layout or when it is put into a superview, whichever comes first.
  void attachIcon();
  void subscribeToRelay();
  void applyEnabled(bool enabled);
  void resize();

  double rightPadding_ = 15;
  double topPadding_ = 11;
  double iconSize_ = 22;
  double defaultHeight_ = 43.5;
  rx::Cell<bool> isEnabledRelay_{true};
  std::shared_ptr<ui::ImageView> icon_;
  rx::DisposeBag disposeBag_;
  rx::SerialDisposable relaySubscription_;
  std::optional<ui::Color> tempTintColor_ = ui::Color::rgb255(153, 153, 153);
  // Whether the last applied value disabled the button: the tint is saved only when an enabled
  // button becomes disabled, so repeated falses never save the grey itself.
  bool disabled_ = false;
};

}  // namespace wombat
