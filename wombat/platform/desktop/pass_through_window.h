#pragma once

#include "wombat/platform/ui/window.h"

namespace wombat::desktop {

/// A transparent window over the host's own widgets, in which a host places library views (the
/// floating chat button). It claims only the points its subviews claim, so every other click
/// reaches the host's widgets underneath.
class PassThroughWindow : public ui::Window {
 public:
  explicit PassThroughWindow(const ui::Rect& frame);
  bool pointInside(ui::Point point, const ui::Event* event) const override;
};

}  // namespace wombat::desktop
