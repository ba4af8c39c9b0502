#pragma once

#include "wombat/platform/ui/view_controller.h"

namespace wombat::desktop {

/// The root controller of the host's window, standing for the host application's own screen: the
/// library presents over it (pop-up cards) as over an app's root. Its view is clear and takes no
/// touches, so the host's widgets beneath stay usable.
class HostRootController : public ui::ViewController {
 public:
  void viewDidLoad() override;
};

}  // namespace wombat::desktop
