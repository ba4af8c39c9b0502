#pragma once

#include <memory>

#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"

namespace wombat {

/// The chat header's left button: the menu icon in the messenger colour with a badge of the number
/// of conversations that have unread messages (a red 16-pt disc in a white 18-pt ring).
class MenuButton : public ui::Button {
 public:
  /// A button whose icon is tinted `tint` (the messenger colour of its chat).
  static std::shared_ptr<MenuButton> make(ui::Color tint);

  const double buttonWidth = 56;
  const double height = 52;
  const std::shared_ptr<ui::Label> counter = std::make_shared<ui::Label>(ui::Rect{30, 11, 16, 16});
  const std::shared_ptr<ui::View> backView = std::make_shared<ui::View>(ui::Rect{29, 10, 18, 18});

  /// The badge's look; it starts showing "1".
  virtual void setupCounter();
  /// Hides the badge below 1; shows the count, or "..." above 99.
  virtual void setCount(long long count);

 protected:
  struct Construction {};

 public:
  MenuButton(Construction, ui::Color tint);
};

/// A close button with the library's round close image (not tinted), used by pop-up cards and the
/// floating chat button.
class CloseButton : public ui::Button {
 public:
  static std::shared_ptr<CloseButton> make();

  const double size = 56;
  const double imageInset = 10;

 protected:
  struct Construction {};

 public:
  explicit CloseButton(Construction);
};

}  // namespace wombat
