#pragma once

#include "wombat/platform/ui/view_controller.h"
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

/// The root controller of the host's window, standing for the host application's own screen: the
/// library presents over it (pop-up cards) as over an app's root. Its view is clear and takes no
/// touches, so the host's widgets beneath stay usable.
class HostRootController : public ui::ViewController {
 public:
  void viewDidLoad() override;
};

}  // namespace wombat::desktop
